// Helpers of the scene tests: the key-data arena, and archives saved to and
// loaded from memory through the engine's own save path.
#pragma once

#include "core/Archive.h"
#include "fixture/fixture.h"
#include "platform/vmuser.h"

#include <cstdio>

// Loaded controllers take their keys from the arena: it is set up once per
// test program (a second set-up would drop keys still in use).
inline void ensureArena()
{
    static const bool ready = [] {
        std::fflush(stdout);
        vminit();
        return true;
    }();
    (void)ready;
}

inline fixture::Bytes archiveBytes(eObject* root, bool dynamicOnly = false, int version = 137)
{
    eArchive ar;
    ar.saveBegin(version, dynamicOnly);
    ar.serializeObject(root);
    ar.saveClose();
    return fixture::Bytes(ar.buffer, ar.buffer + ar.fill);
}

// A load of bytes in memory, begun.
struct MemoryLoad {
    eArchive ar;
    eArchiveMemoryBlock block;
    MemoryLoad(const fixture::Bytes& bytes, bool dynamicOnly, int minVersion = eArchive::kOldestVersion)
    {
        ensureArena();
        block.data = bytes.data();
        block.size = unsigned(bytes.size());
        ar.load(block.name());
        ar.loadBegin(minVersion, eArchive::kCurrentVersion, dynamicOnly);
    }
};

// The root of an archive in memory, counted.
template <class T>
eRef<T> loadRoot(const fixture::Bytes& bytes, bool dynamicOnly = false)
{
    MemoryLoad load(bytes, dynamicOnly);
    T* root = nullptr;
    load.ar.serializeObject(root);
    load.ar.loadClose();
    return eRef<T>(root);
}

// Loads a saved object's record into an existing object of its class (as a
// quick load does over a live one): the tag and class id are skipped, and
// the object takes the index its copy had. Quick saves may be older than
// the oldest level archive: minVersion widens the versions taken.
inline void loadInto(eSerializable* object, const fixture::Bytes& bytes, bool dynamicOnly,
                     int minVersion = eArchive::kOldestVersion)
{
    MemoryLoad load(bytes, dynamicOnly, minVersion);
    eArchive& ar = load.ar;
    ar.loadIndex();
    ar.loadIndex();
    ar.addRef(object);
    object->serialize(ar);
    ar.loadClose();
}
