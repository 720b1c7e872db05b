// The props of a level as npcdemo shows them beside its creatures: the
// actors that carry a prop's gadget (a shoal, a butterfly, a spike, a
// fall, a floating object or raft, a firefly), their place and their phase.
#pragma once

#include "core/Point.h"

#include <string>

class Actor;

// True when the actor carries one of the props' gadgets.
bool isProp(Actor* actor);

// Where the prop is shown: the mean of its boids' places for a shoal, else
// the actor's world position.
ePoint3 propPosition(Actor* actor);

// The prop's phase in a word or two: a butterfly's "flying", "descending",
// "resting" or "takingOff"; a shoal's "<n> boids"; a spike's "swinging" or
// "still" and its angle; a fall's "falling" or "onFloor" and, with a
// shadow, the shadow's opacity; a floating
// object's "afloat", "sinking" or "emerging", with "heroOn" while the hero
// stands on it; a raft's "drifting" or "moored" and its place on its path
// (0 to 1); a firefly's "off", "flying" or "circling" and its orbit's
// radius. Empty for an actor without one.
std::string propPhase(Actor* actor);
