// eMurokIA: the hero's collision query. Every movement mode embeds one and
// runs it one or several times a frame: setPosition, beginIsect, the scene
// walk (iterateColliders), closeIsect, then the wall, ground and ceiling
// responses and their getters. The query stands the hero's hull (eHShape) at
// the test position and adds a vertical trace segment from 100 below it to
// 200 above it; traced points become ground, ceiling, middle and water
// candidates (checkTracedPoint), contacts of the hull become contact edges
// (eEdge) in two shared pools.
//
// The query's frame (set-up, boxes, visits, merge) is in hshape_tri.cpp; the
// triangle tests and contact edges in hshape_contact.cpp; the wall, ground
// and ceiling resolution in hshape_resolve.cpp; spheres in hshape_sphere.cpp;
// cylinders in hshape_cyl.cpp.
//
// The edge pools and the sort centre are shared by all instances: only one
// query runs at a time, from setPosition to its last response. The visit
// counters are those of collision/QueryShapes.h. Messages raised during the
// walk never reach a handler inside it: "destroy" goes through
// eDeferredDestroy, "decrease_energy_position" waits for closeIsect.
#pragma once

#include "collision/Plane.h"
#include "collision/isectAction.h"
#include "core/Matrix.h"
#include "core/Point.h"
#include "game/hero/materialService.h"

#include <cstdint>
#include <vector>

class eHShape;
class eEnemyKiller;
class eMurokIA;
struct ePhysicProp;
class eSphNode;
class eCollisionSphere;

// A contact edge: a segment of an obstacle's outline near the hull, in world
// space, with the hull radius at the contact's height and the obstacle's
// normal there. Projections work in the horizontal plane.
struct eEdge {
    enum : uint32_t { ACTIVE = 0x1, LOWER_CONE = 0x2, CYLINDER = 0x4, UPPER_CONE = 0x8 };

    ePoint3 p0{0, 0, 0}, p1{0, 0, 0};
    uint32_t flags = 0;
    float radius = 0.0f;
    float projX = 0.0f, projY = 0.0f;
    bool projInside = false;
    float projT = 0.0f;
    ePoint3 normal{0, 0, 0};

    // The sort centre of compare, set by eMurokIA::setPosition.
    static ePoint3 centerCompare;

    // The foot of the perpendicular from c onto the edge's line (x and y);
    // an edge shorter than 0.001 leaves the point as it was.
    void computeProjection(const ePoint3& c);
    // The unit horizontal direction from c's side of the line towards the
    // line (z = 0); needs a prior computeProjection. Not normalised for an
    // edge of no horizontal length.
    ePoint3 getNormal(const ePoint3& c) const;
    // Active edges first; among active ones the farthest line from the sort
    // centre first, so the nearest comes last.
    static int compare(const eEdge& a, const eEdge& b);
    static int compare(const void* a, const void* b);
};

// Stands in for the query's own work in tests: each call replaces the step named, and writes the query's result fields directly.
struct eMurokIAScript {
    virtual ~eMurokIAScript() = default;
    virtual void collide(eMurokIA&) {}        // replaces the scene walk of iterateColliders (between beginIsect and closeIsect)
    virtual void wallResponse(eMurokIA&) {}   // replaces computeWallResponse
    virtual void groundResponse(eMurokIA&) {} // replaces computeGroundResponse
    virtual void ceilResponse(eMurokIA&) {}   // replaces computeCeilResponse (both forms)
};

class eMurokIA : public eIsectAction {
public:
    enum { CEIL = 0, MIDDLE = 1, GROUND = 2 };
    // Ground and ceiling types besides surface-type words.
    enum { TYPE_NONE = -1, TYPE_SLOPE = -5 };
    // Band limits of traced points above the position.
    static constexpr float GROUND_BAND = 30.0f;
    static constexpr float CEIL_BAND = 60.0f;
    static constexpr int SLICE_POOL = 32;
    static constexpr int WALL_POOL = 3 * SLICE_POOL;
    static constexpr int ACTOR_POOL = 16;
    static constexpr int MERGED_POOL = WALL_POOL + ACTOR_POOL;

