// ePhysicProp: the surface property of a material (surface type, sound
// material, flags), read by the game when a query meets a surface.
#pragma once

#include "core/String.h"

#include <cstdint>

class eArchive;

struct ePhysicProp {
    // One of the table's values: the low 28 bits index the table, the top
    // four bits are a category.
    uint32_t surfaceType = 0;
    // 0 grass, 0x1000 wood, 0x2000 metal, 0x4000 stone, 0x8000 snow, 1 sand.
    uint16_t soundMaterial = 0;
    uint16_t flags = 0;

    struct SurfaceTypeDesc {
        uint32_t value;
        const char* name;
    };
    // 16 entries and an all-zero terminator.
    static const SurfaceTypeDesc SurfaceTypes[17];

    eString toName() const;
};

bool ePhysicProp_equals(const ePhysicProp& a, const ePhysicProp& b);
eArchive& operator<<(eArchive& ar, ePhysicProp& p);
