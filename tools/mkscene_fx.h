// The sample disc's effects yard, built by mkscene.
#pragma once

class eGroup;
class eScene;

namespace mkscene {

// A deck where a camp fire burns and a waterfall pours, and a switch
// (scripts/fxSwitch.def) that, told "press" (by its zone, which the hero
// walks into), replays a burst of sparks with its crack, under world; in
// level 1 far below the throwing yard.
void fxYard(eScene* scene, eGroup* world);
// The yard as a scene of its own, output/levels/fx/fx.ar, outside the level
// list (gadgetdemo's scenario "fx" plays it); false when it is not saved.
bool saveFxYard();

} // namespace mkscene
