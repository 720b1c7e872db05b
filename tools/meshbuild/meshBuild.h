// Geometry for the sample disc and for tests, built in code. The engine
// loads geometry sets but cannot save their inline position, normal and
// colour forms; SavableGeoSet is the tool's writer of those forms, so whole
// scenes holding meshes are saved through the engine's own archive.
#pragma once

#include "render/GeoSet.h"
#include "render/Morpher.h"
#include "render/PhyTriMesh.h"

#include <vector>

class SavableGeoSet : public eGeoSet {
public:
    // Save only: the record the engine reads, with the inline forms written
    // by the tool (every array written in full where it first appears).
    void serialize(eArchive& ar) override;
};

// The skinning modifier and the morph target for saving: the tool writes
// the inline bind arrays and target arrays the engine only reads.
class SavablePhyTriMesh : public ePhyTriMesh {
protected:
    void serializeBindArrays(eArchive& ar) override;
};

class SavableMorpherTarget : public eMorpherTarget {
public:
    void serialize(eArchive& ar) override;
};

// Sets with positions, normals, one texture coordinate set and vertex
// colours; indexed triangle strips unless said otherwise.
namespace meshbuild {

// A cube of side 2 × half about the origin, a colour per face, as an
// indexed triangle list.
SavableGeoSet* cube(float half);
// A terrain of cells × cells squares of size cell, heights from a smooth
// function, texture repeated every `repeat` cells, one strip per row.
SavableGeoSet* terrain(int cells, float cell, float repeat);
// A wall standing in the x-z plane facing -y (or +y, mirrored, the way a
// billboard turned to the viewer wants it), width × height, strips of
// `columns` quads.
SavableGeoSet* wall(float width, float height, int columns, bool facingPlusY = false);
// A square column of side 2 × half standing on the origin, height tall,
// cut into `rows` rings: four faces of their own vertices (flat normals),
// one strip each going up.
SavableGeoSet* column(float half, float height, int rows);
// A floor in the x-y plane facing +z, width (x) × depth (y) about the
// origin, cells × cells squares, as an indexed triangle list.
SavableGeoSet* floor(float width, float depth, int cells);
// A fan-shaped disc of n - 1 rim vertices and a centre: n vertices, for
// the index width at 255 and 256.
SavableGeoSet* disc(int n, float radius);
// An arrow pointing along -y (the forward axis), length long about the
// origin: a head `width` wide over the front third and a shaft a third as
// wide behind it, once lying in the x-y plane and once standing in the y-z
// plane, so that it shows from every side; an indexed triangle list.
SavableGeoSet* arrow(float length, float width);

} // namespace meshbuild
