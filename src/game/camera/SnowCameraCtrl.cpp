/*
 * Steadies the point that the follow camera aims at on a slope. findFloor sets tracePoint from a
 * vertical trace, preEval derives a lagging copy of it, and getTargetPos blends that copy with the
 * rider's position. The ceiling clock that findFloor runs also steers getTargetPos and
 * getCDRTargetPt, which hold to tracePoint while it is above zero. Relative steering bypasses the
 * blend too and lets applyLookAtTarget bend the finished view direction.
 */
#include "game/camera/SnowCameraCtrl.h"

#include "collision/ALBox.h"
#include "core/Application.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "game/camera/NPatchTess.h"
#include "game/camera/PathCameraCtrl.h"
#include "game/hero/checkers.h"
#include "render/Geometry.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "scene/Animate.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eSnowCameraCtrl, 0xca3e7a33, eFollowCameraCtrl, &eSnowCameraCtrl::handler)

static GadgetMembers snowCameraCtrlMembers(
    &eSnowCameraCtrl::_TypeInfo,
    {gadgetMember<&eSnowCameraCtrl::disableNPatchTess>(eSnowCameraCtrl::DISABLE_NPATCH_TESS),
     gadgetMember<&eSnowCameraCtrl::traceToTargetRatio>(eSnowCameraCtrl::TRACE_TO_TARGET_RATIO),
     gadgetMember<&eSnowCameraCtrl::pathDirAmount>(eSnowCameraCtrl::PATH_DIR_AMOUNT)});

eSnowCameraCtrl::eSnowCameraCtrl() = default;

eSnowCameraCtrl::~eSnowCameraCtrl() = default;

void eSnowCameraCtrl::restart()
{
    // The rider may have been moved while the level stood still.
    if (owner)
        owner->setWorld(owner->local);
    // Runs after the rider's world placement is renewed, so the base restart does not work from a
    // stale one.
    eFollowCameraCtrl::restart();
    _relativeSteering = false;
    _underCeilingTime = 0.0f;
}

bool eSnowCameraCtrl::isTracePointUsed()
{
    return _relativeSteering || eFollowCameraCtrl::isTracePointUsed();
}

// With the ratio at 0.6, a lagging point at height 100 including the offset and a rider at 200
// give a target at 160. The early return uses neither blend nor offset.
ePoint3 eSnowCameraCtrl::getTargetPos()
{
    if (_relativeSteering || _underCeilingTime > 0.0f)
        return tracePoint;
    const ePoint3 b = _snowTracePt + ePoint3(0.0f, 0.0f, _offsetValue);
    return b + (ownerPosition() - b) * traceToTargetRatio;
}

// Both points coincide afterwards, so the next preEval measures a jump from the new place and not
// from the old one.
void eSnowCameraCtrl::resetTargetPos()
{
    eFollowCameraCtrl::resetTargetPos();
    _snowTracePt = tracePoint;
    _snowTraceState = -1;
}

// While idle the copy equals the last trace point, so the jump test compares successive calls, in
// both directions. If the ground drops from 100 to 20 under a rider at 120, the copy stays at 100;
// when the rider falls to 60 it takes 60; once the ground is at 65, the rise of 5 goes to
// recomputeOffset and the state returns to idle. A jump up from 100 to 160 gets through in a
// single call, with a rise of 60.
void eSnowCameraCtrl::preEval(float dt, float t)
{
    eFollowCameraCtrl::preEval(dt, t);
    const ePoint3 tp = tracePoint;
    const ePoint3 p = actorPos;
    if (std::fabs(_snowTracePt.z - tp.z) > kJumpLimit)
        _snowTraceState = 0;
    if (_snowTraceState < 0) {
        _snowTracePt = tp;
        return;
    }
    // Only the sign of the state is tested; the count itself steers nothing here.
    ++_snowTraceState;
    // The lagging point sinks with the rider but keeps its height otherwise.
    if (p.z < _snowTracePt.z) {
        _snowTracePt = p;
    } else {
        _snowTracePt.x = tp.x;
        _snowTracePt.y = tp.y;
    }
    if (_snowTracePt.z <= tp.z) {
        // Back at or above the lagging point: the rise eases away.
        const float rise = tp.z - _snowTracePt.z;
        if (rise > 0.001f) {
            recomputeOffset(rise);
            _snowTraceState = -1;
        }
        _snowTracePt = tp;
    }
}

