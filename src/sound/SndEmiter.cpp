/*
 * Implements the emitters: scene nodes that own the sounds started on them and work out the volume
 * and pan at the listener. The play overloads translate the sample for the emitter's material,
 * build a sound and pass it to start, which puts it in the sounds list; update then advances the
 * listed sounds and drops those that have ended. The calcParams overrides measure against
 * eSoundDevice::lstnrWorldSRP, so their answers are as fresh as the listener's last update. With
 * eSoundDevice::isNoSound set, play records the call and answers the shared emptySound without
 * making a sound.
 */
#include "sound/SndEmiter.h"

#include "core/Application.h"
#include "core/Archive.h"
#include "core/Logf.h"
#include "core/random.h"
#include "render/Observer.h"
#include "scene/Animate.h"
#include "scene/Group.h"
#include "sound/Sample.h"
#include "sound/SoundDevice.h"
#include "sound/VirtualSoundGCN.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <utility>

E_REGISTER_ABSTRACT(eSndEmiter, 0x12345567, eTransform, &eGroup::handler)
E_REGISTER_CLASS(eSndEmiterAmb, 0x9994523, eSndEmiter, &eGroup::handler)
E_REGISTER_CLASS(eSndEmiterOmni, 0x9994525, eSndEmiter, &eGroup::handler)
E_REGISTER_CLASS(eSndEmiterDir, 0x9994527, eSndEmiterOmni, &eGroup::handler)
E_REGISTER_CLASS(eSndEmiterBox, 0x9994524, eSndEmiter, &eGroup::handler)

eSound eSndEmiter::emptySound;
// Held for good: callers' counted references to it never free a static.
static const bool emptySoundHeld = (eSndEmiter::emptySound.mkRef(), true);

eSndEmiter::eSndEmiter() = default;

eSndEmiter::eSndEmiter(eSndEmiter& source, eCloner& cloner) : eTransform(source, cloner)
{
    // The sounds playing on the source stay there: a clone starts with an empty list.
    soundKeys.shareFrom(source.soundKeys);
    materialType = source.materialType;
}

eSndEmiter::~eSndEmiter()
{
    // Another counted reference can keep a sound alive beyond its emitter, so each is detached
    // while the emitter still exists.
    for (eRef<eSound>& s : sounds)
        s->detach();
}

eObject* eSndEmiter::clone(eCloner& cloner)
{
    return new eSndEmiter(*this, cloner);
}

void eSndEmiter::serialize(eArchive& ar)
{
    // The order of reads is the archive's layout: base class first, then the keys, then a word
    // that must be 0 on loading. Derived emitters append their own fields after it.
    eTransform::serialize(ar);
    ar << soundKeys;
    unsigned word = 0;
    ar.swap4(&word);
    if (ar.isLoading() && word != 0)
        errorf("%s: ar.version() no longer supported. THIS SHOULD NEVER HAPPEN.", getType()->name);
}

void eSndEmiter::restart(eAnimate* anim)
{
    eTransform::restart(anim);
    // Taken from the back, so that no remaining entry has to move.
    while (!sounds.empty())
        drop(sounds.size() - 1);
}

void eSndEmiter::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved)
{
    // Without an animation or a parent transform the node's own update is skipped, yet the sounds
    // below still advance.
    if (anim && parentWorld)
        eTransform::update(anim, dt, t, parentWorld, parentMoved);
    // Runs before the loop, so a sound started by a key gets its update in this same pass.
    if (anim && !anim->paused && soundKeys.count() > 0)
        soundKeys.emit(dt, t, anim, this);
    for (std::size_t i = 0; i < sounds.size();) {
        // The counted copy keeps the sound alive if its own update takes it off the list.
        eRef<eSound> s = sounds[i];
        const bool keep = s->update(anim, dt, t);
        // A callback may have changed the list: find the sound again.
        if (i >= sounds.size() || sounds[i] != s) {
            auto it = std::find(sounds.begin(), sounds.end(), s);
            // The sound is gone from the list, and another may have moved into its place, so i is
            // not advanced.
            if (it == sounds.end())
                continue;
            i = std::size_t(it - sounds.begin());
        }
        if (keep)
            ++i;
        else
            drop(i);
    }
}

