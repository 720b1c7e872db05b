/*
 * Connects actors that want attention with the gadget that turns the hero's head. A request
 * handled by the asking gadget is sent on to the hero with that gadget as its parameter; the head
 * gadget stores it as lookTarget and notes whether it insists. From then on update() works out the
 * angles afresh from the target's current look point, so moving targets are followed. Target,
 * glance and stick all end in setRotation(), and the timers and flags decide which of them may
 * call it. Angles are integers with 65536 units to the turn.
 */
#include "gadgets/padLookAtCtrl.h"

#include "core/Application.h"
#include "core/cameraMath.h"
#include "core/messages.h"
#include "core/random.h"
#include "game/hero/padgadget.h"
#include "scene/Animate.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/State.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(ePadLookAtCtrl, 0x3c1a9215, eLookAtCtrl, &ePadLookAtCtrl::handler)
E_REGISTER_CLASS(eLookAtMePim, 0xaff1affc, Gadget, &eLookAtMePim::handler)

static GadgetMembers padLookAtMembers(
    &ePadLookAtCtrl::_TypeInfo,
    {
        gadgetMember<&ePadLookAtCtrl::usePadGadget>(ePadLookAtCtrl::USE_PAD_GADGET_KEY),
        gadgetMember<&ePadLookAtCtrl::lookTime>(ePadLookAtCtrl::LOOK_AT_TIME_OUT_KEY),
        gadgetMember<&ePadLookAtCtrl::pauseTime>(ePadLookAtCtrl::NOT_LOOK_TIME_OUT_KEY),
        gadgetMember<&ePadLookAtCtrl::frequency>(ePadLookAtCtrl::FREQUENCY_KEY),
        gadgetMember<&ePadLookAtCtrl::rndLookTime>(ePadLookAtCtrl::RND_LOOK_TIME_KEY),
        gadgetMember<&ePadLookAtCtrl::rndPauseTime>(ePadLookAtCtrl::RND_NOT_LOOK_TIME_OUT_KEY),
        gadgetMember<&ePadLookAtCtrl::rndFrequency>(ePadLookAtCtrl::RND_FREQUENCY_KEY),
        gadgetMember<&ePadLookAtCtrl::secondAxis>(ePadLookAtCtrl::SECOND_AXIS_KEY),
    });

static GadgetMembers lookAtMeMembers(&eLookAtMePim::_TypeInfo,
                                     {
                                         gadgetMember<&eLookAtMePim::x>(eLookAtMePim::X_KEY),
                                         gadgetMember<&eLookAtMePim::y>(eLookAtMePim::Y_KEY),
                                         gadgetMember<&eLookAtMePim::z>(eLookAtMePim::Z_KEY),
                                         gadgetMember<&eLookAtMePim::boneName>(eLookAtMePim::BONE_NAME_KEY),
                                     });

namespace {
// These names are forwarded unchanged, so they must match the ones ePadLookAtCtrl::handler()
// compares against.
bool isLookRequest(const eString& name)
{
    return name == "lookAtMePlease" || name == "lookAtMe" || name == "stopLooking";
}
} // namespace

// eLookAtMePim

eLookAtMePim::eLookAtMePim() = default;
eLookAtMePim::~eLookAtMePim() = default;

void eLookAtMePim::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    eNode* node = actor;
    // Without a bone name the actor itself is the point's origin. A name that is not found leaves
    // node null, and hasLookPoint() then answers false.
    if (boneName.length() != 0) {
        node = actor ? actor->findNode(boneName) : nullptr;
        if (!node)
            error("no bone named : '%s'", *boneName);
    }
    bone = node;
}

void eLookAtMePim::end(Actor* actor, State* state)
{
    // A head still turned this way must not read the bone once it goes.
    bone = nullptr;
    Gadget::end(actor, state);
}

bool eLookAtMePim::hasLookPoint() const
{
    return owner && bone.get();
}

