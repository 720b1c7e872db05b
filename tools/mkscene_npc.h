// The court, level 5, the NPC arena, built by mkscene.
#pragma once

namespace mkscene {

// Saves output/levels/court/court.ar: a walled arena with one walk map over
// it, its navigation points "pt1" to "pt5", the creatures that walk and
// fly over it (enemy proxies under the map) and a barrier actor
// (scripts/barrier.def) whose map upgrader rebuilds the cells round it when
// it opens. Answers false when the archive was not saved.
bool saveArena();

} // namespace mkscene
