// The swimmer's collision: the frame's move swept as a sphere in sub-steps
// of at most 10 units, each pushed out by the sphere response query, with
// turn bits that lead away from what was touched; then a vertical probe for
// the water limits above and below.
#include "game/hero/checkers.h"
#include "game/hero/history.h"
#include "game/hero/materialService.h"
#include "game/hero/waterphysics.h"
#include "render/TriMesh.h"
#include "scene/BezierSpline.h"
#include "script/Actor.h"

#include <cmath>

int eWaterPhysics::contactBits(const ePoint3& n, const ePoint3& A, const ePoint3& B, float perpendicularCos)
{
    const float a = n * A;
    const float b = n * B;
    int bits = a >= 0.0f ? CONTACT_YAW_UP : CONTACT_YAW_DOWN;
    bits |= b > 0.0f ? CONTACT_PITCH_UP : CONTACT_PITCH_DOWN;
    if (std::fabs(a) < perpendicularCos && std::fabs(b) < perpendicularCos)
        bits |= CONTACT_PERPENDICULAR;
    return bits;
}

ePoint3 eWaterPhysics::sphereResponseAt(const ePoint3& p)
{
    eSphereResponseIA& q = _sphereQuery;
    q.initialize(radius, p);
    q.setNotifier(owner);
    q.materials.setIfCheckMaterial(KILL_WATER, false);
    // A kind outside the surface table would fall on NORMAL and let the
    // swimmer through every plain wall: such a setting skips nothing.
    if (skipMaterial >= 0 && (unsigned(skipMaterial) & 0x0FFFFFFFu) < unsigned(eMaterialService::NumSurfaceTypes))
        q.materials.setIfCheckMaterial(skipMaterial, false);
    if (eALBox* box = owner->getALBox())
        q.iterateColliders(box);
    q.computeResponse();

    const eMaterialService& m = q.materials;
    if (m.ifTouchMaterial(KILL_OBJECT))
        history->toggleEnvFlagOn(eHistory::ENV_KILL_OBJECT);
    else if (m.ifTouchMaterial(HURT_LAVA))
        history->toggleEnvFlagOn(eHistory::ENV_HURT_LAVA);
    else if (m.ifAnyHurtObjectFound())
        history->toggleEnvFlagOn(eHistory::ENV_HURT_OBJECT);
    return q.getResponse();
}

void eWaterPhysics::collisionResponse()
{
    moveOnTheWall = false;
    _contactFlags = 0;
    _contactNormal = ePoint3(0.0f, 0.0f, 0.0f);
    _contactDepth = 0.0f;
    const int n = collisionSubSteps(displacement);
    const ePoint3 S = displacement / float(n);
    const eQuat& R = owner->world.rotation;
    const ePoint3 A = R * ePoint3(-1.0f, 0.0f, 0.0f);
    const ePoint3 B = R * ePoint3(0.0f, 0.0f, 1.0f);
    ePoint3 p = startSRP.position;
    for (int i = 0; i < n; ++i) {
        p = p + S;
        const ePoint3 r = sphereResponseAt(p);
        const float depth = r.length();
        _contactNormal = depth > 0.0f ? r / depth : ePoint3(0.0f, 0.0f, 0.0f);
        _contactDepth = depth;
        p = p + r;
        if (r.x == 0.0f && r.y == 0.0f && r.z == 0.0f)
            continue;
        if (onPath())
            _pathParam = _spline->findNearestPoint(p, 1.0f, false);
        moveOnTheWall = true;
        _contactFlags |= contactBits(_contactNormal, A, B, prependicularCos);
    }
    targetSRP.position = p;
    checkWaterTop();
}

void eWaterPhysics::checkWaterTop()
{
    _nearWaterTop = _nearWaterBottom = false;
    const ePoint3 p = targetSRP.position;
    eVerticalTrace probe;
    probe.ceilingThreshold = p.z + 10.0f;
    probe.groundThreshold = p.z;
    probe.setNoCollideMask(0x20);
    probe.skipHurting = true;
    probe.skipWater = false;
    const ePoint3 from(p.x, p.y, p.z + 1000.0f), to(p.x, p.y, p.z - 1000.0f);
    eTriMesh* bottom = _btmPlane;
    eTriMesh* top = _topPlane;
    if (bottom && top) {
        // The limits alone: nothing between the swimmer and them hides them.
        probe.trace(bottom, from, to);
        probe.trace(top, from, to);
    } else if (eALBox* box = owner->getALBox()) {
        probe.start = from;
        probe.end = to;
        probe.iterateColliders(box);
    }
    const float topDist = (probe.ceilingPoint.z - 100.0f) - p.z;
    const float botDist = p.z - (probe.groundPoint.z + 100.0f);
    auto factor = [](float distance, float most) {
        // A zero distance setting from a script gives 0, never NaN.
        const float f = distance / most;
        return f > 1.0f ? 1.0f : f > 0.0f ? f : 0.0f;
    };
    if (probe.ceilingType != -1 && probe.ceilingType == waterLimitMtlType && topDist < maxWaterTopDistance) {
        _nearWaterTop = true;
        _limitFactor = factor(topDist, maxWaterTopDistance);
    }
    if (probe.groundType != -1 && probe.groundType == waterLimitMtlType && botDist < maxWaterBtmDistance) {
        _nearWaterBottom = true;
        _limitFactor = factor(botDist, maxWaterBtmDistance);
    }
}