ePoint3 eLookAtMePim::lookPoint() const
{
    eNode* node = bone.get();
    // Without a bone the bare offset comes back, which is no world position; callers make sure of
    // hasLookPoint() first.
    if (!node)
        return ePoint3(x, y, z);
    eSRP w(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
    // A node with no placement of its own takes that of the nearest transform above it, or the
    // identity if there is none.
    if (node->instanceOf(&eTransform::_TypeInfo))
        w = static_cast<eTransform*>(node)->getWorldSRP();
    else if (eTransform* t = node->getParentTransform())
        w = t->getWorldSRP();
    return w.position + w.rotation * ePoint3(x, y, z);
}

int eLookAtMePim::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("boneName", BONE_NAME_KEY, "");
            e->enumAutoFProp3("x", X_KEY, 0.0f);
            e->enumAutoFProp3("y", Y_KEY, 0.0f);
            e->enumAutoFProp3("z", Z_KEY, 0.0f);
            e->enumMsg("lookAtMePlease", nullptr);
            e->enumMsg("lookAtMe", nullptr);
            e->enumMsg("stopLooking", nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* me = dynamic_cast<eLookAtMePim*>(self);
    if (me && isLookRequest(msg->name)) {
        eNode* hero = eApplication::_Current ? eApplication::_Current->getHero() : nullptr;
        if (hero) {
            // The message carries this gadget itself, not a position, so the hero can ask for the
            // look point anew on each update.
            eRef<eRefMsg> ask(new eRefMsg(msg->name, me));
            me->send(hero, ask);
        }
        // The request counts as handled even when there is no hero to receive it.
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}

// ePadLookAtCtrl

ePadLookAtCtrl::ePadLookAtCtrl() = default;

ePadLookAtCtrl::~ePadLookAtCtrl()
{
    lookTarget = nullptr;
    controller = nullptr;
}

void ePadLookAtCtrl::releaseTarget()
{
    lookTarget = nullptr;
}

void ePadLookAtCtrl::begin(Actor* actor, State* state)
{
    eLookAtCtrl::begin(actor, state);
    checkedAxis(secondAxis, "secondAxis");
    releaseTarget();
    padGadget = nullptr;
    targetTimer = 0.0f;
    lookingAtTarget = false;
    if (usePadGadget) {
        // The pad gadget is searched for in the state being begun, and only if the property asks
        // for it; otherwise the stick has no effect on the head.
        auto* pad = static_cast<ePadGadget*>(findGadget(state, &ePadGadget::_TypeInfo));
        if (!pad)
            error("no ePagGadget found in actor '%s'. Referenced from eLookAtCtrl.", actor ? *actor->getName() : "");
        padGadget = pad;
    }
    rndTimer = 0.0f;
    glancing = false;
    insistent = false;
}

void ePadLookAtCtrl::restart()
{
    eLookAtCtrl::restart();
    releaseTarget();
    targetTimer = 0.0f;
    lookingAtTarget = false;
    insistent = false;
}

eQuat ePadLookAtCtrl::headRotation(int yaw, int pitch) const
{
    const eQuat q1 = axisRotation(axis, yaw);
    const eQuat q2 = axisRotation(secondAxis, pitch);
    // The yaw is applied first and the pitch after it; swapping the factors would give another
    // pose whenever both are non-zero.
    return q2 * q1;
}

bool ePadLookAtCtrl::targetAngles(int& yaw, int& pitch) const
{
    eLookAtMePim* target = lookTarget;
    eNode* head = bone.get();
    if (!target || !target->hasLookPoint() || !head || !owner)
        return false;
    // Subtracting the owner's heading makes the yaw relative to the body. A target heading of
    // 30000 less an owner heading of -30000 is 60000, which the 16-bit wrap below turns into
    // -5536, the short way round.
    const int32_t ownerYaw = headingUnits(owner->getWorldSRP().rotation);
    ePoint3 from(0, 0, 0);
    if (head->instanceOf(&eTransform::_TypeInfo))
        from = static_cast<eTransform*>(head)->getWorldSRP().position;
    // Points from the target back to the head, so angle zero means a target towards negative y:
    // for a head at the origin and a target at (0, -100, 0), d is (0, 100, 0) and atan2 gives 0.
    const ePoint3 d = from - target->lookPoint();
    // The difference wraps as the 16-bit angles it is made of do.
    yaw = int16_t(uint16_t(uint32_t(truncSaturated(std::atan2(d.x, d.y) * kAngleUnitsPerRadian) - ownerYaw) & 0xFFFFu));
    // Negative for a target above the head: one 100 away and 100 higher gives about -8192, or 45
    // degrees.
    pitch = truncSaturated(std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y)) * kAngleUnitsPerRadian);
    // An insistent target holds the head at the limit: at 100 degrees to the side it stays turned
    // by 70.
    if (insistent) {
        yaw = std::clamp(yaw, -kTargetLimit, kTargetLimit);
        pitch = std::clamp(pitch, -kTargetLimit, kTargetLimit);
    } else if (yaw > kTargetLimit || yaw < -kTargetLimit) {
        // A polite target too far to the side is given up and the head faces front; one too high
        // or too low loses only the pitch. The result is still true, so the caller does turn the
        // head back.
        yaw = 0;
        pitch = 0;
    } else if (pitch > kTargetLimit || pitch < -kTargetLimit) {
        pitch = 0;
    }
    return true;
}