void eSndEmiter::gamePause()
{
    eTransform::gamePause();
    for (eRef<eSound>& s : sounds)
        s->pause();
}

void eSndEmiter::gameResume()
{
    eTransform::gameResume();
    for (eRef<eSound>& s : sounds)
        s->resume();
}

// The index must be below the list's size. The local reference carries the sound past the erase,
// which releases the list's own, so that it can still be stopped and detached.
void eSndEmiter::drop(std::size_t index)
{
    eRef<eSound> s = sounds[index];
    sounds.erase(sounds.begin() + std::ptrdiff_t(index));
    s->stop();
    s->detach();
}

void eSndEmiter::forceUpdateSound(eSound* sound, float step, float time)
{
    // The pointer is merely compared until it is found in the list, so a sound this emitter no
    // longer holds is not touched.
    auto it = std::find(sounds.begin(), sounds.end(), sound);
    if (it == sounds.end())
        return;
    eRef<eSound> keep(sound);
    if (!sound->update(nullptr, step, time)) {
        // Searched again because the update may have changed the list, which makes the first
        // iterator invalid.
        it = std::find(sounds.begin(), sounds.end(), sound);
        if (it != sounds.end())
            drop(std::size_t(it - sounds.begin()));
    }
}

void updateSoundsFromPausedEmiters(float step, float time)
{
    // Collected first: the updates may stop voices, which reorders the
    // list, and a callback may end another sound or its emitter.
    std::vector<std::pair<eWeakRef<eSndEmiter>, eWeakRef<eSound>>> stale;
    for (int i = 0; i < eVirtualSound::playedSounds.count; ++i) {
        eVirtualSound* v = eVirtualSound::playedSounds.data[i];
        eSound* s = v->getOwner();
        if (v->isDirty() && s && s->getEmitter())
            stale.emplace_back(s->getEmitter(), s);
    }
    // The weak references are read at the moment of use, since an update earlier in this loop may
    // have ended a later pair's sound or emitter.
    for (auto& [emitter, sound] : stale) {
        eSndEmiter* e = emitter;
        eSound* s = sound;
        // Touches the sound only while the emitter still holds it.
        if (e && s)
            e->forceUpdateSound(s, step, time);
    }
}

void eSndEmiter::notePlay(const eSound* sound, const eSample* sample, float volume, float pitch, float pan)
{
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
}

eSound* eSndEmiter::offPlay(eSample* sample, float volume, float pitch, float pan)
{
    notePlay(&emptySound, sample, volume, pitch, pan);
    return &emptySound;
}

eSound* eSndEmiter::start(eSound* sound)
{
    // The list takes its counted reference before the sound is used, as the play overloads pass a
    // bare new object.
    sounds.emplace_back(sound);
    notePlay(sound, sound->getSample(), sound->getGlobalVolume(), sound->getGlobalPitch(), sound->getGlobalPan());
    // A run's log on the standard error lists the starts, apart from the
    // game's own output.
    std::fprintf(stderr, "sound: play %s on %s (volume %g, pitch %g, pan %g)\n",
                 sound->getSample() ? *sound->getSample()->getName() : "", *name, sound->getGlobalVolume(),
                 sound->getGlobalPitch(), sound->getGlobalPan());
    sound->update();
    // A loop is answered so that the caller can steer and stop it; a one-shot gives null and is
    // left to the emitter's update.
    return sound->isLooped() ? sound : nullptr;
}

eSound* eSndEmiter::play(eSample* sample, eSoundCallback* callback)
{
    if (eSoundDevice::isNoSound)
        return offPlay(sample, 1.0f, 1.0f, 0.0f);
    return start(new eSound(eSoundDevice::transTbl.convertSample(sample, materialType), this, callback));
}

