#include "sound/SndEmiter.h"

#include "core/Logf.h"
#include "scene/Group.h"
#include "sound/Sample.h"
#include "sound/SoundDevice.h"
#include "sound/sound.h"

#include <cstdio>

E_REGISTER_ABSTRACT(eSndEmiter, 0x12345567, eTransform, &eGroup::handler)
E_REGISTER_CLASS(eSndEmiterAmb, 0x9994523, eSndEmiter, &eGroup::handler)
E_REGISTER_CLASS(eListener, 0x12345566, eNode, &eNode::handler)

int eListener::_InstanceCount = 0;

namespace {
std::vector<eSndEmiter*> emitters;
} // namespace

const std::vector<eSndEmiter*>& eSndEmiter::liveEmitters()
{
    return emitters;
}

eSndEmiter::eSndEmiter()
{
    emitters.push_back(this);
}

eSndEmiter::~eSndEmiter()
{
    // A sound kept by a caller outlives its emitter: silent, and no pointer
    // back.
    for (eRef<eSound>& s : sounds) {
        s->playing = false;
        s->dirty = false;
        s->emitter = nullptr;
    }
    std::erase(emitters, this);
}

void eSndEmiter::serialize(eArchive&)
{
    errorf("'%s': sound emitter records are not supported yet.", *name);
}

void eSndEmiter::restart(eAnimate* anim)
{
    eTransform::restart(anim);
    while (!sounds.empty())
        eRef<eSound>(sounds.back())->stop();
}

void eSndEmiter::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved)
{
    eTransform::update(anim, dt, t, parentWorld, parentMoved);
    updateSounds(anim, dt, t, false);
}

void eSndEmiter::updateSounds(eAnimate* anim, float step, float time, bool onlyDirty)
{
    // A callback may stop any sound of the list, its own or another.
    const std::vector<eRef<eSound>> now = sounds;
    for (const eRef<eSound>& s : now)
        if (!onlyDirty || s->isDirty())
            s->update(anim, step, time);
}

eSound* eSndEmiter::play(eSample* sample, eSoundCallback* callback)
{
    return start(sample, callback, 1.0f, 1.0f, 0.0f);
}

eSound* eSndEmiter::play(eSample* sample, float volume, float pitch, float pan)
{
    return start(sample, nullptr, volume, pitch, pan);
}

eSound* eSndEmiter::start(eSample* sample, eSoundCallback* callback, float volume, float pitch, float pan)
{
    if (sounds.size() >= kKeptSounds) {
        // A shaped sound is someone's loop: one-shots make room first.
        auto oldest = sounds.begin();
        for (auto it = sounds.begin(); it != sounds.end(); ++it)
            if (!(*it)->getCallback()) {
                oldest = it;
                break;
            }
        eRef<eSound>(*oldest)->stop();
    }
    eSound* sound = new eSound(sample, this, callback);
    sounds.emplace_back(sound);
    eSoundCall call;
    call.sound = sound;
    call.kind = eSoundCall::PLAY;
    call.sample = sample ? sample->getName() : eString();
    call.emitter = this;
    call.volume = volume;
    call.pitch = pitch;
    call.pan = pan;
    call.material = materialType;
    noteSoundCall(call);
    // Heard nowhere yet: a run's log on the standard error shows what would
    // have been, without mixing into the game's own output.
    std::fprintf(stderr, "sound: play %s on %s (volume %g, pitch %g, pan %g)\n", *call.sample, *name, volume, pitch,
                 pan);
    // Set as the play's own factors, not as calls of their own.
    sound->globalVolume = volume;
    sound->globalPitch = pitch;
    return sound;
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
