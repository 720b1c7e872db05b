// gadgetdemo's line of an actor's water splash gadget (tools/gadgetdemo):
// the splash group it holds, its switch and the rings living in the group.
#pragma once

#include <string>

class Actor;

// "splash WHO group G|- on|off main M small S big B model shown|hidden":
// the group the actor's eWaterCircles holds ("-" for none, and then
// nothing more), whether its main rings are switched on, the living rings
// of the group's three sets and whether the splash model shows. Empty when
// the actor has no such gadget.
std::string splashLine(Actor* actor, const std::string& who);
