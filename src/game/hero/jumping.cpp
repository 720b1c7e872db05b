/*
 * Computes the hero's motion in the air for each update and handles the script side of the jump
 * mode. padResponse picks one of three sources for the move: the animation's root motion, stick
 * acceleration with a speed cap, or a timed arc to a navigation point. It leaves the result in
 * targetSRP and the matching speed in the history, and the next stick step starts from that speed.
 * update wraps this, advancing gravity and the scale clock first and sampling vertical speed
 * afterwards. Script messages prepare what the motion reads: a navigation flight needs jumpToNavi
 * set and then "acquireNavi" before its arc means anything.
 */
#include "game/hero/jumping.h"

#include "core/Logf.h"
#include "core/messages.h"
#include "gadgets/ParentListener.h"
#include "gadgets/eAddFX.h"
#include "game/hero/behaviour.h"
#include "game/hero/edge.h"
#include "game/hero/extraAlbox.h"
#include "game/hero/history.h"
#include "game/hero/padgadget.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>
#include <string>

E_REGISTER_CLASS(eJumpPhysics, 0x2df03, ePhysics, &eJumpPhysics::handler)

#define JUMP_MEMBERS                                                                                  \
    gadgetMember<&eJumpPhysics::allowRotation>(eJumpPhysics::ALLOW_ROTATION),                        \
        gadgetMember<&eJumpPhysics::rotInertia>(eJumpPhysics::ROT_INERTIA),                          \
        gadgetMember<&eJumpPhysics::edgeDetectorR>(eJumpPhysics::EDGE_DETECTOR_R),                   \
        gadgetMember<&eJumpPhysics::edgeDetectorY>(eJumpPhysics::EDGE_DETECTOR_Y),                   \
        gadgetMember<&eJumpPhysics::edgeDetectorZ>(eJumpPhysics::EDGE_DETECTOR_Z),                   \
        gadgetMember<&eJumpPhysics::setMaxVelocity>(eJumpPhysics::SET_MAX_VELOCITY),                 \
        gadgetMember<&eJumpPhysics::useCurrentVelocity>(eJumpPhysics::USE_CURRENT_VELOCITY),         \
        gadgetMember<&eJumpPhysics::inertia>(eJumpPhysics::INERTIA),                                 \
        gadgetMember<&eJumpPhysics::useXYDummy>(eJumpPhysics::USE_XY_DUMMY),                         \
        gadgetMember<&eJumpPhysics::useAnalog>(eJumpPhysics::USE_ANALOG),                            \
        gadgetMember<&eJumpPhysics::velocityDumping>(eJumpPhysics::VELOCITY_DUMPING),                \
        gadgetMember<&eJumpPhysics::scaling>(eJumpPhysics::SCALING),                                 \
        gadgetMember<&eJumpPhysics::timing>(eJumpPhysics::TIMING),                                   \
        gadgetMember<&eJumpPhysics::scaleTime>(eJumpPhysics::SCALE_TIME),                            \
        gadgetMember<&eJumpPhysics::allowPrecipiceCheck>(eJumpPhysics::ALLOW_PRECIPICE_CHECK),       \
        gadgetMember<&eJumpPhysics::maxPrecipiceFallingTime>(eJumpPhysics::MAX_PRECIPICE_FALLING_TIME), \
        gadgetMember<&eJumpPhysics::maxNaviTime>(eJumpPhysics::MAX_NAVI_TIME),                       \
        gadgetMember<&eJumpPhysics::jumpToNavi>(eJumpPhysics::JUMP_TO_NAVI),                         \
        gadgetMember<&eJumpPhysics::groundSnap>(eJumpPhysics::GROUND_SNAP)
static GadgetMembers jumpMembers(&eJumpPhysics::_TypeInfo, {JUMP_MEMBERS});
// The ledge mode is registered under ePhysics, not under this class, so its
// properties do not reach these members through the registry: it is given
// them itself.
static GadgetMembers edgeJumpMembers(&eEdgePhysics::_TypeInfo, {JUMP_MEMBERS});

