// The walk-map fuzz target's input: one byte choosing the archive version
// (66 + the byte modulo 72, so every version from the oldest switch to the
// current one), then the map's own record as that version writes it, after
// eGroup's. The loading map already holds its children and the archive has
// numbered one actor (index 0) that group entries may refer to.
#pragma once

#include "ai/enemyMap.h"
#include "ai/naviPoint.h"
#include "core/Archive.h"
#include "script/Actor.h"

#include <cstdint>
#include <vector>

namespace npcmapfuzz {

constexpr int kFirstVersion = 66;
constexpr int kVersions = eArchive::kCurrentVersion - kFirstVersion + 1;

inline int versionOf(uint8_t b)
{
    return kFirstVersion + b % kVersions;
}

// Navigation points and actors: for records that count the points, the two
// points first; for older ones interleaved, so the load reorders them.
inline void addChildren(eNPCMap* map, int version)
{
    const bool counted = version >= 73;
    const char* order[] = {counted ? "N1" : "A", counted ? "N2" : "N1", counted ? "A" : "B", counted ? "B" : "N2"};
    for (const char* name : order) {
        eNode* child = name[0] == 'N' ? static_cast<eNode*>(new eNaviPoint) : static_cast<eNode*>(new Actor(name));
        child->setName(name);
        map->eGroup::attachChild(child, -1);
    }
}

} // namespace npcmapfuzz
