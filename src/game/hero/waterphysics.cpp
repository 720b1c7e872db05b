/*
 * Holds the state that steers a swimming actor and lets script messages change it. begin looks up
 * the bone, the path and the limit planes by name and notes the starting orientation and path
 * parameter, which restart and several messages return to. Messages raise _pressure and _up or
 * switch modes; update runs the base physics and then lets these values fall with scene time, or
 * raises _pressure during a continuous swim. Two flags, _enabled and _steeringEnabled, must both
 * be on for update to go past its start. Yaw and pitch are kept in degrees and are read afresh
 * from the actor's world rotation at the points where steering resumes.
 */
#include "game/hero/waterphysics.h"

#include "core/Archive.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "game/combat/flyingEgg.h"
#include "game/hero/history.h"
#include "game/hero/materialService.h"
#include "gadgets/LookAtCtrl.h"
#include "render/TriMesh.h"
#include "scene/BezierSpline.h"
#include "scene/Ctrl.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(eWaterPhysics, 0x2DF20, ePhysics, &eWaterPhysics::handler)

using W = eWaterPhysics;

// A property lives in two lists: here its key is bound to a field, and the "enum" branch of
// handler gives the same key a script name, a type and a default. Adding or removing one means
// changing both.
static GadgetMembers waterMembers(
    &W::_TypeInfo,
    {gadgetMember<&W::splineMode>(W::SPLINE_MODE),
     gadgetMember<&W::useLeftXForSign>(W::USE_LEFT_X_FOR_SIGN),
     gadgetMember<&W::splineName>(W::SPLINE_NAME),
     gadgetMember<&W::radius>(W::RADIUS),
     gadgetMember<&W::waterLimitMtlType>(W::WATER_LIMIT_MTL_TYPE),
     gadgetMember<&W::skipMaterial>(W::SKIP_MATERIAL),
     gadgetMember<&W::maxPitch>(W::MAX_PITCH),
     gadgetMember<&W::maxPitchStep>(W::MAX_PITCH_STEP),
     gadgetMember<&W::maxRoll>(W::MAX_ROLL),
     gadgetMember<&W::maxRollStep>(W::MAX_ROLL_STEP),
     gadgetMember<&W::maxYaw>(W::MAX_YAW),
     gadgetMember<&W::maxYawStep>(W::MAX_YAW_STEP),
     gadgetMember<&W::actorYawStep>(W::ACTOR_YAW_STEP),
     gadgetMember<&W::actorPitchStep>(W::ACTOR_PITCH_STEP),
     gadgetMember<&W::maxSpeed>(W::MAX_SPEED),
     gadgetMember<&W::dSpeed>(W::D_SPEED),
     gadgetMember<&W::maxLeftXTime>(W::MAX_LEFT_X_TIME),
     gadgetMember<&W::maxLeftYTime>(W::MAX_LEFT_Y_TIME),
     gadgetMember<&W::pressureDecrease>(W::PRESSURE_DECREASE),
     gadgetMember<&W::minPressureValue>(W::MIN_PRESSURE_VALUE),
     gadgetMember<&W::inertia>(W::INERTIA),
     gadgetMember<&W::directionName>(W::DIRECTION_NAME),
     gadgetMember<&W::yawName>(W::YAW_NAME),
     gadgetMember<&W::applyPitchConstrains>(W::APPLY_PITCH_CONSTRAINS),
     gadgetMember<&W::maxActorPitch>(W::MAX_ACTOR_PITCH),
     gadgetMember<&W::dumpPitchWhileYawing>(W::DUMP_PITCH_WHILE_YAWING),
     gadgetMember<&W::dumpPitchInterval>(W::DUMP_PITCH_INTERVAL),
     gadgetMember<&W::dumpPitchStep>(W::DUMP_PITCH_STEP),
     gadgetMember<&W::maxCollisionPitchResponse>(W::MAX_COLLISION_PITCH_RESPONSE),
     gadgetMember<&W::maxCollisionYawResponse>(W::MAX_COLLISION_YAW_RESPONSE),
     gadgetMember<&W::pathForce>(W::PATH_FORCE),
     gadgetMember<&W::pathVelocityIncrease>(W::PATH_VELOCITY_INCREASE),
     gadgetMember<&W::maxPathInfluenceTime>(W::MAX_PATH_INFLUENCE_TIME),
     gadgetMember<&W::maxWaterTopDistance>(W::MAX_WATER_TOP_DISTANCE),
     gadgetMember<&W::maxWaterBtmDistance>(W::MAX_WATER_BTM_DISTANCE),
     gadgetMember<&W::scaleAnimRate>(W::SCALE_ANIM_RATE),
     gadgetMember<&W::useDummy>(W::USE_DUMMY),
     gadgetMember<&W::zeroYTimeIfOpposite>(W::ZERO_Y_TIME_IF_OPPOSITE),
     gadgetMember<&W::maxUpTime>(W::MAX_UP_TIME),
     gadgetMember<&W::upTimeDecrease>(W::UP_TIME_DECREASE),
     gadgetMember<&W::maxStrafeInfluence>(W::MAX_STRAFE_INFLUENCE),
     gadgetMember<&W::alignToStrafeCenter>(W::ALIGN_TO_STRAFE_CENTER),
     gadgetMember<&W::btmPlaneName>(W::BTM_PLANE_NAME),
     gadgetMember<&W::topPlaneName>(W::TOP_PLANE_NAME),
     gadgetMember<&W::prependicularCos>(W::PREPENDICULAR_COS)});

