// The sample level's swimming pool, built by mkscene.
#pragma once

class eGroup;

namespace mkscene {

// East of the terrain: a ramp from the terrain's edge down into a walled
// pool under a killing-water surface, with a top and a bottom limit mesh of
// SWAMP_SLOW for the swimming mode, and a channel leading out of the
// pool's far wall along a path.
void swimPool(eGroup* world);

} // namespace mkscene
