/*
 * Feeds each query's own size and placement, together with those of the object it meets, to a
 * primitive test that reports contacts through the query. The node tests of the sphere and
 * cylinder queries share one order: the skip test, the primitive test, notify, then the answer.
 * objectTransform is read only after the skip test has passed, since it must hold the node's frame
 * by then. The upright cylinder is measured from its middle and the oriented one from its base, so
 * code that passes between them has to shift by half the height.
 */
#include "collision/QueryShapes.h"

#include "collision/BoxTri.h"
#include "collision/CylinderTri.h"
#include "collision/ShapeNodes.h"
#include "collision/SphereTri.h"
#include "collision/primitiveTests.h"
#include "script/collision.h"

#include <cmath>
#include <limits>

unsigned eMurokIA_isectMesh = 0;
unsigned eMurokIA_isectCylNode = 0;
unsigned eMurokIA_isectSphNode = 0;
unsigned eMurokIA_iterateColliders = 0;

namespace {

// A box that no other box overlaps: nothing in the object is reached.
eBox3 emptyBox()
{
    const float inf = std::numeric_limits<float>::infinity();
    return eBox3(ePoint3(inf, inf, inf), ePoint3(-inf, -inf, -inf));
}

// A test's answer: 1 ends the object after a contact unless the query goes
// on after hits.
int answer(const eIsectAction& q, bool met)
{
    // Any non-zero continueAfterHit goes on here, while eBoxIsectAction::hit goes on only for 1.
    return met && !q.continueAfterHit ? 1 : 0;
}

// A sphere node's world radius: the node lies in its frame, whose scale
// applies to it as it does to the node's box.
float sphereNodeRadius(const eSphNode* node, const eSRP& frame)
{
    // The absolute value keeps the radius positive under a mirroring scale: radius 2 at scale -1.5
    // gives 3.
    return node->radius * std::fabs(frame.scale);
}

} // namespace

// --- sphere ---

eBox3 eSphereIsectAction::getBox()
{
    return eBox3(ePoint3(centre.x - radius, centre.y - radius, centre.z - radius),
                 ePoint3(centre.x + radius, centre.y + radius, centre.z + radius));
}

void eSphereIsectAction::localizeShapeBound()
{
    ePoint3 turned;
    localizeSphere(turned);
}

// Undoes the placement in reverse order: move, turn, then scale. With scale 2, radius 3 and a
// turned centre of (10, 0, 0), the local centre is (5, 0, 0) and the local radius 1.5, so the box
// spans 3.5 to 6.5 in x. A scale of -2 puts the centre at -5 but keeps the radius at 1.5.
void eSphereIsectAction::localizeSphere(ePoint3& turned)
{
    const eSRP& t = objectTransform;
    if (t.scale == 0.0f || !std::isfinite(t.scale)) {
        // A flattened object has no inverse: it meets nothing.
        localBox = emptyBox();
        return;
    }
    // The conjugate undoes the rotation only while the quaternion has unit length.
    const eQuat back(-t.rotation.x, -t.rotation.y, -t.rotation.z, t.rotation.w);
    // turned still has world lengths, so it compares with the unscaled radius; only c is in the
    // object's own units.
    back.xform(turned, centre - t.position);
    ePoint3 c = turned * (1.0f / t.scale);
    const float r = radius / std::fabs(t.scale);
    localBox = eBox3(ePoint3(c.x - r, c.y - r, c.z - r), ePoint3(c.x + r, c.y + r, c.z + r));
}

int eSphereIsectAction::processTri(eTriMesh* mesh, int t, int t1, int t2)
{
    return answer(*this, sphere_vertices(*this, radius, centre, mesh, objectTransform, t, t1, t2));
}

int eSphereIsectAction::processSphNode(eSphNode* node)
{
    // A non-zero result leaves before the transform is loaded, so callers must return it without
    // using objectTransform.
    if (const int r = processNode(node))
        return r;
    loadParentTransform(node);
    return 0;
}

