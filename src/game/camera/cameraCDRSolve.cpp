// The camera collision query as a whole: the automatic yaw, the shape push,
// the choice of a response from the clip mask and the side lists, the yaw
// velocity carried to the next query, and the three rotation solvers (pitch
// up, pitch down, yaw) that turn the eye about the target point.
#include "game/camera/cameraCDR.h"

#include "core/Logf.h"
#include "core/cameraMath.h"

#include <algorithm>
#include <cmath>

namespace {

using CDR = ecameraCDR;
using PolyInfo = ecameraCDR::PolyInfo;

constexpr float kDegToRad = 3.14159265f / 180.0f;
// 3 degrees: the automatic yaw per scene time unit at full yaw velocity.
constexpr float kAutoYawRate = 0.0523599f;
// How fast the yaw velocity builds up and decays, per scene time unit.
constexpr float kYawVelRate = 0.2f;
// How far the refinement sweeps start beside (or below) the eye.
constexpr float kSweepOffset = 100.0f;

// The elevation of a vector above the ground plane.
float elev(const ePoint3& v)
{
    return std::atan2(v.z, length2D(v));
}

// The azimuth of the horizontal part of a vector, as rotateZ counts it.
float azimuth(const ePoint3& v)
{
    return std::atan2(v.x, v.y);
}

// The plane with this (possibly zero) normal through p.
ePlane planeThrough(const ePoint3& normal, const ePoint3& p)
{
    return ePlane(normal, -(normal * p));
}

// Max minus min of the signed distances to the plane over every point of the
// set; 0 for a set without points.
float extentAcross(CDR::CameraIsectAction& q, const ePlane& plane, PolyInfo** list, int count)
{
    float lo = 0.0f, hi = 0.0f;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        const PolyInfo* p = q.polyOf(list, i);
        for (int k = 0; k < p->count; ++k) {
            const float d = plane.distance(p->point(k).pos());
            lo = any ? std::min(lo, d) : d;
            hi = any ? std::max(hi, d) : d;
            any = true;
        }
    }
    return hi - lo;
}

// The least signed distance to the plane over the set's points.
float nearestApproach(CDR::CameraIsectAction& q, const ePlane& plane, PolyInfo** list, int count)
{
    float lo = CDR::kNoContact;
    for (int i = 0; i < count; ++i) {
        const PolyInfo* p = q.polyOf(list, i);
        for (int k = 0; k < p->count; ++k)
            lo = std::min(lo, plane.distance(p->point(k).pos()));
    }
    return lo;
}

// What of a polygon lies on the non-negative side of a plane, on a copy so
// that the store is left as it was; count 0 when less than a polygon is left.
PolyInfo clippedCopy(const PolyInfo& p, const ePlane& plane)
{
    PolyInfo part = p;
    part.clipTo(plane, 0);
    return part;
}

// Both pitch solvers: the turn about S through T after which the point a
// radius below (pitching up) or above (down) the eye has, seen from T, the
// elevation of the highest (lowest) obstacle point in front of the eye.
// Pitching down also sweeps a sphere up from below the eye against the parts
// behind it; its candidate is negative and so never raises the turn.
void pitchRotate(CDR::CameraIsectAction& q, ePoint3& out, const ePoint3& eyeIn, const ePoint3& targetIn,
                 PolyInfo** list, int count, bool raise)
{
    const ePoint3 E = eyeIn, T = targetIn;
    const ePoint3 rel = E - T;
    const float hd = length2D(rel);
    const float base = elev(raise ? rel - q.up * CDR::kRadius : rel + q.up * CDR::kRadius);
    const ePoint3 ahead = (T - E).normalize();
    const ePlane front = planeThrough(ahead, E);
    const ePlane behind = planeThrough(-ahead, E);
    float a = 0.0f;
    for (int i = 0; i < count; ++i) {
        const PolyInfo* p = q.polyOf(list, i);
        if (p->count < 3)
            continue;
        const PolyInfo part = clippedCopy(*p, front);
        for (int k = 0; k < part.count; ++k) {
            const float d = base - elev(part.point(k).pos() - T);
            a = raise ? std::min(a, d) : std::max(a, d);
        }
        if (raise)
            continue;
        const PolyInfo back = clippedCopy(*p, behind);
        if (back.count >= 3) {
            float b = CDR::kNoContact;
            q.responseSpherePoly(b, E - q.up * kSweepOffset, q.up, back);
            if (b < CDR::kNoContact)
                a = std::max(a, -std::atan2(kSweepOffset + b, hd));
        }
    }
    rotateAxis(out, rel, q.side, a);
    out = T + out;
}

} // namespace

