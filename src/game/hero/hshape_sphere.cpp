// The hero query against spheres: collision-only sphere nodes of the scene
// (both cones and the cylinder band of the hull) and the sphere gadgets of
// actors (the hull's cylinder only). Every contact becomes a tangent edge in
// the actor pool; a sphere's upper half may be traced as ground, middle or
// ceiling.
#include "collision/QueryShapes.h"
#include "collision/ShapeNodes.h"
#include "collision/primitiveTests.h"
#include "core/Logf.h"
#include "game/combat/combat.h"
#include "game/hero/hshape_tri.h"
#include "game/hero/nodes.h"
#include "script/collision.h"

#include <cmath>
#include <iostream>
#include <ostream>

namespace {

constexpr uint32_t kDestroyable = 0x80000000u;

bool destroyableWarned = false;

// The upper half of the sphere (centre, r) where the vertical line through
// the query's position meets it.
void traceSphereTop(eMurokIA& q, eGeometry* geometry, const ePoint3& centre, float r)
{
    const ePoint3& at = q.position;
    const ePoint3 w(at.x - centre.x, at.y - centre.y, 0.0f);
    const float w2 = w.x * w.x + w.y * w.y;
    if (!(w2 < r * r))
        return;
    const float h = std::sqrt(r * r - w2);
    const ePoint3 top(at.x, at.y, centre.z + h);
    const ePoint3 n = ePoint3(w.x, w.y, h).normalize();
    q.checkTracedPoint(geometry, top - at, ePlane(n, -(n * top)));
}

} // namespace

int eMurokIA::isectSphNode(eSphNode* sn)
{
    materials.setCurrentMaterial(sn->getMaterial());
    if (const int r = processSphNode(sn))
        return r;
    if (actorsOnly && !insideActor)
        return 0;
    const uint32_t type = currentType();
    const uint32_t excluded = eMaterialService::NOT_TRACED | eMaterialService::NOT_CHECKED;
    if ((materials.flagsOf(int(type)) & excluded) == excluded)
        return 0;
    ++eMurokIA_isectSphNode;
    if ((type & kDestroyable) && !destroyableWarned) {
        destroyableWarned = true;
        std::cout << "WARNING : destroyable material on eSphNode[" << sn->getName() << "]" << std::endl;
        std::cout << "          some artifacts may ocurre..." << std::endl;
    }
    // An attacked destroyable sphere neither blocks nor is stood on.
    const bool attack = enemyKiller && enemyKiller->isAttacking() && (type & kDestroyable);
    if (attack)
        responsive = false;

    const eHShape* h = hull.get();
    // processSphNode loaded the placement the sphere is centred on.
    const ePoint3 C = objectTransform.position;
    const float r = sn->getRadius() * std::fabs(objectTransform.scale);
    const float top = C.z + r, bottom = C.z - r;
    if (h) {
        const ePoint3 b0 = h->getIthSliceWorldCenter(0, position);
        const ePoint3 b1 = h->getIthSliceWorldCenter(1, position);
        const ePoint3 b2 = h->getIthSliceWorldCenter(2, position);
        const float H0 = h->getIthSliceH(0), H1 = h->getIthSliceH(1), H2 = h->getIthSliceH(2);
        coneSphere(top, bottom, b0, H0, h->getIthSliceR2(0), sn);
        coneSphere(top, bottom, b2 + ePoint3(0.0f, 0.0f, H2), -H2, h->getIthSliceR1(2), sn);
        // The cylinder band: a sphere wholly within its height.
        if (top < b1.z + H1 && bottom > b1.z) {
            const ePoint3 v = b1 - C;
            const float L = v.length();
            if (L != 0.0f) {
                eEdge edge = createEdge(v / L, b1, std::fabs(L - r), h->getIthSliceR2(0));
                hitFlag = true;
                if (processEdge(edge))
                    addEdge(edge);
            }
        }
    }
    if (hitFlag) {
        materials.enableCurrMatFlag(1);
        if (attack)
            eDeferredDestroy::send(notifier, sn);
    }
    notify(sn);
    if (responsive)
        traceSphereTop(*this, sn, C, r);
    responsive = true;
    return 0;
}

