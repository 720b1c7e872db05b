// The two tracers of the hero query's cylinder visits (the visits themselves
// are eMurokIA members, in hshape_cyl.cpp).
//
// eTraceCylinderAndGetClosest intersects short world segments with one
// collision cylinder node, in the node's own frame, and keeps the crossing
// nearest to a vertical reference axis. eMIACyilinderTrace is the query's
// vertical trace through a node (or a mesh): every crossing goes to the
// query's checkTracedPoint, or, during a jump attack, sends "destroy" to what
// lies at the hero's feet.
#pragma once

#include "collision/Plane.h"
#include "collision/Tracer.h"
#include "core/Matrix.h"
#include "core/Point.h"

class eMurokIA;

class eTraceCylinderAndGetClosest {
public:
    bool found = false;
    // Its x and y define the axis distances are measured from.
    ePoint3 referencePoint{0, 0, 0};
    eMatrix4 inversePlacement{};
    eMatrix4 placement{};
    ePoint3 closestPoint{0, 0, 0};
    ePoint3 closestNormal{0, 0, 0};
    float bestDistance = 99999.0f;

    virtual ~eTraceCylinderAndGetClosest() = default;

    // The matrices from the node's world placement.
    void setPlacement(const eSRP& srp);
    // Every crossing of the world segment with the node's solid (radius r,
    // height h, standing on its local origin) goes to hit; always 0.
    int traceCylinder(const ePoint3& from, const ePoint3& to, float r, float h);
    // Keeps the crossing (local point and plane) nearest the reference axis.
    virtual void hit(const ePoint3& point, const ePlane& plane);
};

class eMIACyilinderTrace : public eTracer {
public:
    eMurokIA* owner = nullptr;
    ePoint3 queryPosition{0, 0, 0};
    bool jumpAttack = false;

    // Always 0, so every crossing is reported.
    int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane) override;
    using eTracer::hit;
};
