// eJumpPhysics's collision response and its detectors: the frame's wanted
// move resolved against the level in sub-steps (ground, ceiling, walls,
// acute corners, locks, water and hurting surfaces), then the ledge search;
// the bottomless-drop check over the extra box; the climb-wall check.
#include "game/hero/jumping.h"

#include "collision/ALBox.h"
#include "collision/QueryShapes.h"
#include "gadgets/eAddFX.h"
#include "game/hero/behaviour.h"
#include "game/hero/checkers.h"
#include "game/hero/edge.h"
#include "game/hero/extraAlbox.h"
#include "game/hero/history.h"
#include "game/hero/nodes.h"
#include "game/hero/walking.h"
#include "render/GeoEdge.h"
#include "render/Material.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>

namespace {

// Surface-type words the response tests by name.
enum : int {
    EARWALK = 3,
    KILL_WATER = 0x30000009,
    GIRAFFE_WATER = 0x1000000a,
};

const eQuat kIdentity(0.0f, 0.0f, 0.0f, 1.0f);
const ePoint3 kZero(0.0f, 0.0f, 0.0f);

bool isZero(const ePoint3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// A found surface (type not -1) with any of the bits.
bool hasBits(int type, uint32_t bits)
{
    return type != eHistory::TYPE_NONE && (uint32_t(type) & bits);
}

float hullHeight(const eMurokIA& query)
{
    const eHShape* hull = query.hull.get();
    return hull ? hull->totalH() : 0.0f;
}

} // namespace

// What the sub-steps of one response share.
struct eJumpPhysics::SubStep {
    ePoint3 p0{0.0f, 0.0f, 0.0f}; // where the frame began
    ePoint3 p{0.0f, 0.0f, 0.0f};  // where the hero is
    ePoint3 s{0.0f, 0.0f, 0.0f};  // horizontal step
    ePoint3 u{0.0f, 0.0f, 0.0f};  // vertical step
    float demand = 0.0f;          // vertical demand of one sub-step
    int zDir = 0;
    float w = 0.0f;     // share of an acute corner's push taken per step
    float hullH = 0.0f; // the hull's total height
    bool still = false; // a step of no time: the velocity stays
    bool detect = true; // the ledge search runs after the response
};

void eJumpPhysics::collisionResponse()
{
    eHistory& h = *history;
    const ePoint3 p0 = startSRP.position;
    const float dt = frameStep;
    // A step of no time moves nothing and keeps the velocity: the response
    // still finds what is around the hero where it stands.
    const bool still = !(dt > kMinStep);
    ePoint3 m = still ? kZero : displacement;
    const float w = still ? 0.0f : 5.0f * dt;

    // The vertical direction, and the demand before any correction.
    steepGroundBelow = false;
    int zDir = m.z > 0.0f ? 1 : (m.z < 0.0f ? -1 : 0);
    const float zDemand = m.z;

    // What is above and below where the move leads.
    const ePoint3 probe = useXYDummy ? p0 : p0 + ePoint3(m.x, m.y, 0.0f);
    int ceilType, groundType;
    ePoint3 ceilPoint = kZero, ceilNormal = kZero, groundPoint = kZero, groundNormal = kZero;
    h.checkVerticalBounding(ceilType, ceilPoint, ceilNormal, groundType, groundPoint, groundNormal, probe,
                            naviTarget.get());
    const bool hasGround = groundType != eHistory::TYPE_NONE;
    const bool hasCeil = ceilType != eHistory::TYPE_NONE;

    // Ground close below and too steep to stand on.
    if (hasGround)
        steepGroundBelow = p0.z - groundPoint.z < 40.0f && groundNormal.z > 0.0f && groundNormal.z < roll_slopeLimit;

    // The camera's pivot keeps its height over no ground.
    h.setCameraPivotPoint(hasGround ? groundPoint : ePoint3(p0.x, p0.y, h.getCameraPivotPoint().z));

    if (ceilType == KILL_WATER)
        h.toggleEnvFlagOn(eHistory::ENV_UNDER_KILL_WATER);

    // Wedged between solid ground at or above the feet and a ceiling
    // lower than the hero.
    if (hasCeil && !hasBits(ceilType, SURFACE_WATER | SURFACE_HURTING) && ceilPoint.z - p0.z < h.heroHeight && hasGround &&
        groundPoint.z - p0.z >= 0.0f) {
        m = kZero;
        zDir = 0;
    }

    underWaterNeckSetting(ceilPoint.z, ceilType == GIRAFFE_WATER);
    if (ceilType == GIRAFFE_WATER) {
        const ePoint3& at = hasGround ? groundPoint : p0;
        h.setCameraPivotPoint(ePoint3(at.x, at.y, ceilPoint.z));
    }

    // Never sink below the ground the probe found.
    if (hasGround && !hasBits(groundType, SURFACE_WATER)) {
        if (zDir == -1 && p0.z + m.z < groundPoint.z)
            m.z = groundPoint.z - p0.z;
        overGroundHeight = p0.z - groundPoint.z;
        if (fxAtGround && fx) {
            playFX(eSRP(kIdentity, groundPoint, owner->world.scale));
            fxAtGround = false;
        }
    } else {
        overGroundHeight = kNoGroundHeight;
    }

    // Never rise into the ceiling the probe found.
    const float hullH = hullHeight(query);
    if (zDir == 1 && hasCeil && !hasBits(ceilType, SURFACE_WATER) && p0.z + hullH + m.z > ceilPoint.z)
        m.z = ceilPoint.z - (p0.z + hullH);

    // A bottomless drop below a fall, reported once the fall over it
    // has lasted long enough.
    if ((!hasGround || std::fabs(groundNormal.z) < kPrecipiceLimit) && zDir == -1 && allowPrecipiceCheck) {
        precipiceCheck(p0);
    } else {
        precipiceActive = false;
        precipiceCheckTime = 0.0f;
    }
    if (precipiceActive) {
        const eScene* scene = eScene::current();
        precipiceFallTime += scene ? scene->lastStep : 0.0f;
        if (precipiceFallTime >= maxPrecipiceFallingTime)
            h.toggleEnvFlagOn(eHistory::ENV_PRECIPICE);
    }

    // Sub-steps of about 10 across and 30 up; a fall takes one. The
    // ground response is asked for the demand before the corrections.
    const int n = airSubStepCount(m);
    SubStep step;
    step.p0 = step.p = p0;
    step.s = ePoint3(m.x / float(n), m.y / float(n), 0.0f);
    step.u = ePoint3(0.0f, 0.0f, m.z / float(n));
    step.demand = zDemand / float(n);
    step.zDir = zDir;
    step.w = w;
    step.hullH = hullH;
    step.still = still;

    for (int i = 0; i < n; ++i)
        if (!subStep(step))
            break;

    targetSRP.position = step.p;
    if (step.detect)
        detectEdge();
}

// One sub-step: move, run the query there, raise what it touched, then the
// ground, ceiling and wall responses.
bool eJumpPhysics::subStep(SubStep& st)
{
    eHistory& h = *history;
    ePoint3& p = st.p;
    ePoint3& s = st.s;
    ePoint3& u = st.u;
    p = p + u;
    p = p + s;

    query.setPosition(p);
    query.continueAfterHit = 1;
    query.excludedNode = jumpToNavi ? naviTarget.get() : nullptr;
    query.beginIsect();
    query.iterateColliders(owner->getALBox());
    query.closeIsect(st.zDir);
    query.excludedNode = nullptr;
    raiseMaterialFlags();

    query.computeGroundResponse(p, st.demand, st.zDir, groundSnap);
    ePoint3 g = query.getGroundResponse();
    h.setGroundType(query.getGroundType());

    // Root motion does not climb a slope the hull only slides on: the hero
    // goes back to where the frame began, its fall held, and the remaining
    // sub-steps move nothing.
    if (useXYDummy && query.getGroundType() == eMurokIA::TYPE_SLOPE) {
        const ePoint3 d = s.normalize();
        const ePoint3& slope = query.getGroundNormal();
        if (d.x * slope.x + d.y * slope.y < 0.0f) {
            p = st.p0;
            s = u = kZero;
            gravity->freeze();
            return true;
        }
    }

    h.setCeilType(query.getCeilType());
    query.computeCeilResponse(p);
    ePoint3 c = query.getCeilResponse();
    const int queryCeil = query.getCeilType();
    const bool waterCeil = hasBits(queryCeil, SURFACE_WATER);
    if (waterCeil)
        c = kZero;

    query.computeWallResponse(p, g);
    ePoint3 r = query.getResponse();

    // Caught between two edges: the move of this sub-step is taken back (the
    // vertical too when the pair is on the side it went to), the fall held,
    // and the way out taken slowly.
    const bool acute = query.isAcuteEdgesSet();
    if (acute) {
        h.acuteEdge = true;
        st.detect = false;
        gravity->freeze();
        if (!st.still)
            h.velocity = r;
        p = p - s;
        if ((query.acuteLowerCone && u.z < 0.0f) || (query.acuteUpperCone && u.z > 0.0f))
            p = p - u;
        s = kZero;
        r = r * st.w;
    }
    p = p + r;

    if (query.isLocked() || (acute && isZero(r))) {
        st.detect = false;
        gravity->freeze();
        p = p - s;
        const int type = query.getGroundType();
        h.setGroundType(hasBits(type, SURFACE_HURTING) ? type : 0);
        h.hold = true;
        return false;
    }
    h.hold = false;
    if (!acute) {
        h.acuteEdge = false;
        // A real push: the velocity loses its part into the wall.
        if (!st.still && r.length() > s.length() / 5.0f) {
            const ePoint3 rd = r.normalize();
            h.velocity = h.velocity - rd * (rd * h.velocity);
        }
        gravity->unfreeze();
        if (h.groundType != eHistory::TYPE_NONE && queryCeil != eMurokIA::TYPE_NONE && !waterCeil) {
            // Ground and a solid ceiling at once: wedged, back to the start.
            p = st.p0;
            s = u = kZero;
        } else {
            if (st.zDir == -1)
                p = p + g;
            if (!waterCeil)
                p = p + c;
        }
        // Ground pushing against the wall's push is no ground.
        if (g.normalize() * r.normalize() < -0.8f)
            h.setGroundType(0);
    }

    // An ear-walk ceiling counts only in reach of the ears.
    if (h.ceilType == EARWALK) {
        const float gap = query.tracedPoints[eMurokIA::CEIL].z - (p.z + st.hullH);
        if (!(gap >= 15.0f && gap <= 25.0f))
            h.setCeilType(0);
    }

    if (h.groundType != eHistory::TYPE_NONE) {
        eGeometry* ground = query.getGroundOwner();
        h.setParent(ground);
        h.groundMaterial = ground ? ground->getMaterial() : nullptr;
    } else {
        h.setParent(nullptr);
    }
    return true;
}

void eJumpPhysics::raiseMaterialFlags()
{
    raiseHurtFlag();
    const eMaterialService& materials = query.materials;
    if (materials.ifTouchMaterial(KILL_WATER) || materials.ifTouchMaterial(GIRAFFE_WATER))
        history->toggleEnvFlagOn(eHistory::ENV_IN_WATER);
}

bool eJumpPhysics::detectEdge()
{
    eALBox* box = owner->getALBox();
    eEdgeIsectAction finder;
    finder.detectorRadius = edgeDetectorR;
    finder.heroPosition = targetSRP.position;
    finder.heroRotation = targetSRP.rotation;
    finder.detectorOffset = ePoint3(0.0f, -edgeDetectorY, edgeDetectorZ);
    if (box)
        finder.iterateColliders(box);
    if (!finder.found)
        return false;

    // Nothing may stand on the ledge beyond the edge.
    const eTransform* frame = finder.edgeNode->getParentTransform();
    ePoint3 e;
    (frame ? frame->getWorldSRP() : eSRP(kIdentity, kZero, 1.0f)).toMatrix4().xform43(e, finder.grabPoint);
    const ePoint3& normal = finder.outwardNormal;
    eCheckGround floor;
    floor.start = e + normal * edgeDetectorY - ePoint3(0.0f, 0.0f, 30.0f);
    floor.end = floor.start + ePoint3(0.0f, 0.0f, 80.0f);
    floor.continueAfterHit = 1;
    if (box)
        floor.iterateColliders(box);
    if (floor.found)
        return false;

    eHistory::EdgeRecord& edge = history->edge;
    edge.normal = normal;
    edge.grab = finder.grabPoint;
    edge.start = finder.edgeStart;
    edge.end = finder.edgeEnd;
    edge.node = finder.edgeNode;

    // The hero may hang when its middle fits at the hanging place and the
    // way there is free.
    eEdgePhysics* hang = edgePhysics;
    const eHShape* hull = query.hull.get();
    if (hang && hull) {
        ePoint3 at = targetSRP.position;
        eQuat rotation = targetSRP.rotation;
        hang->computeWorldEdgeNavy(at, rotation, eEdgePhysics::FRAME_ONLY);
        const float middleH = hull->getIthSliceH(1);
        eCylinderIsectAction room;
        room.setNoCollideMask(0x20);
        room.radius = hull->getIthSliceR2(1) - 15.0f;
        room.height = 0.5f * middleH;
        room.centre = at + ePoint3(0.0f, 0.0f, hull->bottomOffset + hull->getIthSliceH(0) + 0.75f * middleH);
        const bool blocked = box && room.iterateColliders(box);
        if (!blocked && !hang->checkCutCollision(targetSRP.position, at))
            history->toggleEnvFlagOn(eHistory::ENV_EDGE);
    }
    return true;
}

void eJumpPhysics::precipiceCheck(const ePoint3&)
{
    precipiceCheckTime += frameStep;
    eExtraAlbox* extra = extraAlbox;
    eALBox* box = extra ? extra->getBox() : nullptr;
    if (!box)
        return;

    // The search narrows the longer the fall goes on: from 350 sideways to
    // 1/70 of it once the hero could have fallen for 60 units of time.
    const float g = gravity ? std::fabs(gravity->gravity) : 0.0f;
    const float T = g != 0.0f ? 60.0f / g : 60.0f;
    const float f = std::clamp((T - precipiceCheckTime) / T, 0.014285714f, 1.0f);
    eExtraAlbox::PrecipiceIA below;
    below.setNoCollideMask(0x20);
    below.radius = 350.0f * f;
    below.height = 20000.0f;
    below.centre = owner->world.position - ePoint3(0.0f, 0.0f, 10000.0f);
    // The hero's own body, listed in the box it carries, is no ground.
    below.excludedNode = owner;
    if (!below.iterateColliders(box)) {
        if (!precipiceActive)
            precipiceFallTime = 0.0f;
        precipiceActive = true;
    } else {
        precipiceActive = false;
    }
}

bool eJumpPhysics::detectClimbWall()
{
    if (!gravity || gravity->isZero())
        return false;
    const ePoint3 from = owner->world.position + ePoint3(0.0f, 0.0f, 50.0f);
    eClimbWallChecker checker;
    checker.start = from;
    checker.end = from + startSRP.rotation * ePoint3(0.0f, -67.5f, 0.0f);
    checker.continueAfterHit = 1;
    checker.climbableOnly = true;
    if (eALBox* box = owner->getALBox())
        checker.iterateColliders(box);
    if (!checker.found)
        return false;
    history->toggleEnvFlagOn(eHistory::ENV_CLIMB_WALL);
    targetSRP.rotation = checker.rotation;
    history->climbWall = checker.point;
    history->climbWallRot[0] = checker.rotation.x;
    history->climbWallRot[1] = checker.rotation.y;
    history->climbWallRot[2] = checker.rotation.z;
    history->climbWallRot[3] = checker.rotation.w;
    return true;
}

void eJumpPhysics::underWaterNeckSetting(float waterTop, bool inWater)
{
    eBasePhysics::underWaterNeckSetting(waterTop, inWater);
}

void eJumpPhysics::checkEnv()
{
    ePhysics::checkEnv();
}

int eJumpPhysics::airSubStepCount(const ePoint3& m)
{
    const int nH = stepCount(std::sqrt(m.x * m.x + m.y * m.y), 10.0f, 5);
    const int nV = stepCount(m.z, 30.0f, 3);
    return std::max(nH, nV);
}