namespace {

const eQuat kIdentity(0.0f, 0.0f, 0.0f, 1.0f);
const ePoint3 kZero(0.0f, 0.0f, 0.0f);
// What a zero or negative divisor from a script becomes.
const float kLeastDivisor = 0.001f;

// The float a message carries (an eFloat reference), or def.
float floatParam(eMsg* msg, float def = 0.0f)
{
    // The type is tested before the cast, so a message of another kind, or one whose param is not
    // an eFloat, yields def. Both callers leave def at 0, so such a message changes nothing beyond
    // the clamp.
    eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
    return p && p->instanceOf(&eFloat::_TypeInfo) ? static_cast<eFloat*>(p)->value : def;
}

// Null stands both for a message that carries no reference and for one whose reference is null;
// the callers treat either as a request to clear their field.
eRefCounter* refParam(eMsg* msg)
{
    return msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
}

// The lower bound is tested first. NaN fails both comparisons and comes back unchanged, so it is
// not caught here.
float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

} // namespace

eWaterPhysics::eWaterPhysics() = default;
eWaterPhysics::~eWaterPhysics() = default;

// Scene time passed in the last step. Without a scene it is 0, which makes the changes in update
// stand still.
float eWaterPhysics::sceneStep()
{
    eScene* scene = eScene::current();
    return scene ? scene->getAnimate()->lastStep : 0.0f;
}

// Yaw is 0 along +y and grows towards +x; pitch is negative for a positive z. So (1, 0, 0) gives
// yaw 90 and pitch 0, and (0, 1, 1) gives yaw 0 and pitch -45. The length of v does not matter,
// but a vector straight along z has no heading and reads as yaw 0.
void eWaterPhysics::yawPitchOf(const ePoint3& v, float& yaw, float& pitch)
{
    const float toDegrees = 180.0f / 3.14159265f;
    yaw = std::atan2(v.x, v.y) * toDegrees;
    pitch = -std::atan2(v.z, std::sqrt(v.x * v.x + v.y * v.y)) * toDegrees;
}

// v is a direction in the actor's own space, turned into the world before its angles are taken.
// The choice of v matters: for an unrotated actor (0, 1, 0) gives yaw 0, while the handler's (0,
// -2, 0), at an inertia of 2, gives yaw 180.
void eWaterPhysics::acquireOrientation(const ePoint3& v)
{
    yawPitchOf(owner->world.rotation * v, _actorYaw, _actorPitch);
}