void ePadLookAtCtrl::targetLook()
{
    // Target angles can jump from one update to the next, so the controller gets a small factor
    // here; glanceStep() sets 1 because its own easing shapes the movement.
    if (eExtraRotMultiCtrl* c = controller)
        c->factor = 0.1f;
    int yaw = 0, pitch = 0;
    if (targetAngles(yaw, pitch))
        setRotation(headRotation(yaw, pitch));
}

void ePadLookAtCtrl::glanceStep()
{
    if (eExtraRotMultiCtrl* c = controller)
        c->factor = 1.0f;
    // update() calls this only while rndTimer is below rndLookTime, and the timer counts up from
    // zero, so the divisions by T are sound.
    const float T = rndLookTime;
    const float t = rndTimer;
    // The glance has three equal parts: turn out, hold, turn back. With a T of 30 the head turns
    // until 10, keeps its last angles until 20, as neither branch runs, and eases back to zero by
    // 30.
    if (t < T / 3.0f) {
        const float s = ease(3.0f * t / T, 0.5f, 0.5f);
        currentAngle1 = int16_t(truncSaturated(float(glanceAngle1) * s));
        currentAngle2 = int16_t(truncSaturated(float(glanceAngle2) * s));
    } else if (t > 2.0f * T / 3.0f) {
        const float s = ease(3.0f * (t - 2.0f * T / 3.0f) / T, 0.5f, 0.5f);
        currentAngle1 = int16_t(truncSaturated(float(glanceAngle1) * (1.0f - s)));
        currentAngle2 = int16_t(truncSaturated(float(glanceAngle2) * (1.0f - s)));
    }
    setRotation(headRotation(currentAngle1, currentAngle2));
}

void ePadLookAtCtrl::padTurn()
{
    ePadGadget* pad = padGadget;
    if (!pad)
        return;
    // Inside the dead zone the angle is zero, which brings the head back to the front instead of
    // leaving it turned.
    int a = pad->isOutSideDeadZone() ? pad->getAngleChange() : 0;
    a = std::clamp(a, -kPadLimit, kPadLimit);
    setRotation(axisRotation(axis, a));
}

void ePadLookAtCtrl::dropDeadTarget()
{
    // lookTarget keeps the asking gadget alive after its actor has ended it, so a missing look
    // point is the sign to let go. This has to run before update() calls lookPoint() below.
    if (eLookAtMePim* target = lookTarget; target && !target->hasLookPoint()) {
        releaseTarget();
        lookingAtTarget = false;
        insistent = false;
    }
}