const char* ecameraCDR::responseTypeName(int code)
{
    switch (code) {
    case RT_NONE: return "RT_NONE";
    case RT_RD_TUNING: return "RT_RD_TUNING";
    case RT_YRR_BT: return "RT_YRR_BT";
    case RT_YRR_PRU: return "RT_YRR_PRU";
    case RT_YRR_PRD: return "RT_YRR_PRD";
    case RT_YRR_SIMPLE: return "RT_YRR_SIMPLE";
    case RT_YRL_BT: return "RT_YRL_BT";
    case RT_YRL_PRU: return "RT_YRL_PRU";
    case RT_YRL_PRD: return "RT_YRL_PRD";
    case RT_YRL_SIMPLE: return "RT_YRL_SIMPLE";
    case RT_PRD_YRL: return "RT_PRD_YRL";
    case RT_PRD_YRR: return "RT_PRD_YRR";
    case RT_RD: return "RT_RD";
    case RT_SEP_YRR_RD: return "RT_SEP_YRR_RD";
    case RT_SEP_YRL_RD: return "RT_SEP_YRL_RD";
    case RT_SEP_RD: return "RT_SEP_RD";
    case RT_PRD: return "RT_PRD";
    case RT_PRU: return "RT_PRU";
    case RT_FAIL: return "RT_FAIL";
    default: return "?";
    }
}

bool ecameraCDR::cameraCDR(ePoint3& eye, ResponseContext* context, const ePoint3& wantedEye,
                           const ePoint3& previousEye, const ePoint3& target, const ePoint3& previousTarget,
                           eALBox* box, float heightOffset, bool tuning, bool skipWater, float tuningRadius,
                           bool skipShapes, float dt)
{
    const ePoint3 raise(0.0f, 0.0f, heightOffset);
    int mask = 0;
    cameraIsectAction.main(eye, mask, context, wantedEye, previousEye, target + raise, previousTarget + raise, box,
                           tuning, skipWater, tuningRadius, skipShapes, dt);
    const float type = context->_responseType;
    return type == float(RT_RD) || type == float(RT_SEP_YRR_RD) || type == float(RT_SEP_YRL_RD) ||
           type == float(RT_SEP_RD);
}

