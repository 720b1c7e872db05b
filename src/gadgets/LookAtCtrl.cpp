/*
 * Turns or shifts single bones by putting a controller between a bone's transform and the
 * controller it had before. eLookAtCtrl installs an eExtraRotMultiCtrl in begin and feeds it
 * rotations through setAngle and setRotation; the controller eases towards its target whenever the
 * animation asks for its value. eGiraffeNeck does the same with an eExtraPosMultiCtrl and a height
 * offset. If the neck is hooked in later on the same bone, its controller wraps the rotation one,
 * and eLookAtCtrl::end can take its own out from beneath. Each end gives the bone back what lay
 * below.
 */
#include "gadgets/LookAtCtrl.h"

#include "core/messages.h"
#include "gadgets/MultiPosExtraCtrl.h"
#include "scene/Animate.h"
#include "scene/Node.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/State.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

E_REGISTER_CLASS(eExtraRotMultiCtrl, 0x9010AFFA, eCtrl<eSRP>, &eObject::handler)
E_REGISTER_CLASS(eLookAtCtrl, 0x3c1a9205, Gadget, &eLookAtCtrl::handler)
E_REGISTER_CLASS(eGiraffeNeck, 0x3c1a9212, Gadget, &eGiraffeNeck::handler)
E_REGISTER_CLASS(eExtraRotCtrl, 0xa001affc, eCtrl<eQuat>, &eObject::handler)

static GadgetMembers lookAtMembers(&eLookAtCtrl::_TypeInfo,
                                   {
                                       gadgetMember<&eLookAtCtrl::enabled>(eLookAtCtrl::ENABLED_KEY),
                                       gadgetMember<&eLookAtCtrl::interpolationFactor>(eLookAtCtrl::INTERPOLATION_FACTOR_KEY),
                                       gadgetMember<&eLookAtCtrl::applyInWorld>(eLookAtCtrl::APPLY_IN_WORLD_KEY),
                                   });

namespace {
const eQuat kIdentity(0, 0, 0, 1);
constexpr float kFixedStep = 0.1f;
// Limits the time still owed after a long frame: 4.0 at 0.1 a step is about 40 steps in one call.
constexpr float kMaxStepAcc = 4.0f;
} // namespace

// Converting a float outside the int range is undefined in C++, so such values are cut off first.
// 2147483647 is not a float and rounds up to 2147483648, which is why the test is "greater or
// equal".
int32_t truncSaturated(float v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(v);
}

// A whole turn is 65536 units, so the low 16 bits hold the angle: 40000 becomes -25536, the same
// direction reached the other way round. Fractions are dropped towards zero.
int16_t wrapUnits(float v)
{
    if (std::isnan(v) || std::isinf(v))
        return 0;
    // Whole turns do not change the angle; the reduction only keeps the
    // truncation in range.
    if (v >= 2147483648.0f || v <= -2147483648.0f)
        v = std::fmod(v, 65536.0f);
    const uint32_t bits = uint32_t(int32_t(v));
    return int16_t(uint16_t(bits & 0xFFFFu));
}

// An axis outside 0 to 2 gives a zero vector, which is no axis at all; checkedAxis keeps such
// values out of eLookAtCtrl.
ePoint3 unitAxis(int axis)
{
    return ePoint3(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f);
}

eQuat axisRotation(int axis, int units)
{
    return eQuat(unitAxis(axis), units, true);
}

// Takes the size of the turn from w and its sign from the z part of the axis: a quarter turn about
// +z gives about 16384, about -z the negative of that. Truncating before doubling makes the result
// even. It is not wrapped, so a w near -1 gives nearly 65536.
int32_t headingUnits(const eQuat& q)
{
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    // Without a turn there is no axis, and the division by the length below would fail.
    if (len <= 0.000001f)
        return 0;
    // Rounding can push w slightly past 1, where acos gives NaN.
    const float w = std::clamp(q.w, -1.0f, 1.0f);
    const int32_t a = 2 * int32_t(std::acos(w) * kAngleUnitsPerRadian);
    return q.z / len < 0.0f ? -a : a;
}

