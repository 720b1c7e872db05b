// The sample level's creatures corner, built by mkscene.
#pragma once

class eGroup;

namespace mkscene {

// West of the chain corner, 8,000 below the terrain: a patch of snow and
// one of sand where the hero's feet leave prints, a spider hanging over the
// snow, and a walk map over the sand where a jaws plant eats butterflies.
// The footprint decal's file is saved too.
bool creaturesCorner(eGroup* world);

} // namespace mkscene
