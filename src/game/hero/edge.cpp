#include "game/hero/edge.h"

#include "game/hero/checkers.h"
#include "render/GeoEdge.h"
#include "scene/Transform.h"

#include <cmath>

namespace {

constexpr uint32_t kClimb = 2;

// The world matrix of a node's parent transform (identity outside any).
eMatrix4 parentMatrixOf(eNode* node)
{
    const eTransform* t = node->getParentTransform();
    return (t ? t->getWorldSRP() : eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f)).toMatrix4();
}

ePoint3 xyz(const ePoint4& p)
{
    return ePoint3(p.x, p.y, p.z);
}

ePoint3 apply(const eMatrix4& m, const ePoint3& p)
{
    ePoint3 r;
    m.xform43(r, p);
    return r;
}

} // namespace

// ---- eEdgeIsectAction

eBox3 eEdgeIsectAction::getBox()
{
    return eBox3(ePoint3(-20000, -20000, -20000), ePoint3(20000, 20000, 20000));
}

int eEdgeIsectAction::isectGeoEdges(eGeoEdge* node)
{
    const int count = node->edges ? node->edges->count : 0;
    // An odd last point has no partner and is no edge.
    for (int i = 0; i + 1 < count; i += 2)
        if (processEdge(node, i))
            return 2;
    return 0;
}

bool eEdgeIsectAction::processEdge(eGeoEdge* node, int i)
{
    if (!node->edges || i < 0 || i + 1 >= node->edges->count)
        return false;
    const eMatrix4 m = parentMatrixOf(node);
    ePoint3 e0 = xyz(node->edges->data[i]), e1 = xyz(node->edges->data[i + 1]);
    const ePoint3 w0 = apply(m, e0), w1 = apply(m, e1);

    // Into the detector's frame.
    const eQuat toHero(-heroRotation.x, -heroRotation.y, -heroRotation.z, heroRotation.w);
    const ePoint3 a = toHero * (w0 - heroPosition) - detectorOffset;
    const ePoint3 b = toHero * (w1 - heroPosition) - detectorOffset;

    // At least 10 to each side of the detector.
    if (!((a.x <= -10.0f || b.x <= -10.0f) && (a.x >= 10.0f || b.x >= 10.0f)))
        return false;
    const ePoint3 u = (b - a).normalize();
    if (std::fabs(u.x) < 0.000001f)
        return false;
    // Where the edge's line meets the plane x = 0.
    const ePoint3 x = a - u * (a.x / u.x);
    if ((x - a).length() > (b - a).length())
        return false;
    if (x.length() > detectorRadius)
        return false;

    // The grab point could not be carried back under a flattened parent.
    if (!(std::fabs(m.det()) >= 0.000001f))
        return false;
    const ePoint3 grab = heroPosition + heroRotation * (x + detectorOffset);
    ePoint3 v = ePoint3(w0.y - w1.y, w1.x - w0.x, 0.0f).normalize();
    if (v.x * (heroPosition.x - grab.x) + v.y * (heroPosition.y - grab.y) < 0.0f) {
        v = -v;
        std::swap(e0, e1);
    }
    edgeStart = e0;
    edgeEnd = e1;
    outwardNormal = v;
    edgeNode = node;
    found = true;
    grabPoint = apply(m.getInverse(), grab);
    return true;
}

// ---- eClimbWallChecker

int eClimbWallChecker::hit(const ePoint3& p, eGeometry* geometry, int, ePlane& plane)
{
    const ePhysicProp* prop = physicPropOf(geometry);
    if (!prop || (climbableOnly && prop->surfaceType != kClimb))
        return 0;
    const ePoint3 w = worldPointOf(objectTransform, p);
    // The nearest to the start; the first of equals stays.
    if (found && (point - start).length() <= (w - start).length())
        return 0;
    point = w;
    found = true;

    // The wall's horizontal normal, turned back towards the start.
    ePoint3 n = objectTransform.rotation * plane.n;
    if (n * (w - start).normalize() > 0.0f) {
        n.x = -n.x;
        n.y = -n.y;
    }
    ePoint2 h(n.x, n.y);
    const float length = h.lengthUnify();
    const float degrees = std::atan2(h.x, h.y) * 57.2957763671875f;
    // A horizontal surface gives no facing.
    if (length <= 0.001f)
        return 0;
    rotation = eQuat(ePoint3(0, 0, 1), int(degrees * 182.04444885253906f), true);
    return 0;
}