// Runs from both begin and enter. It corrects the divisors in place but only warns about
// skipMaterial, whose value stays as the script set it.
void eWaterPhysics::checkSettings()
{
    const char* actor = owner ? *owner->getName() : "";
    // The two arrays run in parallel and the loop's count is written out, so a new divisor needs
    // an entry in each and a higher count.
    float* const divisors[] = {&maxLeftXTime, &maxLeftYTime, &maxActorPitch, &maxPathInfluenceTime};
    const char* const names[] = {"maxLeftXTime", "maxLeftYTime", "maxActorPitch", "maxPathInfluenceTime"};
    for (int i = 0; i < 4; ++i) {
        // Asking for "above 0" instead of rejecting "0 or below" also catches NaN, which fails
        // every comparison and so is replaced too.
        if (*divisors[i] > 0.0f)
            continue;
        warningf("eWaterPhysics in actor '%s': %s %g is not above 0; %g is used", actor, names[i],
                 double(*divisors[i]), double(kLeastDivisor));
        *divisors[i] = kLeastDivisor;
    }
    // A negative value, such as the default -1, means no material is named and is not checked.
    // Otherwise the top four bits are masked off before the range test: 0x10000003 is tested as 3.
    if (skipMaterial >= 0 && (unsigned(skipMaterial) & 0x0FFFFFFFu) >= unsigned(eMaterialService::NumSurfaceTypes))
        warningf("eWaterPhysics in actor '%s': skipMaterial 0x%x names no surface kind; nothing more is skipped",
                 actor, unsigned(skipMaterial));
}

// ---- lifecycle

void eWaterPhysics::begin(Actor* actor, State* state)
{
    ePhysics::begin(actor, state);
    // Cleared first because the block below runs only for a non-empty yawName. Without one, the
    // null _boneCtrl is what tells update that there is no bone to reset.
    _boneCtrl = nullptr;
    _yawBone = nullptr;
    // An empty yawName is allowed and means no bone is turned. A name that is given has to lead to
    // a transform; anything else is an error.
    if (yawName.length() > 0) {
        eNode* bone = actor->findNode(yawName);
        if (!bone)
            error("no bone : '%s'", *yawName);
        if (!bone->instanceOf(&eTransform::_TypeInfo))
            error("node : '%s' is not a transform.", *yawName);
        _yawBone = static_cast<eTransform*>(bone);
        // Beginning again does not stack controllers: the bone's outermost one is reused when it
        // is already of the wanted kind.
        _boneCtrl = assignCtrlToXForm(_yawBone, false);
    }
    // Unlike the yaw bone, a missing direction node is no error: the actor itself takes its place,
    // as it does when the node found is not a transform.
    eNode* direction = actor->findNode(directionName);
    _directionNode = direction && direction->instanceOf(&eTransform::_TypeInfo) ? static_cast<eTransform*>(direction)
                                                                                 : static_cast<eTransform*>(actor);
    query.traceEnabled = false;
    query.flatEdgesOnly = false;

    eScene* scene = eScene::current();
    if (splineMode) {
        eNode* path = scene ? findNodeByNameStartsWith(scene, splineName, &eBezierSplineNode::_TypeInfo) : nullptr;
        if (!path)
            error("_splineMode is turned on. No spline named '%s' found in scene. ", *splineName);
        _spline = static_cast<eBezierSplineNode*>(path);
        // The path starts at the point nearest to where the actor stands now. It is kept apart
        // from _pathParam so that restart and "resetPathTime" can return to it.
        _pathStartParam = _spline->findNearestPoint(actor->world.position, 1.0f, false);
        _pathParam = _pathStartParam;
    }
    _pathDirection = 1.0f;
    _placeOnPathStart = false;

    // The name is a prefix and the search is limited to eTriMesh nodes, which the cast relies on.
    // An empty name means no plane and is not searched for.
    auto limitMesh = [&](const eString& prefix) -> eTriMesh* {
        if (prefix.length() == 0 || !scene)
            return nullptr;
        return static_cast<eTriMesh*>(findNodeByNameStartsWith(scene, prefix, &eTriMesh::_TypeInfo));
    };
    _btmPlane = limitMesh(btmPlaneName);
    _topPlane = limitMesh(topPlaneName);
    // The two negations turn the pointers into booleans, so this is an exclusive or: it holds when
    // exactly one plane was found. With only the bottom one, false != true raises the error.
    if (!_btmPlane != !_topPlane)
        error("none or both of limit planes must be initialized.");

    // The actor's own +y axis gives the starting orientation, which "restoreInitialOrientation"
    // and the placement on the path start bring back.
    acquireOrientation(ePoint3(0.0f, 1.0f, 0.0f));
    _initialPitch = _actorPitch;
    _initialYaw = _actorYaw;
    _pitchSteering = true;
    checkSettings();
}

