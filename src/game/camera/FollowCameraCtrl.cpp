/*
 * Runs a follow camera that is both a camera target and the controller placing the eye round it.
 * Scripts reach it through properties and messages, which set flags and desired distances; eval
 * then updates the eye, filters it and writes it to the game camera. The desired radius and height
 * come from a script override, the current zone packet or the defaults, in that order. The current
 * distance also shapes the sphere that is kept in view, so a close eye gets a smaller one. The
 * controller must have been made current before it can move a game camera.
 */
#include "game/camera/FollowCameraCtrl.h"

#include "collision/ALBox.h"
#include "core/Application.h"
#include "core/Logf.h"
#include "core/cameraMath.h"
#include "core/messages.h"
#include "game/camera/Binoculars.h"
#include "render/Observer.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eFollowCameraCtrl, 0x12455672, eCameraTarget, &eFollowCameraCtrl::handler)

namespace {

// The overlay property takes only an eBinoculars, and holds it weakly.
GadgetMember binocularsMember()
{
    // A gadget of another type is not refused: it clears the overlay and the write still counts as
    // done. False is returned only when the gadget written to is no follow controller.
    return {eFollowCameraCtrl::SV_BINOCULARS, PROP_GADGET, [](Gadget* gadget, const GadgetMemberValue& v) {
                auto* ctrl = dynamic_cast<eFollowCameraCtrl*>(gadget);
                if (!ctrl)
                    return false;
                ctrl->svBinoculars = v.g && v.g->instanceOf(&eBinoculars::_TypeInfo) ? v.g : nullptr;
                return true;
            }};
}

} // namespace

// Each entry ties a field to the key under which the handler below lists the property, so a new
// property needs both the entry here and its line there.
static GadgetMembers followCameraCtrlMembers(
    &eFollowCameraCtrl::_TypeInfo,
    {gadgetMember<&eFollowCameraCtrl::isFrozen>(eFollowCameraCtrl::IS_FROZEN),
     gadgetMember<&eFollowCameraCtrl::forceViewYaw>(eFollowCameraCtrl::FORCE_VIEW_YAW),
     gadgetMember<&eFollowCameraCtrl::useTargetPitch>(eFollowCameraCtrl::USE_TARGET_PITCH),
     gadgetMember<&eFollowCameraCtrl::svInterpTotal>(eFollowCameraCtrl::SV_INTERP_TOTAL),
     gadgetMember<&eFollowCameraCtrl::svToggleTime>(eFollowCameraCtrl::SV_TOGGLE_TIME),
     gadgetMember<&eFollowCameraCtrl::svEaseFrom>(eFollowCameraCtrl::SV_EASE_FROM),
     gadgetMember<&eFollowCameraCtrl::svEaseTo>(eFollowCameraCtrl::SV_EASE_TO),
     gadgetMember<&eFollowCameraCtrl::svPitchLerpBgn>(eFollowCameraCtrl::SV_PITCH_LERP_BGN),
     gadgetMember<&eFollowCameraCtrl::svPitchSpeed>(eFollowCameraCtrl::SV_PITCH_SPEED),
     gadgetMember<&eFollowCameraCtrl::svYawSpeed>(eFollowCameraCtrl::SV_YAW_SPEED),
     binocularsMember(),
     gadgetMember<&eFollowCameraCtrl::defaultOptimalR>(eFollowCameraCtrl::DEFAULT_OPTIMAL_R),
     gadgetMember<&eFollowCameraCtrl::defaultOptimalH>(eFollowCameraCtrl::DEFAULT_OPTIMAL_H),
     gadgetMember<&eFollowCameraCtrl::keepDirection>(eFollowCameraCtrl::KEEP_DIRECTION),
     gadgetMember<&eFollowCameraCtrl::rsXDegsPerFrame>(eFollowCameraCtrl::RS_X_DEGS_PER_FRAME),
     gadgetMember<&eFollowCameraCtrl::rsYDegsPerFrame>(eFollowCameraCtrl::RS_Y_DEGS_PER_FRAME),
     gadgetMember<&eFollowCameraCtrl::rsYMinPitch>(eFollowCameraCtrl::RS_Y_MIN_PITCH),
     gadgetMember<&eFollowCameraCtrl::rsYMaxPitch>(eFollowCameraCtrl::RS_Y_MAX_PITCH),
     gadgetMember<&eFollowCameraCtrl::rsActive>(eFollowCameraCtrl::RS_ACTIVE),
     gadgetMember<&eFollowCameraCtrl::rsXActive>(eFollowCameraCtrl::RS_X_ACTIVE),
     gadgetMember<&eFollowCameraCtrl::rsYActive>(eFollowCameraCtrl::RS_Y_ACTIVE),
     gadgetMember<&eFollowCameraCtrl::yawStep>(eFollowCameraCtrl::YAW_STEP),
     gadgetMember<&eFollowCameraCtrl::cdrOffset>(eFollowCameraCtrl::CDR_OFFSET),
     gadgetMember<&eFollowCameraCtrl::useCollision>(eFollowCameraCtrl::USE_COLLISION),
     gadgetMember<&eFollowCameraCtrl::backPropagation>(eFollowCameraCtrl::BACK_PROPAGATION),
     gadgetMember<&eFollowCameraCtrl::skipWater>(eFollowCameraCtrl::SKIP_WATER),
     gadgetMember<&eFollowCameraCtrl::rsCanShowIcon>(eFollowCameraCtrl::RS_CAN_SHOW_ICON),
     gadgetMember<&eFollowCameraCtrl::allowAutoYR>(eFollowCameraCtrl::ALLOW_AUTO_YR),
     gadgetMember<&eFollowCameraCtrl::useDummyTargetForResponse>(eFollowCameraCtrl::USE_DUMMY_TARGET_FOR_RESPONSE)});
