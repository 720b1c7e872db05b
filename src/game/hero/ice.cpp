/*
 * Moves the hero over ice as a sliding body whose velocity carries from frame to frame under a
 * drifting speed limit. padResponse adds up stick, slope, spline, wall and bounce forces, caps the
 * horizontal speed and gives the wished position. collisionResponse then walks that displacement
 * in sub-steps through the shared query, and leaves behind the ground type, wall push and bounce
 * normal that the next padResponse reads. A "bounceNow" message only raises a flag, which
 * collisionResponse turns into a timed push and sendEvents answers with "bounce" and clears.
 */
#include "game/hero/ice.h"

#include "core/Application.h"
#include "core/Logf.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "game/hero/PhysicsParamBlock.h"
#include "game/hero/history.h"
#include "game/hero/materialService.h"
#include "game/hero/padgadget.h"
#include "scene/BezierSpline.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eIcePhysics, 0x2DF04, ePhysics, &eIcePhysics::handler)

static GadgetMembers iceMembers(
    &eIcePhysics::_TypeInfo,
    {gadgetMember<&eIcePhysics::inertia>(eIcePhysics::INERTIA),
     gadgetMember<&eIcePhysics::maxVelocity>(eIcePhysics::MAX_VELOCITY),
     gadgetMember<&eIcePhysics::minVelocity>(eIcePhysics::MIN_VELOCITY),
     gadgetMember<&eIcePhysics::mediumVelocity>(eIcePhysics::MEDIUM_VELOCITY),
     gadgetMember<&eIcePhysics::velocityIncrese>(eIcePhysics::VELOCITY_INCRESE),
     gadgetMember<&eIcePhysics::slopeForce>(eIcePhysics::SLOPE_FORCE),
     gadgetMember<&eIcePhysics::maxSpeedIceJump>(eIcePhysics::MAX_SPEED_ICE_JUMP),
     gadgetMember<&eIcePhysics::bounceCoef>(eIcePhysics::BOUNCE_COEF),
     gadgetMember<&eIcePhysics::maxBounceTime>(eIcePhysics::MAX_BOUNCE_TIME),
     gadgetMember<&eIcePhysics::splineCoeff>(eIcePhysics::SPLINE_COEFF),
     gadgetMember<&eIcePhysics::useSpline>(eIcePhysics::USE_SPLINE),
     gadgetMember<&eIcePhysics::velocityIncreseIceJump>(eIcePhysics::VELOCITY_INCRESE_ICE_JUMP),
     gadgetMember<&eIcePhysics::wallBouncingEnabled>(eIcePhysics::WALL_BOUNCING_ENABLED),
     gadgetMember<&eIcePhysics::wallCoef>(eIcePhysics::WALL_COEF),
     gadgetMember<&eIcePhysics::maxWallTime>(eIcePhysics::MAX_WALL_TIME),
     gadgetMember<&eIcePhysics::iceBaseGround>(eIcePhysics::ICE_BASE_GROUND)});

