// Archives in memory for tests: a graph saved to bytes and bytes loaded back.
#pragma once

#include "core/Archive.h"
#include "fixture/fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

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

// The root loaded from b, which must be a T (a failed expectation otherwise).
template <class T>
eRef<T> loadAs(const fixture::Bytes& b, int minVersion = 84)
{
    T* t = dynamic_cast<T*>(loadBytes(b, minVersion));
    EXPECT_NE(t, nullptr);
    return eRef<T>(t);
}

// The offsets at which the 32-bit word w stands in b.
inline std::vector<size_t> wordsAt(const fixture::Bytes& b, uint32_t w)
{
    std::vector<size_t> at;
    for (size_t i = 0; i + 4 <= b.size(); ++i)
        if (std::memcmp(b.data() + i, &w, 4) == 0)
            at.push_back(i);
    return at;
}

// eNode's part of a record: the name, no parent, white, below version 130 the
// old box bound (min then max), no broad-phase box, the flags, no sphere, no
// visibility controller, colliding with nothing.
inline void writeNodePart(fixture::ArchiveWriter& w, int version, const char* name, uint32_t flags,
                          std::initializer_list<float> oldBox = {1.f, 0.f, 0.f, 0.f, 0.f, 0.f})
{
    w.string(name);
    w.null();
    w.u32(0xFFFFFF);
    if (version < 130)
        for (float f : oldBox)
            w.f32(f);
    w.null();
    w.u32(flags);
    for (float f : {0.f, 0.f, 0.f, -1.f})
        w.f32(f);
    w.null();
    w.u16(0x00FF);
}