eSound* eSndEmiter::play(eSample* sample, float volume, float pitch, float pan)
{
    if (eSoundDevice::isNoSound)
        return offPlay(sample, volume, pitch, pan);
    eSound* sound = new eSound(eSoundDevice::transTbl.convertSample(sample, materialType), this);
    // The play's own factors, not changes of their own.
    sound->globalVolume = volume;
    sound->globalPitch = pitch;
    sound->globalPan = pan;
    // Comes after the factors are set, because start logs them and runs the first update.
    return start(sound);
}

eSound* eSndEmiter::play(eSample* sample, eSoundKey* key)
{
    // Leaves before the random draws, so the recorded volume is the key's own and the generator
    // does not advance.
    if (eSoundDevice::isNoSound)
        return offPlay(sample, key->volume, 1.0f, 0.0f);
    // The material can exchange the sample, so the loop test below has to look at the translated
    // one.
    eSample* translated = eSoundDevice::transTbl.convertSample(sample, materialType);
    if (translated && translated->isLooped()) {
        // Take one loop with keys at times 10 and 50: the key at 10 starts it, a second pass over
        // 10 lets it play on, and the key at 50 drops it. Neither of the last two starts a new
        // sound.
        for (std::size_t i = 0; i < sounds.size(); ++i) {
            const eSoundKey* k = sounds[i]->getKey();
            if (!k || std::strcmp(*k->name, *key->name) != 0)
                continue;
            // The same key again: its loop plays on; another key of that
            // sample switches it off.
            if (k->time != key->time)
                drop(i);
            return nullptr;
        }
    }
    eSound* sound = new eSound(translated, key, this);
    // For draws between 0 and 1 the volume lies between half and all of the key's, and the pitch
    // between 0.8 and 1.2; draws of 0.5 give 0.75 of the volume and pitch 1.
    if (key->random) {
        const float u1 = eRnd::draw();
        const float u2 = eRnd::draw();
        sound->globalVolume = key->volume * (0.5f + 0.5f * u1);
        sound->globalPitch = 0.8f + 0.4f * u2;
    } else {
        sound->globalVolume = key->volume;
        sound->globalPitch = 1.0f;
    }
    return start(sound);
}

// Takes effect from the next play on: sounds already in the list keep the sample chosen when they
// started.
void eSndEmiter::setMaterialType(int type)
{
    materialType = type;
    eSoundCall call;
    call.kind = eSoundCall::SET_MATERIAL_TYPE;
    call.emitter = this;
    call.material = type;
    noteSoundCall(call);
}

// The answer for a listener out of range: silent, centred, false. The omni and box overrides call
// it first, so their early returns leave these values in place.
bool eSndEmiter::calcParams(eSoundParams* params, float)
{
    params->pan = 0.0f;
    params->volume = 0.0f;
    params->third = 1.0f;
    return false;
}

ePoint3 eSndEmiter::listenerDirection() const
{
    return listenerDirectionFrom(getWorldSRP().position);
}

// Combines two sources: the position comes from the listener, the orientation from the observer.
// Without an observer the answer is the zero vector, which the callers turn into a centred pan.
ePoint3 eSndEmiter::listenerDirectionFrom(const ePoint3& at)
{
    eApplication* app = eApplication::_Current;
    eObserver* observer = app ? app->getObserver() : nullptr;
    if (!observer)
        return ePoint3(0.0f, 0.0f, 0.0f);
    const eQuat& q = observer->getWorldSRP().rotation;
    const float norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Written as a negation so that a norm that is not a number is turned away along with zero.
    if (!(norm > 0.0f))
        return ePoint3(0.0f, 0.0f, 0.0f);
    // Dividing the conjugate by the squared length gives the inverse even for a rotation that is
    // not of unit length.
    const eQuat inverse(-q.x / norm, -q.y / norm, -q.z / norm, q.w / norm);
    ePoint3 v;
    // The vector runs from the sound to the listener; reversing it would swap left and right in
    // every pan made from it.
    inverse.xform(v, eSoundDevice::lstnrWorldSRP.position - at);
    return v.normalize();
}

