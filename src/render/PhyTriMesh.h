// ePhyTriMesh: the skinning modifier. Every frame, before its mesh is drawn,
// it builds one matrix per bone from the bones' world placements and writes
// the weighted positions and normals of every vertex into the geometry set's
// current buffer. A vertex names up to three bones (255: none) with weights
// used as stored. A further modifier in next (a morpher) runs first, and the
// skinning then transforms its output in place.
//
// Record (load only: the bind arrays are inline point arrays): the physique
// vertices as an inline vertex array (tag; for a new array the class id, the
// count and per vertex the bytes bone 0, bone 1, bone 2, the fourth byte,
// then three float weights), the bones (count, then per bone the node and
// the 16 floats of its offset), the owner set, the mesh node, the bind
// normals, the bind positions, and from version 123 next. More than 40 bones
// are fatal. Vertices that name a bone the modifier does not have are
// reported at load and left alone by skinning.
#pragma once

#include "core/Array.h"
#include "core/Matrix.h"
#include "render/Modifier.h"

class eGeoSet;
class eNode;
class eTransform;

struct ePhyBone {
    eRef<eTransform> node;
    // Applied to a vertex before the bone's world placement.
    eMatrix4 offset;
};

class ePhyTriMesh : public eModifier {
    E_TYPE(ePhyTriMesh)
public:
    static constexpr int kMaxBones = 40;
    static constexpr int kPaletteSize = 128;
    static constexpr unsigned char kNoBone = 255;

    // The palette shared by every skinning modifier.
    static eMatrix4 bonesTM[kPaletteSize];

    // Its parent transform defines the vertices' space. Cleared when that
    // mesh dies before the modifier; not counted (the mesh holds the set
    // that holds this modifier).
    eNode* meshNode = nullptr;
    // Kept for the record and for clones; skinning writes into the set it
    // is evaluated for, so a dead owner is never reached.
    eGeoSet* ownerGeoSet = nullptr;
    eRef<eGeoArray<ePhyVertex>> physiqueVertices;
    eArray<ePhyBone> bones;
    eRef<e3fXArray> bindPositions;
    eRef<e3fXArray> bindNormals;
    eRef<eModifier> next;

    ePhyTriMesh() = default;
    ePhyTriMesh(ePhyTriMesh& source, eCloner& cloner);
    ~ePhyTriMesh() override;
    ePhyTriMesh(const ePhyTriMesh&) = delete;
    ePhyTriMesh& operator=(const ePhyTriMesh&) = delete;

    void serialize(eArchive& ar) override;
    eObject* clone(eCloner& cloner) override;

    void evalState(eGeoSet* set) override;
    void deindex(const eGeoArray<unsigned short>* indices) override;

    virtual int computeSize();
    // Skins the set's current buffer with palette[bone number].
    virtual void skinning(eMatrix4* palette, eGeoSet* set);

    void addBone(eTransform* node, const eMatrix4& offset);
    // Releases the bones of every skinned mesh in the subtree, so that the
    // subtree can die although its meshes hold its transforms.
    static void unrefPhysiqueBones(eNode* root);
    // A dying mesh clears itself from the skinning modifiers of its set.
    static void forgetMesh(eNode* mesh, eModifier* modifier);
    // Vertices that name a bone beyond the bones (or the palette): they are
    // skipped when skinning.
    int countBadVertices() const;

protected:
    // The two bind arrays; a saving tool writes their inline form itself.
    virtual void serializeBindArrays(eArchive& ar);

private:
    void serializeVertices(eArchive& ar);
};

extern unsigned ePhyTriMesh_ClassID;
