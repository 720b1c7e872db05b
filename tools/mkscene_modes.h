// The sample level's yard of the hero's ground modes, built by mkscene.
#pragma once

#include "core/Point.h"

#include <cstdint>

class Actor;
struct eBox3;
class eGroup;
class SavableGeoSet;

namespace mkscene {

// Beyond the terrain's north edge, behind the brick wall: a crate to push
// against a wall, an ice rink with a slope, an ICE_JUMP strip and a
// bouncing wall, a swamp slide, and an egg target to strafe round.
void modesYard(eGroup* world);

// An actor at `at` running `script`, the given mesh its body (lifted by
// bodyLift, of that surface type), found by the queries through a
// broad-phase box of the actor's own that moves with it (box about `at`).
Actor* scriptedBody(eGroup* world, const char* name, const char* script, const ePoint3& at, SavableGeoSet* body,
                    float bodyLift, const eBox3& box, uint32_t surfaceType = 0);

} // namespace mkscene
