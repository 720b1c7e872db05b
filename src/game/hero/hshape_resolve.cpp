#include "game/hero/hshape_tri.h"

#include "game/hero/nodes.h"

#include <cmath>

// ---- responses

void eMurokIA::computeWallResponse(const ePoint3&, ePoint3 start)
{
    if (script) {
        script->wallResponse(*this);
        return;
    }
    // Each edge pushes the hull out along its normal, on the side the
    // centre lies, until the centre is the contact radius from its line.
    wallResponse = ePoint3(start.x, start.y, 0.0f);
    for (int i = 0; i < edgeCount; ++i) {
        const eEdge& e = _wallEdge[i];
        if (!(e.flags & eEdge::ACTIVE))
            continue;
        ePoint3 n(e.normal.x, e.normal.y, 0.0f);
        n = n.normalize();
        const ePoint3 pc = position + wallResponse;
        float s = (pc.x - e.p0.x) * n.x + (pc.y - e.p0.y) * n.y;
        if (s < 0.0f) {
            n = -n;
            s = -s;
        }
        const float depth = e.radius - s;
        if (depth > 0.0f)
            wallResponse = wallResponse + n * depth;
    }
}

void eMurokIA::computeGroundResponse(const ePoint3& p, const float&, int, float)
{
    if (script) {
        script->groundResponse(*this);
        return;
    }
    groundResponse = ePoint3(0.0f, 0.0f, 0.0f);
    if (groundState == 1)
        groundResponse = ePoint3(0.0f, 0.0f, tracedPoints[GROUND].z - p.z);
    else if (groundState == 2)
        groundType = TYPE_SLOPE;
    else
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

