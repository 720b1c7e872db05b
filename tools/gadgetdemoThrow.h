// gadgetdemo's lines of the throwing yard (tools/gadgetdemo): where a thrown
// object or its thrower is, and what the thrower holds.
#pragma once

#include <string>

class Actor;

// "position ACTOR (X Y Z)": the actor's world position; with `holder` set
// (the hero), " holds NAME carrying|lying" or " holds nothing" after it,
// from the actor's object thrower.
std::string positionLine(Actor* actor, const std::string& who, bool holder);
