// The sample level's snow track of the hero's board modes, built by mkscene.
#pragma once

class eGroup;

namespace mkscene {

// Beyond the terrain's north edge: a snow track going down northwards with
// side walls, boost strips, a ramp with its path, a jump to a navigation
// point over a chasm and the track's direction path.
void boardTrack(eGroup* world);

} // namespace mkscene
