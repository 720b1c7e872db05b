#include "game/hero/walking.h"

E_REGISTER_CLASS(eWalkingPhysics, 0x2df02, ePhysics, &eWalkingPhysics::handler)

eWalkingPhysics::eWalkingPhysics() = default;
eWalkingPhysics::~eWalkingPhysics() = default;

int eWalkingPhysics::handler(eObject* self, eMsg* msg)
{
    return eBasePhysics::handler(self, msg);
}
