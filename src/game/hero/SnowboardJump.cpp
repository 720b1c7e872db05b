/*
 * Carries the board rider through one airborne update. padResponse works out the displacement, by
 * the inherited air steering or along the line to a navigation point, and turns the board;
 * collisionResponse walks that displacement in sub-steps against walls and then looks for a ramp
 * or track to land on. Both work on history->velocity, and the _alignNormal that collisionResponse
 * leaves is what padResponse tilts the board to in the next update. begin has to find the
 * orientation gadget first, because both use it without a test.
 */
#include "game/hero/SnowboardJump.h"

#include "collision/ALBox.h"
#include "core/Application.h"
#include "core/Logf.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "game/hero/SnowboardOrientation.h"
#include "game/hero/behaviour.h"
#include "game/hero/checkers.h"
#include "game/hero/history.h"
#include "render/Observer.h"
#include "scene/BezierSpline.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <cmath>

// Each key here must match the one handler lists for the property of the same name, as the key is
// what ties the property to its field.
static GadgetMembers boardJumpMembers(&eSnowboardJumpPhysics::_TypeInfo,
                                      {gadgetMember<&eSnowboardJumpPhysics::rotate90>(eSnowboardJumpPhysics::ROTATE_90),
                                       gadgetMember<&eSnowboardJumpPhysics::useZinDir>(
                                           eSnowboardJumpPhysics::USE_Z_IN_DIR)});

namespace {

const eQuat kIdentity(0.0f, 0.0f, 0.0f, 1.0f);
const ePoint3 kZero(0.0f, 0.0f, 0.0f);
// A quarter turn about +z: the rider bone sideways.
const eQuat kQuarterTurn(0.0f, 0.0f, 0.70710677f, 0.70710677f);
// The ground point is taken up to this far below the board.
constexpr float kLandingReach = 20.0f;

// The developer graph of the board jump is on.
bool graphOn()
{
    // True at toggle counts 2, 15, 28 and so on.
    return egetKeyToggleCount(92) % 13 == 2;
}

// For a unit quaternion this is the inverse; collisionResponse uses it to bring a world offset
// into the board's frame.
eQuat conj(const eQuat& q)
{
    return eQuat(-q.x, -q.y, -q.z, q.w);
}

} // namespace

eSnowboardJumpPhysics::eSnowboardJumpPhysics() = default;

eSnowboardJumpPhysics::~eSnowboardJumpPhysics()
{
    _orientation = nullptr;
}

void eSnowboardJumpPhysics::begin(Actor* actor, State* state)
{
    eJumpPhysics::begin(actor, state);
    auto* o = static_cast<eSnowboardOrientation*>(actor->findGadget(&eSnowboardOrientation::_TypeInfo));
    if (!o) {
        errorf_File = "SnowboardPhysics";
        errorf_Line = 1484;
        errorfInnerf("eSnowboardOrientation is needed in actor '%s'", *actor->getName());
    }
    _orientation = o;
}

void eSnowboardJumpPhysics::enter(State* state)
{
    eJumpPhysics::enter(state);
}

void eSnowboardJumpPhysics::leave(State* state)
{
    // Calls ePhysics directly, so whatever eJumpPhysics does on leaving is not run for the board.
    ePhysics::leave(state);
}

void eSnowboardJumpPhysics::restart()
{
    eJumpPhysics::restart();
    // Back to upright, so that the next flight does not begin tilted to the last swamp ground.
    _alignNormal = ePoint3(0.0f, 0.0f, 1.0f);
}

void eSnowboardJumpPhysics::attachHShape()
{
    eBasePhysics::attachHShape();
}

void eSnowboardJumpPhysics::update(eAnimate* animation)
{
    eJumpPhysics::update(animation);
    if (graphOn() && setMaxVelocity != 0.0f) {
        const ePoint3& v = history->velocity;
        userGName = "100*xyMotion.length() /_maxVelocity";
        userGData = 100.0f * std::sqrt(v.x * v.x + v.y * v.y) / setMaxVelocity;
    }
}

