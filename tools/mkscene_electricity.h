// The sample level's generator room (mkscene), built by mkscene.
#pragma once

class eGroup;

namespace mkscene {

// Far below and south of the terrain: a floor with a coil
// block, a ceiling plate over it on two posts, and the actor "generator"
// (scripts/generator.def) whose two arcs run between them on a cycle, one
// with the hum; the mark "arcsStart" faces them from the north.
void generatorRoom(eGroup* world);

} // namespace mkscene
