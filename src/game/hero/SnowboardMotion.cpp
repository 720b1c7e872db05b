// The board's frame: the speed cap, the slope, steering and drag forces, the
// hero's rotation, the rider's lean, wall hits and the track under the board.
#include "game/hero/SnowboardPhysics.h"

#include "core/Application.h"
#include "core/cameraMath.h"
#include "core/debugKeys.h"
#include "effects/emiter.h"
#include "game/hero/SnowboardOrientation.h"
#include "game/hero/history.h"
#include "game/hero/padgadget.h"
#include "render/Geometry.h"
#include "render/Observer.h"
#include "script/Actor.h"

#include <cmath>

// The lean's state and tuning are globals, shared by whatever boards run this code. a__yaw and
// a__pitch follow the stick at a limited rate; ___yaw and ___pitch are the angles actually
// applied. The m and sm values are limits, the d values rates per unit of time.
float ___yaw = 0.0f, ___pitch = 0.0f, a__yaw = 0.0f, a__pitch = 0.0f;
float m__yaw = 45.0f, m__pitch = 25.0f, sm__pitch = 65.0f, sm__yaw = 45.0f;
float dp_yaw = 4.0f, dm_yaw = 4.0f, dp_pitch = 4.0f, dm_pitch = 4.0f;
bool useEase = true;