// eGiraffeNeck

eGiraffeNeck::eGiraffeNeck() = default;

eGiraffeNeck::~eGiraffeNeck()
{
    neckCtrl = nullptr;
}

int eGiraffeNeck::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumProperty("neckName", nullptr, true);
    return Gadget::_TypeInfo.handler(self, msg);
}

void eGiraffeNeck::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    // A second begin without an end keeps the controller already installed; wrapping it again
    // would apply the offset twice.
    if (neckCtrl)
        return;
    const eString neckName =
        state ? eString(state->getStringProp(*(name + ".neckName"), "Dummy01")) : eString("Dummy01");
    eNode* node = actor ? actor->findNode(neckName) : nullptr;
    if (!node || !node->instanceOf(&eTransform::_TypeInfo))
        error("no bone named: '%s'", *neckName);
    auto* xf = static_cast<eTransform*>(node);
    neckBone = node;
    // The offset controller only changes a placement it is given: a bare
    // bone is given its own local placement to keep.
    eCtrl<eSRP>* below = xf->ctrl;
    if (!below) {
        // Remembered in localHolder so that end can tell it from a controller the bone had of its
        // own.
        localHolder = new eExtraRotMultiCtrl(xf->local);
        below = localHolder;
    }
    neckCtrl = new eExtraPosMultiCtrl(below);
    neckCtrl->posScale = ePoint3(1.0f, 1.0f, 1.0f);
    // setWaterTop may have run before there was a controller; the gadget keeps the offset and
    // hands it over here.
    neckCtrl->offset = offset;
    neckCtrl->scaleMode = false;
    neckCtrl->reference = xf->getParentTransform();
    xf->ctrl = static_cast<eExtraPosMultiCtrl*>(neckCtrl);
}

void eGiraffeNeck::end(Actor* actor, State* state)
{
    if (eExtraPosMultiCtrl* ours = neckCtrl) {
        // Keeps the controller alive while the bone lets go of it below.
        eRef<eExtraPosMultiCtrl> hold(ours);
        eNode* node = neckBone.get();
        auto* xf = node && node->instanceOf(&eTransform::_TypeInfo) ? static_cast<eTransform*>(node) : nullptr;
        eCtrl<eSRP>* on = xf ? static_cast<eCtrl<eSRP>*>(xf->ctrl) : nullptr;
        // Only the topmost controller can be taken off this way, so a lost bone or another
        // controller on top is an error.
        if (!xf || on != static_cast<eCtrl<eSRP>*>(ours))
            error("problems");
        eCtrl<eSRP>* below = ours->wrapped;
        // A bone that had no controller goes back to having none, rather than keeping the holder.
        xf->ctrl = below == static_cast<eCtrl<eSRP>*>(localHolder) ? nullptr : below;
    }
    neckCtrl = nullptr;
    localHolder = nullptr;
    Gadget::end(actor, state);
}

// Lifts the bone by the distance from its parent up to the given height, and never lowers it: with
// the parent at 100, a top of 130 gives 30 and a top of 80 gives 0. The parent's height is used
// because the offset itself does not move it. A missing bone or parent counts as height 0.
void eGiraffeNeck::setWaterTop(float top, bool on)
{
    offset = ePoint3(0.0f, 0.0f, 0.0f);
    if (on) {
        float z = 0.0f;
        if (eNode* bone = neckBone.get())
            if (eTransform* t = bone->getParentTransform())
                z = t->getWorldSRP().position.z;
        const float lift = top - z;
        offset.z = lift > 0.0f ? lift : 0.0f;
    }
    if (eExtraPosMultiCtrl* c = neckCtrl)
        c->offset = offset;
}

// eExtraRotCtrl

eExtraRotCtrl::~eExtraRotCtrl()
{
    wrapped = nullptr;
}

