/*
 * Turns an actor towards one of several registered targets, chosen by where the hero stands. A
 * target looks up its master by name in begin and, when told to, sends itself in a message; the
 * master lists it with a direction computed at that moment. Each update compares the hero's
 * direction with the stored ones, moves yaw towards the nearest and writes it to the actor's
 * rotation. The choice is an index into a list whose order can change, so changes to the list also
 * clear the reached flag.
 */
#include "gadgets/eMultiLookAt.h"

#include "core/Application.h"
#include "core/Logf.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "gadgets/LookAtCtrl.h"
#include "scene/Animate.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"

#include <cmath>

// The target class first.
E_REGISTER_CLASS(eMultiLookAtTarget, 0x3c1a9116, Gadget, &eMultiLookAtTarget::handler)
E_REGISTER_CLASS(eMultiLookAt, 0x3c1a9114, Gadget, &eMultiLookAt::handler)

static GadgetMembers multiLookAtMembers(&eMultiLookAt::_TypeInfo,
                                        {
                                            gadgetMember<&eMultiLookAt::maxYawStep>(eMultiLookAt::MAX_YAW_STEP_KEY),
                                            gadgetMember<&eMultiLookAt::time>(eMultiLookAt::TIME_KEY),
                                            gadgetMember<&eMultiLookAt::yawOffset>(eMultiLookAt::YAW_OFFSET_KEY),
                                        });
static GadgetMembers multiLookAtTargetMembers(
    &eMultiLookAtTarget::_TypeInfo,
    {
        gadgetMember<&eMultiLookAtTarget::masterName>(eMultiLookAtTarget::MASTER_NAME_KEY),
        gadgetMember<&eMultiLookAtTarget::offsetX>(eMultiLookAtTarget::OFFSET_X_KEY),
        gadgetMember<&eMultiLookAtTarget::offsetY>(eMultiLookAtTarget::OFFSET_Y_KEY),
        gadgetMember<&eMultiLookAtTarget::offsetZ>(eMultiLookAtTarget::OFFSET_Z_KEY),
    });

namespace {
constexpr float kDegreesPerRadian = 57.2957763671875f;
} // namespace

// eMultiLookAt

eMultiLookAt::eMultiLookAt() = default;
eMultiLookAt::~eMultiLookAt() = default;

// Ignores z. With the default offset of 90, a point towards -y gives 0 + 90 = 90, one towards +x
// gives 180, and one at (-1, 1) from the master gives -135 + 90 = -45, returned as 315. Without an
// actor it measures from the world origin.
float eMultiLookAt::directionTo(const ePoint3& p) const
{
    const ePoint3 m = owner ? owner->getWorldSRP().position : ePoint3(0, 0, 0);
    const float d = std::atan2(p.x - m.x, -(p.y - m.y)) * kDegreesPerRadian + yawOffset;
    return d < 0.0f ? d + 360.0f : d;
}

void eMultiLookAt::takeYawFromActor()
{
    // Update turns the actor by -yaw about +z: a master that starts turned
    // keeps its facing when its heading is stored negated.
    const int32_t a = owner ? headingUnits(owner->getWorldSRP().rotation) : 0;
    // An actor turned by 30 degrees gives yaw -30, and update's rotation by -yaw is 30 again.
    yaw = -float(a) * kDegreesPerAngleUnit;
}

void eMultiLookAt::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    eScene* scene = eScene::current();
    // Looked up only here and held weakly: once the node is gone, update leaves the actor as it
    // stands.
    heroNode = scene ? findNode(scene, eString("$hero")) : nullptr;
    takeYawFromActor();
    rotationEnabled = true;
}

void eMultiLookAt::end(Actor* actor, State* state)
{
    Gadget::end(actor, state);
}

void eMultiLookAt::restart()
{
    takeYawFromActor();
    rotationEnabled = true;
}