eObject* eSndEmiterAmb::clone(eCloner& cloner)
{
    return new eSndEmiterAmb(*this, cloner);
}

// Full volume and no pan, wherever the listener stands.
bool eSndEmiterAmb::calcParams(eSoundParams* params, float)
{
    params->pan = 0.0f;
    params->volume = 1.0f;
    params->third = 1.0f;
    return true;
}

eSndEmiterOmni::eSndEmiterOmni(eSndEmiterOmni& source, eCloner& cloner)
    : eSndEmiter(source, cloner), minRadius(source.minRadius), maxRadius(source.maxRadius)
{
}

eObject* eSndEmiterOmni::clone(eCloner& cloner)
{
    return new eSndEmiterOmni(*this, cloner);
}

void eSndEmiterOmni::serialize(eArchive& ar)
{
    eSndEmiter::serialize(ar);
    ar.swap4(&minRadius);
    ar.swap4(&maxRadius);
}

bool eSndEmiterOmni::calcParams(eSoundParams* params, float step)
{
    eSndEmiter::calcParams(params, step);
    // D is twice the distance, so both radii act as diameters. With 512 and 2048, full volume
    // reaches out to 256 units and silence begins at 1024; at 640 units D is 1280 and the volume 1
    // - 768 / 1536 = 0.5.
    const float D = 2.0f * (getWorldSRP().position - eSoundDevice::lstnrWorldSRP.position).length();
    if (D > maxRadius)
        return false;
    if (D <= minRadius)
        params->volume = 1.0f;
    else
        params->volume = std::clamp(1.0f - (D - minRadius) / (maxRadius - minRadius), 0.0f, 1.0f);
    // The pan stays at the 0 set by the base call.
    if (forceMonoOutput)
        return true;
    // The cube keeps slight offsets near the centre. The limit of 512 below applies to the doubled
    // D, so the pan shrinks within 256 units: at 128 units it is halved.
    const float x = listenerDirection().x;
    params->pan = x * x * x;
    // Near sounds pan less.
    if (D < 512.0f)
        params->pan = params->pan * D / 512.0f;
    return true;
}

void eSndEmiterOmni::innerDraw(eDrawContext* dc)
{
    eGroup::innerDraw(dc);
}

eObject* eSndEmiterDir::clone(eCloner& cloner)
{
    return new eSndEmiterDir(*this, cloner);
}

void eSndEmiterDir::serialize(eArchive& ar)
{
    eSndEmiterOmni::serialize(ar);
    ar.swap4(&dirA);
    ar.swap4(&dirB);
}

eSndEmiterBox::eSndEmiterBox(eSndEmiterBox& source, eCloner& cloner)
    : eSndEmiter(source, cloner), innerHalf(source.innerHalf), outerHalf(source.outerHalf)
{
}

eObject* eSndEmiterBox::clone(eCloner& cloner)
{
    return new eSndEmiterBox(*this, cloner);
}

void eSndEmiterBox::serialize(eArchive& ar)
{
    eSndEmiter::serialize(ar);
    ar.swap4(&innerHalf.x);
    ar.swap4(&innerHalf.y);
    ar.swap4(&innerHalf.z);
    ar.swap4(&outerHalf.x);
    ar.swap4(&outerHalf.y);
    ar.swap4(&outerHalf.z);
}

