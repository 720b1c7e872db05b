/*
 * Drives an actor's height and rotation from two stepping messages and the hero's position. The
 * message side records whether the hero is on and how hard he landed, and raises the events;
 * update does the moving: it takes the actor's world placement, picks a wave and a tilt, and
 * writes the result back relative to the parent. begin fixes the rest placement and enter must
 * fill the properties before update divides by them. startSink, countOff and wave pass the object
 * from one wave to the next through the shared sinking, emerging and sunk flags, and each wave
 * starts at the height the object has then.
 */
#include "game/combat/eFloatObject.h"

#include "ai/pathCtrl.h"
#include "core/messages.h"
#include "scene/Animate.h"
#include "script/Actor.h"
#include "script/State.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eFloatObject, 0x3A5611B7, Gadget, &eFloatObject::handler)

const eFloatObject::Property eFloatObject::kProperties[9] = {
    {"fallDownInertiaTime", &eFloatObject::fallDownInertiaTime, 10.0f},
    {"totalTime", &eFloatObject::totalTime, 120.0f},
    {"emergeTime", &eFloatObject::emergeTime, -1.0f},
    {"deep", &eFloatObject::deep, 18.0f},
    {"numCycles", &eFloatObject::numCycles, 3.0f},
    {"dumpWave", &eFloatObject::dumpWave, 0.003f},
    {"objectLength", &eFloatObject::objectLength, 150.0f},
    {"downAngleInterpolation", &eFloatObject::downAngleInterpolation, 0.05f},
    {"upAngleInterpolation", &eFloatObject::upAngleInterpolation, 0.05f},
};

eFloatObject::eFloatObject() = default;
eFloatObject::~eFloatObject() = default;

// The record is the gadget's alone.
void eFloatObject::serialize(eArchive& ar)
{
    Gadget::serialize(ar);
}

// The local placement at this moment becomes the rest one that every rise returns to, so the actor
// must already stand where it is to float.
void eFloatObject::begin(Actor* actor, State* state)
{
    waveTime = bobTime = 0.0f;
    initialPosition = lastHeroPosition = ePoint3(0.0f, 0.0f, 0.0f);
    sinking = emerging = heroOn = sunk = false;
    waveAmplitude = waveBase = wavePeriod = offTimer = waveRate = bobWeight = 0.0f;
    initialRotation = eQuat(0.0f, 0.0f, 0.0f, 1.0f);
    for (const Property& p : kProperties)
        this->*p.member = 0.0f;
    landingFactor = 0.0f;
    Gadget::begin(actor, state);
    if (actor) {
        initialPosition = actor->local.position;
        initialRotation = actor->local.rotation;
    }
}

void eFloatObject::enter(State* state)
{
    // The key is the gadget's name, a dot and the property's name, so float objects with different
    // names in one state keep separate values. Without a state the defaults hold.
    for (const Property& p : kProperties)
        this->*p.member = state ? state->getFloatProp(*(getName() + "." + p.name), p.def) : p.def;
    // Has to come after the loop, which reads totalTime, and before the checks, which would reject
    // the default of -1.
    if (emergeTime == -1.0f)
        emergeTime = totalTime;
    // Each of these divides the waves or the tilt.
    if (!(totalTime > 0.0f))
        error("totalTime must be above 0 (%g)", double(totalTime));
    // The negated comparison also catches a NaN, which a plain test for 0 or less would let
    // through.
    if (!(numCycles > 0.0f))
        error("numCycles must be above 0 (%g)", double(numCycles));
    if (!(emergeTime > 0.0f))
        error("emergeTime must be above 0 (%g)", double(emergeTime));
    if (!(objectLength > 0.0f))
        error("objectLength must be above 0 (%g)", double(objectLength));
    // From now on only this gadget moves the actor.
    if (owner)
        owner->ctrl = nullptr;
}

void eFloatObject::restart()
{
    Gadget::restart();
    if (owner) {
        owner->local.position = initialPosition;
        owner->dirtySphBound();
    }
    // With these three flags down update returns at once, so the object rests until the next
    // landing.
    sinking = emerging = heroOn = false;
    bobWeight = waveTime = bobTime = 0.0f;
    landingFactor = 1.0f;
}

eTransform* eFloatObject::getTransform()
{
    return owner ? owner->getParentTransform() : nullptr;
}

eSRP eFloatObject::parentWorld()
{
    eTransform* t = getTransform();
    return t ? t->getWorldSRP() : eSRP(eQuat(0.0f, 0.0f, 0.0f, 1.0f), ePoint3(0.0f, 0.0f, 0.0f), 1.0f);
}