int eSphereIsectAction::isectSphNode(eSphNode* node)
{
    if (const int r = processSphNode(node))
        return r;
    ++eMurokIA_isectSphNode;
    const bool met =
        sphere_sphere(*this, radius, centre, sphereNodeRadius(node, objectTransform), objectTransform.position);
    // Runs after a miss as well as after a contact, but not for a node that the skip test turned
    // away.
    notify(node);
    return answer(*this, met);
}

int eSphereIsectAction::isectCylNode(eCylNode* node)
{
    if (const int r = processCylNode(node))
        return r;
    const bool met = ocylinder_sphere(*this, objectTransform, node->radius, node->height, centre, radius);
    notify(node);
    return answer(*this, met);
}

int eSphereIsectAction::isectSphereChecker(eCollisionSphere* shape)
{
    // Answers 0 rather than 1, so the search goes on past a shape that is left out, and the
    // counter below does not include it.
    if (!allCheckers && !shape->iSHeroResponsable())
        return 0;
    ++eMurokIA_isectSphNode;
    return answer(*this, sphere_sphere(*this, radius, centre, shape->getRadius(), shape->getWorldPos()));
}

int eSphereIsectAction::isectCylinderChecker(eCollisionCylinder* shape)
{
    if (!allCheckers && !shape->iSHeroResponsable())
        return 0;
    // cylinder_sphere takes the cylinder first and the sphere second whichever of them is the
    // query, so here the shape's values lead.
    return answer(*this,
                  cylinder_sphere(*this, shape->getRadius(), shape->getHeight(), shape->getWorldPos(), radius, centre));
}

// --- upright cylinder ---

eBox3 eCylinderIsectAction::getBox()
{
    // With radius 1, height 4 and centre.z 10 the box spans 8 to 12 in z.
    return eBox3(ePoint3(centre.x - radius, centre.y - radius, centre.z - height * 0.5f),
                 ePoint3(centre.x + radius, centre.y + radius, centre.z + height * 0.5f));
}

int eCylinderIsectAction::processTri(eTriMesh* mesh, int t, int t1, int t2)
{
    return answer(*this, cylinder_vertices(*this, radius, height, centre, mesh, objectTransform, t, t1, t2));
}

int eCylinderIsectAction::isectSphNode(eSphNode* node)
{
    if (const int r = processSphNode(node))
        return r;
    const bool met = cylinder_sphere(*this, radius, height, centre, sphereNodeRadius(node, objectTransform),
                                     objectTransform.position);
    notify(node);
    return answer(*this, met);
}

int eCylinderIsectAction::cylinderPair(eCylNode* node, const eSRP& own)
{
    // Each order has its own variable because a direct || would skip the second test once the
    // first had met. The second order therefore runs even for a query that stops at its first hit,
    // and hit may be called again after a contact.
    const bool first =
        ocylinder_ocylinder(*this, own, radius, height, objectTransform, node->radius, node->height, node);
    const bool second =
        ocylinder_ocylinder(*this, objectTransform, node->radius, node->height, own, radius, height, node);
    notify(node);
    return answer(*this, first || second);
}

// The pair test measures a cylinder up from its base, so the centre is lowered by half the height:
// centre.z 10 and height 4 give a base at 8 and a top at 12, the same span as getBox.
int eCylinderIsectAction::isectCylNode(eCylNode* node)
{
    if (const int r = processCylNode(node))
        return r;
    // The middle of its base, upright, unscaled.
    const eSRP own(eQuat(0.0f, 0.0f, 0.0f, 1.0f), centre - ePoint3(0.0f, 0.0f, height / 2), 1.0f);
    return cylinderPair(node, own);
}

// Unlike the sphere query, this one does not ask iSHeroResponsable, so shapes without a hero
// response are tested too.
int eCylinderIsectAction::isectSphereChecker(eCollisionSphere* shape)
{
    return answer(*this, cylinder_sphere(*this, radius, height, centre, shape->getRadius(), shape->getWorldPos()));
}

