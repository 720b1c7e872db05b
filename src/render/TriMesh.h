// eTriMesh: the scene node that draws and collides one geometry set. It culls
// itself with its local box, draws the set once per texture pass of its
// material with statistics, runs the set's modifier around drawing, and
// reaches the set's collision tree through isect.
//
// Record (after eGeometry's): a version word (written 1, read and ignored),
// then the geometry set as an object reference, shared when several meshes
// name it. A mesh whose material's first texture has a bitmap named with
// "invisible" anywhere in it loads hidden and never drawn. A mesh without a
// set draws, measures and converts nothing.
#pragma once

#include "render/Geometry.h"
#include "render/GeoSet.h"

enum : unsigned {
    NODE_NEVER_DRAWN = 0x10000,
    // Instanced drawing: the mesh sets no colour of its own.
    NODE_NO_MESH_COLOUR = 0x40000,
    NODE_REF_BY_CHECKER = 0x80000,
};

class eTriMesh : public eGeometry {
    E_TYPE(eTriMesh)
public:
    // Both true: what the debug dump shows under key toggle 65.
    static bool _IsDumpGeoSetsEnabled;
    static bool _IsDumpMaterialEnabled;

    eRef<eGeoSet> geoSet;

    // No geometry set; collides with everything.
    eTriMesh();
    // As above, with a broad-phase box of the given bound.
    eTriMesh(const eString& name, eGroup* parent, eMaterial* material, const eBox3& box);
    eTriMesh(eTriMesh& source, eCloner& cloner);
    ~eTriMesh() override;

    void serialize(eArchive& ar) override;
    // A set with a modifier is copied (its positions and normals are
    // rewritten every frame); a static one is shared.
    eObject* clone(eCloner& cloner) override;
    void dump(std::ostream& os, int indent) override;
    // The plain node text, without the box marks of eGeometry.
    eString toString() override { return eNode::toString(); }
    void innerDraw(eDrawContext* dc) override;
    int isect(eIsectAction& action) override;
    void recomputeSphBound() override;
    void compileDList() override;
    void deleteDList() override {}
    void recomputeBoxBound() override;

    virtual int computeSize();
    virtual bool isValid() { return true; }
    virtual void drawGeoSets(eDrawContext* dc);
    // Bakes the parent transform's world placement into the vertices; a set
    // held elsewhere too is copied first, so other meshes keep theirs.
    virtual void resetXform();
    virtual void deindex();
    virtual void stripify();
    virtual void discard();

    void setRefByChecker(bool on);
    void disableMXPath() { flags |= NODE_NO_MESH_COLOUR; }

    eGeoSet* getGeoSet() const { return geoSet; }
    void setGeoSet(eGeoSet* set)
    {
        geoSet = set;
        eNode_placementChanged();
    }
};
