// eFactory: the archive cache. One loaded object per (file name, loader) for
// the life of a level, so each file is read once. Users either share the
// cached object (get) or receive their own deep copy of it (clone); a copy is
// made only while someone other than the cache holds the original.
#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "core/lang.h"

class eFactory {
public:
    using Loader = eRef<eRefCounter> (*)(const char*);

    struct CacheEntry {
        eString name;
        Loader loader = nullptr;
        eRef<eRefCounter> object;
        // Raised by every copy that clone makes; nothing reads it.
        int copies = 1;

        CacheEntry() = default;
    };

    eFactory() = default;
    eFactory(const eFactory&) = delete;
    eFactory& operator=(const eFactory&) = delete;
    ~eFactory() { purge(); }

    // The first entry of that exact name and loader; null when none.
    CacheEntry* find(eString name, Loader loader);
    // The cached object itself; loaded (and cached) when absent.
    eRef<eRefCounter> get(eString name, Loader loader);
    // The cached object while only the cache holds it, else a copy sharing
    // its heavy data; loaded (and cached) when absent.
    eRef<eRefCounter> clone(eString name, Loader loader);
    // A null object is not cached: the loader is asked again next time.
    void add(eString name, eRefCounter* object, Loader loader);
    void purge();

    int count() const { return entries.count; }

private:
    eArray<CacheEntry> entries;
};

extern eFactory theFactory;