void eWaterPhysics::enter(State* state)
{
    ePhysics::enter(state);
    underWaterNeckSetting(0.0f, false);
    // Checked again because a script may have written a divisor since begin.
    checkSettings();
}

void eWaterPhysics::leave(State* state)
{
    ePhysics::leave(state);
}

void eWaterPhysics::restart()
{
    Actor* actor = owner;
    // "disableLinking" may have cleared this flag, so a restart has to set it again.
    actor->flags |= PIVOT_SRP_INHERIT;
    actor->dirtySphBound();
    _strafeVelocity = kZero;
    _enabled = _steeringEnabled = true;
    _speed = _baseSpeed = 0.0f;
    _bonePitch = _boneYaw = _boneRoll = 0.0f;
    // The rotations are stored beside the angles zeroed above, so both have to be reset together
    // or the bone would keep its old twist.
    _bonePitchRot = _boneYawRot = _boneRollRot = kIdentity;
    _leftX = _leftY = _prevLeftX = _prevLeftY = 0.0f;
    _leftXTime = _leftYTime = 0.0f;
    _leftXReleased = _leftYReleased = false;
    // The starting orientation is taken anew, so after a restart "restoreInitialOrientation"
    // returns to the actor's rotation at that moment, not to the one begin saw.
    acquireOrientation(ePoint3(0.0f, 1.0f, 0.0f));
    _initialPitch = _actorPitch;
    _initialYaw = _actorYaw;
    _pressure = 0.0f;
    _contactNormal = kZero;
    _contactDepth = 0.0f;
    // In spline mode the path found by begin is kept and only the parameter goes back. Otherwise
    // _spline can only come from a continuous swim, and it is dropped.
    if (splineMode) {
        _pathParam = _pathStartParam;
    } else {
        _spline = nullptr;
        _pathParam = 0.0f;
    }
    _continuousSwim = false;
    _nearWaterTop = _nearWaterBottom = false;
    _limitFactor = 0.0f;
    _strafeMode = false;
    _strafeCenter = nullptr;
    _strafePlane = 0;
    _up = 0.0f;
    _strafeInfluence = 0.0f;
    _pathDirection = 1.0f;
    _contactFlags = 0;
    _prevDynamics = nullptr;
    _pitchSteering = true;
}

void eWaterPhysics::update(eAnimate* animation)
{
    Actor* actor = owner;
    // The move asked for by "resetPathTime" is made here, ahead of the test for the two flags, so
    // a disabled swimmer is still put back on its path.
    if (_placeOnPathStart) {
        // Cleared before the path is looked at, so a request that finds no path is dropped and not
        // tried again in the next frame.
        _placeOnPathStart = false;
        // A path gone since the request puts the actor nowhere.
        if (eBezierSplineNode* path = _spline) {
            actor->local.position = path->getWSPoint(_pathStartParam);
            actor->dirtySphBound();
            _actorYaw = _initialYaw;
            _actorPitch = _initialPitch;
        }
    }
    // Either flag being off skips the base update and all the decay below, so _pressure and _up
    // keep their values until both are on again. The bone is set to no extra rotation so that it
    // does not stay bent.
    if (!_enabled || !_steeringEnabled) {
        if (eExtraRotMultiCtrl* c = _boneCtrl)
            c->setRot(kIdentity);
        return;
    }
    // Runs before the changes below, so the base update works with the values as the messages left
    // them, not yet reduced for this step.
    ePhysics::update(animation);
    const float step = sceneStep();
    if (!_continuousSwim) {
        // _up moves towards 0 from either side and stops there. With upTimeDecrease 0.5 and a step
        // of 1, 2.0 becomes 1.5, -2.0 becomes -1.5 and 0.3 becomes 0 without changing sign. The
        // clamps also pull the value in if a script has lowered maxUpTime meanwhile.
        if (std::fabs(_up) < upTimeDecrease * step)
            _up = 0.0f;
        else if (_up > 0.0f)
            _up = clampf(_up - upTimeDecrease * step, 0.0f, maxUpTime);
        else
            _up = clampf(_up + upTimeDecrease * step, -maxUpTime, 0.0f);
        // Falls no lower than minPressureValue, so a script can keep some pressure up for good.
        // With a decrease of 0.1 and a step of 2, 0.5 becomes 0.3.
        _pressure = clampf(_pressure - pressureDecrease * step, minPressureValue, 1.0f);
        // The influence stays full for as long as strafe mode lasts and then drains by 1 per unit
        // of scene time: the default maximum of 5 is gone 5 units after "endStrafeMode".
        if (!_strafeMode)
            _strafeInfluence = std::fmax(_strafeInfluence - step, 0.0f);
    } else {
        // A continuous swim needs no "increasePressure": from 0 the full pressure is reached after
        // 10 units of scene time. _up and _strafeInfluence are left as they are meanwhile.
        _pressure = clampf(_pressure + 0.1f * step, 0.0f, 1.0f);
    }
}

