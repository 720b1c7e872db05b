// The pier, the boat's level, built by mkscene.
#pragma once

namespace mkscene {

// Saves output/levels/pier/pier.ar: a walled water channel of SWAMP_FLOOR
// with rocks and a ramp (an actor holding an ICE_JUMP slope and an EARWALK
// sheet under the water before it), the hero's start at its south end
// facing north. Answers false when the archive was not saved.
bool savePier();

} // namespace mkscene
