// gadgetdemo's line of a torpedo chain (tools/gadgetdemo): where each
// member is and how large, from the head.
#pragma once

#include <string>

class Actor;

// "chain ACTOR head H active|resting: NAME (X Y Z) S shown|hidden, ...": the
// actor's chain gadget, its head's member index and whether it moves, then
// its members in the chain's order from the head, each with its world
// position, its scale and whether it is shown. Empty when the actor has no
// chain gadget.
std::string chainLine(Actor* actor, const std::string& who);
