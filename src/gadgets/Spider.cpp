/*
 * Fits an actor's drop to the room below it and makes it sway after a strike. begin probes the
 * floor once and derives a stretch, which sets the bone's vertical scale, the animation rate and
 * the depth of the thread's box; restart reuses that result without probing again. attack and
 * hitMe only load the amplitude, decay and axis of a sway, and update plays it out on top of the
 * yaw. dropDown bypasses the fit and places the actor outright.
 */
#include "gadgets/Spider.h"

#include "core/Application.h"
#include "core/messages.h"
#include "game/hero/checkers.h"
#include "gadgets/MultiPosExtraCtrl.h"
#include "render/Geometry.h"
#include "scene/Animate.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/State.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

E_REGISTER_CLASS(eSpider, 0x3b9365f6, Gadget, &eSpider::handler)

static GadgetMembers spiderMembers(&eSpider::_TypeInfo,
                                   {gadgetMember<&eSpider::minHeight>(eSpider::MIN_HEIGHT_KEY),
                                    gadgetMember<&eSpider::heightOverFloor>(eSpider::HEIGHT_OVER_FLOOR_KEY),
                                    gadgetMember<&eSpider::enableRotation>(eSpider::ENABLE_ROTATION_KEY)});

namespace {

eNode* theHero()
{
    return eApplication::_Current ? eApplication::_Current->getHero() : nullptr;
}

// The world position of a node: its own for a transform, else its carrier's.
ePoint3 worldPosition(eNode* node)
{
    if (node->instanceOf(&eTransform::_TypeInfo))
        return static_cast<eTransform*>(node)->getWorldSRP().position;
    eTransform* t = node->getParentTransform();
    return t ? t->getWorldSRP().position : ePoint3(0.0f, 0.0f, 0.0f);
}

// The turn about z that the line from the hero at h to the actor at a has.
eQuat yawFrom(const ePoint3& h, const ePoint3& a)
{
    // The x difference goes first, so the yaw counts from +Y; 10430.378 is 65,536 / 2 pi and turns
    // radians into 16-bit angle units. An actor 10 units along +X from the hero has a yaw of pi/2,
    // about 16,384 units or a quarter turn.
    const float yaw = std::atan2(a.x - h.x, a.y - h.y);
    return eQuat(ePoint3(0.0f, 0.0f, 1.0f), int(yaw * 10430.378f), true);
}

} // namespace

eSpider::eSpider() = default;
eSpider::~eSpider() = default;

// A stretch of 0.5 gives a rate of 1.5, 2 gives 0.8, 5 gives 0.5, and 10 or more stays at 0.1.
float eSpider::rateFor(float r)
{
    if (r < 1.0f)
        return 2.0f - r;
    if (r < 10.0f)
        return 1.0f - 0.1f * r;
    return 0.1f;
}

void eSpider::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    amplitude = 0.0f;
    hitRotation = eQuat(0.0f, 0.0f, 0.0f, 1.0f);
    // The stretch divides by it.
    if (!(minHeight > 0.0f))
        error("minHeight must be above 0, not %g", double(minHeight));

    const eString key = getName() + ".boneName";
    const char* boneName = state ? state->getStringProp(*key, "Dummy01") : "Dummy01";
    eNode* found = actor->findNode(eString(boneName));
    if (!found)
        error("no bone named : '%s' in actor : '%s'", boneName, *actor->getName());
    bone = found;

    boneCtrl = nullptr;
    if (auto* t = dynamic_cast<eTransform*>(found)) {
        eCtrl<eSRP>* current = t->ctrl;
        // Tested first so that a second begin reuses the wrapper an earlier one installed instead
        // of wrapping it again.
        if (auto* extra = dynamic_cast<eExtraPosMultiCtrl*>(current)) {
            boneCtrl = extra;
        } else if (dynamic_cast<eSRPMultiCtrl*>(current)) {
            eRef<eExtraPosMultiCtrl> wrap(new eExtraPosMultiCtrl(current));
            wrap->scaleMode = true;
            wrap->setPosScale(ePoint3(1.0f, 1.0f, 1.0f));
            t->ctrl = static_cast<eExtraPosMultiCtrl*>(wrap);
            boneCtrl = static_cast<eExtraPosMultiCtrl*>(wrap);
        }
    }

    const ePoint3 at = actor->getWorldSRP().position;
    eVerticalTrace probe;
    probe.reset();
    probe.start = at;
    probe.end = at + ePoint3(0.0f, 0.0f, -kFloorProbe);
    probe.ceilingThreshold = probe.groundThreshold = at.z;
    probe.skipWater = probe.skipHurting = false;
    probe.setNoCollideMask(0x40);
    if (eALBox* box = actor->getALBox())
        probe.iterateColliders(box);

    stretch = 1.0f;
    fitted = probe.groundType != -1;
    if (fitted) {
        // With the default heights and a floor 850 below, (850 - 150) / 350 gives a stretch of 2
        // and a rate of 0.8; only the z movement is scaled.
        stretch = (at.z - probe.groundPoint.z - heightOverFloor) / minHeight;
        actor->setRate(rateFor(stretch), 0.0f);
        if (eExtraPosMultiCtrl* c = boneCtrl)
            c->setPosScale(ePoint3(1.0f, 1.0f, stretch));
    } else {
        std::printf("No floor %s\n", *actor->getName());
        std::fflush(stdout);
    }

    if (eNode* thread = actor->findNode(eString(kThread)))
        if (thread->instanceOf(&eGeometry::_TypeInfo)) {
            auto* geo = static_cast<eGeometry*>(thread);
            eBox3 box = geo->freshBoxBound();
            geo->flags &= ~NODE_BOX_DIRTY;
            // The box is lowered but not raised: a stretch of 2 asks for -1000, while one below 1
            // still asks for -500.
            const float lowest = -500.0f * std::max(stretch, 1.0f);
            if (lowest < box.min.z) {
                box.min.z = lowest;
                geo->setBoxBound(box);
                geo->dirtySphBound();
            }
        }
}

