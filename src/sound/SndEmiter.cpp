#include "sound/SndEmiter.h"

#include "core/Logf.h"
#include "scene/Group.h"
#include "sound/Sample.h"
#include "sound/SoundDevice.h"

E_REGISTER_ABSTRACT(eSndEmiter, 0x12345567, eTransform, &eGroup::handler)
E_REGISTER_CLASS(eSndEmiterAmb, 0x9994523, eSndEmiter, &eGroup::handler)
E_REGISTER_CLASS(eListener, 0x12345566, eNode, &eNode::handler)

int eListener::_InstanceCount = 0;

void eSndEmiter::serialize(eArchive&)
{
    errorf("'%s': sound emitter records are not supported yet.", *name);
}

eSound* eSndEmiter::play(eSample* sample, float volume, float pitch, float pan)
{
    eSoundCall call;
    call.kind = eSoundCall::PLAY;
    call.sample = sample ? sample->getName() : eString();
    call.emitter = this;
    call.volume = volume;
    call.pitch = pitch;
    call.pan = pan;
    call.material = materialType;
    noteSoundCall(call);
    return nullptr;
}

void eSndEmiter::setMaterialType(int type)
{
    materialType = type;
    eSoundCall call;
    call.kind = eSoundCall::SET_MATERIAL_TYPE;
    call.emitter = this;
    call.material = type;
    noteSoundCall(call);
}

eListener::eListener()
{
    ++_InstanceCount;
}

eListener::~eListener()
{
    --_InstanceCount;
}

void eListener::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved)
{
    eNode::update(anim, dt, t, parentWorld, parentMoved);
    if (parentWorld)
        eSoundDevice::lstnrWorldSRP = *parentWorld;
}