int eCylinderIsectAction::isectCylinderChecker(eCollisionCylinder* shape)
{
    return answer(*this, cylinder_cylinder(*this, radius, height, centre, shape->getRadius(), shape->getHeight(),
                                           shape->getWorldPos()));
}

// --- oriented cylinder ---

eBox3 eOCylinderIsectAction::getBox()
{
    // Bounds the turned box around the cylinder, not the cylinder itself, so it can be larger than
    // needed. Radius 1 and height 4 with the axis turned onto world x, placed at the origin with
    // scale 1, give 0 to 4 in x and -1 to 1 in z.
    eBox3 out;
    placement.toMatrix4().xform43(out, eBox3(ePoint3(-radius, -radius, 0.0f), ePoint3(radius, radius, height)));
    return out;
}

int eOCylinderIsectAction::processTri(eTriMesh* mesh, int t, int t1, int t2)
{
    return answer(*this, ocylinder_vertices(*this, radius, height, placement, mesh, objectTransform, t, t1, t2));
}

int eOCylinderIsectAction::isectSphNode(eSphNode* node)
{
    if (const int r = processSphNode(node))
        return r;
    const bool met = ocylinder_sphere(*this, placement, radius, height, objectTransform.position,
                                      sphereNodeRadius(node, objectTransform));
    notify(node);
    return answer(*this, met);
}

int eOCylinderIsectAction::isectCylNode(eCylNode* node)
{
    if (const int r = processCylNode(node))
        return r;
    // placement already has its origin at the base, so it needs no half-height shift; the radius
    // and height are the inherited ones.
    return cylinderPair(node, placement);
}

int eOCylinderIsectAction::isectSphereChecker(eCollisionSphere* shape)
{
    return answer(*this,
                  ocylinder_sphere(*this, placement, radius, height, shape->getWorldPos(), shape->getRadius()));
}

int eOCylinderIsectAction::isectCylinderChecker(eCollisionCylinder*)
{
    return 0;
}

// --- box ---

eBoxIsectAction::eBoxIsectAction(eBox3 box_, ePoint3 position_, eQuat rotation_)
    : box(box_), rotation(rotation_), position(position_)
{
}

// Keeps neither point nor plane. The return value is the stop signal: 1 ends the work, 0 asks for
// more.
int eBoxIsectAction::hit(const ePoint3&, eGeometry*, int, ePlane&)
{
    hitFlag = true;
    return continueAfterHit == 1 ? 0 : 1;
}

eBox3 eBoxIsectAction::getBox()
{
    // The bound of what box_tri tests: the box's size centred on the
    // position, whatever its own offset.
    const ePoint3 h = boxHalfExtents(box);
    // A negative half extent would turn the box from -e to e inside out, with its low corner above
    // its high one.
    const ePoint3 e(std::fabs(h.x), std::fabs(h.y), std::fabs(h.z));
    eBox3 out;
    eSRP(rotation, position, 1.0f).toMatrix4().xform43(out, eBox3(-e, e));
    return out;
}

int eBoxIsectAction::processTri(eTriMesh* mesh, int t, int t1, int t2)
{
    // Not passed through answer, because hit has already weighed continueAfterHit.
    return box_tri(*this, rotation, position, box, mesh, objectTransform, t, t1, t2);
}

// Returns before any skip test or notify, so a box query leaves no trace on the shape nodes it
// reaches.
int eBoxIsectAction::isectSphNode(eSphNode*)
{
    return 0;
}

int eBoxIsectAction::isectCylNode(eCylNode*)
{
    return 0;
}

int eBoxIsectAction::isectSphereChecker(eCollisionSphere*)
{
    return 0;
}

int eBoxIsectAction::isectCylinderChecker(eCollisionCylinder*)
{
    return 0;
}