void eSpider::update(eAnimate* animation)
{
    eNode* hero = theHero();
    Actor* actor = owner;
    if (!enableRotation || !hero || !actor)
        return;
    // The sine starts at 180 degrees, so a sway leaves from rest, and a full swing takes 24 time
    // units. After hitMe on a still spider, at phase 6 the amplitude is 44 and the sine -1, which
    // makes w -44 degrees.
    const float w = amplitude * std::sin((15.0f * phase + 180.0f) * 0.017453292f);
    const eQuat qYaw = yawFrom(worldPosition(hero), actor->getWorldSRP().position);
    // The sway turns about the X axis of the rotation stored at the strike, so its axis stays put
    // while the yaw follows the hero.
    ePoint3 axis = hitRotation * ePoint3(1.0f, 0.0f, 0.0f);
    const float len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (len != 0.0f)
        axis = ePoint3(axis.x / len, axis.y / len, axis.z / len);
    const eQuat qWob(axis, int(w * 182.04445f), true);
    const eQuat target = qYaw * qWob;
    const eQuat from = actor->getWorldSRP().rotation;
    // Each update covers half of what is left of the turn, whatever the time step.
    actor->local.rotation.slerp(from, target, 0.5f);
    actor->dirtySphBound();
    const float step = animation ? animation->lastStep : 0.0f;
    amplitude -= decay * step;
    phase += step;
    // The clamp must give exactly 0, because attack and hitMe compare with 0 to tell a finished
    // sway from a running one.
    if (amplitude < 0.0f)
        amplitude = 0.0f;
}

void eSpider::restart()
{
    // The actor's restart has just put its animation back to rate 1; the
    // drop keeps the pace of its stretch.
    if (fitted)
        if (Actor* actor = owner)
            actor->setRate(rateFor(stretch), 0.0f);
    // phase can stay as it is, since the next strike resets it while the amplitude is 0.
    amplitude = 0.0f;
    decay = 0.0f;
    hitRotation = eQuat(0.0f, 0.0f, 0.0f, 1.0f);
}

eQuat eSpider::calculateHitDirection()
{
    Actor* actor = owner;
    eNode* hero = theHero();
    if (!actor)
        return eQuat(0.0f, 0.0f, 0.0f, 1.0f);
    if (!hero)
        return actor->getWorldSRP().rotation;
    return yawFrom(worldPosition(hero), actor->getWorldSRP().position);
}

void eSpider::attack()
{
    // A strike during a sway refills the amplitude but keeps the phase, so the swing goes on from
    // its present point of the sine.
    if (amplitude == 0.0f)
        phase = 0.0f;
    amplitude = 50.0f;
    // At this rate 50 degrees take 100 time units to die out, twice as long as after hitMe.
    decay = 0.5f;
    hitRotation = owner ? owner->getWorldSRP().rotation : eQuat(0.0f, 0.0f, 0.0f, 1.0f);
}

void eSpider::hitMe()
{
    if (amplitude == 0.0f)
        phase = 0.0f;
    amplitude = 50.0f;
    decay = 1.0f;
    hitRotation = calculateHitDirection();
}

void eSpider::dropDown(eTransform* at)
{
    Actor* actor = owner;
    if (!at || !actor)
        return;
    if (auto* t = dynamic_cast<eTransform*>(static_cast<eNode*>(bone))) {
        t->local.position = ePoint3(0.0f, 0.0f, 0.0f);
        t->dirtySphBound();
    }
    actor->local.position = at->getWorldSRP().position;
    actor->dirtySphBound();
    // A zero scale removes the animated bone offset from the placement just made; restart does not
    // bring it back.
    if (eExtraPosMultiCtrl* c = boneCtrl)
        c->setPosScale(ePoint3(0.0f, 0.0f, 0.0f));
}

int eSpider::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumProperty("boneName", nullptr, true);
            e->enumAutoFProp3("minHeight", MIN_HEIGHT_KEY, 350.0f);
            e->enumAutoFProp3("heightOverFloor", HEIGHT_OVER_FLOOR_KEY, 150.0f);
            e->enumMsg("hitMe", nullptr);
            e->enumMsg("attack", nullptr);
            e->enumMsg("dropDown", &eTransform::_TypeInfo);
            e->enumAutoBProp3("enableRotation", ENABLE_ROTATION_KEY, false);
        }
    auto* spider = dynamic_cast<eSpider*>(self);
    if (spider) {
        const eString& name = msg->name;
        if (name == "attack") {
            spider->attack();
            return 1;
        }
        if (name == "hitMe") {
            spider->hitMe();
            return 1;
        }
        if (name == "dropDown") {
            spider->dropDown(refParam<eTransform>(msg));
            return 1;
        }
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