void eMurokIA::coneSphere(float top, float bottom, ePoint3 apex, float H, float R, eSphNode* sn)
{
    const ePoint3 C = objectTransform.position;
    const float r = sn->getRadius() * std::fabs(objectTransform.scale);
    ePoint3 hv(C.x - apex.x, C.y - apex.y, 0.0f);
    const float d = hv.length();
    const ePoint3 hn = d > 0.0f ? hv / d : ePoint3(0.0f, 0.0f, 0.0f);
    const float zc = apex.z + H;

    if (bottom < zc && zc < top) {
        // The rim: the sphere's section at the rim level, its point nearest
        // the axis.
        const float rho = std::sqrt(std::fabs(r * r - (zc - C.z) * (zc - C.z)));
        if (d <= R + r) {
            eEdge edge = createEdge(-hn, ePoint3(apex.x, apex.y, zc), d - rho, R);
            hitFlag = true;
            if (processEdge(edge))
                addEdge(edge);
        }
        return;
    }
    // The side: across the apex level, or wholly between apex and rim. The
    // upper cone (H < 0) is tested in that band as well, as the lower one is:
    // otherwise a small sphere at head height would pass into the hull.
    const bool acrossApex = top > apex.z && apex.z > bottom;
    const bool within = H > 0.0f ? bottom > apex.z && top < zc : bottom > zc && top < apex.z;
    if (acrossApex || within) {
        const ePoint3 g = hn * R + ePoint3(0.0f, 0.0f, H);
        const ePoint3 n = (-((g ^ hn) ^ g)).normalize();
        if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f)
            return;
        const ePoint3 Q = C - n * (n * (C - apex));
        const float delta = (Q - C).length();
        if (delta < r) {
            const float rho = std::sqrt(std::fabs(r * r - (Q.z - C.z) * (Q.z - C.z)));
            const float k = R * (Q.z - apex.z) / H;
            eEdge edge = createEdge(hn, ePoint3(C.x, C.y, Q.z), rho, k);
            hitFlag = true;
            if (processEdge(edge))
                addEdge(edge);
        }
        return;
    }
    if (bottom >= zc || top <= apex.z + 0.001f)
        return;
    std::ostream& log = logStream();
    log << " --- unknown sphere cone case ---" << std::endl;
    log << " top Sphere : " << top << std::endl;
    log << " bot Sphere : " << bottom << std::endl;
    log << " center.z   : " << apex.z << std::endl;
    log << " H          : " << H << std::endl;
    log << " sph center : " << "(" << C.x << ", " << C.y << ", " << C.z << ")" << std::endl;
    log << " sph R      : " << r << std::endl;
}

int eMurokIA::isectSphereChecker(eCollisionSphere* cs)
{
    materials.setCurrentMaterial(nullptr);
    const eHShape* h = hull.get();
    if (!h)
        return 0;
    const float H1 = h->getIthSliceH(1), R1 = h->getIthSliceR1(1);
    const ePoint3 M = h->getIthSliceWorldCenter(1, position) + ePoint3(0.0f, 0.0f, 0.5f * H1);
    const ePoint3 S = cs->getWorldPos();
    const float r = cs->getRadius();
    const bool heroResponse = cs->iSHeroResponsable();
    if (cylinder_sphere(*this, R1, H1, M, r, S)) {
        if (heroResponse) {
            const ePoint3 v(M.x - S.x, M.y - S.y, 0.0f);
            const float L = v.length();
            if (L != 0.0f) {
                // A gadget's edge blocks whatever its material.
                eEdge edge = createEdge(v / L, M, std::fabs(L - r), h->getIthSliceR2(0));
                addEdge(edge);
            }
        }
        cs->setIsHeroCollision(1);
    }
    // Stood on, but never the ground's owner.
    if (heroResponse && cs->canStandOn)
        traceSphereTop(*this, nullptr, S, r);
    return 0;
}
