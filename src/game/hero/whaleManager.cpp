// The boat manager: turns the boat's yaw bone from the stick's x (yaw, roll
// and pitch towards their limits at limited rates), keeps the wake emitters,
// the propeller and the ramp the boat switched off, and puts the boat back
// at the hero's start on restart. Registered with the boat in
// whalePhysics.cpp, before it.
#include "core/Application.h"
#include "core/Logf.h"
#include "collision/ALBox.h"
#include "core/messages.h"
#include "effects/emiter.h"
#include "gadgets/LookAtCtrl.h"
#include "game/hero/padgadget.h"
#include "game/hero/waterphysics.h"
#include "game/hero/whalePhysics.h"
#include "scene/Pivot.h"
#include "scene/Transform.h"
#include "script/Actor.h"

using M = eWhaleManager;

// Ties each property key to its member. The same keys are listed again with their values in the
// handler's "enum" branch, so a property added to one place belongs in the other too.
static GadgetMembers managerMembers(&M::_TypeInfo, {gadgetMember<&M::yawName>(M::YAW_NAME),
                                                    gadgetMember<&M::maxYaw>(M::MAX_YAW),
                                                    gadgetMember<&M::maxYawStep>(M::MAX_YAW_STEP),
                                                    gadgetMember<&M::maxRoll>(M::MAX_ROLL),
                                                    gadgetMember<&M::maxRollStep>(M::MAX_ROLL_STEP),
                                                    gadgetMember<&M::maxPitch>(M::MAX_PITCH),
                                                    gadgetMember<&M::maxPitchStep>(M::MAX_PITCH_STEP),
                                                    gadgetMember<&M::pitchSign>(M::PITCH_SIGN),
                                                    gadgetMember<&M::rollSign>(M::ROLL_SIGN),
                                                    gadgetMember<&M::yawSign>(M::YAW_SIGN),
                                                    gadgetMember<&M::collisionRadius>(M::COLLISION_RADIUS)});

namespace {

const eQuat kIdentity(0.0f, 0.0f, 0.0f, 1.0f);

float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

} // namespace

eWhaleManager::eWhaleManager() = default;
eWhaleManager::~eWhaleManager() = default;

// Finds the pad and the bone and clears whatever messages have set. The emitters and the propeller
// therefore have to be sent after begin, and again after each later begin.
void eWhaleManager::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    _pad = static_cast<ePadGadget*>(findGadget(state, &ePadGadget::_TypeInfo));
    if (!_pad)
        error("'%s' needs ePadGadget!", getType()->getName());
    _boneCtrl = nullptr;
    _yawBone = nullptr;
    // Without a bone name the controller stays null, and update then reads the stick but turns
    // nothing.
    if (yawName.length() > 0) {
        eNode* bone = actor->findNode(yawName);
        if (!bone) {
            errorf_File = "whalePhysics";
            errorf_Line = 71;
            errorfInnerf("no bone : '%s'", *yawName);
        }
        _yawBone = bone;
        // Only a transform has a placement controller to wrap.
        if (!bone->instanceOf(&eTransform::_TypeInfo)) {
            warningf("eWhaleManager: bone '%s' is a %s, not a transform; it is not turned", *yawName,
                     bone->getType()->getName());
        } else {
            auto* xf = static_cast<eTransform*>(bone);
            eCtrl<eSRP>* c = xf->ctrl;
            // A wrapper already on the bone is reused with its factor unchanged, so beginning
            // again doesn't stack a second wrapper on the first.
            if (c && c->instanceOf(&eExtraRotMultiCtrl::_TypeInfo)) {
                _boneCtrl = static_cast<eExtraRotMultiCtrl*>(c);
            } else {
                // The wrapper holds the previous controller before the bone
                // lets it go; without one it keeps the bone's placement.
                auto* extra = c ? new eExtraRotMultiCtrl(c) : new eExtraRotMultiCtrl(xf->local);
                extra->factor = 0.2f;
                xf->ctrl = extra;
                _boneCtrl = extra;
            }
        }
    }
    _jumper = nullptr;
    _emiter01 = _emiter02 = nullptr;
    _propeller = nullptr;
    _yawBoneRotation = true;
}

