// The sample level's effects yard, built by mkscene.
#pragma once

class eGroup;

namespace mkscene {

// Far below the throwing yard: a deck where a camp fire burns and a
// waterfall pours, and a switch (scripts/fxSwitch.def) that, told "press",
// replays a burst of sparks with its crack.
void fxYard(eGroup* world);

} // namespace mkscene
