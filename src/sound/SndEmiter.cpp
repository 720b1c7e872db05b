#include "sound/SndEmiter.h"

#include "core/Logf.h"
#include "scene/Group.h"

E_REGISTER_ABSTRACT(eSndEmiter, 0x12345567, eTransform, &eGroup::handler)
E_REGISTER_CLASS(eSndEmiterAmb, 0x9994523, eSndEmiter, &eGroup::handler)

void eSndEmiter::serialize(eArchive&)
{
    errorf("'%s': sound emitter records are not supported yet.", *name);
}