bool ecameraCDR::CameraIsectAction::main(ePoint3& eyeOut, int& clipMaskOut, ResponseContext* context,
                                         const ePoint3& wantedEye, const ePoint3& /*previousEye*/,
                                         const ePoint3& targetIn, const ePoint3& /*previousTarget*/, eALBox* box,
                                         bool tuningIn, bool skipWaterIn, float tuningRadius, bool skipShapesIn,
                                         float dtIn)
{
    if (!context)
        errorf("ecameraCDR: camera query without a response context");
    // The store and the lists belong to one query at a time.
    if (running)
        errorf("ecameraCDR: a camera query was started inside another");
    running = true;

    // 1. Counters, lists and flags; the candidate starts as the wanted eye.
    // Copies, as the caller's eye may be the same object as an input.
    const ePoint3 T = targetIn;
    ePoint3 C = wantedEye;
    beginQuery(context, tuningIn, skipWaterIn, skipShapesIn, dtIn);

    // 2. The automatic yaw of the velocity left by earlier queries, unless
    // the controller turned the other way in this update.
    const float v = _rc->_yawVel;
    const float sign = std::fabs(v) < 0.001f ? 0.0f : (v >= 0.0f ? 1.0f : -1.0f);
    const float rate = sign * kAutoYawRate * ease(std::fabs(v), 0.5f, 0.5f);
    if (v != 0.0f && dt > 0.0f) {
        const float g = -rate * dt;
        if (g * _rc->_ctrlYaw >= 0.0f) {
            ePoint3 rel;
            rotateZ(rel, C - T, g);
            C = T + rel;
        }
    }

    // 4. The volume and the obstacles in it.
    gather(C, T, box);

    // 5. Spheres and cylinders push the candidate; the gathered polygons keep
    // the clipping of the first volume.
    if (!skipShapes && yawPush != 0.0f && pitchPush != 0.0f) {
        ePoint3 w = T - C;
        rotateAxis(w, w, side, pitchPush * kDegToRad);
        rotateAxis(w, w, UP_VEC, -3.0f * yawPush * kDegToRad);
        C = T - w;
        recomputeClipPlanes(C, T);
    }

    // 7. The response.
    bool ok = false;
    bool decided = false;
    if (tuning) {
        _rc->_responseType = float(RT_RD_TUNING);
        ok = radiusDecreasing(eyeOut, C, T, nullptr, polyCount, false, tuningRadius);
        decided = ok;
    }
    if (!decided) {
        const bool n = clipMask & CLIP_N, f = clipMask & CLIP_F, r = clipMask & CLIP_R, l = clipMask & CLIP_L;
        // One side face touched: yaw away from it when the obstacle spans
        // the volume from its lower to its upper face, else pitch when it is
        // wider toward the other side than it is high, else yaw.
        const auto oneSide = [&](int yawBoth, ClipPlaneEnum other) {
            if (n && f)
                return yawBoth;
            if (extentAcross(*this, clipPlanes[other], nullptr, polyCount) >
                extentAcross(*this, clipPlanes[PLANE_F], nullptr, polyCount))
                return n ? yawBoth + 5 : yawBoth + 10;
            return yawBoth + 15;
        };
        int type = RT_NONE;
        if (clipMask == 0)
            type = RT_NONE;
        else if (!l)
            type = oneSide(RT_YRR_BT, PLANE_L);
        else if (!r)
            type = oneSide(RT_YRL_BT, PLANE_R);
        else if (!n) {
            type = RT_PRD;
            if (listACount > 0 && listBCount > 0) {
                const float a = extentAcross(*this, splitPlane, listA, listACount);
                const float b = extentAcross(*this, splitPlane, listB, listBCount);
                if (a > 2.5f * b)
                    type = RT_PRD_YRL;
                else if (b > 2.5f * a)
                    type = RT_PRD_YRR;
            }
        } else if (!f)
            type = RT_PRU;
        else if (listACount == 0 || listBCount == 0)
            type = RT_RD;
        else {
            const float a = nearestApproach(*this, clipPlanes[PLANE_T], listA, listACount);
            const float b = nearestApproach(*this, clipPlanes[PLANE_T], listB, listBCount);
            type = a - b > 21.0f ? RT_SEP_YRR_RD : (b - a > 21.0f ? RT_SEP_YRL_RD : RT_SEP_RD);
        }
        _rc->_responseType = float(type);

        // Rotations always answer; a pull-in answers for itself.
        ok = true;
        ePoint3 turned;
        switch (type) {
        case RT_NONE:
            eyeOut = C;
            break;
        case RT_YRR_BT:
        case RT_YRR_SIMPLE:
        case RT_YRL_BT:
        case RT_YRL_SIMPLE:
            yawRotate(eyeOut, C, T, type < RT_YRL_BT ? PLANE_R : PLANE_L, nullptr, polyCount, true);
            break;
        case RT_YRR_PRU:
        case RT_YRL_PRU:
        case RT_PRU:
            pitchRotateUp(eyeOut, C, T, nullptr, polyCount);
            break;
        case RT_YRR_PRD:
        case RT_YRL_PRD:
        case RT_PRD:
            pitchRotateDown(eyeOut, C, T, nullptr, polyCount);
            break;
        case RT_PRD_YRL:
        case RT_PRD_YRR: {
            // Pitch down under one side's obstacles, then yaw away from the
            // other side's, cut first to what the lowered eye sees below F.
            const bool yawFromL = type == RT_PRD_YRL;
            pitchRotateDown(turned, C, T, yawFromL ? listB : listA, yawFromL ? listBCount : listACount);
            recomputeClipPlanes(turned, T);
            PolyInfo** other = yawFromL ? listA : listB;
            const int otherCount = yawFromL ? listACount : listBCount;
            clipPolySetToPlane(other, otherCount, clipPlanes[PLANE_F]);
            yawRotate(eyeOut, turned, T, yawFromL ? PLANE_L : PLANE_R, other, otherCount, true);
            break;
        }
        case RT_SEP_YRR_RD:
        case RT_SEP_YRL_RD: {
            // Yaw away from the side nearer the target point, then pull in
            // before what the other side holds.
            const bool fromR = type == RT_SEP_YRR_RD;
            yawRotate(turned, C, T, fromR ? PLANE_R : PLANE_L, fromR ? listB : listA, fromR ? listBCount : listACount,
                      false);
            ok = radiusDecreasing(eyeOut, turned, T, fromR ? listA : listB, fromR ? listACount : listBCount, false,
                                  0.0f);
            break;
        }
        default: // RT_RD, RT_SEP_RD
            ok = radiusDecreasing(eyeOut, C, T, nullptr, polyCount, true, 0.0f);
            break;
        }
        // A pulled-in eye must keep the camera's radius from the target
        // point horizontally.
        if ((type == RT_RD || type == RT_SEP_YRR_RD || type == RT_SEP_YRL_RD || type == RT_SEP_RD) && ok &&
            length2D(eyeOut - T) < kRadius)
            ok = false;
    }

    // 8. The yaw velocity: built up by the side the last yaw turned away
    // from, otherwise decaying to 0 without crossing it; probes (dt 0) leave
    // it alone.
    if (dt > 0.0f) {
        float& vel = _rc->_yawVel;
        const float step = kYawVelRate * dt;
        if (yawSide == PLANE_R)
            vel = std::min(vel + step, 1.0f);
        else if (yawSide != 0)
            vel = std::max(vel - step, -1.0f);
        else if (vel > 0.0f)
            vel = std::max(vel - step, 0.0f);
        else if (vel < 0.0f)
            vel = std::min(vel + step, 0.0f);
    }

    // 9. A failed response leaves the candidate.
    if (!ok) {
        _rc->_responseType = float(RT_FAIL);
        eyeOut = C;
    }

    clipMaskOut = clipMask;
    running = false;
    return ok;
}