namespace {

// Used by a plain "playFX", which brings no transform: no rotation, no offset, scale 1.
const eSRP kIdentityPlacement{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};

// The current scene's step of this update, in scene time units.
float currentSceneStep()
{
    eScene* scene = eScene::current();
    // Without a scene the step is 0, which lies below kMinStep, so update takes no speed sample.
    return scene ? scene->getAnimate()->lastStep : 0.0f;
}

// The object a reference message carries; null for any other message.
eRefCounter* payloadOf(eMsg* msg)
{
    // Null can also mean a reference message that carries no object; callers do not tell the two
    // apart.
    return msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
}

// "an eFloat", or "no object", for a warning.
std::string describe(const eRefCounter* p)
{
    return p ? std::string("an ") + p->getType()->getName() : std::string("no object");
}

} // namespace

eJumpPhysics::eJumpPhysics() = default;

eJumpPhysics::~eJumpPhysics()
{
    gravity = nullptr;
}

void eJumpPhysics::clampDivisors()
{
    // The negated comparison also catches NaN, which a plain "less than" would let through. A
    // raised value passes the test from then on, so each bad setting warns once until a script
    // writes another.
    if (!(maxNaviTime >= kMinTimeSetting)) {
        warningf("eJumpPhysics: maxNaviTime %g is raised to %g", double(maxNaviTime), double(kMinTimeSetting));
        maxNaviTime = kMinTimeSetting;
    }
    if (!(scaleTime >= kMinTimeSetting)) {
        warningf("eJumpPhysics: scaleTime %g is raised to %g", double(scaleTime), double(kMinTimeSetting));
        scaleTime = kMinTimeSetting;
    }
}

void eJumpPhysics::begin(Actor* actor, State* state)
{
    ePhysics::begin(actor, state);
    extraAlbox = static_cast<eExtraAlbox*>(findGadget(state, &eExtraAlbox::_TypeInfo));
    gravity = static_cast<eGravity*>(findGadget(state, &eGravity::_TypeInfo));
    if (!gravity)
        error("no gravity. Referenced from eJumpPhysics in actor : '%s'", *actor->getName());
    deltaScale = 1.0f;
    naviPos = ePoint3(0.0f, 0.0f, 0.0f);
    parentListener = static_cast<eParentListener*>(findGadget(state, &eParentListener::_TypeInfo));
    precipiceActive = false;
    precipiceFallTime = 0.0f;
    fx = nullptr;
    fxAtGround = false;
    rotationEnabled = true;
    // The vertical-speed samples of an earlier jump must not count towards this one's average.
    clearZVelocities();
    steepGroundBelow = false;
    // The ledge mode lives in the hanging state, out of this state's reach.
    edgePhysics = static_cast<eEdgePhysics*>(actor->findGadget(&eEdgePhysics::_TypeInfo));
    clampDivisors();
}

// Answers three height and speed conditions and leaves other names to the base. All three need an
// eFloat threshold, so the argument is checked once, before the cast.
int eJumpPhysics::getStatus(const eString& name, eObject* argument)
{
    const bool overGround = name == "overGroundHeightGT";
    const bool groundDiff = name == "absLastGroundPointDiffGT";
    const bool averageZ = name == "absAverageZVelocityLT";
    if (!overGround && !groundDiff && !averageZ)
        return ePhysics::getStatus(name, argument);
    if (!argument || !argument->instanceOf(&eFloat::_TypeInfo))
        error("eJumpPhysics.%s: argument of class %s, not eFloat.", *name,
              argument ? argument->getType()->getName() : "<none>");
    const float v = static_cast<eFloat*>(argument)->value;
    // Ground too steep to stand on counts as being high above ground, whatever the threshold.
    if (overGround)
        return steepGroundBelow || overGroundHeight > v;
    // Compares heights only, and in both directions: a last ground point at z 100 and a frame
    // start at z 40 give 60, as does the reverse.
    if (groundDiff)
        return std::fabs(history->lastGroundPos.z - startSRP.position.z) > v;
    // The answer stays false until the ring holds ten samples, so the first moments of a jump
    // cannot pass for a standstill.
    if (zVelocityCount < kZVelocities)
        return false;
    float sum = 0.0f;
    for (float sample : zVelocities)
        sum += sample;
    // The sign is dropped after averaging, so rise and fall cancel out: five samples of 4 and five
    // of -4 give 0. The condition can therefore hold around the top of a jump.
    return std::fabs(sum / float(kZVelocities)) < v;
}

void eJumpPhysics::enter(State* state)
{
    ePhysics::enter(state);
    clampDivisors();
    if (timing)
        scaledTime = 0.0f;
    // The planar speed at entry replaces the scripted cap: a velocity of (3, 4, z) gives 5. A hero
    // who enters at rest gets a cap of 0, and the stick then moves him nowhere.
    if (useCurrentVelocity) {
        const ePoint3& v = history->velocity;
        setMaxVelocity = std::sqrt(v.x * v.x + v.y * v.y);
    }
}

