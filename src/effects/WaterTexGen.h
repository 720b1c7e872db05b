// Water surface animation. For now only the level load's call exists; the
// modifier that swells the water comes with the effects.
#pragma once

class eNode;

// Gives the water meshes below root their surface animation (recorded).
void attachWaterModifiers(eNode* root);