// The eased values are registered apart from the plain fields because each one spans several keys,
// not one.
static eFloatValueMembers<&eFollowCameraCtrl::rStep> rStepMembers(&eFollowCameraCtrl::_TypeInfo,
                                                                   eFollowCameraCtrl::R_STEP);
static eFloatValueMembers<&eFollowCameraCtrl::hStep> hStepMembers(&eFollowCameraCtrl::_TypeInfo,
                                                                   eFollowCameraCtrl::H_STEP);
static eFloatValueMembers<&eFollowCameraCtrl::secondTargetInfluence>
    secondTargetInfluenceMembers(&eFollowCameraCtrl::_TypeInfo, eFollowCameraCtrl::SECOND_TARGET_INFLUENCE);

const ePoint3 eFollowCameraCtrl::UP_VEC(0.0f, 0.0f, 1.0f);
const ePoint3 eFollowCameraCtrl::BACK_VEC(0.0f, 1.0f, 0.0f);
// About 0.342, the sine of 20 degrees, so it compares with a sine or a unit vector's component and
// not with an angle.
const float eFollowCameraCtrl::precipiceLimit = std::sin(20.0f * 3.14159265f / 180.0f);

eQuat yawQuat16(int angle)
{
    return eQuat(eFollowCameraCtrl::UP_VEC, angle, true);
}

eFollowCameraCtrl::eFollowCameraCtrl()
{
    // These starting values match the defaults the handler passes for the same three settings (6,
    // 6 and 1); change them together.
    rStep.set(6.0f);
    hStep.set(6.0f);
    secondTargetInfluence.set(1.0f);
}

eFollowCameraCtrl::~eFollowCameraCtrl() = default;

void eFollowCameraCtrl::begin(Actor* actor, State* state)
{
    eCameraTarget::begin(actor, state);
    eApplication* app = eApplication::_Current;
    if (eObserver* observer = app ? app->getObserver() : nullptr)
        _defaultFov = observer->fov;
    // The transition's clock is divided by its length.
    if (!(svInterpTotal > 0.0f))
        warningf("%s: svInterpTotal %g is not positive; 30 is used", owner ? *owner->getName() : "follow camera",
                 svInterpTotal);
}

// Puts the distance model at rest: start and current values agree and interpolation is off, so no
// transition is left pending. The optimal values may be kUnset, which leaves the choice to the
// packet or the defaults.
void eFollowCameraCtrl::settleDistances(float r, float h, float optimalR, float optimalH)
{
    _currentR = r;
    _currentH = h;
    _optimalR = optimalR;
    _optimalH = optimalH;
    _startR = r;
    _startH = h;
    _allowInterp = false;
}

// Properties keep their scripted values; only running state is set back. That is why the
// message-driven flags _frozen and _collisionsEnabled are reset here while the isFrozen and
// useCollision properties are not.
void eFollowCameraCtrl::restart()
{
    // Both overrides are cleared and the current distances start at the defaults, so the camera
    // begins in place and does not ease in from an old distance.
    settleDistances(defaultOptimalR, defaultOptimalH, kUnset, kUnset);
    rStep.restart(eScene::current());
    hStep.restart(eScene::current());
    secondTargetInfluence.restart(eScene::current());
    eCameraTarget::restart();
    _rotation = eQuat::identityQuat;
    _packet = nullptr;
    _packetXform = nullptr;
    _prevPacket = nullptr;
    _prevPacketXform = nullptr;
    _svEnabled = false;
    _autoYawRequest = false;
    _cdrCount = 0;
    _collisionsEnabled = true;
    _secondTargetActive = false;
    _noCollideZone = false;
    _disableZBlendOnce = false;
    _autoYawTime = 9999.0f;
    _autoYaw = 0.0f;
    _updated = false;
    _frozen = false;
    _svTime = 0.0f;
    _actorShown = true;
    _binocularsShown = false;
    _svRatio = 1.0f;
}

