// The square's level logic corner (level 2), east of the square beyond its
// edge (tools/mkscene_logic.cpp).
#pragma once

class eScene;

namespace mkscene {

// The corner's floor, its start mark "logicStart" and its actors.
void levelLogic(eScene* square);

// The hero's puff (build/gcn/puff.ar), the effect his jump mode plays where
// it is told: a pivot whose one track, 12 frames long, grows a small cloud
// from a third of its size to full size.
bool savePuff();

} // namespace mkscene
