/*
 * Keeps one word of flags per surface kind for a hero query. setCurrentMaterial picks the record
 * whose kind enableCurrMatFlag then marks, and the touch tests read those marks until
 * clearMaterials drops them. Kinds given by callers go through index, so one outside the table
 * shares word 0 with NORMAL.
 */
#include "game/hero/materialService.h"

#include "render/Material.h"

#include <cstdio>

namespace {

constexpr unsigned kWords = eMaterialService::NumSurfaceTypes;

} // namespace

// The empty parentheses zero the table, so each kind starts untouched, traced and checked.
eMaterialService::eMaterialService() : flags(new uint32_t[kWords]()), defaultMaterial(new ePhysicProp())
{
}

eMaterialService::~eMaterialService()
{
    delete defaultMaterial;
    delete[] flags;
}

std::set<unsigned>& eMaterialService::toldKinds()
{
    static std::set<unsigned> told;
    return told;
}

unsigned eMaterialService::index(uint32_t kind)
{
    // The top four bits are dropped: 0x30000009 and plain 9 both select word 9.
    const unsigned i = kind & 0x0FFFFFFFu;
    if (i < unsigned(NumSurfaceTypes))
        return i;
    // A kind outside the table (from level data or a script) counts as
    // NORMAL; said once per kind, not once per query.
    if (toldKinds().insert(i).second)
        std::printf("WARNING: surface kind %u is not one of the %d kinds; taken as NORMAL\n", i, NumSurfaceTypes);
    return 0;
}

void eMaterialService::setCurrentMaterial(eMaterial* m)
{
    current = m ? &m->physicProp : defaultMaterial;
}

void eMaterialService::enableCurrMatFlag(int bits)
{
    // Before the first setCurrentMaterial call current is null, and the default record's kind
    // takes the bits.
    const ePhysicProp* m = current ? current : defaultMaterial;
    flags[index(m->surfaceType)] |= uint32_t(bits);
}

void eMaterialService::setIfTraceMaterial(int kind, bool traced)
{
    if (traced)
        flags[index(uint32_t(kind))] &= ~NOT_TRACED;
    else
        flags[index(uint32_t(kind))] |= NOT_TRACED;
}

void eMaterialService::setIfCheckMaterial(int kind, bool tested)
{
    if (tested)
        flags[index(uint32_t(kind))] &= ~NOT_CHECKED;
    else
        flags[index(uint32_t(kind))] |= NOT_CHECKED;
}

bool eMaterialService::ifTouchMaterial(int kind) const
{
    return (flags[index(uint32_t(kind))] & TOUCHED) != 0;
}

bool eMaterialService::ifAnyHurtObjectFound() const
{
    return ((flags[7] | flags[6]) & TOUCHED) != 0;
}

void eMaterialService::clearMaterials()
{
    for (unsigned i = 0; i < kWords; ++i)
        flags[i] &= ~TOUCHED;
}

uint32_t eMaterialService::flagsOf(int kind) const
{
    return flags[index(uint32_t(kind))];
}