void eJumpPhysics::leave(State* state)
{
    ePhysics::leave(state);
}

void eJumpPhysics::clearZVelocities()
{
    std::fill(std::begin(zVelocities), std::end(zVelocities), 0.0f);
    zVelocityCount = 0;
}

void eJumpPhysics::update(eAnimate* animation)
{
    const float s = animation ? animation->lastStep : 0.0f;
    eGravity* g = gravity;
    // Gravity advances before the base update so that getActDelta, read by the motion, belongs to
    // this step.
    if (g && !g->isZero())
        g->update(s);
    if (timing)
        scaledTime += s;
    // Read before the base update, so that the sample below spans the whole vertical move of this
    // update.
    const float z0 = owner->local.position.z;
    // Cleared here and tested after the base update; in between, sendEvents sets it. Without the
    // reset an old ledge would restart the fall again.
    ledgeFlagRose = false;
    ePhysics::update(animation);
    // With gravity off there is no fall to measure. Dropping the samples makes the average start
    // over with ten fresh ones once gravity returns.
    if (!g || g->isZero()) {
        clearZVelocities();
        return;
    }
    // A step of 0 has no speed to sample.
    const float step = currentSceneStep();
    if (step > kMinStep) {
        zVelocities[zVelocityCount % kZVelocities] = (targetSRP.position.z - z0) / step;
        // Held below twice the ring's size, the same modulo its size, so a
        // long fall never overflows it.
        if (++zVelocityCount == 2 * kZVelocities)
            zVelocityCount = kZVelocities;
    }
    // A ledge found in mid-air: the fall restarts from rest.
    if (ledgeFlagRose)
        g->start(false);
}

// Puts the jump's running state back but keeps the gadgets that begin looked up. The navigation
// target is forgotten without being told how the jump ended.
void eJumpPhysics::restart()
{
    ePhysics::restart();
    deltaScale = 1.0f;
    precipiceActive = false;
    precipiceFallTime = 0.0f;
    fxAtGround = false;
    fx = nullptr;
    precipiceCheckTime = 0.0f;
    rotationEnabled = true;
    clearZVelocities();
    steepGroundBelow = false;
    naviTarget = nullptr;
}

void eJumpPhysics::sendEvents()
{
    ledgeFlagRose = history->wasEnvFlagToggledOn(eHistory::ENV_EDGE);
    ePhysics::sendEvents();
}

// ---- the motion

float eJumpPhysics::timeScaleAt(float scaledTime, float scaleTime)
{
    // With scaleTime 13 the result is 1.5 up to a scaled time of 6.5, 1 at 13, and 0.25 from 22.75
    // on.
    return std::max(2.0f - std::max(scaledTime, 0.5f * scaleTime) / scaleTime, kMinTimeScale);
}

ePoint3 eJumpPhysics::naviArc(const ePoint3& start, const ePoint3& delta, float t)
{
    // With delta.z 0 the arc stands 100 above the start at t = 0.5 (200 - 100) and is back at the
    // start's height at t = 1.
    return ePoint3(start.x + delta.x * t, start.y + delta.y * t,
                   start.z + 400.0f * t + (delta.z - 400.0f) * t * t);
}

ePoint3 eJumpPhysics::padResponse()
{
    // Repeated every frame because scripts can write the divisors between enter and now.
    clampDivisors();
    const float dt = frameStep;
    const ePoint3 p0 = startSRP.position;
    // A step of 0 would divide the velocity by 0: nothing moves and the
    // velocity stays.
    if (!(dt > kMinStep)) {
        targetSRP.position = p0;
        targetSRP.rotation = startSRP.rotation;
        return ePoint3(0.0f, 0.0f, 0.0f);
    }
    if (useXYDummy)
        return rootMotion();

    stickMotion();

    // stickMotion has just set timeScale, so this must follow the call. The same k is used there,
    // which keeps the stored speed equal to the one it capped: with a step of 3 and a scale of
    // 1.5, k is 2 and a move of 10 gives speed 5.
    const float k = dt / timeScale;
    ePoint3& v = history->velocity;
    v = (targetSRP.position - p0) / k;
    ePoint3 carry(0.0f, 0.0f, 0.0f);
    // The carry goes only into the returned move. The velocity was stored before it, so the
    // platform's share does not build up from frame to frame.
    if (!history->getGeoParent()) {
        const ePoint3& pv = history->platformVelocity;
        carry = ePoint3(pv.x * k, pv.y * k, 0.0f);
        // The platform's momentum stays only while it does not work against
        // the hero's own motion.
        if (carry.x * v.x + carry.y * v.y <= 0.0f)
            carry = ePoint3(0.0f, 0.0f, 0.0f);
    }
    return targetSRP.position - p0 + carry;
}