void ecameraCDR::CameraIsectAction::pitchRotateUp(ePoint3& out, const ePoint3& eyeIn, const ePoint3& targetIn,
                                                  PolyInfo** list, int count)
{
    pitchRotate(*this, out, eyeIn, targetIn, list, count, true);
}

void ecameraCDR::CameraIsectAction::pitchRotateDown(ePoint3& out, const ePoint3& eyeIn, const ePoint3& targetIn,
                                                    PolyInfo** list, int count)
{
    pitchRotate(*this, out, eyeIn, targetIn, list, count, false);
}

void ecameraCDR::CameraIsectAction::yawRotate(ePoint3& out, const ePoint3& eyeIn, const ePoint3& targetIn,
                                              ClipPlaneEnum plane, PolyInfo** list, int count, bool refine)
{
    const ePoint3 E = eyeIn, T = targetIn;
    const ePoint3 G = T - E;
    const float hd = length2D(G);
    // The angle the camera's half-width takes at the eye's distance.
    const float half = std::atan2(kRadius, hd);
    const float azE = azimuth(E - T);
    const ePoint3 ahead = ePoint3(G.x, G.y, 0.0f).normalize();
    const ePlane front = planeThrough(ahead, E);
    const ePlane behind = planeThrough(-ahead, E);
    const bool fromR = plane == PLANE_R;
    yawSide = 0;
    float a = 0.0f;
    for (int i = 0; i < count; ++i) {
        const PolyInfo* p = polyOf(list, i);
        if (p->count < 3)
            continue;
        const PolyInfo part = clippedCopy(*p, front);
        for (int k = 0; k < part.count; ++k) {
            // Positive for points on the +S side of the line of sight.
            const float delta = normalizeAngle(azimuth(part.point(k).pos() - T) - azE);
            if (fromR) {
                yawSide = PLANE_R;
                a = std::min(a, delta - half);
            } else {
                yawSide = PLANE_L;
                a = std::max(a, delta + half);
            }
        }
        if (!refine)
            continue;
        // What lies behind the eye: a sphere swept sideways towards it from
        // beyond the eye, and the turn that moves the eye clear of it.
        const PolyInfo back = clippedCopy(*p, behind);
        if (back.count < 3)
            continue;
        float b = kNoContact;
        if (fromR) {
            responseSpherePoly(b, E - side * kSweepOffset, side, back);
            if (b < kNoContact)
                a = std::min(a, -std::atan2(kSweepOffset - b, hd));
        } else {
            responseSpherePoly(b, E + side * kSweepOffset, -side, back);
            if (b < kNoContact)
                a = std::max(a, -std::atan2(kSweepOffset + b, hd));
        }
    }
    a = std::clamp(a, -2.0f * half, 2.0f * half);
    rotateZ(out, E - T, a);
    out = T + out;
}
