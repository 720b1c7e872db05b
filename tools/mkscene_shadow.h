// The sample level's shadow yard, built by mkscene.
#pragma once

class eGroup;

namespace mkscene {

// 8,000 below the terrain and well north of the creatures corner: a pale
// floor, a lamp post and a crate hung beside it that turns slowly and throws
// its shadow onto the floor. The mark "shadowStart" faces the crate.
void shadowYard(eGroup* world);

} // namespace mkscene
