// The collision-only shape nodes: eSphNode, a sphere, and eCylNode, an upright
// cylinder, both placed by their nearest ancestor transform (they have no
// placement of their own). They are geometry that draws nothing; the queries
// find them in the scene and test them with the primitive tests.
//
// Record (after eGeometry's): the radius, and for the cylinder the height,
// each a 32-bit float.
#pragma once

#include "render/Geometry.h"

#include <iosfwd>

// The sphere of the given radius centred at the origin of its frame.
class eSphNode : public eGeometry {
    E_TYPE(eSphNode)
public:
    float radius = 0.0f;

    // Lives in the debug draw pass.
    eSphNode();
    eSphNode(eSphNode& source, eCloner& cloner);
    ~eSphNode() override;
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;
    void dump(std::ostream& os, int indent) override;
    int isect(eIsectAction& action) override;
    void recomputeSphBound() override;
    void recomputeBoxBound() override;
    // Only the material reference: a shape node stays in its pass.
    void setMaterial(eMaterial* m) override;

    float getRadius() const { return radius; }
    void setRadius(float r) { radius = r; }
};

// The solid x² + y² <= radius², 0 <= z <= height of its frame: it stands on
// its base at the origin, axis along local z.
class eCylNode : public eGeometry {
    E_TYPE(eCylNode)
public:
    float radius = 0.0f;
    float height = 0.0f;

    eCylNode();
    eCylNode(eCylNode& source, eCloner& cloner);
    ~eCylNode() override;
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;
    void dump(std::ostream& os, int indent) override;
    int isect(eIsectAction& action) override;
    void recomputeSphBound() override;
    void recomputeBoxBound() override;
    void setMaterial(eMaterial* m) override;

    float getRadius() const { return radius; }
    float getHeight() const { return height; }
    void setRadius(float r) { radius = r; }
    void setHeight(float h) { height = h; }
};

extern unsigned eCylNode_ClassID;
extern unsigned eSphNode_ClassID;
