// The sample level's motion-blur corner (mkscene), built by mkscene.
#pragma once

class eGroup;

namespace mkscene {

// Far below the terrain, north of the rain meadow: a small floor with the
// mark "ombStart" at its north edge and, south of it, "ombSpinner", a
// spinning cross of vanes whose script leaves a motion-blur trail behind it.
void ombCorner(eGroup* world);

} // namespace mkscene
