// The sample level's shadow yard, built by mkscene.
#pragma once

class eGroup;
class eScene;

namespace mkscene {

// 8,000 below the terrain and 4,000 south of its middle, in an
// environment of its own under the scene, lit as `world` is: a floor, a lamp
// post and a crate hung beside it that turns slowly and throws its shadow
// onto the floor. The mark "shadowStart" faces the crate.
void shadowYard(eScene* scene, eGroup* world);

} // namespace mkscene