// Answers true when a ground or water point was found. On false, x and y follow the rider and the
// height stays as it was.
bool eSnowCameraCtrl::findFloor()
{
    const ePoint3 a = ownerPosition();
    // This return comes before the clock is cleared below, so once past the limit the search
    // cannot switch itself back on.
    if (_underCeilingTime > kCeilingTimeLimit) {
        tracePoint.x = a.x;
        tracePoint.y = a.y;
        return false;
    }
    eVerticalTrace trace;
    trace.setNoCollideMask(kTraceMask);
    trace.start = ePoint3(a.x, a.y, a.z - kTraceReach);
    trace.end = ePoint3(a.x, a.y, a.z + kTraceReach);
    // With the rider at height 500 the trace runs from -9500 to 10500 and splits at 510, so a
    // surface slightly above the rider's position still counts as ground.
    trace.ceilingThreshold = trace.groundThreshold = a.z + kTraceSplit;
    if (eALBox* b = currentBox())
        trace.iterateColliders(b);

    const bool ceiling = trace.ceilingType != -1;
    const bool ground = trace.groundType != -1;
    if (ceiling && trace.ceilingTriangle >= 0 && trace.ceilingGeometry &&
        (trace.ceilingGeometry->noCollisionFlags & kCeilingMarkMask) == kCeilingMark) {
        tracePoint.x = a.x;
        tracePoint.y = a.y;
        eScene* scene = eScene::current();
        _underCeilingTime += scene ? scene->getAnimate()->lastStep : 0.0f;
        return false;
    }
    _underCeilingTime = 0.0f;
    // The ceiling test must come first: a type of -1 has every bit set and would pass as water.
    if (ceiling && (trace.ceilingType & WATER_BIT)) {
        // Under water the view follows the surface, never below the ground.
        tracePoint = trace.ceilingPoint - ePoint3(0.0f, 0.0f, _lookAtH);
        if (ground && trace.groundPoint.z > tracePoint.z)
            tracePoint.z = trace.groundPoint.z;
        return true;
    }
    if (ground && trace.groundTriangle >= 0) {
        const ePoint3 pt = trace.groundPoint;
        eGeometry* g = trace.groundGeometry;
        // The type test guards the cast to eTriMesh; other geometry keeps the flat hit point.
        const bool curved = !disableNPatchTess && g && g->instanceOf(&eTriMesh::_TypeInfo);
        tracePoint = curved ? eNPatchTess::eval(static_cast<eTriMesh*>(g), trace.groundTriangle, pt) : pt;
        // The developer's graphs of the curve's lift.
        if (egetKeyToggleCount(92) % 13 == 7) {
            // The added 50 plots a lift of zero at 50, leaving room for negative values.
            userRName = "(npPt.x - pt.x) + 50.0f";
            userRData = tracePoint.x - pt.x + 50.0f;
            userGName = "(npPt.y - pt.y) + 50.0f";
            userGData = tracePoint.y - pt.y + 50.0f;
            userBName = "(npPt.z - pt.z) + 50.0f";
            userBData = tracePoint.z - pt.z + 50.0f;
        }
        return true;
    }
    tracePoint.x = a.x;
    tracePoint.y = a.y;
    return false;
}

ePoint3 eSnowCameraCtrl::getCDRTargetPt(const ePoint3& targetPos)
{
    ePoint3 p = eFollowCameraCtrl::getCDRTargetPt(targetPos);
    // Under a marked ceiling the point may lie above the trace point but not below it.
    if (_underCeilingTime > 0.0f && !(p.z > tracePoint.z))
        p.z = tracePoint.z;
    return p;
}

// The base call comes first because its direction is the one being bent.
void eSnowCameraCtrl::applyLookAtTarget(eObserver* obs, float f)
{
    eFollowCameraCtrl::applyLookAtTarget(obs, f);
    if (!_relativeSteering || !obs || !obs->instanceOf(&eGameCamera::_TypeInfo))
        return;
    eCamera* slave = static_cast<eGameCamera*>(obs)->getSlaveCamera();
    ePathCamCtrl* path = slave ? asPathCamCtrl(slave->getCtrl()) : nullptr;
    if (!path)
        return;
    const ePoint3 pd = path->getCurrentDir();
    const ePoint3 v = obs->direction;
    const float w = pathDirAmount;
    // The path direction is subtracted, so the view leans against it. With weight 0.5, a view
    // along (0, 1) and a path along (1, 0) give (-0.5, 0.5), a heading halfway between the view
    // and the reversed path.
    ePoint3 h((1.0f - w) * v.x - w * pd.x, (1.0f - w) * v.y - w * pd.y, 0.0f);
    h.unify();
    // The view keeps its pitch; only its heading turns.
    const float s = std::sqrt(std::max(0.0f, 1.0f - v.z * v.z));
    // s is the horizontal length that keeps the vector at unit length: a v.z of -0.6 gives 0.8.
    // Its clamp at zero stops rounding in v.z from putting a negative number under the root.
    obs->setDir(ePoint3(h.x * s, h.y * s, v.z));
}

int eSnowCameraCtrl::handler(eObject* self, eMsg* msg)
{
    auto* ctrl = static_cast<eSnowCameraCtrl*>(self);
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoFProp3("traceToTargetRatio", TRACE_TO_TARGET_RATIO, 0.6f);
            e->enumAutoFProp3("pathDirAmount", PATH_DIR_AMOUNT, 0.5f);
            e->enumAutoBProp3("disableNPatchTess", DISABLE_NPATCH_TESS, false);
            e->enumMsg("enableRelativeSteering", nullptr);
            e->enumMsg("disableRelativeSteering", nullptr);
        }
    } else if (ctrl && (msg->name == "enableRelativeSteering" || msg->name == "disableRelativeSteering")) {
        // One branch serves both messages, and a repeated one is consumed as well.
        ctrl->_relativeSteering = msg->name == "enableRelativeSteering";
        return 1;
    }
    return eFollowCameraCtrl::handler(self, msg);
}