// A target already listed keeps the direction of its first registration even if either actor has
// moved since; unregistering and registering again takes a new one. t must not be null.
void eMultiLookAt::addTarget(eMultiLookAtTarget* t)
{
    dropDeadTargets();
    for (const eWeakRef<eMultiLookAtTarget>& e : targets)
        if (e.get() == t)
            return;
    t->yaw = directionTo(t->point());
    targets.emplace_back(t);
}

void eMultiLookAt::removeTarget(eMultiLookAtTarget* t)
{
    for (size_t i = 0; i < targets.size(); ++i)
        if (targets[i].get() == t) {
            targets[i] = targets.back().get();
            targets.pop_back();
            return;
        }
}

void eMultiLookAt::dropDeadTargets()
{
    // A target destroyed without unregistering counts as unregistered.
    for (size_t i = 0; i < targets.size();)
        if (!targets[i].get()) {
            // i stays put, because the entry moved in from the end may be dead as well. reached is
            // cleared since another target can land on the current index, a change that update's
            // comparison of indexes would miss.
            targets[i] = targets.back().get();
            targets.pop_back();
            reached = false;
        } else {
            ++i;
        }
}

void eMultiLookAt::update(eAnimate* animation)
{
    // Has to come before the loop below, which uses the entries without testing them.
    dropDeadTargets();
    if (!rotationEnabled || targets.empty())
        return;
    // Without the hero's node there is no direction to choose by.
    eNode* hero = heroNode;
    if (!hero || !hero->instanceOf(&eTransform::_TypeInfo) || !owner)
        return;
    previousIndex = currentIndex;
    const float h = directionTo(static_cast<eTransform*>(hero)->getWorldSRP().position);
    int best = 0;
    float bestDistance = 0.0f;
    for (size_t i = 0; i < targets.size(); ++i) {
        float d = h - targets[i]->yaw;
        // A hero at 350 and a target at 10 differ by 340, corrected to -20, a distance of 20. On a
        // tie the earlier entry stays, as the test below is strict.
        if (std::fabs(d) > 180.0f)
            d += d > 0.0f ? -360.0f : 360.0f;
        const float distance = std::fabs(d);
        if (i == 0 || distance < bestDistance) {
            best = int(i);
            bestDistance = distance;
        }
    }
    currentIndex = best;
    const float t = targets[size_t(best)]->yaw;
    if (currentIndex != previousIndex)
        reached = false;

    // The same correction for the turn: from 20 to 350 the difference 330 becomes -30.
    float diff = t - yaw;
    if (diff > 180.0f)
        diff -= 360.0f;
    if (diff < -180.0f)
        diff += 360.0f;
    // The limit comes before the scaling by the step, so maxYawStep is in degrees per time unit: a
    // difference of 30 with limit 1 and step 2 turns 2 degrees.
    diff = diff < -maxYawStep ? -maxYawStep : diff > maxYawStep ? maxYawStep : diff;
    yaw += diff * (animation ? animation->lastStep : 0.0f);

    float a = float(degreesToUnits(yaw)) * kDegreesPerAngleUnit;
    if (a < 0.0f)
        a += 360.0f;
    // reached holds the event back until the choice or the list changes, so the script is not told
    // on every update.
    if (std::fabs(a - t) < kReachedAngle && !reached) {
        eMsg event("targetReached");
        send(owner, &event);
        reached = true;
    }

    // Shows yaw at toggle counts 2, 15, 28 and so on; it plays no part in the turning.
    if (egetKeyToggleCount(92) % 13 == 2) {
        userWName = "_yaw";
        userWData = yaw;
    }
    // Replaces the whole local rotation, so a tilt set on the actor does not survive a turn.
    owner->local.rotation = eQuat(ePoint3(0, 0, 1), degreesToUnits(-yaw), true);
    owner->dirtySphBound();
}