// Only the size of the speed counts: 15 gives 0.75, 60 gives 1 and 120 gives 1.5. After a 1.5, a
// landing slower than 24 would come out below 0.9 and is cut to 0.5, under the 0.6 that update
// needs to start a sink.
void eFloatObject::setLandingFactor(float v)
{
    const float a = std::fabs(v);
    float f;
    if (a < kSoftLanding)
        f = 0.5f + 0.5f * a / kSoftLanding;
    else if (a > kHardLanding)
        f = 1.5f;
    else
        f = 1.0f;
    // A soft landing right after a hard one does not count as a landing.
    if (landingFactor == 1.5f && f < 0.9f)
        f = 0.5f;
    landingFactor = f;
}

void eFloatObject::steppedOnto(float v)
{
    heroOn = true;
    raise("fallDown");
    // Compares with the factor of the landing before, so nothing may reset landingFactor ahead of
    // this call.
    setLandingFactor(v);
    raise("startFloat");
}

void eFloatObject::steppedOut()
{
    heroOn = false;
    raise("fallUp");
}

void eFloatObject::raise(const char* event)
{
    if (!owner)
        return;
    eMsg m(event);
    send(owner, &m);
}

void eFloatObject::startSink(float z, float rest, float amplitude, float period)
{
    sinking = true;
    emerging = false;
    // The wave ends one waveAmplitude below its base, so the distance already sunk is taken off.
    // With rest 100, z 95 and amplitude 18 this is 13, and the sink ends at 95 - 13 = 82, which is
    // 18 below rest.
    waveAmplitude = amplitude + (z - rest);
    waveTime = 0.0f;
    waveBase = z;
    wavePeriod = period;
    offTimer = 0.0f;
    waveRate = 1.0f;
}

eQuat eFloatObject::tiltToward(const ePoint3& d, const eQuat& rest, ePoint3& axis) const
{
    const float r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const ePoint3 n = r > 0.0f ? ePoint3(d.x / r, d.y / r, d.z / r) : d;
    // n × (0, 0, 1).
    axis = ePoint3(n.y, -n.x, 0.0f);
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y);
    // With the hero right at the centre there is no direction to tilt in, and dividing by this
    // length would fail.
    if (!(length > 0.001f))
        return rest;
    axis = ePoint3(axis.x / length, axis.y / length, 0.0f);
    // Angles are integers with 65536 to the turn, and 182.04444 is one degree. An offset of 75 on
    // an objectLength of 150 gives 5 degrees, or 910. The tilt is not capped beyond objectLength.
    return rest * eQuat(axis, int(182.04444f * 10.0f * r / objectLength), true);
}

void eFloatObject::countOff(float dt, float z, float rest)
{
    // The timer is cleared only by startSink, so several short absences during one sink add up.
    offTimer += dt;
    if (offTimer >= fallDownInertiaTime) {
        if (sinking) {
            emerging = true;
            // Negative below rest, which turns the same wave formula upward: from z 82 with rest
            // 100 it is -18, and the wave ends at 82 + 18 = 100.
            waveAmplitude = z - rest;
            waveTime = 0.0f;
            waveBase = z;
            wavePeriod = emergeTime / numCycles;
            bobWeight = 0.0f;
        }
        sinking = sunk = false;
    }
}

// Returns an absolute height computed from waveBase, not a step from z, so errors do not build up
// from update to update.
float eFloatObject::wave(float dt, float z)
{
    if (sinking) {
        waveTime += waveRate * dt;
        // Added once per update whatever dt is, so the sink speeds up as it goes and ends before
        // wavePeriod has passed.
        waveRate += dumpWave;
        if (waveTime >= wavePeriod) {
            // sinking stays true at the bottom: s holds at 1 and the object is kept at its lowest
            // height until countOff starts the rise.
            waveTime = wavePeriod;
            // The object rises as soon as the hero is off.
            offTimer = fallDownInertiaTime;
            // Only the first update at the bottom gives this push; later ones would undo the
            // fading of the bob.
            if (!sunk)
                bobWeight = 0.3f;
            sunk = true;
        }
        const float s = waveTime / wavePeriod;
        // Starts at waveBase (s = 0) and ends at waveBase - waveAmplitude (s = 1), where the
        // squared factor has damped the swing to nothing. In between it overshoots: with numCycles
        // 3 and s = 0.5 it lies about 1.18 amplitudes below the base.
        return waveBase + waveAmplitude * ((1.0f - s) * (1.0f - s) * std::cos(3.5f * kPi * numCycles * s) - 1.0f);
    }
    if (emerging) {
        waveTime += dt;
        if (waveTime >= wavePeriod) {
            waveTime = wavePeriod;
            emerging = false;
        }
        const float s = waveTime / wavePeriod;
        return waveBase + waveAmplitude * ((1.0f - s) * (1.0f - s) * std::cos(3.5f * kPi * s) - 1.0f);
    }
    return z;
}