ePoint3 eJumpPhysics::rootMotion()
{
    const ePoint3 p0 = startSRP.position;
    // The animation's vertical motion is dropped: gravity alone moves the
    // hero up and down.
    ctrlDelta.position.z = 0.0f;
    // The root motion is in the hero's own frame, so it is scaled and then turned into the parent
    // frame. This uses the rotation from before the turn below.
    targetSRP.position = p0 + targetSRP.rotation * (ctrlDelta.position * targetSRP.scale);
    if (allowRotation) {
        eQuat q;
        if (turnTowardsStick(q, rotInertia))
            targetSRP.rotation = q;
    }
    eGravity* g = gravity;
    if (g && !g->isZero())
        targetSRP.position.z += g->getActDelta();
    const ePoint3 moved = targetSRP.position - p0;
    // Divides by the plain frame step, since the time scale plays no part in this branch.
    history->velocity = moved / frameStep;
    return moved;
}

// Accelerates the history's velocity along the stick, caps its planar part and adds the vertical
// move separately. Only x and y of the velocity are used here; padResponse rewrites all of it
// afterwards.
void eJumpPhysics::stickMotion()
{
    const float dt = frameStep;
    const ePoint3 p0 = startSRP.position;
    const float L = pad->getLeftLength();
    eQuat qd = startSRP.rotation;
    eQuat q = startSRP.rotation;

    float f = 1.0f;
    timeScale = 1.0f;
    if (scaling) {
        // The clock starts at half of scaleTime, so f begins at 0.5 and reaches 1 when the time
        // scale does. It moves on only while timing is set, and f is not capped above 1.
        if (scaledTime < 0.5f * scaleTime)
            scaledTime = 0.5f * scaleTime;
        f = scaledTime / scaleTime;
        timeScale = timeScaleAt(scaledTime, scaleTime);
    }
    owner->setRate(timeScale, 0.0f);
    // Forward is the negative y axis of the hero's frame.
    ePoint3 a(0.0f, -inertia, 0.0f);
    // Two rotations come out of this: qd points fully along the stick and steers the push at once,
    // while q, the visible facing, turns by the rotInertia share. In the dead zone or with
    // rotation disabled, both stay at the current facing.
    if (pad->isOutSideDeadZone() && rotationEnabled) {
        qd = pad->getOrientation(pad->getLeftStick());
        qd.unify();
        q.slerp(startSRP.rotation, qd, rotInertia);
        q.unify();
    }
    ePoint3& v = history->velocity;
    // On an acute edge both push and momentum are wiped, which leaves the stick motion only its
    // vertical part.
    if (history->acuteEdge) {
        a = ePoint3(0.0f, 0.0f, 0.0f);
        v = ePoint3(0.0f, 0.0f, 0.0f);
    }
    if (jumpToNavi) {
        naviFlight();
        return;
    }

    const float k = dt / timeScale;
    // With useAnalog, inertia 5, a half-pressed stick and k = 2 add 5 to the speed. Without
    // useAnalog the full push applies even when the stick is released.
    v = v + qd * (useAnalog ? a * L : a) * k;
    const float dx = v.x * k, dy = v.y * k;
    const float s = std::sqrt(dx * dx + dy * dy);
    float dirX = 0.0f, dirY = 0.0f;
    // A hero at rest has no direction; the guard avoids 0 / 0 and leaves the direction at zero.
    if (s != 0.0f) {
        dirX = dx / s;
        dirY = dy / s;
    }
    // Caps the length and keeps the direction: 20 against a limit of 15 becomes 15. Vertical speed
    // is not limited here.
    float speed = std::min(s / k, setMaxVelocity);
    // The exponential gives the same decay for one step as for two halves of it. At the default 50
    // a step of 1 stops the hero almost completely; 0 switches the decay off and keeps the
    // momentum.
    if (L < 0.3f && velocityDumping != 0.0f)
        speed *= std::exp(-velocityDumping * k);
    targetSRP.position = ePoint3(p0.x + dirX * speed * k, p0.y + dirY * speed * k, p0.z);
    targetSRP.rotation = q;
    // Either the animation or gravity moves the hero vertically, never both. deltaScale and f act
    // only on the animation's part.
    eGravity* g = gravity;
    if (!g || g->isZero())
        targetSRP.position.z += ctrlDelta.position.z * targetSRP.scale * deltaScale * f;
    else
        targetSRP.position.z += g->getActDelta();
}

