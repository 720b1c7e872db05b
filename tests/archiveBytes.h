// Archives in memory for tests: a graph saved to bytes and bytes loaded back.
#pragma once

#include "core/Archive.h"
#include "fixture/fixture.h"

inline fixture::Bytes saveBytes(eObject* root, int version = 137)
{
    eArchive ar;
    ar.saveBegin(version, false);
    ar.serializeObject(root);
    ar.saveClose();
    return fixture::Bytes(ar.buffer, ar.buffer + ar.fill);
}

inline eArchiveMemoryBlock blockOf(const fixture::Bytes& b)
{
    eArchiveMemoryBlock block;
    block.data = b.data();
    block.size = unsigned(b.size());
    return block;
}

inline eObject* loadBytes(const fixture::Bytes& b, int minVersion = 84, int maxVersion = 137)
{
    return eArchive::load(blockOf(b).name(), minVersion, maxVersion, false);
}
