// Surface properties: names, comparison, and the record in its two forms.
#include "archiveBytes.h"
#include "collision/PhysicProp.h"
#include "core/Archive.h"
#include "fixture/fixture.h"

#include <gtest/gtest.h>

#include <string>

using fixture::ArchiveWriter;
using fixture::Bytes;
using testing::ExitedWithCode;

namespace {

// Reads one property record from the archive bytes into p.
void loadProp(const Bytes& bytes, ePhysicProp& p)
{
    eArchiveMemoryBlock block = blockOf(bytes);
    eArchive ar;
    ar.load(block.name());
    ar.loadBegin(eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
    ar << p;
    ar.loadClose();
}

// The bytes of one property record, after the archive header.
Bytes saveProp(ePhysicProp p, int version)
{
    eArchive ar;
    ar.saveBegin(version, false);
    ar << p;
    ar.saveClose();
    return Bytes(ar.buffer + 12, ar.buffer + ar.fill);
}

} // namespace

TEST(PhysicProp, Names)
{
    struct Case {
        uint32_t type;
        uint16_t sound;
        const char* name;
    } cases[] = {
        {0x40000004, 0x2000, "<SWAMP_FLOOR><METAL>"},
        {0x40000004, 0x0800, "<SWAMP_FLOOR>"},
        {0x0, 0x0, "<NORMAL><GRASS>"},
        {0x1000000a, 0x1000, "<GIRAFFE_WATER><WOOD>"},
        {0x2000000e, 0x4000, "<KILL_OBJECT><STONE>"},
        {0x1, 0x8000, "<ICE><SNOW>"},
        {0x80000000, 1, "<DESTROYABLE><SAND>"},
        // Not a table value: named by its low 28 bits.
        {0x3000000b, 2, "<ICE_JUMP>"},
        {0x10, 0, "<UNKNOWN><GRASS>"},
        {0xFFFFFFFF, 0, "<UNKNOWN><GRASS>"},
    };
    for (const Case& c : cases) {
        ePhysicProp p;
        p.surfaceType = c.type;
        p.soundMaterial = c.sound;
        EXPECT_STREQ(*p.toName(), c.name) << std::hex << c.type;
    }
    // Every table value names its own entry.
    for (int i = 0; i < 16; ++i) {
        ePhysicProp p;
        p.surfaceType = ePhysicProp::SurfaceTypes[i].value;
        p.soundMaterial = 0x0800;
        EXPECT_EQ(std::string(*p.toName()), std::string("<") + ePhysicProp::SurfaceTypes[i].name + ">") << i;
    }
}

TEST(PhysicProp, EqualOnlyWhenEveryFieldIs)
{
    ePhysicProp a;
    a.surfaceType = 0x20000006;
    a.soundMaterial = 0x4000;
    a.flags = 16;
    ePhysicProp b = a;
    EXPECT_TRUE(ePhysicProp_equals(a, b));
    b.flags = 64;
    EXPECT_FALSE(ePhysicProp_equals(a, b));
    b = a;
    b.soundMaterial = 0x8000;
    EXPECT_FALSE(ePhysicProp_equals(a, b));
    b = a;
    b.surfaceType = 0x20000007;
    EXPECT_FALSE(ePhysicProp_equals(a, b));
}

TEST(PhysicProp, RecordFromVersion108)
{
    const Bytes bytes = ArchiveWriter(108).u32(0x40000004).u16(16).u16(0x2000).bytes();
    ePhysicProp p;
    loadProp(bytes, p);
    EXPECT_EQ(p.surfaceType, 0x40000004u);
    EXPECT_EQ(p.flags, 16);
    EXPECT_EQ(p.soundMaterial, 0x2000);
    EXPECT_EQ(saveProp(p, 137), Bytes(bytes.begin() + 12, bytes.end()));
}

// Before version 108 one word: the table index in the low 24 bits, a flag
// code in bits 24-27, the sound material's top nibble in bits 28-31. Flags
// the word has no code for stay as they were.
TEST(PhysicProp, OldWord)
{
    struct Case {
        uint32_t word;
        uint32_t type;
        uint16_t sound, flags;
    } cases[] = {
        {0x20000001, 0x1, 0x2000, 5},
        {0x01000006, 0x20000006, 0, 64},
        {0x8200000f, 0x80000000, 0x8000, 16},
        {0x00000000, 0x0, 0, 5},
    };
    for (const Case& c : cases) {
        ePhysicProp p;
        p.flags = 5;
        loadProp(ArchiveWriter(107).u32(c.word).bytes(), p);
        EXPECT_EQ(p.surfaceType, c.type) << std::hex << c.word;
        EXPECT_EQ(p.soundMaterial, c.sound) << std::hex << c.word;
        EXPECT_EQ(p.flags, c.flags) << std::hex << c.word;
        Bytes word;
        fixture::put32(word, c.word);
        EXPECT_EQ(saveProp(p, 107), word) << std::hex << c.word;
    }
}

TEST(PhysicProp, OldWordOutsideTheTableIsFatal)
{
    for (uint32_t word : {0x00000010u, 0x20FFFFFFu}) {
        const Bytes bytes = ArchiveWriter(107).u32(word).bytes();
        ePhysicProp p;
        EXPECT_EXIT(loadProp(bytes, p), ExitedWithCode(1), "surface type index [0-9]+ is outside the table of 16")
            << std::hex << word;
    }
}