    eMaterialService materials;
    // The world trace and hull boxes in the space of the visited geometry.
    eBox3 localTraceBox{ePoint3(1, 0, 0), ePoint3(0, 0, 0)};
    eBox3 localHullBox{ePoint3(1, 0, 0), ePoint3(0, 0, 0)};
    // World matrix of the visited mesh: its vertices into world space.
    eMatrix4 geometryMatrix{};
    eBox3 worldHullBox{ePoint3(1, 0, 0), ePoint3(0, 0, 0)};
    eBox3 worldTraceBox{ePoint3(1, 0, 0), ePoint3(0, 0, 0)};
    eBox3 queryBox{ePoint3(1, 0, 0), ePoint3(0, 0, 0)};
    ePoint3 traceTop{0, 0, 200};
    ePoint3 traceBottom{0, 0, -100};
    // A child of the hero actor; read null once it has gone.
    eWeakRef<eHShape> hull;
    ePoint3 position{0, 0, 0};
    bool traceEnabled = true;
    bool contactsEnabled = true;
    bool flatEdgesOnly = true;
    bool actorsOnly = false;
    bool insideActor = false;
    bool skipWater = false;
    int ceilState = 0;
    int middleState = 0; // 0 none, 1 walkable, 2 too steep
    int groundState = 0; // likewise
    // Relative to the position during the walk, world after closeIsect.
    ePoint3 tracedPoints[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    ePoint3 groundNormal{0, 0, 1};
    ePoint3 ceilNormal{0, 0, -1};
    float slopeLimit = 0.0f; // cosine of the walkable slope
    ePoint3 waterPoint{0, 0, 0}; // relative to the position
    float waterTop = 0.0f, waterBottom = 0.0f;
    // The push direction last computed for each merged edge; zeroed by
    // beginIsect, so the acute test never reads an earlier query's.
    ePoint3 edgeDirection[MERGED_POOL];
    int sliceEdgeCount[3] = {0, 0, 0};
    int edgeCount = 0;
    // Pool entry of the slice being tested (slice x 32) and its count.
    int slicePoolBase = 0, slicePoolCount = 0;
    bool acuteSet = false, acuteLowerCone = false, acuteUpperCone = false, locked = false;
    // -1, or the merged edge at which the wall resolution unlocked.
    int unlockIndex = -1;
    // Only during the first resolution pass.
    bool unlockEnabled = false;
    int actorEdgeCount = 0;
    int currentSlice = 0;
    ePoint3 wallResponse{0, 0, 0};
    ePoint3 groundResponse{0, 0, 0};
    ePoint3 ceilResponse{0, 0, 0};
    // The ground geometry may be destroyed while the hero stands on it.
    eWeakRef<eGeometry> groundOwner;
    eRef<eEnemyKiller> enemyKiller;
    // Inside the ground material; valid until the next beginIsect.
    ePhysicProp* groundProp = nullptr;
    int groundType = TYPE_NONE;
    int ceilType = TYPE_NONE;
    // The geometry being visited gives the hero a response.
    bool responsive = true;
    // Contact edges of cylinder visits may be pooled.
    bool edgeAccept = true;
    // Null in the game.
    eMurokIAScript* script = nullptr;
    // Points of "decrease_energy_position" raised during the walk, sent in
    // order by closeIsect.
    std::vector<ePoint3> pendingHurt;

    // Wall edges, 32 per slice; after closeIsect the merged, sorted list of
    // up to 112.
    static eEdge _wallEdge[MERGED_POOL];
    // Contacts with collision spheres and cylinders.
    static eEdge _actorEdge[ACTOR_POOL];
    static int _InstanceCount;
    // -cos 30 degrees: a push more than 150 degrees from the escape
    // direction locks the hero.
    static const float LOCK_ANGLE_THRESHOLD;

    // The three options on, no-collide mask 32.
    eMurokIA();
    ~eMurokIA() override;
    eMurokIA(const eMurokIA&) = delete;
    eMurokIA& operator=(const eMurokIA&) = delete;

    // Binds the query to the hero: hull, attack gadget, trace segment, slope
    // limit of 30 degrees, water and hurt options from the eHistory gadget,
    // which the actor must own.
    void initialize(Actor* actor);
    void setSlopeLimit(float degrees);
    void setWaterDetect(float bottom, float top);
    void restart();
    void setPosition(const ePoint3& p);
    void beginIsect();
    // Traced points to world, edges merged and sorted, queued messages sent.
    void closeIsect(int);

    // ---- the visits of the scene walk (hshape_tri.cpp)
    bool iterateColliders(eALBox* box) override;
    eBox3 getBox() override;
    void localizeShapeBound() override;
    int isectMesh(eTriMesh* mesh) override;
    int isectMeshChecker(eCollisionMesh* shape) override;
    int isectActor(Actor* actor) override;
    int processActor(Actor* actor) override;

    // ---- triangles and contact edges (hshape_contact.cpp)
    // One candidate triangle: traced, then each slice tested; always 0.
    int processTri(eTriMesh* mesh, int first, int, int) override;
    // The current slice against the triangle p0 p1 p2 (world).
    void coneTri(const ePoint3& p0, const ePoint3& p1, const ePoint3& p2, const ePlane& plane);
    // A clipped edge P Q (relative to the slice's base centre) against the
    // lower or upper cone of radius R and height H; r the contact radius.
    static bool edgeLowerCone(float& r, const ePoint3& P, const ePoint3& Q, const float& R, const float& H);
    static bool edgeUpperCone(float& r, const ePoint3& P, const ePoint3& Q, const float& R, const float& H);
    // A clipped edge P Q (relative to the slice axis) within R1 + 5 of the
    // cylinder's axis.
    static bool cylinderSliceContact(const ePoint3& P, const ePoint3& Q, float R1);
    // A traced point relative to the position: water, ceiling, ground or
    // middle candidate by its height.
    void checkTracedPoint(eGeometry* geometry, const ePoint3& rel, const ePlane& plane);
    // The tangent edge of a sphere or cylinder contact.
    eEdge createEdge(const ePoint3& dir, const ePoint3& c, float r, float radius);
    // Whether a contact edge of the current material blocks the hero.
    bool processEdge(eEdge& edge);
    // Into the actor pool; "overrun" when it is full.
    void addEdge(eEdge& edge);
    // Queues "decrease_energy_position" at the edge point nearest the hero.
    void notifyHurtDirection(eEdge& edge);
    // closeIsect sends it to the hero, in the order queued.
    void queueHurtMessage(const ePoint3& at) { pendingHurt.push_back(at); }

    // ---- resolution (hshape_resolve.cpp)
    void computeWallResponse(const ePoint3& p, ePoint3 start);
    // One pass over the merged list.
    void computeResponse();
    ePoint3 computeOneEdgeResponse(const eEdge& e);
    // The way out of the wedge of two edges; may swap their endpoints.
    ePoint3 computeAcuteEdgesResponse(eEdge& a, eEdge& b);
    ePoint3 computeCombinedNormal();
    void computeGroundResponse(const ePoint3& p, const float& dz, int mode, float stepLimit);
    void computeCeilResponse(const ePoint3& p, float h);
    void computeCeilResponse(const ePoint3& p);

    // ---- spheres (hshape_sphere.cpp)
    int isectSphNode(eSphNode* node) override;
    int isectSphereChecker(eCollisionSphere* shape) override;
    // One cone slice of the hull against the sphere node (centre and radius
    // of its loaded placement).
    void coneSphere(float top, float bottom, ePoint3 apex, float H, float R, eSphNode* node);

    // ---- cylinders (hshape_cyl.cpp)
    int isectCylNode(eCylNode* node) override;
    int isectCylinderChecker(eCollisionCylinder* shape) override;
    void isectCylinder(eCylNode* node);
    void checkCylinderInDirection(const ePoint3& dir, const ePoint3& rimTop, const ePoint3& rimBottom,
                                  const eSRP& placement, float radius, float height);

    int getGroundType() const { return groundType; }
    int getCeilType() const { return ceilType; }
    // Copy the point out; true when the type's sign bit is clear.
    bool getGroundPoint(ePoint3& out) const;
    bool getCeilPoint(ePoint3& out) const;
    const ePoint3& getGroundNormal() const { return groundNormal; }
    eGeometry* getGroundOwner() const;
    ePhysicProp* getGroundProp() const { return groundProp; }
    const ePoint3& getResponse() const { return wallResponse; }
    const ePoint3& getGroundResponse() const { return groundResponse; }
    const ePoint3& getCeilResponse() const { return ceilResponse; }
    bool isAcuteEdgesSet() const { return acuteSet; }
    bool isLocked() const { return acuteSet && locked; }
    // The current material's surface-type word.
    uint32_t currentType() const;

private:
    // The hull's local box, refreshed when dirty; an empty point box
    // without a hull.
    eBox3 hullLocalBox();
    // The queued "decrease_energy_position" messages, in the order raised.
    void sendPendingMessages();
    // The query's frame around a mesh walk, for a level mesh (checker null)
    // or a collision-mesh gadget's.
    int visitMesh(eTriMesh* mesh, eCollisionMesh* checker);
};
