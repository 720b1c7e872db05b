// The sample level's rain meadow (mkscene), built by mkscene.
#pragma once

class eGroup;
class eScene;

namespace mkscene {

// Far below the terrain, west of the creatures corner: a meadow with a rain
// node that a box zone switches ("showSystem" as the hero comes in,
// "hideSystem" as he leaves), and a speed-up whose fireflies swarm out to
// the hero when he eats it; the mark "rainStart" at its north edge. The
// rain's drop-ring archive, build/gcn/rainDrop.ar, is saved too.
bool rainMeadow(eScene* scene, eGroup* world);

} // namespace mkscene
