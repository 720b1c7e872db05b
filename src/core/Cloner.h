// eCloner: the context of one deep copy. It remembers which copy was made for
// which source object, so every source object is copied at most once per pass
// and the copy shares sub-objects, and closes cycles, the way the source does.
#pragma once

#include "core/Array.h"
#include "core/Map.h"
#include "core/lang.h"

class eCloner {
public:
    enum Type {
        ShareData = 0, // heavy sub-objects (visibility and placement controllers, bitmaps) are shared
        CopyAll = 1,
    };

    // Read by cloning constructors that may share a sub-object instead of copying it.
    bool shareData;
    // (source, copy) in the order the copies were made.
    eMap<eObject*, eObject*> pairs;

    explicit eCloner(Type type) : shareData(type == ShareData) {}
    eCloner(const eCloner&) = delete;
    eCloner& operator=(const eCloner&) = delete;

    // The copy of source within this pass: null for null, the copy already
    // made (or being made) when source was met before, else source's clone.
    // A class without a copy is fatal ("no clone in %s.").
    eObject* cloneObject(eObject* source);

    // Called by eRefCounter's cloning constructor before any member is copied.
    void addInstance(eObject* source, eObject* copy) { pairs.add(source, copy); }

    template <class T>
    T* clone(const eRef<T>& source)
    {
        return static_cast<T*>(cloneObject(static_cast<T*>(source)));
    }
    template <class T>
    T* clone(T* source)
    {
        return static_cast<T*>(cloneObject(source));
    }
    // to becomes the copies of from's objects, in order.
    template <class T>
    void cloneEach(eArray<eRef<T>>& to, const eArray<eRef<T>>& from)
    {
        to.create(0, from.count);
        for (int i = 0; i < from.count; ++i)
            to.add(eRef<T>(clone(from[i])));
    }
};
