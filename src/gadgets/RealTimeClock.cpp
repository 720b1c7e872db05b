/*
 * Turns six hand bones of an actor to show a running time: seconds, minutes and hours, and a
 * mirrored copy of each. Begin finds the bones and keeps the rest rotation of the first three;
 * update adds the frame's step, turns whole seconds into angles and sets each hand and its mirror
 * from the same rest rotation. It needs begin to have run first.
 */
#include "gadgets/RealTimeClock.h"

#include "core/messages.h"
#include "gadgets/LookAtCtrl.h"
#include "scene/Animate.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(eRealTimeClock, 0x3a2cb899, Gadget, &eRealTimeClock::handler)

namespace {

struct HandBone {
    const char* name;
    const char* missing;
};
// In the order of the hands.
const HandBone kBones[eRealTimeClock::HAND_COUNT] = {
    {"+Sekundy", "Brak kosci do wskazowki secundy. Kosc musi sie nazywac +Sekundy: Actor: %s \n"},
    {"+Minuty", "Brak kosci do wskazowki minuts. Kosc musi sie nazywac +Minuty: Actor: %s \n"},
    {"+Godziny", "Brak kosci do wskazowki godzin. Kosc musi sie nazywac +Godziny: Actor: %s \n"},
    {"+SekundyLustro", "Brak kosci do wskazowki sekundyLustro. Kosc musi sie nazywac +SekundyLustro: Actor: %s \n"},
    {"+MinutyLustro", "Brak kosci do wskazowki minutyLustro. Kosc musi sie nazywac +MinutyLustro: Actor: %s \n"},
    {"+GodzinyLustro", "Brak kosci do wskazowki godzinLustro. Kosc musi sie nazywac +GodzinyLustro: Actor: %s \n"},
};

// A scene unit is 1/30 s.
constexpr float kUnitsPerSecond = 30.0f;

// The cast is unchecked; begin has made sure that each bone is a transform. The rotation is
// written directly, so the bound has to be marked as outdated by hand.
void setLocalRotation(eNode* bone, const eQuat& q)
{
    static_cast<eTransform*>(bone)->local.rotation = q;
    bone->dirtySphBound();
}

} // namespace

eRealTimeClock::eRealTimeClock() = default;
eRealTimeClock::~eRealTimeClock() = default;

void eRealTimeClock::serialize(eArchive& ar)
{
    Gadget::serialize(ar);
}

void eRealTimeClock::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    const char* actorName = actor ? *actor->getName() : "";
    for (int h = 0; h < HAND_COUNT; ++h) {
        eNode* node = actor ? actor->findNode(eString(kBones[h].name)) : nullptr;
        if (!node)
            error(kBones[h].missing, actorName);
        // The hands are turned through their placement.
        if (!node->instanceOf(&eTransform::_TypeInfo))
            error("bone %s in actor %s is a %s, not a transform", kBones[h].name, actorName, node->getType()->getName());
        hands[h].bone = node;
        // Mirrored hands get no rest rotation of their own, as update uses that of their
        // counterpart.
        if (h < SECONDS_MIRRORED)
            hands[h].rest = static_cast<eTransform*>(node)->getWorldSRP().rotation;
    }
}

// Whole degrees: 6 per second and per minute, and half a degree per minute for the hour hand. For
// s = 3725 (1:02:05) they are 30, 12 and 62 / 2 = 31. The hour angle is not wrapped here.
void eRealTimeClock::handAngles(int64_t s, int out[3])
{
    out[0] = int((s % 60) * 6);
    out[1] = int(((s % 3600) / 60) * 6);
    out[2] = int((s / 60) / 2);
}

void eRealTimeClock::update(eAnimate* animation)
{
    runningTime += animation ? animation->lastStep : 0.0f;
    const float whole = std::trunc(runningTime / kUnitsPerSecond);
    // The time grows without bound; the angles wrap through the 16-bit
    // conversion, so only the count's range needs guarding.
    const int64_t s = std::isfinite(whole) && std::fabs(whole) < 9.0e18f ? int64_t(whole) : 0;
    int angles[3];
    handAngles(s, angles);
    // The mirrored hand sits SECONDS_MIRRORED places further on and turns by the inverse rotation,
    // the opposite way round. The angles are set afresh from rest each frame, so no rounding error
    // builds up.
    for (int h = SECONDS; h <= HOURS; ++h) {
        const eQuat q = axisRotation(0, degreesToUnits(float(angles[h])));
        const eQuat inverse(-q.x, -q.y, -q.z, q.w);
        if (eNode* bone = hands[h].bone)
            setLocalRotation(bone, hands[h].rest * q);
        if (eNode* mirrored = hands[h + SECONDS_MIRRORED].bone)
            setLocalRotation(mirrored, hands[h].rest * inverse);
    }
}

void eRealTimeClock::restart()
{
    runningTime = kStartTime;
}

int eRealTimeClock::handler(eObject* self, eMsg* msg)
{
    return Gadget::_TypeInfo.handler(self, msg);
}
