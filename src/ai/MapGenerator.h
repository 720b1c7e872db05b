// NPC walk maps. For now only the level load's call exists; the maps and
// their generator come with the NPC navigation.
#pragma once

class eNode;

// Resets and regenerates every walk map below root (recorded).
void regenerateNPCMaps(eNode* root);
