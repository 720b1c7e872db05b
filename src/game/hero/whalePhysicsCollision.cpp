// The boat's collision: the height change held by solid ground and ceiling
// (water limits nothing), the move swept in up to five sphere tests whose
// horizontal push keeps the boat off walls and reports which side touched,
// the ground probe that finds water, ramps and their EARWALK triangles, the
// ramp bookkeeping, the wake, and a last sphere test round the centre.
#include "core/messages.h"
#include "effects/emiter.h"
#include "game/hero/history.h"
#include "game/hero/materialService.h"
#include "game/hero/whalePhysics.h"
#include "render/Geometry.h"
#include "scene/Node.h"
#include "script/Actor.h"

#include <cmath>

namespace {

// Surface kinds the sphere tests tell apart.
enum : int { SWAMP_FLOOR_KIND = 4 };

bool solid(int type)
{
    return type != -1 && !(unsigned(type) & SURFACE_WATER);
}

} // namespace

// Notes an EARWALK triangle and then passes the hit on, so the base trace handles it like any
// other. Nothing here clears the flag, so a fresh probe is needed for each trace.
int eMotorBoatVerticalTrace::hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane)
{
    const ePhysicProp* prop = triangle >= 0 ? physicPropOf(geometry) : nullptr;
    if (prop && prop->surfaceType == uint32_t(eWhalePhysics::EARWALK)) {
        _earwalkHit = true;
        _earwalkGeometry = geometry;
    }
    return eFreeDirTrace::hit(point, geometry, triangle, plane);
}

ePoint3 eWhalePhysics::sphereResponseAt(const ePoint3& centre, float radius)
{
    eSphereResponseIA& q = _sphereQuery;
    q.initialize(radius, centre);
    q.setNotifier(owner);
    q.materials.setIfCheckMaterial(SWAMP_FLOOR_KIND, false);
    q.excludedNode = skipJumperCollisionCheck ? _jumper.get() : nullptr;
    if (eALBox* box = owner->getALBox())
        q.iterateColliders(box);
    q.computeResponse();
    return q.getResponse();
}