namespace {

const int GIRAFFE_WATER = 0x1000000a;

const ePoint3 kZero(0.0f, 0.0f, 0.0f);
const float kDegreesPerRadian = 57.29578f;

// Exact comparison without tolerance, so even the smallest wall response counts as a contact.
bool isZero(const ePoint3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// The top four bits are dropped before the range test: 0x1000000a is tested as 10. A word of -1
// becomes 0x0FFFFFFF.
bool kindInTable(int word)
{
    return (unsigned(word) & 0x0FFFFFFFu) < unsigned(eMaterialService::NumSurfaceTypes);
}

} // namespace

eIcePhysics::eIcePhysics() = default;

eIcePhysics::~eIcePhysics()
{
    _paramBlock = nullptr;
}

// ---- lifecycle

void eIcePhysics::begin(Actor* actor, State* state)
{
    ePhysics::begin(actor, state);
    // Replaces the 30 degrees that eMurokIA::initialize sets, so another initialize of the query
    // would need this call again.
    query.setSlopeLimit(70.0f);
    // ICE_JUMP strips are walked through: they only raise the speed limit.
    query.materials.setIfCheckMaterial(ICE_JUMP, false);
    // May be null for an actor without the gadget; takeSlopeForce tests for it.
    _paramBlock = static_cast<ePhysicsParamBlock*>(actor->findGadget(&ePhysicsParamBlock::_TypeInfo));
    _bounceNormal = kZero;
    _bounceTime = 0.0f;
    _spline = nullptr;
    // The path is looked up only here, so turning useSpline on later finds none. Without a path
    // the error is raised and the hero slides on with no pull.
    if (useSpline) {
        _spline = findSpline();
        if (!_spline)
            error("Link me to spline, pleeeeaze. [ or change script property ]");
    }
}

// Climbs from the owner's parent and stops before the scene itself, so the nearest enclosing group
// holding a spline wins and a path found only from the scene is not used.
eBezierSplineNode* eIcePhysics::findSpline() const
{
    for (eGroup* g = owner->getParent(); g && !g->instanceOf(&eScene::_TypeInfo); g = g->getParent())
        if (eNode* n = g->findNode(&eBezierSplineNode::_TypeInfo))
            return static_cast<eBezierSplineNode*>(n);
    return nullptr;
}

void eIcePhysics::enter(State* state)
{
    ePhysics::enter(state);
    checkSettings();
    // Starts the mode as if already on ice, so padResponse can take its ice branch before a
    // collision pass has reported any ground.
    history->setGroundType(iceGround());
    takeSlopeForce();
}

void eIcePhysics::update(eAnimate* animation)
{
    takeSlopeForce();
    ePhysics::update(animation);
}

// _wallPush keeps its old value; with _wallTime at 0 it is not applied until a new contact sets
// both.
void eIcePhysics::restart()
{
    eBasePhysics::restart();
    _bounceNormal = kZero;
    _bounceTime = 0.0f;
    _bounceNow = false;
    _wallTime = 0.0f;
    _speed = minVelocity;
}

// The block's value overwrites the slopeForce property itself, and stays there when _noUpGoing is
// cleared.
void eIcePhysics::takeSlopeForce()
{
    if (_paramBlock && _paramBlock->_noUpGoing)
        slopeForce = _paramBlock->_noUpGoingValue;
}

// Only warns; the fallbacks are in iceGround and padResponse. The negated comparison also catches
// a NaN maxWallTime.
void eIcePhysics::checkSettings() const
{
    const char* actor = owner ? *owner->getName() : "";
    if (!kindInTable(iceBaseGround))
        warningf("eIcePhysics in actor '%s': iceBaseGround 0x%x names no surface kind; NORMAL ground is the ice",
                 actor, unsigned(iceBaseGround));
    if (!(maxWallTime > 0.0f))
        warningf("eIcePhysics in actor '%s': maxWallTime %g is not above 0; walls do not throw the hero back", actor,
                 double(maxWallTime));
}

int eIcePhysics::iceGround() const
{
    return kindInTable(iceBaseGround) ? iceBaseGround : 0;
}

// ---- the frame

ePoint3 eIcePhysics::padResponse()
{
    // Held to [0, 3]; a NaN step (a broken animation rate) counts as 0.
    const float dt = frameStep > 0.0f ? std::min(frameStep, MAX_STEP) : 0.0f;
    // Written back because collisionResponse divides by the same step when it derives the vertical
    // velocity.
    frameStep = dt;
    // A still step moves nothing and keeps the velocity: every change below
    // is per time unit, and the planar speed divides by the step.
    if (!(dt > 1e-6f)) {
        targetSRP = startSRP;
        return kZero;
    }
    eHistory& h = *history;
    const float L = pad->getLeftLength();
    const ePoint3 S = pad->getLeftStick();
    const ePoint3 p0 = startSRP.position;

    eQuat R;
    if (!wallBouncingEnabled)
        R = pad->getInterpolatedRotation();
    else
        R = L > 0.1f ? pad->getOrientation(S) : startSRP.rotation;
    // Forward is local -y. The force is there even with the stick at rest: with inertia 1.1 it is
    // 1.1 at L = 0 and 2.2 at L = 1.
    ePoint3 F = R * ePoint3(0.0f, -(inertia * (1.0f + L)), 0.0f);

    const bool graph = egetKeyToggleCount(92) % 13 == 2;
    if (h.groundType == iceGround()) {
        ePoint3 n = query.getGroundNormal();
        // Flips the horizontal part of a downward-facing normal, so that x and y point downhill
        // for the tests and the slope force below.
        if (n.z < 0.0f) {
            n.x = -n.x;
            n.y = -n.y;
        }
        // Positive when sliding downhill, negative when climbing. For n.x = 0.5 and a velocity of
        // 20 along x, a is 10, and with velocityIncrese 0.5 the limit rises by 5 per time unit. On
        // level ground the limit drifts towards mediumVelocity instead.
        const float a = h.velocity.x * n.x + h.velocity.y * n.y;
        if (_bounceTime > 0.0f)
            _speed += velocityIncrese * dt;
        else if (std::fabs(a) > 0.01f)
            _speed += dt * a * velocityIncrese;
        else if (_speed > mediumVelocity)
            _speed -= velocityIncrese * dt;
        else if (_speed < mediumVelocity)
            _speed += velocityIncrese * dt;
        F = F + ePoint3(n.x * slopeForce, n.y * slopeForce, 0.0f);
        // A path that has gone pulls no more.
        if (eBezierSplineNode* spline = useSpline ? _spline.get() : nullptr) {
            const float t = spline->findNearestPoint(p0, 1.0f, true);
            // The unit tangent drives the hero along the path, not towards it, and makes the force
            // independent of the derivative's length.
            F = F + spline->getWSDeriv(t).normalize() * splineCoeff;
        }
        // std::clamp requires minVelocity <= maxVelocity. With the listed defaults the drift
        // towards 10 is stopped at 20.
        _speed = std::clamp(_speed, minVelocity, maxVelocity);
    } else if (h.groundType == ICE_JUMP) {
        // Here the limit may pass maxVelocity: from 30 it gains 1.5 per time unit and reaches 60
        // after 20. The clamp above cuts it back to maxVelocity on the first frame on ice again.
        _speed = std::min(_speed + velocityIncreseIceJump * dt, maxSpeedIceJump);
    }
    if (graph) {
        userRName = "_minSpeed";
        userRData = minVelocity;
        userBName = "_maxVelocity";
        userBData = _speed;
        userYName = "_maxSpeed";
        userYData = maxVelocity;
    }

    if (wallBouncingEnabled) {
        // Clearing the timer here keeps the division by maxWallTime below from ever seeing zero.
        if (!(maxWallTime > 0.0f))
            _wallTime = 0.0f;
        if (_wallTime > 0.0f) {
            _wallTime -= dt;
            // The push fades linearly: with maxWallTime 60 and 15 left, a quarter of _wallPush
            // remains.
            F = F + _wallPush * (_wallTime / maxWallTime);
        }
    } else {
        // Uses the direction of the wall response left by the last query, whatever its depth.
        F = F + query.getResponse().normalize() * bounceCoef;
    }
    if (_bounceTime > 0.0f) {
        _bounceTime -= dt;
        // _bounceNormal points along the motion, so subtracting it pushes the hero back, more
        // weakly as the time runs out.
        F = F - _bounceNormal * _bounceTime;
    }
    if (graph) {
        userPName = "force.length()*5";
        userPData = 5.0f * F.length();
    }

    ePoint3& v = h.velocity;
    v = v + F * dt;
    // Height is left out; collisionResponse settles it from the ground.
    const ePoint3 d(v.x * dt, v.y * dt, 0.0f);
    const float l = d.length();
    const ePoint3 D = l != 0.0f ? d / l : d;
    // l / dt is the planar speed. With speed 40, limit 30 and dt 0.5, l is 20 but s is 15.
    const float s = std::min(l / dt, _speed) * dt;
    const ePoint3 moved(D.x * s, D.y * s, 0.0f);
    targetSRP.position = ePoint3(p0.x + moved.x, p0.y + moved.y, p0.z);
    R.unify();
    // The velocity keeps only the capped motion, so force beyond the limit does not build up over
    // frames.
    v.x = moved.x / dt;
    v.y = moved.y / dt;
    const float planar = std::sqrt(v.x * v.x + v.y * v.y);
    if (graph) {
        userGName = "xyMotion.length()";
        userGData = planar;
    }
    // Faces the way the hero travels, not the stick. The half turn matches forward being -y: a
    // velocity of (0, -20) gives 180 + 180, a whole turn.
    if (wallBouncingEnabled && planar > 1e-5f)
        targetSRP.rotation = padYawRotation(std::atan2(v.x, v.y) * kDegreesPerRadian + 180.0f);
    else
        targetSRP.rotation = R;
    return targetSRP.position - p0;
}

void eIcePhysics::collisionResponse()
{
    eHistory& h = *history;
    moveOnTheWall = false;
    const int n = subStepCount(displacement);
    const ePoint3 step = displacement / float(n);
    const ePoint3 p0 = startSRP.position;
    ePoint3 p = p0;

    int ceilType, groundKind;
    ePoint3 ceilPoint, ceilNormal, groundPoint(0.0f, 0.0f, 0.0f), groundNormal;
    h.checkVerticalBounding(ceilType, ceilPoint, ceilNormal, groundKind, groundPoint, groundNormal, p, nullptr);
    // Ice over deadly water: the sub-steps start on its surface.
    const int ice = iceGround();
    if (groundKind == ice && ice == KILL_WATER)
        p = groundPoint;

    for (int i = 0; i < n; ++i) {
        p = p + step;
        // The query must run at the new p before the wall response, and the material tests below
        // read what this run touched.
        runQuery(p);
        query.computeWallResponse(p, kZero);

        raiseHurtFlag();
        const eMaterialService& materials = query.materials;
        if (materials.ifTouchMaterial(KILL_WATER) || materials.ifTouchMaterial(GIRAFFE_WATER))
            h.toggleEnvFlagOn(eHistory::ENV_IN_WATER);

        // The flag stays up until sendEvents, so each sub-step repeats this and the last one's
        // normal stands.
        if (_bounceNow) {
            ePoint3 normal = query.computeCombinedNormal();
            if (normal * h.velocity < 0.0f)
                normal = normal * -1.0f;
            _bounceNormal = normal;
            _bounceTime = BOUNCE_TIME;
        }
        // Wedged between walls: the sub-step is undone and its ground response skipped, so the
        // ground type stays as it was. The next sub-step tries again from the old place.
        if (query.isLocked()) {
            p = p - step;
            continue;
        }
        const ePoint3 w = query.getResponse();
        p = p + w;
        if (!isZero(w)) {
            moveOnTheWall = true;
            // Every contact restarts the full push time. The push grows with the response: a
            // length of 2 and wallCoef 5 give 10.
            _wallTime = maxWallTime;
            _wallPush = w * wallCoef;
        }
        // Taken after the wall push, at the corrected p. The type stored next selects the branch
        // of the following padResponse.
        query.computeGroundResponse(p, 0.0f, 0, 0.1f);
        h.setGroundType(query.getGroundType());
        p = p + query.getGroundResponse();
    }
    targetSRP.position = p;
    // Negative types, such as none or too steep, leave the vertical velocity alone. Otherwise it
    // is the height change of the whole frame: a rise of 3 in a step of 0.5 gives 6.
    if (h.groundType >= 0 && frameStep > 1e-6f)
        h.velocity.z = (p.z - p0.z) / frameStep;
    h.setCameraPivotPoint(p);
}

void eIcePhysics::sendEvents()
{
    eBasePhysics::sendEvents();
    if (_bounceNow) {
        eMsg msg("bounce");
        send(owner, &msg);
        _bounceNow = false;
    }
}

// "enum" falls through to the base handler after listing this class's properties, while
// "bounceNow" is consumed here when self is an eIcePhysics.
int eIcePhysics::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumAutoFProp3("inertia", INERTIA, 1.1f);
            e->enumAutoFProp3("maxVelocity", MAX_VELOCITY, 30.0f);
            e->enumAutoFProp3("minVelocity", MIN_VELOCITY, 20.0f);
            e->enumAutoFProp3("mediumVelocity", MEDIUM_VELOCITY, 10.0f);
            e->enumAutoFProp3("velocityIncrese", VELOCITY_INCRESE, 0.5f);
            e->enumAutoFProp3("slopeForce", SLOPE_FORCE, 0.5f);
            e->enumAutoFProp3("maxSpeedIceJump", MAX_SPEED_ICE_JUMP, 60.0f);
            e->enumAutoFProp3("bounceCoef", BOUNCE_COEF, 0.0f);
            e->enumAutoFProp3("maxBounceTime", MAX_BOUNCE_TIME, 15.0f);
            e->enumAutoFProp3("splineCoeff", SPLINE_COEFF, 15.0f);
            e->enumAutoBProp3("useSpline", USE_SPLINE, false);
            e->enumAutoFProp3("velocityIncreseIceJump", VELOCITY_INCRESE_ICE_JUMP, 1.5f);
            e->enumAutoBProp3("wallBouncingEnabled", WALL_BOUNCING_ENABLED, false);
            e->enumAutoFProp3("wallCoef", WALL_COEF, 5.0f);
            e->enumAutoFProp3("maxWallTime", MAX_WALL_TIME, 60.0f);
            e->enumAutoIProp3("iceBaseGround", ICE_BASE_GROUND, ICE);
            e->enumIConst("ICE", ICE);
            e->enumIConst("KILLOBJECT", KILLOBJECT);
            e->enumIConst("KILL_WATER", KILL_WATER);
            e->enumEvent("bounce", nullptr);
            e->enumMsg("bounceNow", nullptr);
        }
    } else if (msg->name == "bounceNow") {
        if (auto* ice = dynamic_cast<eIcePhysics*>(self)) {
            ice->_bounceNow = true;
            return 1;
        }
    }
    return eBasePhysics::handler(self, msg);
}
