// The court's movers (level 5), built with the court by mkscene.
#pragma once

class eNPCMap;

namespace mkscene {

// The movers' navigation points ("flockWay1" to "flockWay4",
// "followerHome", "teleportA", "teleportB", "glideA" to "glideC"): the
// map puts each point first, so these go in before the map's other points
// and come after them.
void moverPoints(eNPCMap* map);
// The movers (enemy proxies of enemies/*.def), after the map's other
// creatures.
void moverCreatures(eNPCMap* map);

} // namespace mkscene
