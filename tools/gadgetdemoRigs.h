// gadgetdemo's lines of the creature rigs (tools/gadgetdemo): the prints an
// actor's feet have laid, and a hanging spider's stretch.
#pragma once

#include <string>

class Actor;

// "prints ACTOR laid N next K[ newest (X Y Z)]": the prints the actor's
// footprint gadget has on the ground, the pool entry the next footfall
// takes and the world position of the newest print. Empty without the
// gadget.
std::string printsLine(Actor* actor, const std::string& who);

// "spider ACTOR r R rate A scale (X Y Z) body (X Y Z) amplitude W": the
// stretch its begin measured, the actor's animation rate, the bone
// controller's position scale ("none" without one), the bone's world
// position and the wobble's amplitude. Empty without the gadget.
std::string spiderLine(Actor* actor, const std::string& who);
