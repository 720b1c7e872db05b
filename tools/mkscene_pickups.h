// The sample level's lane of collectables, built by mkscene.
#pragma once

class eGroup;
class eScene;

namespace mkscene {

// The collectables' bodies, the meshes the power-up scripts
// (powerup/<type>/<type>.def) name: build/gcn/powerup/<type>/<type>.ar.
// Saved while no scene is current.
bool savePowerUpBodies();

// South-west of the terrain, below it: a lane running south with the
// collectables on it, three strips of lava, a checkpoint, a marker actor the
// hero is sent to and an energy actor that a script drains.
void pickupsLane(eScene* scene, eGroup* world);

} // namespace mkscene
