// gadgetdemo's line of a shadow caster (tools/gadgetdemo).
#pragma once

#include <string>

class Actor;

// "shadow ACTOR on|off mesh MESH tris N gate NODE manager attached|alone":
// whether the actor's shadow caster is switched on, the mesh its volume is
// built over and that volume's triangles, the node whose visibility gates
// it ("-" for none) and whether the level's shadow manager stands in the
// tree; "shadow ACTOR none" without a caster or its volume.
std::string shadowLine(Actor* actor, const char* name);