void ePadLookAtCtrl::update(eAnimate* animation)
{
    eLookAtCtrl::update(animation);
    dropDeadTarget();
    const float dt = animation ? animation->lastStep : 0.0f;
    if (!enabled) {
        // Being disabled cancels the glance and the timing but keeps a target that is near enough.
        // Once enabled again, an insistent target is followed at once, while a polite one first
        // waits out its pause.
        glancing = false;
        rndTimer = 0.0f;
        targetTimer = 0.0f;
        lookingAtTarget = false;
        if (eLookAtMePim* target = lookTarget; target && owner) {
            const ePoint3 d = target->lookPoint() - owner->getWorldSRP().position;
            if (d.length() > kForgetDistance) {
                releaseTarget();
                insistent = false;
            }
        }
        return;
    }
    if (insistent && lookTarget) {
        targetLook();
        return;
    }
    bool looked = false;
    if (lookTarget && !glancing) {
        // Counts the phase in hand, looking or pausing, and goes back to zero at each change. Once
        // the pause is over, every update draws a chance: a frequency of 0.03 means about 33 more
        // updates on average, however long each one lasts.
        targetTimer += dt;
        if (lookingAtTarget) {
            if (targetTimer < lookTime) {
                targetLook();
                looked = true;
            } else {
                targetTimer = 0.0f;
                lookingAtTarget = false;
            }
        } else if (targetTimer > pauseTime && eRnd::draw() < frequency) {
            // The turn itself begins with the next update; looked stays false, so the stick still
            // has this one.
            lookingAtTarget = true;
            targetTimer = 0.0f;
        }
    }
    if (!lookTarget) {
        rndTimer += dt;
        if (glancing) {
            if (rndTimer < rndLookTime) {
                glanceStep();
            } else {
                rndTimer = 0.0f;
                glancing = false;
            }
        } else if (rndTimer > rndPauseTime && eRnd::draw() < rndFrequency) {
            glancing = true;
            rndTimer = 0.0f;
            const float r1 = eRnd::draw();
            const float r2 = eRnd::draw();
            // Sideways the range is 70 degrees either way. Up and down it is uneven, from 12
            // degrees for a draw of 0 to -48 for a draw near 1, so most glances go upwards.
            glanceAngle1 = int16_t(truncSaturated((r1 - 0.5f) * 2.0f * 70.0f * kAngleUnitsPerDegree));
            glanceAngle2 = int16_t(truncSaturated((0.2f - r2) * 2.0f * 30.0f * kAngleUnitsPerDegree));
        }
    }
    // On the update that picks a new glance neither this nor glanceStep() runs, and the head keeps
    // its rotation for that one frame.
    if (!looked && !glancing)
        padTurn();
}

int ePadLookAtCtrl::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            // Some property names differ from their fields: "lookAtTimeOut" fills lookTime and
            // "notLookTimeOut" fills pauseTime, joined by the key.
            e->enumAutoBProp3("usePadGadget", USE_PAD_GADGET_KEY, false);
            e->enumAutoFProp3("lookAtTimeOut", LOOK_AT_TIME_OUT_KEY, 30.0f);
            e->enumAutoFProp3("notLookTimeOut", NOT_LOOK_TIME_OUT_KEY, 30.0f);
            e->enumAutoFProp3("frequency", FREQUENCY_KEY, 0.03f);
            e->enumAutoFProp3("rndLookTime", RND_LOOK_TIME_KEY, 30.0f);
            e->enumAutoFProp3("rndNotLookTimeOut", RND_NOT_LOOK_TIME_OUT_KEY, 30.0f);
            e->enumAutoFProp3("rndFrequency", RND_FREQUENCY_KEY, 0.5f);
            e->enumAutoIProp3("secondAxis", SECOND_AXIS_KEY, 1);
        }
        return eLookAtCtrl::handler(self, msg);
    }
    auto* me = dynamic_cast<ePadLookAtCtrl*>(self);
    if (!me)
        return eLookAtCtrl::handler(self, msg);
    if (msg->name == "lookAtMePlease" || msg->name == "lookAtMe") {
        if (eLookAtMePim* asking = refParam<eLookAtMePim>(msg)) {
            // The latest request replaces the earlier target and its insistence, and looking
            // starts without a pause first. A message that carries no eLookAtMePim changes
            // nothing.
            me->lookTarget = asking;
            me->targetTimer = 0.0f;
            me->lookingAtTarget = true;
            me->insistent = msg->name == "lookAtMe";
        }
        return 1;
    }
    if (msg->name == "stopLooking") {
        // Ends the look whoever sent the message; the sender is not compared with the target.
        me->releaseTarget();
        me->lookingAtTarget = false;
        me->insistent = false;
        return 1;
    }
    return eLookAtCtrl::handler(self, msg);
}