// Moves angle towards target by at most step per time unit, then holds it within the limit. From 0
// to 30 with step 3 and _dt 1 it gives 3, then 6, arriving after ten calls. Expects step and limit
// not to be negative. With _dt 0 the angle stays, unless the limit has shrunk below it, which cuts
// it at once.
float eWhaleManager::stepAngle(float angle, float target, float limit, float step) const
{
    const float change = clampf(target - angle, -step * _dt, step * _dt);
    return clampf(angle + change, -limit, limit);
}

// Pitch follows the stick's x like the other two angles, not its y. The sign is applied only to
// the rotation, so flipping pitchSign mirrors the lean without disturbing the stored angle or its
// rate.
void eWhaleManager::computePitch()
{
    _bonePitch = stepAngle(_bonePitch, _leftX * maxPitch, maxPitch, maxPitchStep);
    _bonePitchRot = eWaterPhysics::axisAngle(ePoint3(1.0f, 0.0f, 0.0f), pitchSign * _bonePitch);
}

// The target runs against the stick: x = 1 with maxYaw 30 aims at -30 before yawSign is applied.
void eWhaleManager::computeYaw()
{
    _boneYaw = stepAngle(_boneYaw, -_leftX * maxYaw, maxYaw, maxYawStep);
    _boneYawRot = eWaterPhysics::axisAngle(ePoint3(0.0f, 0.0f, 1.0f), yawSign * _boneYaw);
}

// Half a stick with maxRoll 10 aims at 5 degrees. The axis is minus y, the same one the swimmer's
// roll turns about.
void eWhaleManager::computeRoll()
{
    _boneRoll = stepAngle(_boneRoll, _leftX * maxRoll, maxRoll, maxRollStep);
    _boneRollRot = eWaterPhysics::axisAngle(ePoint3(0.0f, -1.0f, 0.0f), rollSign * _boneRoll);
}

void eWhaleManager::update(eAnimate* animation)
{
    const ePoint3 stick = _pad ? _pad->getLeftStick() : ePoint3(0.0f, 0.0f, 0.0f);
    _leftX = stick.x;
    _leftY = stick.y;
    // Without an animation the step is 0, which stops the angles from advancing this frame.
    _dt = animation ? animation->lastStep : 0.0f;
    eExtraRotMultiCtrl* ctrl = _boneCtrl;
    // While turning is disabled the bone keeps its last lean and the angles are kept too, so
    // enabling it again carries on from there without a jump.
    if (!_yawBoneRotation || !ctrl)
        return;
    computePitch();
    computeYaw();
    computeRoll();
    // Quaternion products depend on their order; this is the same pitch, yaw, roll order the
    // swimmer uses for its root bone.
    ctrl->setRot(_bonePitchRot * _boneYawRot * _boneRollRot);
}

// Puts back the placement and the lean. The emitters and the propeller set by messages are kept;
// only _jumper is cleared.
void eWhaleManager::restart()
{
    Actor* actor = owner;
    if (!actor)
        return;
    // Only the hero rides the boat: back to his start, or where it is.
    eApplication* app = eApplication::_Current;
    eNode* hero = app ? app->getHero() : nullptr;
    // The initial placement is read through ePivot, so the type is checked before the cast. With
    // no application, no hero or another kind of node, the boat's current world placement is used
    // instead.
    const bool fromHero = hero && hero->instanceOf(&ePivot::_TypeInfo);
    const eSRP& start = fromHero ? static_cast<ePivot*>(hero)->getInitialSRP() : actor->world;
    const ePoint3 p = start.position;
    actor->local.position = p;
    actor->local.rotation = start.rotation;
    // The position was written straight into local, so the bound has to be marked stale and the
    // collision box moved by hand; otherwise they would still describe the old place.
    actor->dirtySphBound();
    if (eALBox* box = actor->getALBox())
        box->setPos(p);
    // The angles are cleared along with the rotations. If only the rotations were, the next update
    // would step on from the old angles and the lean would snap back.
    _bonePitch = _boneYaw = _boneRoll = 0.0f;
    _bonePitchRot = _boneYawRot = _boneRollRot = kIdentity;
    // Written to the bone right away, so it is level before the next update runs.
    if (eExtraRotMultiCtrl* ctrl = _boneCtrl)
        ctrl->setRot(kIdentity);
    _jumper = nullptr;
    _yawBoneRotation = true;
}