void eFloatObject::place(const eQuat& rotation, const eSRP& world, float z, const eSRP& parent)
{
    const eSRP placed{rotation, ePoint3(world.position.x, world.position.y, z), world.scale};
    // Undoes the local + parent step of update, so the actor keeps its world x, y and scale.
    owner->local = placed - parent;
    owner->dirtySphBound();
}

void eFloatObject::update(eAnimate* animation)
{
    Actor* a = owner;
    if (!a || (!heroOn && !sinking && !emerging))
        return;
    const float dt = animation ? animation->lastStep : 0.0f;
    const eSRP parent = parentWorld();
    const eSRP world = a->local + parent;
    const float rest = initialPosition.z + parent.position.z;
    // Without a hero nothing tilts the object nor makes it bob.
    eTransform* hero = ePathCtrl::heroNode();

    bobTime += dt;
    // At full weight the bob reaches a quarter of deep, 4.5 for a deep of 18, and one swing takes
    // about 30 time units.
    const float bob = bobWeight * deep * 0.25f * std::sin(0.20933333f * bobTime);
    float z = world.position.z - bob;

    bool moved = false;
    if (hero) {
        const ePoint3 h = hero->local.position;
        moved = std::fabs(h.x - lastHeroPosition.x) > 1.0f || std::fabs(h.y - lastHeroPosition.y) > 1.0f;
        lastHeroPosition = h;
    }
    // Walking brings the bob from 0 to full weight in 10 time units; standing still lets it fade
    // ten times slower. Before the object is down it can only fade.
    bobWeight += sunk && moved ? 0.1f * dt : -0.01f * dt;
    bobWeight = std::clamp(bobWeight, 0.0f, 1.0f);

    const eQuat restRotation = parent.rotation * initialRotation;
    eQuat rotation;
    if (heroOn) {
        // While a sink runs, a new landing does not restart it. One during a rise does start a
        // sink, from the present height. A hard landing goes 1.5 times as deep in 0.9 of the time.
        if (!sinking && landingFactor > 0.6f)
            startSink(z, rest, deep * landingFactor, landingFactor > 1.4f ? 0.9f * totalTime : totalTime);
        eQuat target = restRotation;
        if (hero) {
            const ePoint3 h = hero->local.position;
            ePoint3 axis;
            target = tiltToward(ePoint3(h.x - world.position.x, h.y - world.position.y, 0.0f), restRotation, axis);
        }
        // Covers a share of the remaining angle per update, independent of dt, so the turn slows
        // as it nears the target.
        rotation.slerp(world.rotation, target, downAngleInterpolation);
    } else {
        // Must run before wave, so that a rise begun here already moves the object in this update.
        countOff(dt, z, rest);
        rotation.slerp(world.rotation, restRotation, upAngleInterpolation);
    }
    // With no wave running, wave hands z back and the bob taken off above cancels out; during a
    // wave the bob rides on the wave's height.
    z = wave(dt, z) + bob;
    place(rotation, world, z, parent);
}

int eFloatObject::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            for (const Property& p : kProperties)
                e->enumProperty(p.name, &eFloat::_TypeInfo, true);
            e->enumEvent("fallDown", nullptr);
            e->enumEvent("fallUp", nullptr);
            e->enumEvent("startFloat", nullptr);
        }
        return eObject::handler(self, msg);
    }
    auto* f = dynamic_cast<eFloatObject*>(self);
    if (f && msg->name == "play")
        return 1;
    // The stepping messages act only with the hero's speed in them; both go
    // on routing (-1), as they also travel up to parent nodes.
    if (f && msg->instanceOf(&eFloatMsg::_TypeInfo)) {
        if (msg->name == "murok_stepped_onto")
            f->steppedOnto(static_cast<eFloatMsg*>(msg)->param);
        else if (msg->name == "murok_stepped_out")
            f->steppedOut();
    }
    return eObject::handler(self, msg);
}
