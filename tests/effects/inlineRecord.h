// Records that sit inline inside another's (curves, controllers): written
// with the engine's own save path and read back through an archive in
// memory, without the object form around them.
#pragma once

#include "core/Archive.h"
#include "scene/sceneTestUtil.h"

#include <gtest/gtest.h>

// The record alone, without the saved header.
template <class T>
fixture::Bytes recordBytes(T& object, int version = eArchive::kCurrentVersion)
{
    eArchive ar;
    ar.saveBegin(version, false);
    object.serialize(ar);
    ar.saveClose();
    return fixture::Bytes(ar.buffer + 12, ar.buffer + ar.fill);
}

// Reads one record into object from an archive of the given version; every
// byte must be taken.
template <class T>
void loadRecord(T& object, const fixture::Bytes& record, int version = eArchive::kCurrentVersion)
{
    fixture::ArchiveWriter w(version);
    w.raw(record.data(), record.size());
    const fixture::Bytes wBytes = w.bytes(); // the load reads it in place
    MemoryLoad load(wBytes, false, version);
    object.serialize(load.ar);
    EXPECT_EQ(load.ar.bytesLeft(), 0u);
    load.ar.loadClose();
}
