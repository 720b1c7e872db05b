// The sample level's throwing yard, built by mkscene.
#pragma once

class eGroup;

namespace mkscene {

// Far below the terrain: a walled deck with a pool, where the hero takes up
// a stone and a ball and throws them; two enemies to aim at, crates to
// smash and a boulder that rolls into two of them.
void throwYard(eGroup* world);

} // namespace mkscene
