// Actors on paths (the spline movers), built by mkscene on the sample level
// and, for the squid, on the probe level (level 3).
#pragma once

#include "mkscene_build.h"

#include "core/Point.h"

#include <functional>
#include <string>

class Actor;
class eGroup;
class eScene;
class SavableGeoSet;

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

// A closed loop of four quarter arcs about centre at height z,
// counter-clockwise seen from above, from its point due east: the path
// `name` under parent.
void loopPath(const std::string& name, eGroup* parent, const ePoint3& centre, float radius);

// The group "<name>Way" under parent with its path "<name>Way_path" from
// build, and the actor name in it at start, running its script (by default
// scripts/<name>.def); a body of `set` tinted, colliding with nothing.
Actor* mover(eGroup* parent, const char* name, const ePoint3& start, SavableGeoSet* set, Tint tint,
             const std::function<void(const std::string&, eGroup*)>& build, const char* script = nullptr);

// Level 3: a squid rising and sinking as it circles in the lake.
void lakeSquid(eScene* scene);

} // namespace mkscene