// ---- the distance model

float eFollowCameraCtrl::getOptimalR() const
{
    // An override set by message wins over the packet, and the packet over the default. With a
    // default of 280, a packet R of 400 and an override of 350 the result is 350; once the
    // override is unset it is 400. The exact comparison works because kUnset is stored unaltered.
    if (_optimalR != kUnset)
        return _optimalR;
    return _packet ? _packet->R : defaultOptimalR;
}

float eFollowCameraCtrl::getOptimalH() const
{
    if (_optimalH != kUnset)
        return _optimalH;
    return _packet ? _packet->H : defaultOptimalH;
}

void eFollowCameraCtrl::setOptimalRH(float r, float h)
{
    _optimalR = r;
    _optimalH = h;
    // The transition starts from where the camera is now, even halfway through an earlier one, so
    // a new request causes no jump. The current values are not touched here.
    _startR = _currentR;
    _startH = _currentH;
    _allowInterp = true;
}

float eFollowCameraCtrl::computeCurrentDist() const
{
    // Height is taken relative to the look-at point, giving the straight distance from eye to
    // look-at point. With R = 280, H = 180 and a look-at height of 120, up is 60 and the distance
    // about 286.
    const float up = _currentH - _lookAtH;
    return std::sqrt(_currentR * _currentR + up * up);
}

float eFollowCameraCtrl::getTargetDist() const
{
    const float r = getOptimalR();
    const float up = getOptimalH() - _lookAtH;
    return std::sqrt(r * r + up * up);
}

bool eFollowCameraCtrl::hasDirectedPacket() const
{
    return _packet && _packet->hasDirection();
}

bool eFollowCameraCtrl::canSteerX()
{
    // A packet that prescribes a direction takes horizontal steering away, whereas canSteerY has
    // no such condition. A speed of 0 also switches its axis off.
    return rsActive && rsXDegsPerFrame != 0.0f && !hasDirectedPacket();
}

bool eFollowCameraCtrl::canSteerY()
{
    return rsActive && rsYDegsPerFrame != 0.0f;
}

// ---- the camera target's side

float eFollowCameraCtrl::getSphBoundRadius()
{
    // Below 0.9 the subjective view has taken over far enough that no real radius is given; the
    // negative value stands for no sphere.
    if (_svRatio < 0.9f)
        return -1.0f;
    // Within 150 of the look-at point the radius shrinks in proportion: a radius of 80 becomes 40
    // at a distance of 75, and is used in full from 150 on.
    return std::min(computeCurrentDist() / 150.0f, 1.0f) * sphBoundRadius;
}

float eFollowCameraCtrl::getSphBoundOffset()
{
    // The same factor slides the sphere's height from the look-at height, when the eye is on that
    // point, to sphBoundOffset at 150 or more. With heights 120 and 70, a distance of 75 gives 95.
    return _lookAtH + std::min(computeCurrentDist() / 150.0f, 1.0f) * (sphBoundOffset - _lookAtH);
}

// Builds the reference point in steps whose order matters: the actor's position, raised to the
// smoothed target if that is higher, then replaced in height by a fixed pivot, and last held under
// the ceiling.
ePoint3 eFollowCameraCtrl::getCDRTargetPt(const ePoint3& targetPos)
{
    ePoint3 p = actorPos;
    if (useDummyTargetForResponse)
        p.z = std::max(p.z, targetPos.z);
    if (fixedPivot)
        p.z = tracePoint.z;
    if (ceilingValid) {
        // The cap leaves cdrOffset plus 5 of room below the ceiling: with an offset of 120 and a
        // ceiling at 200, a height of 100 becomes 75.
        p.z = std::min(p.z, ceilingPoint.z - cdrOffset - 5.0f);
        // Under a low ceiling the cap can fall below the actor, as with a ceiling at 100 (cap -25)
        // over an actor at 0; the point then stays at the actor's height. This must follow the cap
        // to have the last word.
        p.z = std::max(p.z, actorPos.z);
    }
    return p;
}

// ---- the follow controller's side

