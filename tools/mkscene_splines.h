// Actors on paths (the spline movers), built by mkscene on the sample level
// and, for the squid, on the probe level (level 3).
#pragma once

#include "core/Point.h"

class eGroup;
class eScene;

namespace mkscene {

// Where gadgetdemo's scenario "splines" starts the hero: the north edge of
// the movers' field, facing south over it.
inline const ePoint3 kSplinesField(-3000, 2000, -1200);

// Level 1: far north-west of the terrain and below it, a field of ground with
// a ridge across its west half, where a villager walks a looped path by its
// stride (gravity and root motion), a dog runs a path to its end and sits,
// a bird circles above and swerves toward the hero, and a runner laps the
// field faster and faster; and a fish circling in the swimming pool.
void splineMovers(eGroup* world);

// Level 3: a squid rising and sinking as it circles in the lake.
void lakeSquid(eScene* scene);

} // namespace mkscene
