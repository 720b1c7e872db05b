// The airborne hero's grab probes. eEdgeIsectAction looks through the ledge
// edges that level geometry carries as edge-list nodes and takes the first
// one that passes in front of a detector point placed relative to the hero;
// eClimbWallChecker traces a short segment from the hero and keeps the
// nearest climbable wall with the rotation that faces it.
//
// Both are built on the caller's stack, filled, run and read back; neither
// is registered.
#pragma once

#include "collision/Tracer.h"
#include "core/Quat.h"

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
