// Ledges. The airborne hero's grab probes: eEdgeIsectAction looks through
// the ledge edges that level geometry carries as edge-list nodes and takes
// the first one that passes in front of a detector point placed relative to
// the hero; eClimbWallChecker traces a short segment from the hero and keeps
// the nearest climbable wall with the rotation that faces it. Both are built
// on the caller's stack, filled, run and read back; neither is registered.
//
// eEdgePhysics is the movement mode in which the hero hangs on the ledge the
// airborne mode found: while its property "hanging" is on it pins the hero
// to the hanging frame below the grab point, parented to the edge node so
// that a moving ledge carries it; while it is off it moves as in the air and
// forgets the ledge.
#pragma once

#include "collision/Tracer.h"
#include "core/Quat.h"
#include "game/hero/jumping.h"

#include <cmath>

class eCameraTarget;
class eGeoEdge;

class eEdgeIsectAction : public eIsectAction {
public:
    // Inputs.
    float detectorRadius = 0.0f; // farthest grab from the detector point
    ePoint3 heroPosition{0, 0, 0};
    // The detector point in the hero's own frame (x sideways, -y forward).
    ePoint3 detectorOffset{0, 0, 0};
    eQuat heroRotation{0, 0, 0, 1};
    // Results, valid while found; points in the space of the edge node's
    // parent transform, the normal in world space.
    ePoint3 grabPoint{0, 0, 0};
    // Ordered so that the hero is on the outward normal's side.
    ePoint3 edgeStart{0, 0, 0};
    ePoint3 edgeEnd{0, 0, 0};
    // Unit, horizontal, pointing towards the hero.
    ePoint3 outwardNormal{0, 0, 0};
    eGeoEdge* edgeNode = nullptr;
    bool found = false;

    // Tries the node's edges in list order; 2 (the run ends) at the first
    // accepted one, else 0. The node checks of the base are not applied.
    int isectGeoEdges(eGeoEdge* node) override;
    // The edge of entries i and i + 1; true, with the results filled, when
    // it is accepted.
    bool processEdge(eGeoEdge* node, int i);

    // Meshes and actors (and all inside them) carry no edges.
    int isectMesh(eTriMesh*) override { return 0; }
    int isectActor(Actor*) override { return 0; }
    int processTri(eTriMesh*, int, int, int) override { return 0; }
    // Everything the broad phase lists is searched.
    eBox3 getBox() override;
    void draw() {}
};

class eClimbWallChecker : public eTracer {
public:
    bool found = false;
    // About z, facing the found wall; the identity until a wall that is not
    // horizontal has been kept.
    eQuat rotation{0, 0, 0, 1};
    ePoint3 point{0, 0, 0}; // world
    // Only CLIMB surfaces count.
    bool climbableOnly = false;

    // Keeps the crossing nearest the segment's start; always 0.
    int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane) override;
    using eTracer::hit;
};

class eEdgePhysics : public eJumpPhysics {
    E_TYPE(eEdgePhysics)
    E_HANDLER()
public:
    // Keys of the members properties write.
    enum { HANGING = eJumpPhysics::LAST_KEY, DISTANCE, HEIGHT };
    // Modes of computeWorldEdgeNavy.
    enum { PIVOT_ONLY = 0, FRAME_ONLY = 1, PIVOT_AND_FRAME = 2 };

    eWeakRef<eCameraTarget> cameraTarget;
    State* ownState = nullptr;
    bool hanging = false;
    // The hero's position hangs d before the grab point, on its own side of
    // the edge, and H below it.
    float d = 0.0f;
    float H = 0.0f;

    eEdgePhysics();
    ~eEdgePhysics() override;

    void begin(Actor* actor, State* state) override;
    // Fixes the camera's pivot at the grab point.
    void enter(State* state) override;
    void leave(State* state) override;
    void update(eAnimate* animation) override;
    void collisionResponse() override;
    ePoint3 padResponse() override;

    // The hanging frame of the recorded edge: mode 0 sets only the camera
    // pivot, 1 only pos and rot, 2 both. Without an edge node nothing is
    // touched and the answer is false.
    bool computeWorldEdgeNavy(ePoint3& pos, eQuat& rot, int mode);
    // True when the hero's hull is blocked somewhere on the way; the way is
    // tested in ceil(horizontal length / 10) steps, 1 to 10. Runs the hero's
    // query, so never inside another of its runs.
    bool checkCutCollision(const ePoint3& from, const ePoint3& to);
    static int wayStepCount(const ePoint3& way)
    {
        return stepCount(std::sqrt(way.x * way.x + way.y * way.y), 10.0f, 10);
    }
};

extern unsigned eEdgePhysics_ClassID;