namespace {

const ePoint3 kZero(0.0f, 0.0f, 0.0f);

float planarLength(const ePoint3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

bool isZero(const ePoint3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

bool graphing()
{
    return egetKeyToggleCount(92) % 13 == 2;
}

} // namespace

// The order matters: setPosition updates the velocity that align turns the board towards, and
// computeMark needs the new target position. The result is only the wished move; collisionResponse
// walks it and settles the final position.
ePoint3 eSnowboardPhysics::padResponse()
{
    // Held to [0, 3] for the whole frame; a NaN step counts as 0.
    frameStep = frameStep > 0.0f ? std::fmin(frameStep, MAX_STEP) : 0.0f;
    eSnowboardOrientation& o = *_orientation;
    const ePoint3 s = pad->getLeftStick();
    _steering = o._relativeSteering ? -s.x : s.x;
    _braking = o._relativeSteering ? -s.y : s.y;
    setPosition();
    align();
    rotate();
    const bool braking = _braking > 0.0f;
    const ePoint3& v = history->velocity;
    const float speed = v.length();
    o.computeMark(targetSRP.position, v.normalize(), braking);
    const float ratio = speed / divisor(_maxVelocity);
    if (eParticleEmiter* emitter = o._emitter) {
        if (eGlobalCtrl* spray = emitter->getGlobalCtrl()) {
            // At speed 30 under a cap of 60 the spray blends at 0.5. Its size is 0.5 as well, or
            // full when braking.
            const float h = clampf(ratio, 0.0f, 1.0f);
            spray->setMasterBlend(h);
            spray->setMasterSize(braking ? 1.0f : h);
        }
    }
    followDirectionPath();
    return targetSRP.position - startSRP.position;
}

void eSnowboardPhysics::followDirectionPath()
{
    _orientation->advanceDirectionPath(owner->world.position);
}

void eSnowboardPhysics::setPosition()
{
    eHistory& h = *history;
    const eSnowboardOrientation& o = *_orientation;
    const float dt = frameStep;
    ePoint3& v = h.velocity;
    const ePoint3& n = _groundNormal;

    // The speed cap.
    _onSpeedGround = h.groundType == SWAMP_WALL;
    if (_onSpeedGround) {
        // The timer is refilled on every update spent on speed ground, so the boost starts to run
        // down only after the board leaves it.
        _speedTime = maxSpeedTime;
        _maxVelocity = std::fmin(_maxVelocity + 20.0f * dt, _maxOnSpeedVelocity);
    } else if (_speedTime > 0.0f) {
        _speedTime -= dt;
        // The cap falls in a straight line over maxSpeedTime: from 120 to 80 in a time of 10 it
        // loses 4 per unit, reaching 80 as the timer runs out.
        _maxVelocity -= dt * (_maxOnSpeedVelocity - _maxSpeed) / divisor(maxSpeedTime);
    } else {
        const float push = _braking < 0.0f ? -_braking : 0.0f;
        // Pushing the stick forward makes _braking negative and raises the target: a half push
        // between 40 and 80 aims at 60. The cap then moves towards it by at most 1 per unit of
        // time.
        const float target = minVelocity + push * (_maxSpeed - minVelocity);
        _maxVelocity += dt * clampf(target - _maxVelocity, -1.0f, 1.0f);
        _maxVelocity = clampf(_maxVelocity, minVelocity, _maxSpeed);
    }
    const bool graph = graphing();
    if (graph) {
        userPName = "100.0f*_maxVelocity/_maxOnSpeedVelocity";
        userPData = 100.0f * _maxVelocity / _maxOnSpeedVelocity;
    }

    // The downhill force.
    // None in the air.
    ePoint3 G = kZero;
    if (h.groundType < 0) {
        G = kZero;
    } else if (_onSpeedGround) {
        // A fixed push along the strip's own -y.
        eGeometry* strip = h.getGeoParent();
        eTransform* t = strip ? strip->getParentTransform() : nullptr;
        const ePoint3 push(0.0f, -100.0f, 0.0f);
        // The push is turned from the strip's frame into the world. Without a transform it is used
        // as a world direction.
        G = t ? t->world.rotation * push : push;
    } else {
        const ePoint3 g(0.0f, 0.0f, -1.0f);
        // Gravity without its part along the normal. For n (0.6, 0, 0.8) this is (0.48, 0, -0.36),
        // of length 0.6, so steeper ground pulls harder and flat ground not at all.
        const ePoint3 along = g - n * (n * g);
        if (along.length() > 0.001f)
            G = along * maxGroundForceScale;
        // Across the motion, or from standstill, the slope pulls at a quarter.
        if (std::fabs(G.normalize() * v.normalize()) < 0.1f)
            G = G * 0.25f;
    }

    // The steering force.
    const bool boost = _speedTime > 0.0f;
    const float F = boost ? maxSpeedPadForceScale : maxPadForceScale;
    const float T = boost ? speedLeftStickMaxTime : leftStickMaxTime;
    // Centring the stick or crossing to the other side restarts the build-up, so steering force
    // grows with the time one side is held.
    if (_prevSteering * _steering <= 0.0f)
        _stickTime = 0.0f;
    else
        _stickTime = std::fmin(_stickTime + dt, T);
    if (o._relativeSteering)
        _stickTime = T;
    // Steering scales with speed, so a standing board cannot be pushed sideways by the stick.
    const float r = planarLength(v) / divisor(_maxVelocity);
    _padForceScale = F * (_stickTime / divisor(T)) * _steering * r;
    // Weakens steering on slopes: a normal with z 0.8 leaves 0.64 of it.
    if (!o._relativeSteering)
        _padForceScale *= n.z * n.z;
    _prevSteering = _steering;
    if (graph) {
        userRName = "100*_padForceScale/currMaxPadForceScale";
        userRData = 100.0f * _padForceScale / divisor(F);
    }
    const float k = o._crouching ? 0.5f : 1.0f;
    // The board's left is its local +x, so a stick to the right has to push along -x. Crouching
    // halves the force.
    ePoint3 S = o._boardRotation * ePoint3(-_padForceScale * k, 0.0f, 0.0f);

    // The drag; none on speed ground.
    ePoint3 D = kZero;
    if (!_onSpeedGround) {
        float r2 = planarLength(v) / divisor(_maxVelocity);
        if (r2 < 0.05f)
            r2 = 0.0f;
        // Braking multiplies the drag by up to 9. A forward push lowers it instead, to 0 at a
        // quarter push and below zero beyond that, where it drives the board on; this is withheld
        // when the downhill force points almost straight against the motion.
        float b = 1.0f;
        if (_braking > 0.0f)
            b = 1.0f + 8.0f * _braking;
        else if (G.normalize() * v.normalize() > -0.9f)
            b = 1.0f + 4.0f * _braking;
        D = v.normalize() * -(b * r2 * r2 + 2.0f * _padForceScale / divisor(F));
    }

    // Relative steering loses its pull towards the camera.
    if (o._relativeSteering) {
        eObserver* observer = eApplication::_Current ? eApplication::_Current->getObserver() : nullptr;
        const ePoint3 c = observer ? (observer->local.position - startSRP.position).normalize() : kZero;
        D = D + c * 2.0f;
        // Keeps only the part of the steering across the camera line, at 0.4: S (5, 5, 0) with c
        // (1, 0, 0) becomes (0, 2, 0).
        S = (S - c * (c * S)) * 0.4f;
    }

    v = v + (G + S + D) * dt;
    const float speed = v.length();
    // Scales the whole vector, so the cap changes the speed but not the direction.
    if (speed > _maxVelocity)
        v = v * (_maxVelocity / speed);
    targetSRP.position = startSRP.position + v * dt;
}

void eSnowboardPhysics::align()
{
    const eQuat w = _orientation->computeOrientation(history->velocity, _groundNormal, history->groundType >= 0);
    targetSRP.rotation.slerp(startSRP.rotation, w, 0.1f);
    // Each result is the start of the next blend, so it is brought back to unit length before
    // rounding errors can add up.
    targetSRP.rotation.unify();
}

void eSnowboardPhysics::rotate()
{
    eSnowboardOrientation& o = *_orientation;
    const float dt = frameStep;
    // a__yaw and a__pitch are not touched here, so releasing the brake returns the lean to where
    // they stood. A lean of 30 snaps to 60, one of -30 to -60, and an upright board goes to the
    // positive side.
    if (_braking > 0.5f) {
        // Hard braking snaps the lean to its side unless it already leans
        // further.
        if (0.0f <= ___yaw && ___yaw < 45.0f) {
            ___yaw = 60.0f;
            ___pitch = 50.0f;
        } else if (-45.0f < ___yaw && ___yaw <= 0.0f) {
            ___yaw = -60.0f;
            ___pitch = -50.0f;
        }
    } else {
        // The limit names are swapped during a boost, as the tuning has them.
        const bool boost = _speedTime > 0.0f;
        const float Y = boost ? sm__pitch : m__yaw;
        const float P = boost ? sm__yaw : m__pitch;
        const float ty = Y * _steering, tp = P * _steering;
        const float ly = (std::fabs(ty) > std::fabs(a__yaw) ? dp_yaw : dm_yaw) * dt;
        const float lp = (std::fabs(tp) > std::fabs(a__pitch) ? dp_pitch : dm_pitch) * dt;
        // The inner clamp limits the rate: at full stick and a step of 1 the yaw goes 0, 4, 8. The
        // outer one holds the limit and cuts a boosted 65 to 45 as soon as the boost ends.
        a__yaw = clampf(a__yaw + clampf(ty - a__yaw, -ly, ly), -Y, Y);
        a__pitch = clampf(a__pitch + clampf(tp - a__pitch, -lp, lp), -P, P);
        if (useEase) {
            // Only the fraction of the limit is eased; copysign then puts the side back.
            ___yaw = std::copysign(Y * ease(std::fabs(a__yaw) / divisor(Y), 0.0f, 0.5f), a__yaw);
            ___pitch = std::copysign(P * ease(std::fabs(a__pitch) / divisor(P), 0.0f, 0.5f), a__pitch);
        } else {
            ___yaw = a__yaw;
            ___pitch = a__pitch;
        }
    }
    if (graphing()) {
        userYName = "___pitch";
        userYData = ___pitch;
        userWName = "___yaw";
        userWData = ___yaw;
    }
    // Crouching keeps 0.3 of the lean, so 45 degrees show as 13.5.
    const float f = o._crouching ? 0.3f : 1.0f;
    o.applyLean(leanRotation(ePoint3(0.0f, 0.0f, 1.0f), f * ___yaw), leanRotation(ePoint3(0.0f, 1.0f, 0.0f), f * ___pitch));
}

void eSnowboardPhysics::collisionResponse()
{
    eHistory& h = *history;
    eSnowboardOrientation& o = *_orientation;
    ePoint3& v = h.velocity;
    const int count = subStepCount(displacement);
    const ePoint3 step = displacement / float(count);
    const ePoint3 p0 = startSRP.position;
    ePoint3 p = p0;
    // Cleared on each update, so the flags tell only of a hit in this one.
    _wallHitLeft = _wallHitRight = false;
    bool wall = false;
    for (int i = 0; i < count && !wall; ++i) {
        p = p + step;
        runQuery(p);
        if (query.materials.ifAnyHurtObjectFound())
            h.toggleEnvFlagOn(eHistory::ENV_HURT_OBJECT);
        query.computeWallResponse(p, kZero);
        const ePoint3 r = query.getResponse();
        if (isZero(r))
            continue;
        wall = true;
        // Takes the blocked sub-step back and adds the push, and the loop ends here: the rest of
        // the move is given up.
        p = p - step + r;
        // The combined normal points into the obstacle.
        const ePoint3 m = query.computeCombinedNormal().normalize();
        float s = v.length();
        const ePoint3 u = v.normalize();
        const float e = u * m;
        // Mirrors the direction at the wall: u (0.6, 0.8, 0) against m (0, 1, 0) gives e 0.8 and w
        // (0.6, -0.8, 0).
        ePoint3 w = (u - m * (2.0f * e)).normalize();
        // The hero's left is its local +x, since it faces -y.
        const float side = (owner->world.rotation * ePoint3(1.0f, 0.0f, 0.0f)) * m;
        if (side > 0.0f)
            _wallHitLeft = true;
        else if (side < 0.0f)
            _wallHitRight = true;
        // Head on, the board turns along the wall instead of back.
        if (std::fabs(e) > 0.9f) {
            const ePoint3 t = ePoint3(m.y, -m.x, 0.0f).normalize();
            // Of the wall's two horizontal directions, the one nearer the mirrored direction is
            // taken.
            w = w * t >= 0.0f ? t : -t;
        }
        _maxVelocity = minAfterCollisionVelocity * 0.16666667f;
        // A slow board is raised to the new cap so that it gets away from the wall. A faster one
        // keeps its speed for now; setPosition applies the cap in the next update.
        s = std::fmax(s, _maxVelocity);
        v = w * s;
        _stickTime = 0.0f;
        _speedTime = 0.0f;
    }

    // The track along the board's up axis; ground lower than 40 below the
    // board leaves it in the air, except ramps.
    o.trace(p, targetSRP.rotation, 100.0f, 250.0f);
    const int t = o._traceType;
    // With the board at z 100, ground at 60 still carries it and ground at 59 does not.
    if (t >= 0 && (t == SWAMP_RAMP || o._tracePoint.z >= p.z - 40.0f)) {
        h.setGroundType(t);
        // Only types whose top four bits are 4 snap the board onto the traced point. Others set
        // the ground type but leave the position and the last normal as they were.
        if (h.groundType >= 0 && (unsigned(h.groundType) >> 28) == 0x4u) {
            p = o._tracePoint;
            _groundNormal = o._traceNormal;
            // The distance is chosen so that p lies on the plane: a normal of (0, 0, 1) at height
            // 12 gives -12.
            o._groundPlane = ePlane(_groundNormal, -(_groundNormal * p));
            h.setParent(o._traceGeometry);
        }
    } else {
        h.setGroundType(-1);
    }
    targetSRP.position = p;
    h.setCameraPivotPoint(p);
    // After a wall hit the mirrored velocity has to stand; taking it from the shortened move would
    // lose the bounce. The lean followers restart from upright.
    if (wall) {
        a__yaw = a__pitch = 0.0f;
    } else if (frameStep > 0.0f) {
        // The velocity takes in the snap onto the track; a still frame keeps
        // the last one.
        v = (p - p0) / frameStep;
    }
}