// Without a wrapped controller the extra rotation is the whole value.
eQuat eExtraRotCtrl::getValue(float time)
{
    return wrapped ? wrapped->getValue(time) * extra : extra;
}

// eExtraRotMultiCtrl

eExtraRotMultiCtrl::~eExtraRotMultiCtrl()
{
    wrapped = nullptr;
}

// Gives the placement without the extra rotation; easing and turning happen only in the eAnimate
// version.
eSRP eExtraRotMultiCtrl::getValue(float time)
{
    return wrapped ? wrapped->getValue(time) : stored;
}

// Not a plain read: each call moves current closer to target, so the result depends on how often
// it is asked for.
eSRP eExtraRotMultiCtrl::getValue(eAnimate* anim)
{
    eSRP p = wrapped ? wrapped->getValue(anim) : stored;
    if (fixedStep) {
        // Time is collected and spent in steps of 0.1, so easing hardly depends on the frame rate:
        // 0.25 collected gives two steps and leaves about 0.05 for the next call.
        stepAcc = std::min(stepAcc + (anim ? anim->lastStep : 0.0f), kMaxStepAcc);
        // Strictly more than a step: a frame of exactly 0.1 waits.
        for (; stepAcc - kFixedStep > 0.0f; stepAcc -= kFixedStep)
            current.lerp(current, target, 0.17f * factor);
    } else {
        // Here the factor is a share of the remaining way per call, whatever the frame's length:
        // 0.2 leaves about 0.8 of it, then 0.64.
        current.lerp(current, target, factor);
    }
    eQuat extra = current;
    // If the reference is gone, the rotation is applied as it stands, without the change of frame.
    if (worldSpace)
        if (eTransform* ref = reference.get()) {
            // The rotation is given in world axes: seen from the parent's
            // frame it is the parent's rotation, it, and the way back.
            eQuat r = ref->getWorldSRP().rotation;
            r.unify();
            extra = r * current / r;
        }
    // Quaternion products do not commute, so the side on which extra stands decides which rotation
    // acts first.
    p.rotation = postRotation ? p.rotation * extra : extra * p.rotation;
    return p;
}

eSRP eExtraRotMultiCtrl::getDelta(eAnimate* anim)
{
    return wrapped ? wrapped->getDelta(anim) : eCtrl<eSRP>::getDelta(anim);
}

// eLookAtCtrl

eLookAtCtrl::eLookAtCtrl() = default;
eLookAtCtrl::~eLookAtCtrl() = default;

// Properties are stored under the gadget's own name: a gadget "look" reads its axis from
// "look.axis".
eString eLookAtCtrl::propName(const char* key) const
{
    return name + "." + key;
}

int eLookAtCtrl::checkedAxis(int value, const char* key)
{
    if (value < 0 || value > 2)
        error("%s %d is not a bone axis: 0 X, 1 Y or 2 Z", key, value);
    return value;
}

int eLookAtCtrl::readAxis(State* state, const char* key, int def)
{
    return checkedAxis(state ? state->getIntProp(*propName(key), def) : def, key);
}

void eLookAtCtrl::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    controller = nullptr;
    postRotated = state ? state->getBoolProp(*propName("isPostRotated"), false) : false;
    // The range check comes first, so the narrowing loses nothing.
    axis = int16_t(readAxis(state, "axis", 1));
    maxAngle = degreesToUnits(state ? state->getFloatProp(*propName("maxAngle"), 60.0f) : 60.0f);
    const eString boneName = state ? eString(state->getStringProp(*propName("boneName"), "Dummy01")) : eString("Dummy01");
    eNode* node = actor ? actor->findNode(boneName) : nullptr;
    if (!node)
        error("no bone named : '%s' in actor : '%s'", *boneName, actor ? *actor->getName() : "");
    if (node == actor)
        std::printf("#########CYLCLE eRef\n");
    if (!node->instanceOf(&eTransform::_TypeInfo))
        error("bone %s in actor %s is a %s, not a transform", *boneName, *actor->getName(), node->getType()->getName());
    bone = node;
    auto* xf = static_cast<eTransform*>(node);
    eCtrl<eSRP>* current = xf->ctrl;
    // A rotation controller already on top is shared instead of wrapped, so two gadgets on one
    // bone do not add up their turns.
    if (current && current->instanceOf(&eExtraRotMultiCtrl::_TypeInfo)) {
        controller = static_cast<eExtraRotMultiCtrl*>(current);
    } else {
        // A bare bone passes its local placement, which the controller then returns as its base
        // value.
        controller = current ? new eExtraRotMultiCtrl(current) : new eExtraRotMultiCtrl(xf->local);
        xf->ctrl = static_cast<eExtraRotMultiCtrl*>(controller);
    }
    if (applyInWorld) {
        controller->worldSpace = true;
        // getValue needs the parent's frame to bring a world rotation into the bone's own space.
        controller->reference = xf->getParentTransform();
    }
    controller->postRotation = postRotated;
}

