// The segment probes of hero physics and of everything else that asks "what
// is above and below here": eFreeDirTrace keeps the nearest surface above a
// ceiling threshold and the nearest one below a ground threshold,
// eVerticalTrace does the same for vertical segments with two shortcuts, and
// eCheckGround keeps only the highest surface crossed.
//
// Probes are built on the caller's stack, filled, run and read back; none is
// registered and none allocates. The records are the answer: hit never
// raises the query's hit flag, so the run's boolean result means nothing.
// Points and normals in the records are world values, though the crossings
// arrive in the visited object's own space.
#pragma once

#include "collision/PhysicProp.h"
#include "collision/Tracer.h"
#include "core/SRP.h"

class eGeometry;

// The surface property of a geometry's material; null without one.
const ePhysicProp* physicPropOf(const eGeometry* geometry);

// A crossing's point in world space: the placement's matrix applied to it.
ePoint3 worldPointOf(const eSRP& placement, const ePoint3& p);

// The rotation about z that faces straight into a face crossed by a ray:
// the face's world normal n is turned against the ray's direction, and
// rotation is written only when the normal's horizontal component is longer than
// least (a horizontal face gives no facing). True when written.
bool faceRotation(ePoint3 n, const ePoint3& ray, float least, eQuat& rotation);

// Surface-type bits (ePhysicProp::surfaceType).
enum : uint32_t {
    SURFACE_WATER = 0x10000000,
    SURFACE_HURTING = 0x20000000,
    SURFACE_SWAMP = 0x40000000,
    SURFACE_DESTROYABLE = 0x80000000,
};

// True when the geometry's material holds any of the surface bits.
bool hasSurfaceBits(const eGeometry* geometry, uint32_t bits);

// Whether the segment from s to e, whose ends share x and y, certainly does
// not cross the triangle p0 p1 p2 as segmentTriangle decides it: where the
// triangle's normal surely points along z, that test drops z and the crossing
// keeps the segment's own x and y, so the inside test needs no plane. False
// where it cannot tell (the full test decides).
bool verticalMisses(const ePoint3& s, const ePoint3& e, const ePoint3& p0, const ePoint3& p1, const ePoint3& p2);

// Whether the probes turn triangles away with verticalMisses before the full
// test (the answers are the same; tests compare the two).
void setVerticalShortcut(bool on);
bool verticalShortcut();

class eFreeDirTrace : public eTracer {
public:
    // The ceiling record: the lowest crossing strictly above the ceiling
    // threshold; type -1 while there is none.
    int ceilingType = -1;
    ePoint3 ceilingPoint{0, 0, 0};
    ePoint3 ceilingNormal{0, 0, 0};
    // The ground record: the highest crossing strictly below the ground
    // threshold that is not skipped; type -1 while there is none.
    int groundType = -1;
    ePoint3 groundPoint{0, 0, 0};
    ePoint3 groundNormal{0, 0, 0};
    float ceilingThreshold = 0.0f;
    float groundThreshold = 0.0f;
    // Ground crossings on water (bit 28) or hurting (bit 29) surfaces are
    // passed over; ceilings never are.
    bool skipWater = false;
    bool skipHurting = false;
    // The first index-list position of the crossed triangle; -1 for shape
    // nodes and without a record.
    int ceilingTriangle = -1;
    eGeometry* ceilingGeometry = nullptr;
    int groundTriangle = -1;
    eGeometry* groundGeometry = nullptr;
    uint32_t groundSoundMaterial = 0;

    // Every collider is visited, not only up to the first hit.
    eFreeDirTrace() { continueAfterHit = 1; }

    // Forgets both records; thresholds, skip flags and segment stay.
    void reset();

    // Classifies one crossing; always 0, the walk goes on.
    int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane) override;
    using eTracer::hit;
    // The colliders whose broad-phase height range cannot hold a better
    // record are not visited.
    bool iterateColliders(eALBox* box) override;
    // The tracer's triangle test, a triangle that certainly gives no
    // crossing with a vertical segment turned away first (verticalMisses).
    int processTri(eTriMesh* mesh, int tri, int t1, int t2) override;
    using eTracer::processTri;

private:
    static bool mayHoldRecord(eIsectAction& query, eNode* collider);
};

// A probe whose segment is vertical (start and end share x and y). A mesh at
// the identity world placement has its box tree tested against the world
// vertical line directly, without carrying the segment into its frame.
class eVerticalTrace : public eFreeDirTrace {
public:
    static const eSRP identityPlacement;

    // Sets identity for the mesh (the tracer's walk reads it).
    int isectABNodesOfMesh(eTriMesh* mesh) override;
};

// The hero's own vertical traces (environment history, ceiling hanging).
// The hero's other queries visit collision-mesh gadgets their own way; this
// one keeps the plain tree walk.
class eHeroVerticalTrace : public eVerticalTrace {
public:
    int isectMeshChecker(eCollisionMesh* shape) override;
};

// Keeps the highest crossing that is not water, whatever the segment's
// direction. Users set continue-after-hit to 1 and run it over colliders.
class eCheckGround : public eTracer {
public:
    bool found = false;
    ePoint3 point{0, 0, 0};
    ePoint3 normal{0, 0, 0};

    int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane) override;
    using eTracer::hit;
    // As eFreeDirTrace's.
    int processTri(eTriMesh* mesh, int tri, int t1, int t2) override;
    using eTracer::processTri;
};