// The "enum" branch comes before the cast because it needs no manager instance. Messages not dealt
// with here, and those whose self is not a manager, go to the eObject handler.
int eWhaleManager::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("yawName", YAW_NAME, "");
            // With the values listed here, a full stick reaches its yaw of 30 in ten time units at
            // 3 per unit, and its roll of 10 in five at 2. Both pitch values are 0, so the boat
            // doesn't pitch until a script sets them.
            e->enumAutoFProp3("maxYaw", MAX_YAW, 30.0f);
            e->enumAutoFProp3("maxYawStep", MAX_YAW_STEP, 3.0f);
            e->enumAutoFProp3("maxRoll", MAX_ROLL, 10.0f);
            e->enumAutoFProp3("maxRollStep", MAX_ROLL_STEP, 2.0f);
            e->enumAutoFProp3("maxPitch", MAX_PITCH, 0.0f);
            e->enumAutoFProp3("maxPitchStep", MAX_PITCH_STEP, 0.0f);
            e->enumAutoFProp3("pitchSign", PITCH_SIGN, 1.0f);
            e->enumAutoFProp3("rollSign", ROLL_SIGN, 1.0f);
            e->enumAutoFProp3("yawSign", YAW_SIGN, 1.0f);
            e->enumAutoFProp3("collisionRadius", COLLISION_RADIUS, 200.0f);
            // The second argument is the type of object the message carries, matching the check
            // made below when it arrives; nullptr marks a message without one.
            e->enumMsg("setEmiter01", &eParticleEmiter::_TypeInfo);
            e->enumMsg("setEmiter02", &eParticleEmiter::_TypeInfo);
            e->enumMsg("setPropeller", &ePivot::_TypeInfo);
            e->enumMsg("disableYawBoneRotation", nullptr);
            e->enumMsg("enableYawBoneRotation", nullptr);
        }
        return eObject::_TypeInfo.handler(self, msg);
    }
    auto* m = dynamic_cast<eWhaleManager*>(self);
    if (!m)
        return eObject::_TypeInfo.handler(self, msg);
    const eString& name = msg->name;
    if (name == "disableYawBoneRotation" || name == "enableYawBoneRotation") {
        m->_yawBoneRotation = name == "enableYawBoneRotation";
        return 1;
    }
    const bool emitter1 = name == "setEmiter01";
    if (emitter1 || name == "setEmiter02" || name == "setPropeller") {
        // Only an eRefMsg has a param to read. Any other message under these names leaves p null
        // and ends in the warning below.
        eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
        const eTypeInfo* wanted = name == "setPropeller" ? &ePivot::_TypeInfo : &eParticleEmiter::_TypeInfo;
        // The wake's blend is set at once and the propeller's rate each
        // frame: anything else would be used as what it is not.
        if (!p || !p->instanceOf(wanted)) {
            warningf("eWhaleManager: \"%s\" with %s, not an %s, is ignored", *name,
                     p ? p->getType()->getName() : "nothing", wanted->name);
            // The message counts as handled, and the emitter or propeller set earlier stays in
            // place.
            return 1;
        }
        if (name == "setPropeller") {
            m->_propeller = static_cast<ePivot*>(p);
            return 1;
        }
        auto* emitter = static_cast<eParticleEmiter*>(p);
        (emitter1 ? m->_emiter01 : m->_emiter02) = emitter;
        // The blend starts at 0, so a newly assigned emitter adds nothing to the wake until its
        // blend is raised. An emitter without a global controller is still stored.
        if (eGlobalCtrl* g = emitter->getGlobalCtrl())
            g->setMasterBlend(0.0f);
        return 1;
    }
    return eObject::_TypeInfo.handler(self, msg);
}
