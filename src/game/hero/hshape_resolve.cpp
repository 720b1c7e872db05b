// The hero query's answers after the walk: the wall push-out from the merged
// contact edges (up to three passes, with the acute-corner escape and the
// lock), the combined wall normal, and the ground and ceiling responses from
// the traced points.
#include "game/hero/hshape_tri.h"
#include "game/hero/nodes.h"

#include <algorithm>
#include <cmath>

namespace {

ePoint3 flat(const ePoint3& v)
{
    return ePoint3(v.x, v.y, 0.0f);
}

float flatLength2(const ePoint3& v)
{
    return v.x * v.x + v.y * v.y;
}

bool isZero(const ePoint3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

} // namespace

// ---- the wall

void eMurokIA::computeWallResponse(const ePoint3&, ePoint3 start)
{
    if (script) {
        script->wallResponse(*this);
        return;
    }
    wallResponse = ePoint3(start.x, start.y, 0.0f);
    unlockEnabled = true;
    computeResponse();
    unlockEnabled = false;
    const bool unlocked = unlockIndex != -1;
    // A later pass re-tests from the pushed centre only what is still
    // active; a lock ends the passes, for it happens only with the acute set.
    if (!acuteSet) {
        computeResponse();
        if (unlocked && !acuteSet)
            computeResponse();
    }
}

void eMurokIA::computeResponse()
{
    unlockIndex = -1;
    if (edgeCount == 0)
        return;
    ePoint3& R = wallResponse;
    for (int i = 0; i < edgeCount; ++i) {
        eEdge& E = _wallEdge[i];
        const ePoint3 pc = position + R;
        if (!(E.flags & eEdge::ACTIVE))
            continue;
        E.computeProjection(pc);
        const ePoint3 r = computeOneEdgeResponse(E);
        const ePoint3 Rn = R.normalize(), rn = r.normalize();
        edgeDirection[i] = rn;

        if (acuteSet && !isZero(r) && !isZero(R) && rn * Rn < LOCK_ANGLE_THRESHOLD) {
            // This edge pushes against the escape direction.
            const float s = (pc - E.p0) * rn;
            if (s > 0.0f && unlockEnabled) {
                acuteSet = false;
                R = ePoint3(0.0f, 0.0f, 0.0f);
                unlockIndex = i;
                for (int k = 0; k < edgeCount; ++k)
                    _wallEdge[k].flags |= eEdge::ACTIVE;
                // Edges wholly behind this one no longer count.
                for (int k = 0; k < edgeCount; ++k) {
                    if (k == i)
                        continue;
                    eEdge& F = _wallEdge[k];
                    const ePoint3 a = flat(F.p0 - E.p0).normalize(), b = flat(F.p1 - E.p0).normalize();
                    if (a * rn <= 0.0001f && b * rn <= 0.0001f)
                        F.flags &= ~eEdge::ACTIVE;
                }
                return;
            }
            R = ePoint3(0.0f, 0.0f, 0.0f);
            locked = true;
            return;
        }

        int partner = -1;
        for (int k = 0; k < i; ++k) {
            if (rn * edgeDirection[k] < -0.01f) {
                partner = k;
                if ((E.flags | _wallEdge[k].flags) & eEdge::LOWER_CONE)
                    acuteLowerCone = true;
                if ((E.flags | _wallEdge[k].flags) & eEdge::UPPER_CONE)
                    acuteUpperCone = true;
            }
        }
        if (partner >= 0) {
            R = computeAcuteEdgesResponse(E, _wallEdge[partner]);
            acuteSet = true;
            continue;
        }
        if (!acuteSet) {
            R = R + r;
            if (r.length() > 0.0f)
                E.flags &= ~eEdge::ACTIVE;
        }
    }
}

ePoint3 eMurokIA::computeOneEdgeResponse(const eEdge& E)
{
    const ePoint3 zero(0.0f, 0.0f, 0.0f);
    // An edge with no horizontal length has no line to push from.
    if (flatLength2(E.p1 - E.p0) == 0.0f)
        return zero;
    const ePoint3 pc = position + wallResponse;
    const ePoint3 m = -E.getNormal(position);
    const ePoint3 m2 = -E.getNormal(pc);
    // The pushed centre has already crossed the line.
    if (m * m2 < 0.0f)
        return zero;
    const float rho = E.radius;
    if (!E.projInside) {
        const ePoint3 d0 = flat(pc - E.p0), d1 = flat(pc - E.p1);
        const float l0 = flatLength2(d0), l1 = flatLength2(d1);
        if (l0 + 0.01f >= rho * rho && l1 + 0.01f >= rho * rho)
            return zero;
        // The nearer endpoint goes onto the hull's circle.
        const ePoint3& d = l0 < l1 ? d0 : d1;
        const float a = std::fabs(d * m);
        const float h2 = flatLength2(d) - a * a;
        if (h2 >= rho * rho)
            return zero;
        return m * (std::sqrt(rho * rho - h2) - a);
    }
    const float e = std::sqrt(flatLength2(ePoint3(pc.x - E.projX, pc.y - E.projY, 0.0f)));
    if (e >= rho)
        return zero;
    return m * (rho - e);
}

ePoint3 eMurokIA::computeAcuteEdgesResponse(eEdge& A, eEdge& B)
{
    const ePoint3 pc = position + wallResponse;
    ePoint3 dA = A.p1 - A.p0, dB = B.p1 - B.p0;
    const ePoint3 mA = flat(-A.getNormal(pc)).normalize(), mB = flat(-B.getNormal(pc)).normalize();
    // Each edge turned towards the free side of the other; the pool keeps it.
    if (dA * mB < 0.0f) {
        std::swap(A.p0, A.p1);
        dA = -dA;
    }
    if (dB * mA < 0.0f) {
        std::swap(B.p0, B.p1);
        dB = -dB;
    }
    return (dA + dB).normalize();
}

ePoint3 eMurokIA::computeCombinedNormal()
{
    ePoint3 sum(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < edgeCount; ++i) {
        const eEdge& e = _wallEdge[i];
        const ePoint3 v(position.x - e.projX, position.y - e.projY, 0.0f);
        sum = sum + (e.normal * v > 0.0f ? -e.normal : e.normal);
    }
    return sum.normalize();
}

// ---- ground and ceiling

void eMurokIA::computeGroundResponse(const ePoint3& p, const float& dz, int mode, float stepLimit)
{
    if (script) {
        script->groundResponse(*this);
        return;
    }
    groundResponse = ePoint3(0.0f, 0.0f, 0.0f);
    const float m = std::clamp(-dz, -15.0f, 15.0f);
    const ePoint3& middle = tracedPoints[MIDDLE];
    const ePoint3& ground = tracedPoints[GROUND];
    // A middle point within 30 above the position decides.
    if (middleState == 1 && middle.z - p.z < 30.0f) {
        groundResponse = ePoint3(0.0f, 0.0f, middle.z - p.z);
        return;
    }
    if (middleState == 2 && middle.z - p.z < 30.0f) {
        groundType = TYPE_SLOPE;
        return;
    }
    const float below = p.z - ground.z;
    if (groundState == 1) {
        const float limit = mode == -1 ? stepLimit : 15.0f;
        if (below <= limit)
            groundResponse = ePoint3(0.0f, 0.0f, ground.z - p.z);
        else
            groundType = TYPE_NONE;
        return;
    }
    if (groundState == 2) {
        if (mode == -1) {
            if (below <= 10.0f) {
                // A move of length m down the slope.
                const ePoint3& n = groundNormal;
                const float g = std::sqrt(n.x * n.x + n.y * n.y);
                if (g > 0.001f)
                    groundResponse = ePoint3(m * n.z * n.x / g, m * n.z * n.y / g, -m * g);
                groundType = TYPE_SLOPE;
            } else {
                groundType = TYPE_NONE;
            }
        } else if (mode == 1) {
            groundType = ground.z >= p.z ? TYPE_SLOPE : TYPE_NONE;
        } else if (below <= 15.0f) {
            groundResponse = ePoint3(0.0f, 0.0f, ground.z - p.z);
            groundType = TYPE_SLOPE;
        } else {
            groundType = TYPE_NONE;
        }
        return;
    }
    // The type a hurting middle point left stays.
    if (!(uint32_t(groundType) & 0x20000000u))
        groundType = TYPE_NONE;
}

void eMurokIA::computeCeilResponse(const ePoint3& p, float h)
{
    if (script) {
        script->ceilResponse(*this);
        return;
    }
    ceilResponse = ePoint3(0.0f, 0.0f, 0.0f);
    if (middleState == 1 && tracedPoints[MIDDLE].z - p.z > CEIL_BAND) {
        ceilResponse = ePoint3(0.0f, 0.0f, tracedPoints[MIDDLE].z - (p.z + h));
        return;
    }
    if (ceilState == 1) {
        if (tracedPoints[CEIL].z - p.z <= h)
            ceilResponse = ePoint3(0.0f, 0.0f, tracedPoints[CEIL].z - (p.z + h));
        else
            ceilType = TYPE_NONE;
        return;
    }
    ceilType = TYPE_NONE;
}

void eMurokIA::computeCeilResponse(const ePoint3& p)
{
    const eHShape* h = hull.get();
    computeCeilResponse(p, h ? h->totalH() : 0.0f);
}