void eFollowCameraCtrl::eval(eObserver*, float dt, float)
{
    // Either the property or the message flag is enough to freeze. Returning before the filter
    // leaves the camera's position and the filter's samples as they were.
    if (isFrozen || _frozen)
        return;
    update(dt);
    // The filter works on a copy, so its smoothing is not written back into _eye by this step.
    _finalEye = _eye;
    const ePoint3 centre = getTargetPos() + ePoint3(0.0f, 0.0f, _lookAtH);
    _viewerFilter.filter(_finalEye, _finalEye, centre, dt, getNumFilterSamples());
    // The pointer is set by makeCurrent; until then the eye is computed but moves no camera.
    if (eGameCamera* camera = _gameCamera)
        camera->local.position = _finalEye;
}

void eFollowCameraCtrl::notifyCutToOtherCamera(eCamera*)
{
    endSubjectiveViewAtOnce();
}

eObject* eFollowCameraCtrl::queryInterface(const eTypeInfo* type)
{
    // A null type gives null. The cast settles that the object is handed out through its camera
    // target side, which is what callers asking for that interface get.
    return type && getType()->isSpecializationOf(type) ? static_cast<eCameraTarget*>(this) : nullptr;
}

eBinoculars* eFollowCameraCtrl::getBinoculars() const
{
    // The unchecked cast relies on the property setter, which stores either an eBinoculars or
    // null.
    return static_cast<eBinoculars*>(svBinoculars.get());
}

void eFollowCameraCtrl::makeCurrent(bool cut)
{
    eApplication* app = eApplication::_Current;
    eObserver* observer = app ? app->getObserver() : nullptr;
    if (!observer || !observer->instanceOf(&eGameCamera::_TypeInfo))
        error("eGameCamera not found.");
    _gameCamera = static_cast<eGameCamera*>(observer);
    _gameCamera->setFollowCtrl(this, cut);
}

void eFollowCameraCtrl::sendActorEvent(const char* name)
{
    if (!owner)
        return;
    eMsg event(name);
    send(owner, &event);
}

// Only the visibility bit changes, so the owner's other flags survive. _actorShown is not updated
// here.
void eFollowCameraCtrl::setActorShown(bool shown)
{
    if (!owner)
        return;
    if (shown)
        owner->flags |= NODE_VISIBLE;
    else
        owner->flags &= ~NODE_VISIBLE;
}