int eMultiLookAt::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("maxYawStep", MAX_YAW_STEP_KEY, 1.0f);
            e->enumAutoFProp3("time", TIME_KEY, 10.0f);
            e->enumAutoFProp3("yawOffset", YAW_OFFSET_KEY, 90.0f);
            e->enumEvent("targetReached", nullptr);
            e->enumMsg("enableRotation", nullptr);
            e->enumMsg("disableRotation", nullptr);
            e->enumMsg("notifyCurrentTarget", nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* look = dynamic_cast<eMultiLookAt*>(self);
    if (!look)
        return Gadget::_TypeInfo.handler(self, msg);
    // update leaves yaw alone while disabled, so turning resumes from the same heading.
    if (msg->name == "enableRotation" || msg->name == "disableRotation") {
        look->rotationEnabled = msg->name == "enableRotation";
        return 1;
    }
    if (msg->name == "notifyCurrentTarget") {
        // With dead entries gone, the range check is enough before the entry is used. currentIndex
        // is -1 before the first choice and can lie past the end after removals.
        look->dropDeadTargets();
        const int i = look->currentIndex;
        if (i >= 0 && size_t(i) < look->targets.size())
            if (Actor* to = look->targets[size_t(i)]->getOwner()) {
                eMsg notify("targetWasReached");
                look->send(to, &notify);
            }
        return 1;
    }
    if (msg->name == "register_target" || msg->name == "unregister_target") {
        eMultiLookAtTarget* t = refParam<eMultiLookAtTarget>(msg);
        if (!t) {
            warningf("eMultiLookAt: \"%s\" without a look-at target is ignored", *msg->name);
            return -1;
        }
        if (msg->name == "register_target")
            look->addTarget(t);
        else
            look->removeTarget(t);
        // Also after a repeated registration, so "targetReached" can be sent again for a target
        // already faced.
        look->reached = false;
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}

// eMultiLookAtTarget

eMultiLookAtTarget::eMultiLookAtTarget() = default;
eMultiLookAtTarget::~eMultiLookAtTarget() = default;

// Only finds the master; nothing is registered until the "register" message arrives.
void eMultiLookAtTarget::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    eScene* scene = eScene::current();
    eNode* found = scene ? findNodeByNameAndType(scene, masterName, &Actor::_TypeInfo) : nullptr;
    if (!found)
        error("could not find : '%s'", *masterName);
    master = static_cast<Actor*>(found);
}

void eMultiLookAtTarget::end(Actor* actor, State* state)
{
    // The master's list must not keep a target that stops.
    if (registered)
        tellMaster("unregister_target");
    Gadget::end(actor, state);
}

void eMultiLookAtTarget::tellMaster(const char* what)
{
    // The first letter tells the two message names apart, so no other name may be passed. The flag
    // changes even when the master is gone and nothing is sent.
    registered = what[0] == 'r';
    if (Actor* m = master) {
        eRefMsg msg(what, this);
        send(m, &msg);
    }
}

ePoint3 eMultiLookAtTarget::point() const
{
    if (!owner)
        return ePoint3(0, 0, 0);
    const eSRP& w = owner->getWorldSRP();
    return w.position + w.rotation * ePoint3(offsetX, offsetY, offsetZ);
}

int eMultiLookAtTarget::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("masterName", MASTER_NAME_KEY, "Enemy01");
            e->enumAutoFProp3("offsetX", OFFSET_X_KEY, 0.0f);
            e->enumAutoFProp3("offsetY", OFFSET_Y_KEY, 0.0f);
            e->enumAutoFProp3("offsetZ", OFFSET_Z_KEY, 0.0f);
            e->enumMsg("register", nullptr);
            e->enumMsg("unregister", nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* target = dynamic_cast<eMultiLookAtTarget*>(self);
    // An "unregister" without a registration is passed on too; the master then finds no entry to
    // remove.
    if (target && (msg->name == "register" || msg->name == "unregister")) {
        target->tellMaster(msg->name == "register" ? "register_target" : "unregister_target");
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
