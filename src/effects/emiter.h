// eParticleEmiter: the base of the particle emitter nodes. For now only the
// class exists, a plain group never made from a record (the emitter shapes
// are), so that the load-time passes recognise emitters.
#pragma once

#include "scene/Group.h"

class eParticleEmiter : public eGroup {
    E_TYPE(eParticleEmiter)
};

extern unsigned eParticleEmiter_ClassID;
