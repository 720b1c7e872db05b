// Level 1's sound (mkscene): the sound material of each ground the hero
// walks on, so that his footsteps and landings change with it (grass, wood,
// metal, stone, snow and sand all lie in the level), a forest loop heard
// around his start that fades as he walks away (an omni emitter, radii 200
// and 800), and the hum of the lamp's electricity inside a box around it.
#pragma once

class eGroup;
class eScene;

namespace mkscene {

// After the level is built: materials by the names of the meshes that use
// them, and the two ambient emitters under the world.
void levelSound(eScene* scene, eGroup* world);

} // namespace mkscene