void eWaterPhysics::swapState(eArchive& ar)
{
    // Copies are exchanged, not the fields, so that loaded values can be tested before they take
    // effect. Pitch before yaw is the order in the save; swapping the two calls would misread
    // existing saves.
    float pitch = _actorPitch, yaw = _actorYaw;
    ar.swap4(&pitch);
    ar.swap4(&yaw);
    if (!ar.isLoading())
        return;
    // A broken save must not turn the swimmer into NaN.
    if (!std::isfinite(pitch) || !std::isfinite(yaw)) {
        // One bad value rejects both, so pitch and yaw never come from different sources.
        warningf("eWaterPhysics: the saved orientation (%g, %g) is not finite; the current one is kept",
                 double(pitch), double(yaw));
        return;
    }
    _actorPitch = pitch;
    _actorYaw = yaw;
}

int eWaterPhysics::getStatus(const eString& name, eObject* argument)
{
    // The names are matched letter by letter and must agree with those announced under "enum".
    // "continousSwim" is the spelling scripts have to use, so it cannot be altered here alone.
    if (name == "isMoving")
        return _speed > 0.000001f;
    if (name == "continousSwim")
        return _continuousSwim;
    if (name == "perpendicularContact")
        return (_contactFlags & CONTACT_PERPENDICULAR) != 0;
    return ePhysics::getStatus(name, argument);
}

// Puts a controller for extra rotation around whatever already drives the transform, so the
// existing motion goes on underneath. The second argument is ignored.
eExtraRotMultiCtrl* assignCtrlToXForm(eTransform* xf, bool)
{
    eCtrl<eSRP>* current = xf->ctrl;
    // Only the outermost controller is looked at; one of this kind lying beneath another is not
    // found, and a new one goes on top.
    if (current && current->instanceOf(&eExtraRotMultiCtrl::_TypeInfo))
        return static_cast<eExtraRotMultiCtrl*>(current);
    // A transform without a controller first gets an empty combining one, so that the new
    // controller has something to wrap.
    if (!current)
        xf->ctrl = new eSRPCombineCtrl(nullptr, nullptr, nullptr);
    auto* extra = new eExtraRotMultiCtrl(xf->ctrl);
    extra->factor = 0.2f;
    xf->ctrl = extra;
    return extra;
}

// ---- script interface