int eFollowCameraCtrl::handler(eObject* self, eMsg* msg)
{
    auto* ctrl = static_cast<eFollowCameraCtrl*>(self);
    // Listing the properties needs no instance, so self may be null here. The branch falls through
    // on purpose: the eased values and the base class add their entries further down.
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoBProp3("useCollision", USE_COLLISION, true);
            e->enumAutoBProp3("skipWater", SKIP_WATER, true);
            e->enumAutoBProp3("isFrozen", IS_FROZEN, false);
            e->enumAutoBProp3("useTargetPitch", USE_TARGET_PITCH, false);
            e->enumAutoFProp3("forceViewYaw", FORCE_VIEW_YAW, -1.0f);
            e->enumAutoFProp3("svInterpTotal", SV_INTERP_TOTAL, 30.0f);
            e->enumAutoFProp3("svToggleTime", SV_TOGGLE_TIME, 15.0f);
            e->enumAutoFProp3("svEaseFrom", SV_EASE_FROM, 25.0f);
            e->enumAutoFProp3("svEaseTo", SV_EASE_TO, 25.0f);
            e->enumAutoFProp3("svPitchLerpBgn", SV_PITCH_LERP_BGN, 2.0f);
            e->enumAutoFProp3("svPitchSpeed", SV_PITCH_SPEED, 4.0f);
            e->enumAutoFProp3("svYawSpeed", SV_YAW_SPEED, 5.0f);
            e->enumAutoGProp3("svBinoculars", SV_BINOCULARS, &eBinoculars::_TypeInfo);
            e->enumEvent("beginSubjectiveView", nullptr);
            e->enumEvent("endSubjectiveView", nullptr);
            e->enumMsg("enableSubjectiveView", nullptr);
            e->enumMsg("disableSubjectiveView", nullptr);
            e->enumMsg("cut", nullptr);
            e->enumMsg("enterCameraZone", &eCameraZonePacket::_TypeInfo);
            e->enumMsg("leaveCameraZone", nullptr);
            e->enumMsg("makeCurrent", nullptr);
            e->enumMsg("scheduleCurrent", nullptr);
            e->enumAutoFProp3("defaultOptimalR", DEFAULT_OPTIMAL_R, 280.0f);
            e->enumAutoFProp3("defaultOptimalH", DEFAULT_OPTIMAL_H, 180.0f);
            e->enumAutoBProp3("keepDirection", KEEP_DIRECTION, false);
            e->enumAutoFProp3("rsXDegsPerFrame", RS_X_DEGS_PER_FRAME, 7.0f);
            e->enumAutoFProp3("rsYDegsPerFrame", RS_Y_DEGS_PER_FRAME, 1.0f);
            e->enumAutoFProp3("rsYMaxPitch", RS_Y_MAX_PITCH, 60.0f);
            e->enumAutoFProp3("rsYMinPitch", RS_Y_MIN_PITCH, -15.0f);
            e->enumAutoBProp3("rsActive", RS_ACTIVE, true);
            e->enumAutoBProp3("rsXActive", RS_X_ACTIVE, true);
            e->enumAutoBProp3("rsYActive", RS_Y_ACTIVE, true);
            e->enumAutoBProp3("rsCanShowIcon", RS_CAN_SHOW_ICON, true);
            e->enumAutoFProp3("yawStep", YAW_STEP, 0.0f);
            e->enumAutoFProp3("cdrOffset", CDR_OFFSET, 120.0f);
            e->enumAutoBProp3("backPropagation", BACK_PROPAGATION, true);
            e->enumMsg("setOptimalRH", &eFloatPair::_TypeInfo);
            e->enumMsg("setDefaultRH", nullptr);
            e->enumMsg("enableCollisions", nullptr);
            e->enumMsg("disableCollisions", nullptr);
            e->enumMsg("disableZBlendOnce", nullptr);
            e->enumAutoBProp3("allowAutoYR", ALLOW_AUTO_YR, false);
            e->enumAutoBProp3("useDummyTargetForResponse", USE_DUMMY_TARGET_FOR_RESPONSE, true);
            e->enumMsg("freezeCamera", nullptr);
            e->enumMsg("unfreezeCamera", nullptr);
        }
    } else if (ctrl) {
        const eString& name = msg->name;
        if (name == "disableSubjectiveView") {
            // Only the permission changes; the message itself neither begins nor ends a view.
            ctrl->_svEnabled = false;
            return 1;
        }
        if (name == "enableSubjectiveView") {
            ctrl->_svEnabled = true;
            return 1;
        }
        if (name == "makeCurrent" || name == "scheduleCurrent") {
            // Both messages install this controller; they differ in the cut argument, true for
            // "makeCurrent" and false for "scheduleCurrent".
            ctrl->makeCurrent(name == "makeCurrent");
            return 1;
        }
        if (name == "cut") {
            ctrl->cut();
            return 1;
        }
        if (name == "setOptimalRH") {
            // The message type is tested before param is read, and the parameter's type before it
            // is used as a pair. A bad parameter leaves the distances alone, yet the message
            // counts as handled.
            eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
            if (!p || !p->instanceOf(&eFloatPair::_TypeInfo)) {
                warningf("setOptimalRH: the parameter must be an eFloatPair; ignored.");
                return 1;
            }
            const auto* pair = static_cast<eFloatPair*>(p);
            ctrl->setOptimalRH(pair->first, pair->second);
            return 1;
        }
        if (name == "setDefaultRH") {
            // With nothing overridden the call is skipped, since setOptimalRH would take new start
            // values and allow interpolation again, disturbing a transition that is already under
            // way.
            if (ctrl->_optimalR != kUnset || ctrl->_optimalH != kUnset)
                ctrl->setOptimalRH(kUnset, kUnset);
            return 1;
        }
        if (name == "enableCollisions" || name == "disableCollisions") {
            ctrl->_collisionsEnabled = name == "enableCollisions";
            return 1;
        }
        if (name == "disableZBlendOnce") {
            ctrl->_disableZBlendOnce = true;
            return 1;
        }
        if (name == "freezeCamera" || name == "unfreezeCamera") {
            ctrl->_frozen = name == "freezeCamera";
            return 1;
        }
    }
    // Each eased value gets the message in turn, and a result of 1 ends the search. Without an
    // instance null is passed, so that the settings can still be listed.
    if (eFloatValue::handler(ctrl ? &ctrl->secondTargetInfluence : nullptr, SECOND_TARGET_INFLUENCE,
                             "secondTargetInfluence", msg, 1.0f) == 1)
        return 1;
    if (eFloatValue::handler(ctrl ? &ctrl->rStep : nullptr, R_STEP, "rStep", msg, 6.0f) == 1)
        return 1;
    if (eFloatValue::handler(ctrl ? &ctrl->hStep : nullptr, H_STEP, "hStep", msg, 6.0f) == 1)
        return 1;
    // Whatever is left, including the rest of an "enum", goes to the camera target's handler.
    return eCameraTarget::handler(self, msg);
}