void eJumpPhysics::naviFlight()
{
    naviTime += frameStep;
    const float t = naviTime / maxNaviTime;
    // The flight ends exactly on naviPos, because the arc formula would carry on past it for t
    // above 1. Only the owner hears of it here; the navigation target is told when
    // "notifyTargetNaviReached" arrives.
    if (t >= 1.0f) {
        targetSRP.position = naviPos;
        targetSRP.rotation = startSRP.rotation;
        if (owner) {
            eMsg reached("naviReached");
            send(owner, &reached);
        }
        return;
    }
    // The signs match the forward axis: a flight along negative y gives yaw 0.
    const float yaw = std::atan2(-naviDelta.x, -naviDelta.y);
    const eQuat facing(ePoint3(0.0f, 0.0f, 1.0f), int(10430.378f * yaw), true);
    eQuat r;
    // Takes a tenth of the remaining turn per update, so the turning speed follows the number of
    // updates, not the time.
    r.lerp(startSRP.rotation, facing, 0.1f);
    targetSRP.rotation = r;
    // Computed from the fixed start and the elapsed time, not from the last position, so a
    // deflected frame does not shift the rest of the arc.
    targetSRP.position = naviArc(naviStart, naviDelta, t);
}

// ---- the script interface

void eJumpPhysics::acquireNavi()
{
    naviTime = 0.0f;
    eParentListener* listener = parentListener;
    // jumpToNavi must already be set when the message arrives. Otherwise the clock still restarts,
    // but the point, start and delta keep their former values.
    if (listener && jumpToNavi) {
        naviTarget = listener->noCollisionActor.get();
        naviPos = listener->naviTarget;
        naviStart = owner->world.position;
        naviDelta = naviPos - naviStart;
        return;
    }
    naviTarget = nullptr;
    warn("uninitialized navi pos...");
}

void eJumpPhysics::notifyNaviTarget(const char* outcome)
{
    Actor* target = naviTarget;
    // Forgotten before the send, so the target hears one outcome at most, even if its reaction
    // triggers another notification.
    naviTarget = nullptr;
    if (target) {
        eMsg msg(outcome);
        send(target, &msg);
    }
}

void eJumpPhysics::playFX(const eSRP& placement)
{
    if (eAddFX* effect = fx)
        effect->attachAndPlayAt(placement);
}

