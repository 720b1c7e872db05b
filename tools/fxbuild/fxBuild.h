// The sample disc's particle effects, built in code through the engine's own
// classes: each function answers a new emitter with its particle sets, ready
// to be saved as an effect archive (tools/fxbuild) or placed in a level
// (tools/mkscene_fx). The particles are drawn with the disc's compiled glow
// texture (particle/glow.tga), which must be on the disc first.
#pragma once

#include <string>

class eMaterial;
class eParticleEmiter;

namespace fxbuild {

// A new material of the glow texture, added onto what is behind it and
// drawn from both sides.
eMaterial* glow();

// A camp fire: a point emitter that loops, with two sets, flames rising and
// fading from yellow to red, and grey smoke above them.
eParticleEmiter* fire();
// A burst of sparks: a sphere emitter that runs once (it waits for a
// message), flying out from its surface; it plays `sound` (a sample name,
// empty for none) on a sound emitter of its own when replayed.
eParticleEmiter* sparkBurst(const char* sound);
// A waterfall: a plane emitter 160 wide sending drops along its +Z, which
// fall and spread.
eParticleEmiter* waterfall();
// A beam: a line emitter 300 long sending slow blue sparks across it.
eParticleEmiter* beam();
// A water splash: a one-shot point emitter throwing drops up and out.
eParticleEmiter* waterSplash();
// Rain drops bursting on the ground: a one-shot point emitter of small drops.
eParticleEmiter* rainDrops();
// A small cloud of yellow-green glints that waits for its replay: one
// firefly of a swarm.
eParticleEmiter* fireflies();

// A boat's wake: a looping point emitter of white foam thrown back and
// aside, low over the water, paused until told "play".
eParticleEmiter* wake();
// The snow a snowboard sprays: a looping point emitter of white puffs,
// paused until told "startEmit".
eParticleEmiter* spray();
// A new emitter of the effect named "wake" or "spray"; null for another name.
eParticleEmiter* byName(const std::string& effect);
bool isEffect(const std::string& effect);

} // namespace fxbuild
