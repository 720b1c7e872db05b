// The square's bone gadgets (level 2), built by mkscene: see
// mkscene_bones.cpp.
#pragma once

#include "core/Point.h"

class Actor;
class eScene;

namespace mkscene {

// Adds to the square the heron, the turret, the drawbridge, the
// weathervane with its three flags and the tower clock, each an actor whose
// body tools/herobuild builds from the text under characters/ on the disc.
void boneGadgets(eScene* square);

// An actor of the square whose body tools/herobuild builds from the text
// under characters/<character>/ on the disc, at `at` turned by `turn`
// (16-bit angle units) about z, running scripts/<script>.def; it collides
// with nothing.
Actor* boneActor(eScene* scene, const char* character, const char* name, const char* script, const ePoint3& at,
                 int turn);

} // namespace mkscene
