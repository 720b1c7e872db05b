/*
 * Builds triangle meshes from fixed tables of corners, texture coordinates and colours. Each
 * constructor starts its eTriMesh base with kPlaceholder, computes its corner points, fills a new
 * eGeoSet between beginEdit and endEdit, and passes it to setGeoSet. The corner tables expand
 * shared corners into separate vertices, 36 for the box and 6 for the plane, so neighbouring box
 * faces can carry their own texture coordinates. The flags given to beginEdit name the vertex
 * arrays the loop then writes, so the two must change together.
 */
#include "render/egeo.h"

#include "core/Logf.h"

namespace {

// The bound the broad-phase box starts with, until the mesh measures its set.
const eBox3 kPlaceholder(ePoint3(0.0f, 0.0f, 0.0f), ePoint3(0.1f, 0.1f, 0.1f));

// Box: corner numbers (bit 0 max x, bit 1 max z, bit 2 min y) and texture
// coordinates of the 36 vertices, three per triangle.
constexpr int kBoxCorners[36] = {0, 2, 3, 3, 1, 0, 4, 5, 7, 7, 6, 4, 0, 1, 5, 5, 4, 0,
                                 1, 3, 7, 7, 5, 1, 3, 2, 6, 6, 7, 3, 2, 0, 4, 4, 6, 2};
constexpr float kBoxUV[12][3][2] = {
    {{1, 0}, {1, 1}, {0, 1}}, {{0, 1}, {0, 0}, {1, 0}}, {{0, 0}, {1, 0}, {1, 1}}, {{1, 1}, {0, 1}, {0, 0}},
    {{0, 0}, {1, 0}, {1, 1}}, {{1, 1}, {0, 1}, {0, 0}}, {{0, 0}, {1, 0}, {1, 1}}, {{1, 1}, {0, 1}, {0, 0}},
    {{0, 0}, {1, 0}, {1, 1}}, {{1, 1}, {0, 1}, {0, 0}}, {{0, 0}, {1, 0}, {1, 1}}, {{1, 1}, {0, 1}, {0, 0}},
};

// Plane: the corners C0..C3 of the two triangles, and per corner its texture
// coordinate and colour.
constexpr int kPlaneCorners[6] = {0, 2, 3, 3, 1, 0};
constexpr float kPlaneUV[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
constexpr float kPlaneColor[4][4] = {{1, 0, 0, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}};

// The fraction is cut off and nothing is clamped, so v must lie in 0 to 1; the colour table holds
// just those two ends, giving 0 and 255.
unsigned char colorByte(float v)
{
    return (unsigned char)(255.0f * v);
}

} // namespace

namespace egeo {

Box::Box(const eString& name, eGroup* parent, eMaterial* material, const eBox3& box)
    : eTriMesh(name, parent, material, kPlaceholder)
{
    const ePoint3& m = box.min;
    const ePoint3& M = box.max;
    ePoint3 corners[8];
    // Corner 5 has bits 0 and 2 set, so it is (max x, min y, min z).
    for (int c = 0; c < 8; ++c)
        corners[c] = ePoint3(c & 1 ? M.x : m.x, c & 4 ? m.y : M.y, c & 2 ? M.z : m.z);
    eGeoSet* set = new eGeoSet;
    set->beginEdit(eGeoSet::POSITIONS | eGeoSet::TEXCOORDS | eGeoSet::AB_TREE);
    set->setVertexCount(36);
    set->setTriangleCount(12);
    for (int v = 0; v < 36; ++v) {
        set->positions[0]->data[v] = corners[kBoxCorners[v]];
        // Vertex 7 is the second vertex of triangle 2: it takes corner 5 and texture coordinate
        // (1, 0).
        const float* uv = kBoxUV[v / 3][v % 3];
        set->texCoords[0]->data[v] = ePoint2(uv[0], uv[1]);
        set->indices->data[v] = (unsigned short)v;
    }
    set->endEdit();
    setGeoSet(set);
}

Plane::Plane(const eString& name, eGroup* parent, eMaterial* material, float a, float b, bool colors,
             int texCoordArrays, eAxisType axis)
    : eTriMesh(name, parent, material, kPlaceholder)
{
    if (axis < AXIS_X || axis > AXIS_Z)
        errorf("egeo::Plane: axis %d, not 0, 1 or 2.", int(axis));
    // Per corner the two in-plane offsets, signs of a and b.
    const float sa[4] = {-a, a, -a, a};
    // With a = 2, b = 3 and AXIS_Y, corner 1 becomes (2, 0, 3).
    const float sb[4] = {b, b, -b, -b};
    ePoint3 corners[4];
    for (int c = 0; c < 4; ++c)
        corners[c] = axis == AXIS_X   ? ePoint3(0.0f, sa[c], sb[c])
                     : axis == AXIS_Y ? ePoint3(sa[c], 0.0f, sb[c])
                                      : ePoint3(sa[c], sb[c], 0.0f);
    const ePoint3 normal(axis == AXIS_X ? 1.0f : 0.0f, axis == AXIS_Y ? 1.0f : 0.0f, axis == AXIS_Z ? 1.0f : 0.0f);

    eGeoSet* set = new eGeoSet;
    set->setNumTexCoordArrays(texCoordArrays);
    set->beginEdit(eGeoSet::POSITIONS | eGeoSet::NORMALS | eGeoSet::TEXCOORDS | eGeoSet::AB_TREE |
                   (colors ? unsigned(eGeoSet::COLORS) : 0u));
    set->setVertexCount(6);
    set->setTriangleCount(2);
    for (int v = 0; v < 6; ++v) {
        const int c = kPlaneCorners[v];
        set->positions[0]->data[v] = corners[c];
        set->normals[0]->data[v] = normal;
        // Each array gets the same coordinates; a count of 0 skips the loop.
        for (int k = 0; k < texCoordArrays; ++k)
            set->texCoords[k]->data[v] = ePoint2(kPlaneUV[c][0], kPlaneUV[c][1]);
        if (colors)
            set->colors->data[v] = {colorByte(kPlaneColor[c][0]), colorByte(kPlaneColor[c][1]),
                                    colorByte(kPlaneColor[c][2]), colorByte(kPlaneColor[c][3])};
        set->indices->data[v] = (unsigned short)v;
    }
    set->endEdit();
    setGeoSet(set);
}

} // namespace egeo