void eLookAtCtrl::end(Actor* actor, State* state)
{
    if (eExtraRotMultiCtrl* ours = controller)
        if (eNode* node = bone.get(); node && node->instanceOf(&eTransform::_TypeInfo)) {
            auto* xf = static_cast<eTransform*>(node);
            eCtrl<eSRP>* on = xf->ctrl;
            if (on == ours) {
                // Null when the bone had no controller, which returns it to its plain local
                // placement.
                xf->ctrl = static_cast<eCtrl<eSRP>*>(ours->wrapped);
            } else if (on && on->instanceOf(&eExtraPosMultiCtrl::_TypeInfo)) {
                // The position controller stays on the bone; only the link beneath it is changed
                // to skip ours.
                auto* pos = static_cast<eExtraPosMultiCtrl*>(on);
                if (pos->wrapped != static_cast<eCtrl<eSRP>*>(ours))
                    error("problems");
                pos->wrapped = static_cast<eCtrl<eSRP>*>(ours->wrapped);
            }
        }
    controller = nullptr;
    bone = nullptr;
    Gadget::end(actor, state);
}

// The factor is copied here only, so a changed interpolationFactor takes effect at the next enter.
void eLookAtCtrl::enter(State*)
{
    if (eExtraRotMultiCtrl* c = controller)
        c->factor = interpolationFactor;
}

void eLookAtCtrl::update(eAnimate*)
{
    // Identity is handed over on each update while disabled, and setRotation refuses new rotations
    // meanwhile, so an earlier one does not stay in force.
    if (!enabled)
        if (eExtraRotMultiCtrl* c = controller)
            c->setRot(kIdentity);
}

void eLookAtCtrl::restart()
{
    // Both are reset, so the extra turn is gone at once instead of easing out.
    if (eExtraRotMultiCtrl* c = controller) {
        c->target = kIdentity;
        c->current = kIdentity;
    }
}

// The angle is in units of 65536 to the turn and is used as given; maxAngle is not applied here.
void eLookAtCtrl::setAngle(short a)
{
    setRotation(axisRotation(axis, a));
}

void eLookAtCtrl::setRotation(const eQuat& q)
{
    // Before begin, after end and while disabled the rotation is dropped, not kept for later.
    if (eExtraRotMultiCtrl* c = controller; c && enabled)
        c->setRot(q);
}

int eLookAtCtrl::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoBProp3("enabled", ENABLED_KEY, false);
            // The properties without a key are read from the state once, in begin; those with a
            // key are bound to members through lookAtMembers.
            e->enumProperty("isPostRotated", nullptr, true);
            e->enumProperty("axis", nullptr, true);
            e->enumProperty("maxAngle", nullptr, true);
            e->enumProperty("boneName", nullptr, true);
            e->enumAutoFProp3("interpolationFactor", INTERPOLATION_FACTOR_KEY, 0.2f);
            e->enumAutoBProp3("applyInWorld", APPLY_IN_WORLD_KEY, false);
        }
    return Gadget::_TypeInfo.handler(self, msg);
}
