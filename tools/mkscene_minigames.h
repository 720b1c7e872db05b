// The mini-games of the sample disc, built by mkscene: the foot race on the
// probe level (level 3), the baseball pitch on the square (level 2), and the
// ring sequence and the motorboat race on the pier (level 6); and the ring
// sequence's pointer arrow, an archive of its own.
#pragma once

#include "core/Point.h"

class eGroup;
class eScene;

namespace mkscene {

// Level 3: the race field, far south of the probes. gadgetdemo's scenarios
// "race" and "countdown" start the hero at "raceStart" on its north edge,
// facing south over it.
inline const ePoint3 kRaceField(0, -5000, 0);
// Level 2: the pitch in the square's north-west corner; the plate's zone
// says "pitch" to the actor "baseball". gadgetdemo's "baseball" starts the
// hero at "baseballStart", north-east of the plate.
inline const ePoint3 kPitch(-250, 300, 0);
// Level 6: the middle of the motorboat race's closed track, north of the
// ramp and the rocks.
inline const ePoint3 kBoatRace(0, 14000, 0);

// Saves output/build/gcn/orka_strzalka.ar, the rings' pointer arrow: a
// holder transform with the eTransform "+strzalka" under it, which holds a
// flat arrow mesh pointing along -y. Answers false when it was not saved.
bool saveRingArrow();

// Level 3: the foot race. A runner (scripts/raceRunner.def, an eBonusBieg
// whose speed Y raises) and its three rivals "+rybak", "+gnom" and "+bosman"
// (scripts/raceRival.def) on looped paths round the field, one lane each,
// the runner's the innermost; the countdown actor "raceCountdown"
// (scripts/raceCountdown.def, eReadySteadyGo) starts them on "go", and a
// zone at the field's north edge tells it "startRace" when the hero comes.
void footRace(eScene* scene);

// Level 2: the baseball pitch: the gnome, the plate, the actor "baseball"
// (scripts/baseball.def, eBaseball) and the plate's zone.
void baseballPitch(eScene* scene);

// Level 6: the rings ring01 to ring05 down the channel, gates whose zones
// tell the ring "passed" (scripts/ring.def), and after them the ring
// manager "whaleRings" (scripts/whaleRings.def, eWhaleRingManager), south
// of the start.
void pierRings(eScene* scene, eGroup* world);

// Level 6: the motorboat race's closed track "boatTrack", three rival boats
// on lanes beside it (scripts/boatRival*.def, eMotorowki), the first of
// them keeping the hero's race, and the zone "boatRaceZone" across the
// channel south of the track, which tells the boats "startBoatRace".
// "boatRaceStart" is on the track's east side north of the start line,
// facing south: the wrong way.
void boatRace(eScene* scene, eGroup* world);

} // namespace mkscene
