// The geometry set: the vertex and index data of one triangle mesh. Positions,
// normals, up to four texture coordinate sets, colours, an optional index
// list, optional strip lengths, an optional collision tree and an optional
// modifier that rewrites the vertices every frame. Arrays may be shared with
// other sets; what rewrites one in place copies it first.
//
// Editing works on buffer 0; drawing, bounds, triangle walks and modifiers on
// currentBuffer, which stays 0.
//
// Record (load only; saving is fatal): flags, vertexCount, indices (object
// form), positions and normals (compact point form), numTexCoordArrays (0 to
// 4), per set its array (object form) and, from version 99, its generation
// mode, colours (compact colour form), strip lengths, collision tree and
// modifier (object form). Below version 121 a stored tree is rebuilt. A
// loaded set is checked so that no walk can read past its arrays: every
// index below vertexCount, the strips within the index list, each present
// array holding vertexCount elements, the tree's nodes and triangles in range.
#pragma once

#include <iosfwd>
#include <vector>

#include "core/Point.h"
#include "core/SRP.h"
#include "core/lang.h"
#include "render/GeoArray.h"
#include "render/Modifier.h"

class eGeoSet;
class eModifier;
class eDrawContext;
class eMaterial;
class eTriMesh;

// Visits triangles. The vertex-number form fetches the three current
// positions and hands them to the point form.
class eTriAction {
public:
    virtual ~eTriAction() = default;
    virtual void process(eGeoSet* set, int i0, int i1, int i2);
    virtual void process(eGeoSet*, const ePoint3&, const ePoint3&, const ePoint3&) {}
};

class eGeoSet : public eRefCounter {
    E_TYPE(eGeoSet)
public:
    enum : unsigned {
        POSITIONS = 0x1,
        NORMALS = 0x2,
        TEXCOORDS = 0x4,
        COLORS = 0x8,
        AB_TREE = 0x10,
        MODIFIED = 0x100,
        // The second colour input reads the colours two bytes on.
        COLOR_CLIP = 0x2000,
    };

    unsigned flags = 0;
    int vertexCount = 0;
    int numTexCoordArrays = 1;
    // One vertex count per strip; none: a triangle list.
    eRef<eGeoArray<unsigned short>> stripLengths;
    // Vertex numbers; none: the vertices in order.
    eRef<eGeoArray<unsigned short>> indices;
    eRef<e3fXArray> positions[2];
    eRef<e3fXArray> normals[2];
    eRef<eGeoArray<ePoint2>> texCoords[4];
    eRef<eGeoArray<eRGBAColor>> colors;
    // 1: coordinates generated from the normals (environment mapping).
    int texGenModes[4] = {};
    // Handle of the compiled display list; 0 none.
    int displayList = 0;
    int currentBuffer = 0;
    eRef<eModifier> modifier;
    eRef<eGeoArray<eABB>> abTree;

    // vertexCount when the display list was last compiled (or refused); -1 never.
    int compiledVertexCount = -1;
    // The colours followed by spare bytes, for the second colour input,
    // which reads 2 bytes past the last colour.
    std::vector<eRGBAColor> colorClipCopy;

    eGeoSet() = default;
    eGeoSet(eGeoSet& source, eCloner& cloner);
    ~eGeoSet() override;
    eGeoSet(const eGeoSet&) = delete;
    eGeoSet& operator=(const eGeoSet&) = delete;

    void serialize(eArchive& ar) override;
    eObject* clone(eCloner& cloner) override;

    // ORs in flags, then creates the buffer-0 arrays they call for.
    virtual void beginEdit(unsigned flags);
    // Rebuilds the collision tree when the set keeps one.
    virtual void endEdit();
    // Resizes (or creates) every present buffer-0 array to n.
    virtual void setVertexCount(int n);
    virtual void setTriangleCount(int n);
    virtual eBox3 computeModelBoxBound();
    // Appends the blend of vertices a and b at t; returns its number.
    virtual int createVert(int a, int b, float t);
    // Bytes of vertex data, for statistics.
    virtual int computeSize();
    virtual void compileDList(eTriMesh* mesh);
    virtual void deleteDList();
    // One pass: nothing without vertices.
    virtual void draw(eDrawContext* dc, int pass);

    void setNormalArray(e3fXArray* array);
    void setColorArray(eGeoArray<eRGBAColor>* array);
    // Sets MODIFIED, also for null.
    void setModifier(eModifier* m);
    // Releases the sets from n up; creates nothing.
    void setNumTexCoordArrays(int n);
    void enableColorClipBugFix() { flags |= COLOR_CLIP; }
    void setABArray(eGeoArray<eABB>* tree);
    void buildAB();

    // The tree's root box, else the box of the current positions; empty
    // without vertices.
    void getBound(eBox3& box);
    // 1 triangle list, 2 strips, plus 16 when indexed (17, 18).
    int primType() const;
    int computeNumTris() const;
    // Every triangle in drawing order: strips one after another in the index
    // sequence (or vertex numbers), each in standard strip winding; without
    // strips, whole consecutive triples.
    void processTriAction(eTriAction* action);

    // One vertex per triangle corner; strips then refer to consecutive vertices.
    void deindex();
    // Strips into an index list of separate triangles.
    void destripify();
    // Bakes a placement into the vertices; a mirroring one turns the
    // triangles round.
    void resetXform(const eSRP& placement);
    // Indexed triangle lists into indexed strips (the material is not used).
    void stripify(eMaterial* material);
    // Runs the modifier and makes its output visible to the graphics processor.
    void updateGeometry(eDrawContext* dc);
    // Flushes the vertex arrays from the data cache for the graphics processor.
    void flushArrays();
    void swapBuffers() {}

    void dump(std::ostream& os, int indent);

    // Fatal unless every walk over the set stays inside its arrays.
    void check() const;
    // The texture coordinate sets in use, within the four there are.
    int texSets() const { return numTexCoordArrays < 0 ? 0 : numTexCoordArrays > 4 ? 4 : numTexCoordArrays; }

private:
    int sequenceLength() const { return indices ? indices->count : vertexCount; }
};

extern unsigned eGeoSet_ClassID;