int eWaterPhysics::handler(eObject* self, eMsg* msg)
{
    // The class describes itself here, then passes the message on so that the inherited properties
    // and messages are listed too.
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumAutoBProp3("splineMode", SPLINE_MODE, false);
            e->enumAutoBProp3("useLeftXForSign", USE_LEFT_X_FOR_SIGN, true);
            e->enumAutoSProp3("splineName", SPLINE_NAME, "Circle01");
            e->enumAutoFProp3("radius", RADIUS, 60.0f);
            e->enumAutoIProp3("waterLimitMtlType", WATER_LIMIT_MTL_TYPE, KILL_WATER);
            e->enumAutoIProp3("skipMaterial", SKIP_MATERIAL, -1);
            e->enumIConst("SWAMP_SLOW", SWAMP_SLOW);
            e->enumIConst("KILL_WATER", KILL_WATER);
            e->enumAutoFProp3("maxPitch", MAX_PITCH, 45.0f);
            e->enumAutoFProp3("maxPitchStep", MAX_PITCH_STEP, 1.0f);
            e->enumAutoFProp3("maxRoll", MAX_ROLL, 45.0f);
            e->enumAutoFProp3("maxRollStep", MAX_ROLL_STEP, 1.0f);
            e->enumAutoFProp3("maxYaw", MAX_YAW, 45.0f);
            e->enumAutoFProp3("maxYawStep", MAX_YAW_STEP, 1.0f);
            e->enumAutoFProp3("actorYawStep", ACTOR_YAW_STEP, 1.0f);
            e->enumAutoFProp3("actorPitchStep", ACTOR_PITCH_STEP, 1.0f);
            e->enumAutoFProp3("maxSpeed", MAX_SPEED, 30.0f);
            e->enumAutoFProp3("dSpeed", D_SPEED, 2.0f);
            e->enumAutoFProp3("maxLeftXTime", MAX_LEFT_X_TIME, 30.0f);
            e->enumAutoFProp3("maxLeftYTime", MAX_LEFT_Y_TIME, 30.0f);
            e->enumAutoFProp3("pressureDecrease", PRESSURE_DECREASE, 0.1f);
            e->enumAutoFProp3("minPressureValue", MIN_PRESSURE_VALUE, 0.0f);
            e->enumAutoFProp3("inertia", INERTIA, 2.0f);
            e->enumAutoSProp3("directionName", DIRECTION_NAME, "rot-move");
            e->enumAutoSProp3("yawName", YAW_NAME, "rot_root");
            e->enumAutoBProp3("applyPitchConstrains", APPLY_PITCH_CONSTRAINS, true);
            e->enumAutoFProp3("maxActorPitch", MAX_ACTOR_PITCH, 80.0f);
            e->enumAutoBProp3("dumpPitchWhileYawing", DUMP_PITCH_WHILE_YAWING, false);
            e->enumAutoFProp3("dumpPitchInterval", DUMP_PITCH_INTERVAL, 0.0f);
            e->enumAutoFProp3("dumpPitchStep", DUMP_PITCH_STEP, 0.0f);
            e->enumAutoFProp3("maxCollisionPitchResponse", MAX_COLLISION_PITCH_RESPONSE, 3.0f);
            e->enumAutoFProp3("maxCollisionYawResponse", MAX_COLLISION_YAW_RESPONSE, 3.0f);
            e->enumAutoFProp3("pathForce", PATH_FORCE, 20.0f);
            e->enumAutoFProp3("pathVelocityIncrease", PATH_VELOCITY_INCREASE, 5.0f);
            e->enumAutoFProp3("maxPathInfluenceTime", MAX_PATH_INFLUENCE_TIME, 30.0f);
            e->enumAutoFProp3("maxWaterTopDistance", MAX_WATER_TOP_DISTANCE, 500.0f);
            e->enumAutoFProp3("maxWaterBtmDistance", MAX_WATER_BTM_DISTANCE, 500.0f);
            e->enumAutoBProp3("scaleAnimRate", SCALE_ANIM_RATE, true);
            e->enumAutoBProp3("useDummy", USE_DUMMY, false);
            e->enumAutoBProp3("zeroYTimeIfOpposite", ZERO_Y_TIME_IF_OPPOSITE, false);
            e->enumMsg("increasePressure", &eFloat::_TypeInfo);
            e->enumMsg("go", &eFloat::_TypeInfo);
            e->enumStatus("isMoving", nullptr);
            e->enumStatus("continousSwim", nullptr);
            e->enumStatus("perpendicularContact", nullptr);
            for (const char* name : {"startContinousSwim", "stopContinousSwim", "resetPathInfluenceTime",
                                     "resetPathTime", "resetPressure", "endStrafeMode", "beginStrafeMode",
                                     "setDisabled", "setEnabled", "acquireRotation", "setVStrafePlane",
                                     "setHStrafePlane"})
                e->enumMsg(name, nullptr);
            e->enumAutoFProp3("maxUpTime", MAX_UP_TIME, 15.0f);
            e->enumAutoFProp3("upTimeDecrease", UP_TIME_DECREASE, 0.5f);
            e->enumAutoFProp3("maxStrafeInfluence", MAX_STRAFE_INFLUENCE, 5.0f);
            e->enumMsg("increaseUp", &eFloat::_TypeInfo);
            e->enumAutoBProp3("alignToStrafeCenter", ALIGN_TO_STRAFE_CENTER, false);
            for (const char* name : {"enableLinking", "disableLinking", "restoreInitialOrientation",
                                     "enablePitchSteering", "disablePitchSteering", "resetStrafeInfluence"})
                e->enumMsg(name, nullptr);
            e->enumAutoSProp3("btmPlaneName", BTM_PLANE_NAME, "");
            e->enumAutoSProp3("topPlaneName", TOP_PLANE_NAME, "");
            e->enumAutoFProp3("prependicularCos", PREPENDICULAR_COS, 0.1f);
        }
        return eBasePhysics::handler(self, msg);
    }
    auto* w = dynamic_cast<eWaterPhysics*>(self);
    Actor* actor = w ? w->owner : nullptr;
    // An object of another class, or a swimmer with no owner yet, gets only the base handling;
    // everything below may use w and actor freely.
    if (!actor)
        return eBasePhysics::handler(self, msg);
    const eString& name = msg->name;
    // Only "increasePressure" and "increaseUp" look at this. The other messages work while
    // steering is off, which the ones that turn it back on depend on.
    const bool steering = w->_enabled && w->_steeringEnabled;
    const ePoint3 back(0.0f, -w->inertia, 0.0f);
    if (name == "increasePressure") {
        // The number sent is a rate, scaled by the frame's length: 0.2 with a frameStep of 1.5
        // adds 0.3. The message counts as handled even when steering is off and nothing changes.
        if (steering)
            w->_pressure = clampf(w->_pressure + floatParam(msg) * w->frameStep, w->minPressureValue, 1.0f);
        return 1;
    }
    if (name == "go")
        return -1;
    if (name == "startContinousSwim") {
        // A repeated start during a continuous swim does nothing, so the position on the path is
        // not searched for again.
        if (!w->_continuousSwim) {
            w->_continuousSwim = true;
            // The sender is a node of the path's group: the path is looked
            // for below the parent of its parent transform.
            eNode* sender = msg->sender && msg->sender->instanceOf(&eNode::_TypeInfo)
                                ? static_cast<eNode*>(msg->sender)
                                : nullptr;
            eTransform* t = sender ? sender->getParentTransform() : nullptr;
            eGroup* root = t ? t->getParent() : nullptr;
            // Each link may be missing: no sender, no parent transform, no group or no spline. The
            // continuous swim is on even then, and _spline keeps what it held.
            if (eNode* path = root ? root->findNode(&eBezierSplineNode::_TypeInfo) : nullptr) {
                w->_spline = static_cast<eBezierSplineNode*>(path);
                // Joins the path at the point nearest to the actor instead of at its beginning.
                w->_pathParam = w->_spline->findNearestPoint(actor->world.position, 1.0f, true);
            }
        }
        return 1;
    }
    if (name == "stopContinousSwim") {
        w->_continuousSwim = false;
        w->_spline = nullptr;
        return 1;
    }
    if (name == "resetPathInfluenceTime") {
        w->_pathInfluenceTime = 0.0f;
        return 1;
    }
    if (name == "resetPathTime") {
        // The parameter goes back at once, but the actor itself is moved only at the top of the
        // next update. Without a path there is nowhere to put it, and just the parameter is
        // zeroed.
        if (w->_spline) {
            w->_placeOnPathStart = true;
            w->_pathParam = w->_pathStartParam;
        } else {
            w->_pathParam = 0.0f;
        }
        return 1;
    }
    if (name == "resetPressure") {
        w->_pressure = 0.0f;
        return 1;
    }
    if (name == "endStrafeMode") {
        // The influence is left alone and fades in update; "resetStrafeInfluence" is the way to
        // cut it at once.
        w->_strafeMode = false;
        return 1;
    }
    if (name == "beginStrafeMode") {
        w->_strafeMode = true;
        w->_pressure = 0.0f;
        w->_strafeInfluence = w->maxStrafeInfluence;
        return 1;
    }
    if (name == "setDisabled") {
        // This flag is separate from the one "disableSteering" clears, and "setEnabled" does not
        // undo that message. Here _pressure is kept, whereas "disableSteering" zeroes it.
        w->moveOnTheWall = false;
        w->_enabled = false;
        return 1;
    }
    if (name == "setEnabled") {
        // The stored angles do not follow the actor while it is disabled, so they are read again;
        // otherwise swimming would resume with the old heading.
        w->acquireOrientation(ePoint3(0.0f, 1.0f, 0.0f));
        w->_enabled = true;
        return 1;
    }
    if (name == "acquireRotation") {
        w->acquireOrientation(back);
        return 1;
    }
    if (name == "setVStrafePlane" || name == "setHStrafePlane") {
        // 0 is the vertical plane and also what restart sets; 1 is the horizontal one.
        w->_strafePlane = name == "setHStrafePlane";
        return 1;
    }
    if (name == "increaseUp") {
        // The range is symmetric, so a negative number drives _up below 0, down to -maxUpTime.
        if (steering)
            w->_up = clampf(w->_up + floatParam(msg) * w->frameStep, -w->maxUpTime, w->maxUpTime);
        return 1;
    }
    if (name == "enableLinking") {
        actor->flags |= PIVOT_SRP_INHERIT;
        actor->dirtySphBound();
        // Linking again also puts the actor back at its initial local transform, undoing the world
        // position that "disableLinking" wrote there.
        actor->local = actor->getInitialSRP();
        return 1;
    }
    if (name == "disableLinking") {
        actor->flags &= ~PIVOT_SRP_INHERIT;
        actor->dirtySphBound();
        // Once the parent's transform is no longer inherited, the local position has to hold the
        // world one or the actor would jump. Only the position is carried over.
        actor->local.position = actor->world.position;
        return 1;
    }
    if (name == "restoreInitialOrientation") {
        w->_actorYaw = w->_initialYaw;
        w->_actorPitch = w->_initialPitch;
        return 1;
    }
    if (name == "enablePitchSteering" || name == "disablePitchSteering") {
        w->_pitchSteering = name == "enablePitchSteering";
        return 1;
    }
    if (name == "resetStrafeInfluence") {
        w->_strafeInfluence = 0.0f;
        return 1;
    }
    if (name == "get_Dynamics") {
        // The answer travels back in the message itself, so the sender must use an eRefMsg; with
        // any other kind nothing is handed over.
        if (msg->instanceOf(&eRefMsg::_TypeInfo))
            static_cast<eRefMsg*>(msg)->param = w;
        return 1;
    }
    if (name == "set_prevParentDynamics") {
        eRefCounter* p = refParam(msg);
        // Null clears the field. An object of the wrong class is reported and the former value
        // stays, as with "strafe_center" below.
        if (!p || p->instanceOf(&eWaterPhysics::_TypeInfo))
            w->_prevDynamics = static_cast<eWaterPhysics*>(p);
        else
            warningf("eWaterPhysics: \"set_prevParentDynamics\" with an %s, not an eWaterPhysics, is ignored",
                     p->getType()->getName());
        return 1;
    }
    if (name == "put_me_on_trace_point")
        return 1;
    if (name == "strafe_center") {
        eRefCounter* p = refParam(msg);
        if (!p || p->instanceOf(&eEggTarget::_TypeInfo))
            w->_strafeCenter = static_cast<eEggTarget*>(p);
        else
            warningf("eWaterPhysics: \"strafe_center\" with an %s, not an eEggTarget, is ignored",
                     p->getType()->getName());
        return 1;
    }
    if (name == "disableSteering") {
        w->moveOnTheWall = false;
        w->_steeringEnabled = false;
        w->_pressure = 0.0f;
        return -1;
    }
    if (name == "enableSteering") {
        // Pressure was zeroed when steering went off, so it builds up again from there. The
        // orientation is read along the back vector here, as for "acquireRotation", not along +y
        // as for "setEnabled".
        w->_steeringEnabled = true;
        w->acquireOrientation(back);
        return -1;
    }
    return eBasePhysics::handler(self, msg);
}
