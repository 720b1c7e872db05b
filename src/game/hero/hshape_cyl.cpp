/*
 * Collides the hero's hull with cylinders and turns the contacts into wall edges, traced points
 * and destroy messages. For a scene node, isectCylNode filters by material, isectCylinder picks
 * probe directions, and checkCylinderInDirection sends short segments from the hull's axis out to
 * its surface, keeping the nearest crossing; a separate vertical trace reports to
 * checkTracedPoint. Gadgets take the shorter path of isectCylinderChecker, an overlap test with
 * the hull's cylinder slice. The visits share the query's position, current material and hitFlag.
 */
#include "game/hero/hshape_cyl.h"

#include "collision/QueryShapes.h"
#include "collision/ShapeNodes.h"
#include "collision/primitiveTests.h"
#include "game/combat/combat.h"
#include "game/hero/hshape_tri.h"
#include "game/hero/nodes.h"
#include "script/collision.h"

#include <cmath>

namespace {

constexpr uint32_t kDestroyable = 0x80000000u;

ePoint3 horizontal(const ePoint3& v)
{
    return ePoint3(v.x, v.y, 0.0f);
}

float horizontalLength(const ePoint3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// The upper 3x3 of a row-vector matrix applied to a direction.
ePoint3 rotateOnly(const eMatrix4& m, const ePoint3& v)
{
    return ePoint3(m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z, m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z,
                   m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z);
}

// The contact-slice bits replace those createEdge set; the active bit stays.
void setSliceBits(eEdge& edge, uint32_t bits)
{
    edge.flags = (edge.flags & ~(eEdge::LOWER_CONE | eEdge::CYLINDER | eEdge::UPPER_CONE)) | bits;
}

} // namespace

// ---- eTraceCylinderAndGetClosest

void eTraceCylinderAndGetClosest::setPlacement(const eSRP& srp)
{
    srp.toInverseMatrix4(inversePlacement);
    srp.toMatrix4(placement);
}

// Works in the node's frame, so r and h are the node's own unscaled sizes. setPlacement must have
// run first, as both matrices come from it.
int eTraceCylinderAndGetClosest::traceCylinder(const ePoint3& from, const ePoint3& to, float r, float h)
{
    ePoint3 f, t;
    inversePlacement.xform43(f, from);
    inversePlacement.xform43(t, to);
    eTraceCrossing crossings[4];
    const int n = segmentCylinder(f, t, r, h, crossings);
    for (int i = 0; i < n; ++i)
        hit(crossings[i].point, crossings[i].plane);
    return 0;
}

void eTraceCylinderAndGetClosest::hit(const ePoint3& point, const ePlane& plane)
{
    ePoint3 w;
    placement.xform43(w, point);
    const float dist = horizontalLength(w - referencePoint);
    // The first crossing is taken at any distance; a later one must be strictly nearer, so a tie
    // keeps the earlier. Height plays no part in the distance.
    if (found && !(dist < bestDistance))
        return;
    found = true;
    closestPoint = w;
    bestDistance = dist;
    closestNormal = rotateOnly(placement, plane.n).normalize();
}

// ---- eMIACyilinderTrace

int eMIACyilinderTrace::hit(const ePoint3& point, eGeometry* geometry, int, ePlane& plane)
{
    const ePoint3 rel = objectTransform * point - queryPosition;
    const ePoint3 n = rotateOnly(objectTransform.toMatrix4(), plane.n).normalize();
    if (jumpAttack) {
        // Whatever lies at the hero's feet breaks; nothing becomes ground.
        if (rel.z < 1.0f)
            eDeferredDestroy::send(notifier, geometry);
        return 0;
    }
    // rel is measured from the query's position, which closeIsect adds back at the end. The plane
    // uses the same frame: n = (0, 0, 1) with rel.z = 5 gives d = -5, so rel lies on it.
    owner->checkTracedPoint(geometry, rel, ePlane(n, -(n * rel)));
    return 0;
}

// ---- the query's cylinder visits

int eMurokIA::isectCylNode(eCylNode* node)
{
    materials.setCurrentMaterial(node->getMaterial());
    if (const int r = processCylNode(node))
        return r;
    if (actorsOnly && !insideActor)
        return 0;
    const uint32_t type = materials.getCurrentMaterial()->surfaceType;
    const uint32_t excluded = eMaterialService::NOT_TRACED | eMaterialService::NOT_CHECKED;
    if ((materials.flagsOf(int(type)) & excluded) == excluded)
        return 0;
    ++eMurokIA_isectCylNode;
    // An attacked destroyable node gives no contact edges.
    const bool destroy = enemyKiller && enemyKiller->isAttacking() && (type & kDestroyable);
    // Only the edges are held back: the probes still run and set hitFlag, which the destroy
    // message below depends on.
    if (destroy)
        edgeAccept = false;
    isectCylinder(node);
    const bool jumpAttack = enemyKiller && (type & kDestroyable) && enemyKiller->isJumpAttacking();

    eMIACyilinderTrace trace;
    trace.owner = this;
    trace.queryPosition = position;
    trace.jumpAttack = jumpAttack;
    trace.continueAfterHit = 1;
    trace.setNotifier(notifier);
    trace.noCollideMask = noCollideMask;
    trace.excludedNode = excludedNode;
    trace.start = position - ePoint3(0.0f, 0.0f, 100.0f);
    trace.end = position + ePoint3(0.0f, 0.0f, 200.0f);
    trace.eTracer::isectCylNode(node);

    if (hitFlag) {
        materials.enableCurrMatFlag(1);
        if (destroy)
            eDeferredDestroy::send(notifier, node);
    }
    // The early returns above come before the flag is cleared, so this one reset is enough.
    // Without it the next node would add no edges.
    edgeAccept = true;
    notify(node);
    return 0;
}

void eMurokIA::isectCylinder(eCylNode* node)
{
    const eHShape* h = hull.get();
    if (!h)
        return;
    const ePoint3 A = position + ePoint3(0.0f, 0.0f, h->sliceBase[1] + h->getIthSliceH(1) / 2.0f);
    const float r = node->getRadius(), height = node->getHeight();
    // processCylNode loaded the node's world placement.
    const eSRP placement = objectTransform;
    const ePoint3 B = placement * ePoint3(0.0f, 0.0f, height / 2.0f);
    ePoint3 a;
    placement.rotation.xform(a, ePoint3(0.0f, 0.0f, 1.0f));
    const float hh = std::fabs(placement.scale) * height / 2.0f;
    const float rw = std::fabs(placement.scale) * r;

    ePoint3 d = (A - B).normalize();
    // Dropping the part along the axis leaves the radial direction towards the hull. For an
    // upright node at the origin with radius 10, height 40 and scale 1, and A at (50, 0, 20), the
    // rim points are (10, 0, 40) and (10, 0, 0). The probes use only their heights.
    d = (d - a * (d * a)).normalize();
    const ePoint3 rimTop = B + a * hh + d * rw;
    const ePoint3 rimBottom = B - a * hh + d * rw;
    const ePoint3 e = horizontal(B - A).normalize();

    if (horizontalLength(a) > 0.0001f)
        checkCylinderInDirection(-a, rimTop, rimBottom, placement, r, height);
    checkCylinderInDirection(e, rimTop, rimBottom, placement, r, height);
    const ePoint3 g = horizontal(a).normalize();
    // Tested before normalising: with e along g only a rounding residue is
    // left, which would normalise to a full sideways direction.
    const ePoint3 w = e - g * (g * e);
    // The part of e across the axis: e = (0.6, 0.8, 0) and g = (1, 0, 0) leave (0, 0.8, 0), probed
    // as (0, 1, 0).
    if (w.length() > 0.0001f)
        checkCylinderInDirection(w.normalize(), rimTop, rimBottom, placement, r, height);
}

void eMurokIA::checkCylinderInDirection(const ePoint3& dir, const ePoint3& rimTop, const ePoint3& rimBottom,
                                         const eSRP& placement, float radius, float height)
{
    const eHShape* h = hull.get();
    if (!h)
        return;
    eTraceCylinderAndGetClosest tracer;
    tracer.setPlacement(placement);

    // Phase 1: the hull's cylinder slice.
    const float r1 = h->getIthSliceR1(1);
    const float q = h->getIthSliceH(1) / 2.0f;
    const ePoint3 A = position + ePoint3(0.0f, 0.0f, h->sliceBase[1] + q);
    tracer.referencePoint = A;
    tracer.found = false;
    tracer.bestDistance = 99999.0f;
    const ePoint3 top = A + ePoint3(0.0f, 0.0f, q);
    const ePoint3 bottom = A - ePoint3(0.0f, 0.0f, q);
    tracer.traceCylinder(top, top + dir * r1, radius, height);
    tracer.traceCylinder(bottom, bottom + dir * r1, radius, height);
    // The two probes above miss a node that ends between them, so a rim level inside the slice
    // gets its own. With A.z = 70 and q = 50, a rim at 60 is probed and one at 130 is not.
    for (float z : {rimTop.z, rimBottom.z})
        if (std::fabs(z - A.z) <= q)
            tracer.traceCylinder(ePoint3(A.x, A.y, z), ePoint3(A.x + dir.x * r1, A.y + dir.y * r1, z), radius,
                                 height);
    if (tracer.found) {
        const ePoint3 n = horizontal(tracer.closestNormal).normalize();
        eEdge edge = createEdge(n, tracer.closestPoint, 0.0f, r1);
        setSliceBits(edge, eEdge::CYLINDER);
        if (edgeAccept && processEdge(edge))
            addEdge(edge);
        // Set even when the edge is refused, since isectCylNode sends destroy on this flag.
        hitFlag = true;
    }

    // Phase 2: the lower cone, radius 0 at its base, c at its top. The best
    // distance carries over: a first crossing is kept whatever it is.
    const float c = h->getIthSliceR2(0);
    const float h0 = h->getIthSliceH(0);
    // The cone radii below divide by h0.
    if (!(h0 > 0.0f))
        return;
    const ePoint3 C0 = position + ePoint3(0.0f, 0.0f, h->sliceBase[0]);
    const float z0 = C0.z;
    tracer.found = false;
    tracer.referencePoint = C0;
    const ePoint3 coneTop = C0 + ePoint3(0.0f, 0.0f, h0);
    tracer.traceCylinder(coneTop, coneTop + dir * c, radius, height);
    for (float z : {rimTop.z, rimBottom.z})
        if (std::fabs(z - (z0 + h0 / 2.0f)) <= h0 / 2.0f) {
            // The hull's radius at this level, growing linearly from 0: c = 30, h0 = 20 and a
            // level 5 above the base give 7.5.
            const float k = c * (z - z0) / h0;
            const ePoint3 from(C0.x, C0.y, z);
            tracer.traceCylinder(from, from + dir * k, radius, height);
        }
    // At or below the base the edge's radius would be zero or negative.
    if (tracer.found && tracer.closestPoint.z > z0) {
        const ePoint3 n = horizontal(tracer.closestNormal).normalize();
        eEdge edge = createEdge(n, tracer.closestPoint, 0.0f, c * (tracer.closestPoint.z - z0) / h0);
        setSliceBits(edge, eEdge::LOWER_CONE);
        if (edgeAccept && processEdge(edge))
            addEdge(edge);
        hitFlag = true;
    }
}

int eMurokIA::isectCylinderChecker(eCollisionCylinder* shape)
{
    const eHShape* h = hull.get();
    // Cleared ahead of the early return, so the type of the node visited before is not taken for
    // the gadget's; currentType then gives 0.
    materials.setCurrentMaterial(nullptr);
    if (!h)
        return 0;
    const float hH = h->getIthSliceH(1), hR = h->getIthSliceR1(1);
    const ePoint3 A = position + ePoint3(0.0f, 0.0f, h->sliceBase[1] + hH / 2.0f);
    const ePoint3 P = shape->getWorldPos();
    const float ch = shape->getHeight(), cr = shape->getRadius();
    const bool heroResponse = shape->iSHeroResponsable();
    if (cylinder_cylinder(*this, hR, hH, A, cr, ch, P)) {
        if (heroResponse) {
            ePoint3 n = horizontal(A - P);
            const float dist = n.length();
            n = n.normalize();
            // The third argument is the gap from the hull's axis to the gadget's side: axes 35
            // apart and a radius of 20 give 15.
            eEdge edge = createEdge(n, A, std::fabs(dist - cr), h->getIthSliceR2(0));
            addEdge(edge);
        }
        shape->setIsHeroCollision(1);
    }
    // Independent of the overlap test: it is enough that the position lies over the gadget's
    // circle.
    if (heroResponse && shape->canStandOn && horizontalLength(position - P) < cr) {
        // P is the gadget's centre, and both caps are passed relative to the position: P.z = 10,
        // ch = 20 and position.z = 15 give 5 for the top and -15 for the bottom.
        const float top = P.z + ch / 2.0f - position.z;
        checkTracedPoint(nullptr, ePoint3(0.0f, 0.0f, top), ePlane(ePoint3(0.0f, 0.0f, 1.0f), -top));
        const float bottom = P.z - ch / 2.0f - position.z;
        checkTracedPoint(nullptr, ePoint3(0.0f, 0.0f, bottom), ePlane(ePoint3(0.0f, 0.0f, -1.0f), bottom));
    }
    return 0;
}