ePoint3 eSnowboardJumpPhysics::computeToNaviDynamics()
{
    eSnowboardOrientation& o = *_orientation;
    const float dt = frameStep;
    const ePoint3 p0 = startSRP.position;
    ePoint3 p1 = p0;
    // Direction and speed are fixed once, on the first update of the flight. Later updates reuse
    // them, so a change of _naviPoint has no effect until _naviStarted is cleared.
    if (!o._naviStarted) {
        ePoint3 d = o._naviPoint - p1;
        if (!useZinDir)
            d.z = 0.0f;
        const float L = d.length();
        // Already at the point, d stays zero and the speed becomes 0, which also avoids dividing
        // by zero.
        if (L != 0.0f)
            d = d / L;
        // The speed is chosen to cover the distance in the flight time: 300 units in a flyTime of
        // 30 give 10 per unit of time.
        o._naviSpeed = L / o.flyTime();
        o._naviStarted = true;
        o._naviDirection = d;
    }
    p1 = p1 + o._naviDirection * (o._naviSpeed * dt);
    eGravity* g = gravity;
    // Height has one of two sources: the scaled ctrlDelta when gravity is absent or zero,
    // otherwise gravity's own step.
    if (!g || g->isZero())
        p1.z += ctrlDelta.position.z * targetSRP.scale * deltaScale;
    else
        p1.z += g->getActDelta();
    // A step of no time keeps the velocity.
    if (dt > kMinStep)
        history->velocity = (p1 - p0) * timeScale / dt;
    return p1 - p0;
}

ePoint3 eSnowboardJumpPhysics::padResponse()
{
    eSnowboardOrientation& o = *_orientation;
    const float dt = frameStep;
    // Written as a negated test so that a NaN step also ends here, before anything is divided by
    // dt.
    if (!(dt > kMinStep)) {
        targetSRP.position = startSRP.position;
        targetSRP.rotation = startSRP.rotation;
        return kZero;
    }
    ePoint3 m = o._naviAcquired ? computeToNaviDynamics() : eJumpPhysics::padResponse();
    ePoint3& v = history->velocity;

    if (o._relativeSteering) {
        eApplication* app = eApplication::_Current;
        eObserver* observer = app ? app->getObserver() : nullptr;
        ePoint3 c = observer ? ePoint3(observer->direction.x, observer->direction.y, 0.0f) : kZero;
        c.lengthUnify();
        // Shifts the move against the observer's horizontal direction by 4 per unit of time. The
        // velocity is then taken from the changed move so that the two agree.
        m = m - c * (4.0f * dt);
        v = m / dt;
    }

    eGravity* g = gravity;
    // The jump scale applies only where gravity does not drive the height. It comes after the
    // velocity was set, so v.z does not include it.
    if (!g || g->isZero())
        m.z = m.z * o.jumpScale();

    eQuat a = kIdentity;
    const eQuat b = kIdentity;
    if (!rotate90) {
        const eQuat w = o.computeOrientation(v, _alignNormal, true);
        // Each update turns a tenth of the remaining way, whatever the step: 90 degrees off
        // becomes 81, then about 73.
        targetSRP.rotation.slerp(startSRP.rotation, w, 0.1f);
    } else {
        // The heading is not steered.
        targetSRP.rotation = startSRP.rotation;
        a = kQuarterTurn;
    }
    o.applyLean(a, b);

    if (o._directionPath.get()) {
        // No motion backwards along the track.
        const ePoint3 D = o.directionTangent();
        // The part of the move along the track's tangent. With D (1, 0, 0) and m (-3, 2, 0) it is
        // -3, and taking it out leaves (0, 2, 0).
        const float back = D * m;
        if (back < 0.0f)
            m = m - D * back;
        o.advanceDirectionPath(owner->world.position);
    }
    return m;
}

