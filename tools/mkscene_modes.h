// The sample level's yard of the hero's ground modes, built by mkscene.
#pragma once

class eGroup;

namespace mkscene {

// Beyond the terrain's north edge, behind the brick wall: a crate to push
// against a wall, an ice rink with a slope, an ICE_JUMP strip and a
// bouncing wall, a swamp slide, and an egg target to strafe round.
void modesYard(eGroup* world);

} // namespace mkscene