bool eSndEmiterBox::calcParams(eSoundParams* params, float step)
{
    eSndEmiter::calcParams(params, step);
    const eSRP& w = getWorldSRP();
    const ePoint3& L = eSoundDevice::lstnrWorldSRP.position;
    // The members hold half sizes while eOBox3 takes full ones, hence the doubling.
    eOBox3 inner{w.position, innerHalf * 2.0f, w.rotation};
    eOBox3 outer{w.position, outerHalf * 2.0f, w.rotation};
    // Both boxes share centre and rotation, so this one local point serves both tests.
    const ePoint3 l = outer.toLocal(L);
    const float ax = std::fabs(l.x), ay = std::fabs(l.y), az = std::fabs(l.z);
    if (ax > outerHalf.x || ay > outerHalf.y || az > outerHalf.z)
        return false;
    if (ax <= innerHalf.x && ay <= innerHalf.y && az <= innerHalf.z) {
        params->volume = 1.0f;
        params->pan = 0.0f;
        return true;
    }
    // Between the boxes the volume follows the share of the way out. With half sizes of 100 and
    // 300 on every axis and a listener 150 along x, dIn is 50 and dOut 150, so the volume is 1 -
    // 50 / 200 = 0.75.
    const float dIn = inner.pointDist(L);
    const float dOut = eObox3_pointDist(L, outer);
    // Where the two boxes nearly touch, the sum can come close to 0; below 1 the division is
    // avoided and the volume is 0.
    const float s = dIn + dOut;
    params->volume = s < 1.0f ? 0.0f : std::clamp(1.0f - dIn / s, 0.0f, 1.0f);
    if (forceMonoOutput)
        return true;
    const float x = listenerDirection().x;
    // The pan grows as the volume falls, so it starts from the centre at the inner box and there
    // is no jump on crossing its face.
    params->pan = x * x * x * (1.0f - params->volume);
    return true;
}

void eSndEmiterBox::innerDraw(eDrawContext* dc)
{
    eGroup::innerDraw(dc);
}

ePoint3 eOBox3::toLocal(const ePoint3& p) const
{
    // The conjugate undoes the rotation only if it has unit length; there is no division by the
    // norm here.
    const eQuat conjugate(-rotation.x, -rotation.y, -rotation.z, rotation.w);
    ePoint3 out;
    conjugate.xform(out, p - centre);
    return out;
}

namespace {

// The point's absolute coordinates in the box's frame, and the half size.
void boxFrame(const eOBox3& box, const ePoint3& p, float a[3], float h[3])
{
    const ePoint3 l = box.toLocal(p);
    // Absolute values fold the box's eight corners into one, so a single comparison per axis
    // covers both opposite faces.
    a[0] = std::fabs(l.x), a[1] = std::fabs(l.y), a[2] = std::fabs(l.z);
    h[0] = box.size.x * 0.5f, h[1] = box.size.y * 0.5f, h[2] = box.size.z * 0.5f;
}

// Sums just the axes on which the point lies beyond a face: a = (130, 140, 0) with half sizes of
// 100 gives sqrt(900 + 1600) = 50. On a face the result is 0.
float outsideDistance(const float a[3], const float h[3])
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
        if (a[i] >= h[i])
            sum += (a[i] - h[i]) * (a[i] - h[i]);
    return std::sqrt(sum);
}

} // namespace

float eOBox3::pointDist(const ePoint3& p) const
{
    float a[3], h[3];
    boxFrame(*this, p, a, h);
    if (a[0] < h[0] && a[1] < h[1] && a[2] < h[2])
        return 0.0f;
    return outsideDistance(a, h);
}

// Differs from eOBox3::pointDist for a point inside: the answer is the depth to the nearest face
// instead of 0. eSndEmiterBox::calcParams needs that depth from the outer box.
float eObox3_pointDist(const ePoint3& p, const eOBox3& box)
{
    float a[3], h[3];
    boxFrame(box, p, a, h);
    if (a[0] < h[0] && a[1] < h[1] && a[2] < h[2])
        return std::min(h[0] - a[0], std::min(h[1] - a[1], h[2] - a[2]));
    return outsideDistance(a, h);
}
