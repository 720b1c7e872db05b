// The hero's thrower's marks and the shots beside them on the lower deck of
// the sample level's modes yard (mkscene).
#pragma once

#include "core/Point.h"

class eGroup;

namespace mkscene {

// Saves the thrower's sight "objects/eggSight.ar" (a flat disc that never
// collides) under the build path. Called while no scene is current, so
// that its boxes belong to none. Answers false when it was not saved.
bool saveEggFiles();

// Round the mark where the hero strafes (`strafe`, the lower deck's level),
// beside the yard's first egg target: two more egg targets, one ahead and
// one out to his left beyond the thrower's cone; a water shot on a loop
// that passes a DESTROYABLE crate, then a water target; a glove target with
// a glove shot that homes on it.
void eggYard(eGroup* world, const ePoint3& strafe);

} // namespace mkscene
