// The square's level logic corner (level 2), east of the square beyond its
// edge (tools/mkscene_logic.cpp).
#pragma once

class eScene;

namespace mkscene {

// The corner's floor, its start mark "logicStart" and its actors.
void levelLogic(eScene* square);

} // namespace mkscene
