// eMultiTransform: a group that draws its children once per instance matrix,
// each copy in occlusion mode with a colour of its own: many identical static
// objects for the price of one subtree. The children are updated, traversed
// and intersected once, in the group's own space; only drawing repeats them.
//
// Each matrix places one instance in the group's space. Its element 3 (the
// fourth float of the first row, unused by an affine placement) holds the
// instance colour: four bytes red, green, blue, alpha in memory order. The
// word is only ever moved as bytes, so any bit pattern (a signalling NaN
// included) survives; it reads as 0.0 while the matrix is used as a matrix.
//
// Record (after eGroup's): the matrix count and each matrix's 16 floats; the
// instance sphere (centre, radius); the maximum bone count. The colour word
// travels as its four memory bytes, in file order.
#pragma once

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Point.h"
#include "scene/Group.h"

class eMultiTransform : public eGroup {
    E_TYPE(eMultiTransform)
    E_HANDLER()
public:
    // Set by the option "-nomx": no instanced group draws anything.
    static bool _NoMX;

    eArray<eMatrix4> matrices;
    // The children's bound in instance space.
    eSphere instanceSphere{ePoint3(0.0f, 0.0f, 0.0f), -1.0f};
    // The largest skinning bone count below.
    int maxBoneCount = 20;

    eMultiTransform() = default;
    // The group part through the cloner, then the instances as they are.
    eMultiTransform(eMultiTransform& source, eCloner& cloner);
    ~eMultiTransform() override = default;
    eObject* clone(eCloner& cloner) override;
    void serialize(eArchive& ar) override;

    void innerDraw(eDrawContext* dc) override;
    // The instance sphere from the children, then a node bound around every
    // instance.
    void recomputeSphBound() override;

    // Exactly n instances; new ones are identities with colour 0.
    void setMatrixCount(int n);
    // All 16 floats, the colour word included: set the colour afterwards.
    void setMatrix(int i, const eMatrix4& m);
    void setColor(int i, unsigned int colour);
    unsigned int getColor(int i) const;
    // Once the instances and children are set: records the bone count,
    // switches the meshes below to instanced drawing without vertex
    // colours, and freezes the bound.
    void preProcess();
};

extern unsigned eMultiTransform_ClassID;
