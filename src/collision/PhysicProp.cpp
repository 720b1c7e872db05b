#include "collision/PhysicProp.h"

#include "core/Archive.h"
#include "core/Logf.h"

namespace {

constexpr unsigned kEntries = 16;
constexpr uint32_t kIndexBits = 0x0FFFFFFF;

// Old records packed the surface type's table index into the low 24 bits.
constexpr uint32_t kOldIndexMask = 0xFFFFFF;
constexpr uint32_t kOldFlagsMask = 0xF000000;
// Old flag codes in bits 24-27 and the flags they stand for.
constexpr struct {
    uint32_t code;
    uint16_t flags;
} kOldFlags[] = {{0x1000000, 64}, {0x2000000, 16}};

// The table entry of a surface value: the exact value first (DESTROYABLE has
// low bits 0 and would otherwise read as NORMAL), else by its index bits;
// kEntries when neither lies in the table.
unsigned entryOf(uint32_t surfaceType)
{
    for (unsigned i = 0; i < kEntries; ++i)
        if (ePhysicProp::SurfaceTypes[i].value == surfaceType)
            return i;
    const uint32_t index = surfaceType & kIndexBits;
    return index < kEntries ? index : kEntries;
}

} // namespace

const ePhysicProp::SurfaceTypeDesc ePhysicProp::SurfaceTypes[17] = {
    {0x0, "NORMAL"},
    {0x1, "ICE"},
    {0x2, "CLIMB"},
    {0x3, "EARWALK"},
    {0x40000004, "SWAMP_FLOOR"},
    {0x40000005, "SWAMP_WALL"},
    {0x20000006, "HURT_GROUND"},
    {0x20000007, "HURT_OBJECT"},
    {0x40000008, "SWAMP_RAMP"},
    {0x30000009, "KILL_WATER"},
    {0x1000000a, "GIRAFFE_WATER"},
    {0xb, "ICE_JUMP"},
    {0x4000000c, "SWAMP_SLOW"},
    {0x2000000d, "HURT_LAVA"},
    {0x2000000e, "KILL_OBJECT"},
    {0x80000000, "DESTROYABLE"},
    {0, nullptr},
};

bool ePhysicProp_equals(const ePhysicProp& a, const ePhysicProp& b)
{
    return a.surfaceType == b.surfaceType && a.soundMaterial == b.soundMaterial && a.flags == b.flags;
}

eString ePhysicProp::toName() const
{
    const unsigned entry = entryOf(surfaceType);
    eString s = "<";
    s += entry < kEntries ? SurfaceTypes[entry].name : "UNKNOWN";
    s += ">";
    static const struct {
        uint16_t value;
        const char* name;
    } sounds[] = {{0, "<GRASS>"},    {0x1000, "<WOOD>"}, {0x2000, "<METAL>"},
                  {0x4000, "<STONE>"}, {0x8000, "<SNOW>"}, {1, "<SAND>"}};
    for (const auto& m : sounds)
        if (m.value == soundMaterial)
            s += m.name;
    return s;
}

eArchive& operator<<(eArchive& ar, ePhysicProp& p)
{
    if (ar.version() >= 108) {
        ar.swap4(&p.surfaceType);
        ar.swap2(&p.flags);
        ar.swap2(&p.soundMaterial);
        return ar;
    }
    uint32_t w = 0;
    if (!ar.isLoading()) {
        // The inverse of the load below, for what the old word can hold.
        const unsigned entry = entryOf(p.surfaceType);
        w = (entry < kEntries ? entry : 0) | (uint32_t(p.soundMaterial & 0xF000) << 16);
        for (const auto& f : kOldFlags)
            if (p.flags == f.flags)
                w |= f.code;
    }
    ar.swap4(&w);
    if (!ar.isLoading())
        return ar;
    const uint32_t index = w & kOldIndexMask;
    if (index >= kEntries)
        errorf("%s: surface type index %u is outside the table of %u.", ar.name(), unsigned(index), kEntries);
    p.surfaceType = ePhysicProp::SurfaceTypes[index].value;
    p.soundMaterial = uint16_t((w >> 16) & 0xF000);
    for (const auto& f : kOldFlags)
        if ((w & kOldFlagsMask) == f.code)
            p.flags = f.flags;
    return ar;
}