void eWhalePhysics::collisionResponse()
{
    // The old flags must be taken before the new ones are cleared, or update() could not tell a
    // held contact from a fresh one.
    _rightContact = _newRightContact;
    _leftContact = _newLeftContact;
    _newRightContact = _newLeftContact = _frontCollision = false;
    moveOnTheWall = false;
    const float dt = frameStep;
    // The move was skipped (see padResponse): the boat stays, and nothing
    // below may divide by the step.
    if (!(dt > 0.0f)) {
        targetSRP.position = startSRP.position;
        return;
    }
    eHistory& h = *history;
    Actor* actor = owner;
    eWhaleManager& m = manager();
    const ePoint3 old = startSRP.position;
    ePoint3& D = displacement;

    int ceilType, groundType;
    ePoint3 ceilPoint(0.0f, 0.0f, 0.0f), ceilNormal, groundPoint(0.0f, 0.0f, 0.0f), groundNormal;
    h.checkVerticalBounding(ceilType, ceilPoint, ceilNormal, groundType, groundPoint, groundNormal,
                            ePoint3(old.x + D.x, old.y + D.y, old.z), nullptr);
    // From height 10 with ground at 0, a drop of 15 is cut to 10. A boat already below the ground
    // gets a positive D.z and is lifted onto it.
    if (solid(groundType) && D.z < 0.0f && old.z + D.z < groundPoint.z)
        D.z = groundPoint.z - old.z;
    if (D.z > 0.0f && solid(ceilType) && old.z + BOAT_HEIGHT + D.z > ceilPoint.z)
        D.z = ceilPoint.z - (old.z + BOAT_HEIGHT);

    const eQuat& R0 = startSRP.rotation;
    const bool forward = forceFrontCollision || D * (R0 * ePoint3(0.0f, -1.0f, 0.0f)) >= 0.0f;
    const int n = subStepCount(D);
    const ePoint3 d = D / float(n);
    const float radius = m.collisionRadius;
    // With the default radius of 200 the centre is 240 up, so the sphere's lowest point is 40
    // above the boat's origin. Going backward, the sphere sits straight over the origin.
    const ePoint3 offset = R0 * ePoint3(0.0f, forward ? -FRONT_OFFSET : 0.0f, 1.2f * radius);
    const ePoint3 sideAxis = actor->world.rotation * ePoint3(-1.0f, 0.0f, 0.0f);
    ePoint3 P = old;
    for (int i = 0; i < n; ++i) {
        P = P + d;
        const ePoint3 r = sphereResponseAt(P + offset, radius);
        raiseHurtFlag(_sphereQuery.materials);
        // Only the horizontal push: the height is the ground's and the fall's.
        const ePoint3 push(r.x, r.y, 0.0f);
        P = P + push;
        if (push.x == 0.0f && push.y == 0.0f)
            continue;
        moveOnTheWall = true;
        // The push points away from the obstacle and sideAxis to the boat's right, so a negative
        // product means something touched on the right.
        const float side = push.normalize() * sideAxis;
        if (side < 0.0f)
            _newRightContact = true;
        else
            _newLeftContact = true;
        // 0.7071068 is the cosine of 45 degrees: a product of 0.5, a push 60 degrees off the side
        // axis, counts as frontal as well as a side contact.
        if (std::fabs(side) < 0.7071068f)
            _frontCollision = true;
    }

    eMotorBoatVerticalTrace probe;
    probe.start = ePoint3(P.x, P.y, P.z + 300.0f);
    probe.end = ePoint3(P.x, P.y, P.z - 2500.0f);
    probe.groundThreshold = probe.ceilingThreshold = P.z + 300.0f;
    probe.setNoCollideMask(0x20);
    probe.skipWater = probe.skipHurting = false;
    if (eALBox* box = actor->getALBox())
        probe.iterateColliders(box);
    const int g = probe.groundType;
    const float gz = probe.groundPoint.z;

    _prevEarwalkHit = _earwalkHit;
    _earwalkHit = probe._earwalkHit;
    _prevGroundType = h.groundType;

    // Up to 1 unit above the ground still counts as touching: with ground at 0, 0.8 touches and
    // 1.5 is in the air.
    if (P.z <= gz + 1.0f) {
        if (g == SWAMP_FLOOR || g == ICE_JUMP) {
            // Entering the EARWALK area is the trigger, so the ramp's collision is switched off
            // once per entry and not every frame.
            if (_earwalkHit && !_prevEarwalkHit) {
                eNode* ramp = findParentWithALbox(probe._earwalkGeometry);
                if (!ramp)
                    error("PP_ICE_JUMP without albox");
                // The boat's copy serves the exclusion in sphereResponseAt(); the manager's marks
                // a ramp whose collision still has to be switched back on.
                _jumper = ramp;
                m._jumper = ramp;
                eMsg msg("deactivateCollision");
                actor->send(ramp, &msg);
            }
            h.setGroundType(g);
            if (setOnGround)
                P.z = gz;
        } else {
            h.setGroundType(g);
        }
    } else {
        h.setGroundType(-1);
    }
    const int now = h.groundType;

    const bool wasWater = _prevGroundType == SWAMP_FLOOR, isWater = now == SWAMP_FLOOR;
    for (eParticleEmiter* emitter : {m._emiter01.get(), m._emiter02.get()}) {
        if (!emitter)
            continue;
        if (wasWater && !isWater)
            emitter->finishEmit();
        else if (!wasWater && isWater)
            emitter->startEmit();
    }

    // Off a ramp into the air the boat keeps climbing as it did on it.
    bool climbing = false;
    if (_prevGroundType == ICE_JUMP && now == -1) {
        P.z += dt * h.velocity.z;
        // The speed is worked out again from the whole height change: from 50, a sweep to 52 plus
        // 2 * 3 gives 58, and 8 / 2 makes 4.
        h.velocity.z = (P.z - old.z) / dt;
        climbing = true;
    }
    if (now != ICE_JUMP && !_earwalkHit && _prevEarwalkHit) {
        if (eNode* ramp = m._jumper) {
            eMsg msg("activateCollision");
            actor->send(ramp, &msg);
            m._jumper = nullptr;
        }
    }
    // The climb is measured on the ramp so that the take-off branch above has a speed to carry on
    // with next frame.
    if (now == ICE_JUMP)
        h.velocity.z = (P.z - old.z) / dt;
    else if (!climbing)
        h.velocity.z = 0.0f;

    if (eNode* wake = _killWaterNode)
        wake->setAlpha(now == -1 || now == ICE_JUMP || useDummy ? 0.0f : _currMaxSpeed / _maxSpeed);

    // Must be stored first, because checkCenterCollision() reads and corrects it.
    targetSRP.position = P;
    if (forward)
        checkCenterCollision();
}

// Applies the whole push, height included, unlike the sweep, and sets no contact flags.
void eWhalePhysics::checkCenterCollision()
{
    const float radius = manager().collisionRadius;
    const ePoint3 centre = targetSRP.position + ePoint3(0.0f, 0.0f, 1.2f * radius);
    targetSRP.position = targetSRP.position + sphereResponseAt(centre, radius);
}