void eSnowboardJumpPhysics::collisionResponse()
{
    eHistory& h = *history;
    eSnowboardOrientation& o = *_orientation;
    const ePoint3 p0 = startSRP.position;
    ePoint3 m = displacement;
    ePoint3& v = h.velocity;
    // The sign of the vertical move, taken before the ground clamp below can change m.z, so a fall
    // stopped by the ground still counts as a fall.
    const int sigma = m.z > 0.0f ? 1 : (m.z < 0.0f ? -1 : 0);

    h.setCeilType(-1);
    int ceilType, tg;
    ePoint3 ceilPoint = kZero, ceilNormal = kZero, pg = kZero, ng = kZero;
    // The probe uses the move's end in x and y but its starting height, so that rising ground
    // ahead is found before the board sinks into it.
    h.checkVerticalBounding(ceilType, ceilPoint, ceilNormal, tg, pg, ng, p0 + ePoint3(m.x, m.y, 0.0f), nullptr);

    if (tg != eHistory::TYPE_NONE) {
        h.setCameraPivotPoint(pg);
    } else {
        // Over empty space the pivot follows the board sideways and keeps its last height.
        const ePoint3 pivot = h.getCameraPivotPoint();
        h.setCameraPivotPoint(ePoint3(p0.x, p0.y, pivot.z));
    }

    // Never below the ground the probe found.
    int r = -1;
    if (tg != eHistory::TYPE_NONE && !(uint32_t(tg) & SURFACE_WATER) && p0.z + m.z < pg.z) {
        // Remembered for the landing code below, which falls back on this type when the board's
        // own trace finds its ground too far down. With p0.z 100, m.z -30 and ground at 85, the
        // move is cut to -15.
        r = tg;
        m.z = pg.z - p0.z;
    }

    // The board tilts onto swamp ground close below a fall.
    if (tg != eHistory::TYPE_NONE && (uint32_t(tg) & SURFACE_SWAMP) && sigma == -1 && p0.z - pg.z <= 50.0f)
        _alignNormal = ng.z < 0.0f ? ng * -1.0f : ng;
    else
        _alignNormal = ePoint3(0.0f, 0.0f, 1.0f);

    // A precipice can only begin while falling with no ground found; any other case switches it
    // off at once.
    if (tg == eHistory::TYPE_NONE && sigma == -1 && allowPrecipiceCheck)
        precipiceCheck(p0);
    else
        precipiceActive = false;
    if (precipiceActive) {
        const eScene* scene = eScene::current();
        precipiceFallTime += scene ? scene->lastStep : 0.0f;
        if (precipiceFallTime >= maxPrecipiceFallingTime)
            h.toggleEnvFlagOn(eHistory::ENV_PRECIPICE);
    }

    // A move of 35 takes 4 sub-steps of 8.75. Above 60 the count stays at 6 and the sub-steps grow
    // longer instead.
    const int n = boardSubStepCount(m);
    ePoint3 s = m / float(n);
    ePoint3 p = p0;
    for (int i = 0; i < n; ++i) {
        p = p + s;
        query.setPosition(p);
        query.continueAfterHit = 1;
        query.beginIsect();
        query.iterateColliders(owner->getALBox());
        query.closeIsect(sigma);
        if (query.materials.ifAnyHurtObjectFound())
            h.toggleEnvFlagOn(eHistory::ENV_HURT_OBJECT);
        query.computeWallResponse(p, kZero);
        const ePoint3 R = query.getResponse();
        // The push out of the wall is kept, so the next sub-step starts from the corrected place.
        p = p + R;
        if (query.isAcuteEdgesSet()) {
            const bool normal = query.materials.ifTouchMaterial(0);
            const bool ramp = query.materials.ifTouchMaterial(eSwampTracer::SWAMP_RAMP);
            std::printf("eSnowboardJumpPhysics::collisionResponse() oooopss!\n");
            std::printf("NORMAL: %d SWAMP_RAMP: %d\n", int(normal), int(ramp));
            std::printf("(%g, %g, %g)\n", double(p0.x), double(p0.y), double(p0.z));
            // Wedged outside a ramp: back to where this sub-step began, and
            // the board bounces off.
            if (!(ramp && !normal)) {
                h.toggleEnvFlagOn(eHistory::ENV_KILL_OBJECT);
                p = p - s - R;
                // A zero step holds the remaining sub-steps at this place instead of driving the
                // board into the wedge again. The velocity turns round at half size: (40, 0, -10)
                // becomes (-20, 0, 5).
                s = kZero;
                v = v * -0.5f;
            }
        } else {
            ePoint3 rn = R;
            rn.lengthUnify();
            // Removes the velocity along the push, so the board slides on along the wall: (10, 5,
            // 0) pushed along -x becomes (0, 5, 0).
            v = v - rn * (rn * v);
        }
        if (query.getCeilType() == eSwampTracer::KILL_WATER)
            h.toggleEnvFlagOn(eHistory::ENV_UNDER_KILL_WATER);
    }
    targetSRP.position = p;
    const ePoint3 p1 = p;
    const eQuat q1 = targetSRP.rotation;

    // A rising board skips the landing tests, or it would be caught again by the ground it has
    // just left.
    if (sigma == 1) {
        h.setGroundType(-1);
        return;
    }

    bool onRamp = false;
    if (o._rampCheckDelay <= 0.0f) {
        // The box is 160 by 60 by 10, turned with the board and centred 20 below it in world z. It
        // is asked only once _rampCheckDelay has run out.
        eSwampBoxIsectAction box(eBox3(ePoint3(-80.0f, -30.0f, -5.0f), ePoint3(80.0f, 30.0f, 5.0f)),
                                 p1 - ePoint3(0.0f, 0.0f, 20.0f), q1);
        box._geometry = nullptr;
        box._distance = -999.0f;
        box.continueAfterHit = 1;
        box.iterateColliders(owner->getALBox());
        if (box.isCollision()) {
            h.setGroundType(eSwampTracer::SWAMP_RAMP);
            h.setParent(box._geometry);
            onRamp = true;
        }
    }
    if (!onRamp) {
        // Fills the _trace fields of the orientation gadget that the landing below reads.
        o.trace(p1, q1, 100.0f, 250.0f);
        h.setGroundType(o._traceType);
        if (h.groundType >= 0) {
            // The offset is measured along the board's own up axis: a point 15 below the board
            // lands it, one 25 below does not.
            const ePoint3 l = conj(q1) * (o._tracePoint - p1);
            if (l.z >= -kLandingReach) {
                targetSRP.position = o._tracePoint;
                if (h.groundType == 0) {
                    ePoint3 nn = o._traceNormal;
                    if (nn.z < 0.0f)
                        nn = nn * -1.0f;
                    const float hl = std::sqrt(nn.x * nn.x + nn.y * nn.y);
                    v = hl > 0.001f ? ePoint3(nn.z * nn.x / hl, nn.z * nn.y / hl, hl) * 20.0f : kZero;
                } else {
                    // Landing on any other ground ends the fall but keeps the horizontal speed.
                    v.z = 0.0f;
                    h.setParent(o._traceGeometry);
                }
            } else {
                // Still -1, and so in the air, unless the vertical probe had to stop the fall;
                // then that ground's type counts.
                h.setGroundType(r);
            }
        }
    }

    if (h.groundType != eHistory::TYPE_NONE)
        o.clearNavi();

    if (gravity && graphOn() && frameStep > kMinStep) {
        userYName = "_gravityCtrl->getActDelta()/_deltaTime";
        userYData = gravity->getActDelta() / frameStep;
    }
}

int eSnowboardJumpPhysics::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumAutoBProp3("rotate90", ROTATE_90, false);
            e->enumAutoBProp3("useZinDir", USE_Z_IN_DIR, false);
        }
    }
    return eJumpPhysics::handler(self, msg);
}
