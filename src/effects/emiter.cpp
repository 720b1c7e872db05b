#include "effects/emiter.h"

E_REGISTER_ABSTRACT(eParticleEmiter, 0x1e000, eGroup, &eGroup::handler)
