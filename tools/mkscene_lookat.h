// The square's look-at yard (level 2), built by mkscene: see
// mkscene_lookat.cpp.
#pragma once

class eScene;

namespace mkscene {

// Adds the look-at yard far west of the square: a villager whose head
// follows the hero, a sign that asks him to look at it and a strider he
// rides, on a floor of their own.
void lookAtYard(eScene* square);

} // namespace mkscene