// Lists the script interface on "enum" and carries out this mode's own messages. These return 1
// even when a wrong payload makes them do nothing; other messages go on to the base handler.
int eJumpPhysics::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("env");
            e->enumName("ctrl");
            e->enumEvent("scaleTimeOut", nullptr);
            e->enumName("ctrl");
            // The last argument of each property repeats the member's initial value in the header,
            // so the two have to change together.
            e->enumAutoBProp3("scaling", SCALING, false);
            e->enumAutoBProp3("timing", TIMING, false);
            e->enumAutoFProp3("scaleTime", SCALE_TIME, 13.0f);
            e->enumAutoFProp3("edgeDetectorR", EDGE_DETECTOR_R, 0.0f);
            e->enumAutoFProp3("edgeDetectorY", EDGE_DETECTOR_Y, 0.0f);
            e->enumAutoFProp3("edgeDetectorZ", EDGE_DETECTOR_Z, 0.0f);
            e->enumAutoFProp3("maxNaviTime", MAX_NAVI_TIME, 20.0f);
            e->enumAutoFProp3("setMaxVelocity", SET_MAX_VELOCITY, 15.0f);
            e->enumAutoFProp3("rotInertia", ROT_INERTIA, 0.1f);
            e->enumAutoFProp3("inertia", INERTIA, 5.0f);
            e->enumAutoBProp3("useXYDummy", USE_XY_DUMMY, false);
            e->enumAutoBProp3("allowRotation", ALLOW_ROTATION, false);
            e->enumAutoFProp3("velocityDumping", VELOCITY_DUMPING, 50.0f);
            e->enumAutoBProp3("useCurrentVelocity", USE_CURRENT_VELOCITY, false);
            e->enumAutoBProp3("useAnalog", USE_ANALOG, true);
            e->enumMsg("setDeltaScale", &eFloat::_TypeInfo);
            e->enumStatus("overGroundHeightGT", &eFloat::_TypeInfo);
            e->enumStatus("absLastGroundPointDiffGT", &eFloat::_TypeInfo);
            e->enumAutoBProp3("jumpToNavi", JUMP_TO_NAVI, false);
            e->enumMsg("acquireNavi", nullptr);
            e->enumAutoFProp3("maxPrecipiceFallingTime", MAX_PRECIPICE_FALLING_TIME, 35.0f);
            e->enumAutoBProp3("allowPrecipiceCheck", ALLOW_PRECIPICE_CHECK, true);
            e->enumMsg("playFXAtGroundPoint", nullptr);
            e->enumMsg("discardFX", nullptr);
            e->enumMsg("playFX", nullptr);
            e->enumMsg("playFXAt", &eTransform::_TypeInfo);
            e->enumMsg("setFX", &eAddFX::_TypeInfo);
            e->enumAutoFProp3("groundSnap", GROUND_SNAP, 0.1f);
            e->enumMsg("disableRotation", nullptr);
            e->enumMsg("enableRotation", nullptr);
            e->enumStatus("absAverageZVelocityLT", &eFloat::_TypeInfo);
            e->enumEvent("naviReached", nullptr);
            e->enumMsg("notifyTargetNaviReached", nullptr);
            e->enumMsg("notifyTargetNaviDiscarded", nullptr);
        }
        // The base still gets the "enum" message, so that it can add its own entries.
        return eBasePhysics::handler(self, msg);
    }
    auto* jump = dynamic_cast<eJumpPhysics*>(self);
    if (!jump)
        return eBasePhysics::handler(self, msg);
    const eString& name = msg->name;
    if (name == "setDeltaScale") {
        eRefCounter* p = payloadOf(msg);
        if (p && p->instanceOf(&eFloat::_TypeInfo))
            jump->deltaScale = static_cast<eFloat*>(p)->value;
        else
            warningf("eJumpPhysics: \"setDeltaScale\" without an eFloat is ignored");
        return 1;
    }
    if (name == "acquireNavi") {
        jump->acquireNavi();
        return 1;
    }
    if (name == "playFXAtGroundPoint") {
        // Only arms the effect; nothing plays here, and without a chosen effect nothing is armed.
        if (jump->fx)
            jump->fxAtGround = true;
        return 1;
    }
    if (name == "discardFX") {
        // Takes back the arming but keeps the effect, so "playFX" still works afterwards.
        jump->fxAtGround = false;
        return 1;
    }
    if (name == "playFX") {
        jump->playFX(kIdentityPlacement);
        return 1;
    }
    if (name == "playFXAt") {
        eRefCounter* p = payloadOf(msg);
        if (p && p->instanceOf(&eTransform::_TypeInfo))
            jump->playFX(static_cast<eTransform*>(p)->getWorldSRP());
        else
            warningf("eJumpPhysics: \"playFXAt\" with %s, not an eTransform, is ignored", describe(p).c_str());
        return 1;
    }
    if (name == "setFX") {
        eRefCounter* p = payloadOf(msg);
        // A missing object is accepted and clears the effect; only an object of another class is
        // refused.
        if (!p || p->instanceOf(&eAddFX::_TypeInfo))
            jump->fx = static_cast<eAddFX*>(p);
        else
            warningf("eJumpPhysics: \"setFX\" with %s, not an eAddFX, is ignored", describe(p).c_str());
        return 1;
    }
    if (name == "disableRotation" || name == "enableRotation") {
        // Read by the stick motion only; turning under root motion depends on allowRotation.
        jump->rotationEnabled = name == "enableRotation";
        return 1;
    }
    if (name == "notifyTargetNaviReached") {
        jump->notifyNaviTarget("naviReached");
        return 1;
    }
    if (name == "notifyTargetNaviDiscarded") {
        jump->notifyNaviTarget("naviDiscarded");
        return 1;
    }
    return eBasePhysics::handler(self, msg);
}
