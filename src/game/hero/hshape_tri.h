// eMurokIA: the hero's collision query. Every movement mode embeds one and
// runs it one or several times a frame: setPosition, beginIsect, the scene
// walk (iterateColliders), closeIsect, then the wall, ground and ceiling
// responses and their getters. The query stands the hero's hull (eHShape) at
// the test position and adds a vertical trace segment from 100 below it to
// 200 above it; traced points become ground, ceiling, middle and water
// candidates (checkTracedPoint), contacts of the hull become contact edges
// (eEdge) in two shared pools.
//
// The cylinder visits are in hshape_cyl.cpp. The triangle and sphere tests
// and the full contact resolution are not here yet: a mesh is only traced
// along the vertical segment, the ground response takes the ground candidate
// as it is, and the wall response pushes the hull out along each edge's
// normal.
//
// The edge pools and the sort centre are shared by all instances: only one
// query runs at a time, from setPosition to its last response. The visit
// counters are those of collision/QueryShapes.h.
#pragma once

#include "collision/Plane.h"
#include "collision/isectAction.h"
#include "core/Matrix.h"
#include "core/Point.h"
#include "game/hero/materialService.h"

#include <cstdint>

class eHShape;
class eEnemyKiller;
class eMurokIA;
struct ePhysicProp;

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
    static constexpr int WALL_POOL = 96;
    static constexpr int ACTOR_POOL = 16;

    eMaterialService materials;
    eBox3 localTraceBox{ePoint3(1, 0, 0), ePoint3(0, 0, 0)};
    eBox3 localHullBox{ePoint3(1, 0, 0), ePoint3(0, 0, 0)};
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
    int sliceEdgeCount[3] = {0, 0, 0};
    int edgeCount = 0;
    bool acuteSet = false, acuteLowerCone = false, acuteUpperCone = false, locked = false;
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
    // Contact edges of cylinder, sphere and mesh visits may be pooled.
    bool edgeAccept = true;
    // Null in the game.
    eMurokIAScript* script = nullptr;

    // Wall edges, 32 per slice; after closeIsect the merged, sorted list.
    static eEdge _wallEdge[WALL_POOL + ACTOR_POOL];
    // Contacts with collision spheres and cylinders.
    static eEdge _actorEdge[ACTOR_POOL];
    static int actorEdgeCount;
    static int _InstanceCount;

    // The three options on, no-collide mask 32.
    eMurokIA();
    ~eMurokIA() override;
    eMurokIA(const eMurokIA&) = delete;
    eMurokIA& operator=(const eMurokIA&) = delete;

    // Binds the query to the hero: hull, attack gadget, trace segment, slope
    // limit of 30 degrees, water and hurt options from the eHistory gadget,
    // which the actor must own.
    void initialize(Actor* actor);
    void setWaterDetect(float bottom, float top);
    void restart();
    void setPosition(const ePoint3& p);
    void beginIsect();
    void closeIsect(int);

    // The visits of the scene walk.
    bool iterateColliders(eALBox* box) override;
    eBox3 getBox() override;
    void localizeShapeBound() override;
    int processTri(eTriMesh* mesh, int t, int t1, int t2) override;
    int isectMesh(eTriMesh* mesh) override;
    int isectMeshChecker(eCollisionMesh* shape) override;
    int isectActor(Actor* actor) override;
    int processActor(Actor* actor) override;

    // The cylinder half (hshape_cyl.cpp).
    int isectCylNode(eCylNode* node) override;
    int isectCylinderChecker(eCollisionCylinder* shape) override;
    void isectCylinder(eCylNode* node);
    void checkCylinderInDirection(const ePoint3& dir, const ePoint3& rimTop, const ePoint3& rimBottom,
                                  const eSRP& placement, float radius, float height);

    // A traced point relative to the position: water, ceiling, ground or
    // middle candidate by its height.
    void checkTracedPoint(eGeometry* geometry, const ePoint3& rel, const ePlane& plane);
    // The tangent edge of a sphere or cylinder contact.
    eEdge createEdge(const ePoint3& normal, const ePoint3& point, float offset, float radius);
    // Whether a contact edge of the current material blocks the hero.
    bool processEdge(eEdge& edge);
    // Into the actor pool; "overrun" when it is full.
    void addEdge(eEdge& edge);
    // "decrease_energy_position" to the hero at the edge point nearest it.
    void notifyHurtDirection(eEdge& edge);

    void computeWallResponse(const ePoint3& p, ePoint3 start);
    void computeGroundResponse(const ePoint3& p, const float& dz, int mode, float stepLimit);
    void computeCeilResponse(const ePoint3& p, float h);
    void computeCeilResponse(const ePoint3& p);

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

private:
    // The hull's local box, refreshed when dirty; an empty point box
    // without a hull.
    eBox3 hullLocalBox();
};
