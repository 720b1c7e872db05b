// gadgetdemo's eggs: what the scenario "eggs" watches on the hero's
// multi-target thrower and its pool, and the aim it gives a shot on a
// target's behalf, as the thrower gives its eggs theirs.
#pragma once

#include <string>

class Actor;

namespace gadgetdemo {

// "eggs ACTOR current TARGET carried EGG modes M...": the thrower of the
// actor, its current target's actor ("none"), the egg it carries ("none"),
// and the mode of each egg of its pool in pool order ("-" for one in the
// pool). Empty when the actor has no thrower.
std::string eggsLine(Actor* thrower);

// The target actor's egg target is told the shot is coming (setBullet) and
// the shot hears "aim_to" with that egg target from the target actor, as
// the thrower aims an egg. False when the target actor has no egg target.
bool aimShot(Actor* shot, Actor* target);

} // namespace gadgetdemo
