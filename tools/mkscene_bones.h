// The square's bone gadgets (level 2), built by mkscene: see
// mkscene_bones.cpp.
#pragma once

class eScene;

namespace mkscene {

// Adds to the square the heron, the turret, the drawbridge, the
// weathervane with its three flags and the tower clock, each an actor whose
// body tools/herobuild builds from the text under characters/ on the disc.
void boneGadgets(eScene* square);

} // namespace mkscene
