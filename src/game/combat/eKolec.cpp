/*
 * Swings a model's "Root" bone about its z axis on top of whatever its animation does, and varies
 * the animation's speed. begin puts an extra rotation controller around the bone's own; update
 * feeds it an angle built up from a sine, started and stopped by messages. begin must come before
 * update, since without the controller the angle has nowhere to go.
 */
#include "game/combat/eKolec.h"

#include "core/messages.h"
#include "core/random.h"
#include "gadgets/LookAtCtrl.h"
#include "scene/Animate.h"
#include "scene/Ctrl.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(eKolec, 0x3d0fb836, Gadget, &eKolec::handler)

static GadgetMembers kolecMembers(&eKolec::_TypeInfo,
                                  {gadgetMember<&eKolec::animRateMin>(eKolec::ANIM_RATE_MIN_KEY),
                                   gadgetMember<&eKolec::animRateMax>(eKolec::ANIM_RATE_MAX_KEY)});

eKolec::eKolec() = default;
eKolec::~eKolec() = default;

void eKolec::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    eNode* node = actor ? actor->findNode(eString("Root")) : nullptr;
    // The lines below use node without another check, so they rely on error not returning.
    if (!node)
        error("no bone 'Root'");
    if (!node->instanceOf(&eTransform::_TypeInfo))
        error("bone 'Root' is a %s, not a transform", node->getType()->getName());
    auto* bone = static_cast<eTransform*>(node);
    root = bone;
    eCtrl<eSRP>* current = bone->ctrl;
    eExtraRotMultiCtrl* extra;
    // A wrapper already on the bone is reused, so a repeated begin does not stack one on another.
    if (current && current->instanceOf(&eExtraRotMultiCtrl::_TypeInfo)) {
        extra = static_cast<eExtraRotMultiCtrl*>(current);
    } else {
        // A bone without a controller gets one that yields the identity
        // placement, for the extra rotation to wrap.
        extra = new eExtraRotMultiCtrl(current ? current : new eSRPCombineCtrl(nullptr, nullptr, nullptr));
        bone->ctrl = static_cast<eCtrl<eSRP>*>(extra);
    }
    // Inside the bone's own rotation: animation rotation × extra rotation.
    extra->postRotation = true;
    extraRotation = extra;
    angle = 0.0f;
}

void eKolec::update(eAnimate* animation)
{
    if (!rotating)
        return;
    const float dt = animation ? animation->lastStep : 0.0f;
    // Positive for one period and negative for the next, so the bone turns one way and then back.
    // The division is why enableRot refuses a period of 0.
    const float s = std::sin(3.1415927f * phaseTime / period);
    angle += direction * kSpeed * s * dt;
    phaseTime += dt;
    // The angle is in degrees and the quaternion takes 65536 to the turn: 90 becomes 16384.
    if (eExtraRotMultiCtrl* extra = extraRotation.get())
        extra->setRot(eQuat(ePoint3(0.0f, 0.0f, 1.0f), int(angle * 65536.0f / 360.0f), true));
}

void eKolec::restart()
{
    Gadget::restart();
    // The angle stays, here as with "disableRot", so the bone holds its turn and a later swing
    // goes on from there.
    rotating = false;
    direction = 1.0f;
}

void eKolec::enableRot(float p)
{
    // A refused period, NaN included, leaves a running swing untouched.
    if (!(p > 0.0f))
        return;
    period = p;
    phaseTime = 0.0f;
    rotating = true;
    direction = eRnd::draw() < 0.5f ? 1.0f : -1.0f;
}

void eKolec::setRandomRate()
{
    // The draw is made whether or not there is an actor to give the rate to.
    const float r = eRnd::draw();
    // With limits 0.8 and 1.2 a draw of 0.25 gives 0.9; equal limits, as by default, give that one
    // rate.
    if (owner)
        owner->getAnimate()->setRate(animRateMin + (animRateMax - animRateMin) * r, kRateBlend);
}

int eKolec::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("enableRot", &eFloat::_TypeInfo);
            e->enumMsg("disableRot", nullptr);
            e->enumMsg("setRandomRate", nullptr);
            e->enumAutoFProp3("animRateMin", ANIM_RATE_MIN_KEY, 1.0f);
            e->enumAutoFProp3("animRateMax", ANIM_RATE_MAX_KEY, 1.0f);
        }
        return eObject::handler(self, msg);
    }
    auto* k = dynamic_cast<eKolec*>(self);
    if (!k)
        return eObject::handler(self, msg);
    if (msg->name == "enableRot") {
        // A period of another class is no period: the spike stays as it is.
        if (float p = 0.0f; getFloatParam(msg, p))
            k->enableRot(p);
        // Answered as handled even when the period was refused.
        return 1;
    }
    if (msg->name == "disableRot") {
        k->rotating = false;
        return 1;
    }
    if (msg->name == "setRandomRate") {
        k->setRandomRate();
        return 1;
    }
    return eObject::handler(self, msg);
}
