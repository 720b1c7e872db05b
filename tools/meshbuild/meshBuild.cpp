/*
 * Builds small test and sample meshes in memory and writes geometry in the archive form the engine
 * loads. Each builder gets a set from newSet, fills its slots through vertex, and attaches 16-bit
 * indices copied by ushorts; builders that make strips attach strip lengths too. On saving, the
 * serialize methods send positions, normals and colours through the inline writers, and the
 * remaining arrays through the archive's own operator. The order of writes is the record layout,
 * so it has to match what the engine reads.
 */
#include "meshBuild.h"

#include "core/Archive.h"
#include "core/Logf.h"

#include <cmath>

namespace {

void writeInlinePoints(eArchive& ar, e3fXArray* a)
{
    // The loop below dereferences a, so it relies on the head returning false for a null array,
    // which is announced with a count of 0.
    if (!writeInlineHead(ar, a, a ? a->count : 0))
        return;
    for (int i = 0; i < a->count; ++i) {
        // Each point goes out as four floats, the last a zero pad. The local copy keeps the mesh's
        // own array out of the swap.
        float xyzw[4] = {a->data[i].x, a->data[i].y, a->data[i].z, 0.0f};
        for (float& f : xyzw)
            ar.swap4(&f);
    }
}

void writeInlineColours(eArchive& ar, eGeoArray<eRGBAColor>* a)
{
    if (!writeInlineHead(ar, a, a ? a->count : 0))
        return;
    for (int i = 0; i < a->count; ++i) {
        const eRGBAColor& c = a->data[i];
        // Read back as 255 × value truncated: half a step up gives the byte.
        float rgba[4] = {(c.r + 0.5f) / 255.0f, (c.g + 0.5f) / 255.0f, (c.b + 0.5f) / 255.0f, (c.a + 0.5f) / 255.0f};
        // Both ends survive the half step: 0 becomes 0.5 / 255 and truncates to 0, while 255
        // becomes 255.5 / 255, slightly above 1, and truncates to 255.
        for (float& f : rgba)
            ar.swap4(&f);
    }
}

// A set of n vertices with every array but the indices and strips.
SavableGeoSet* newSet(int n)
{
    auto* s = new SavableGeoSet;
    s->vertexCount = n;
    s->positions[0] = new e3fXArray(n);
    s->normals[0] = new e3fXArray(n);
    s->texCoords[0] = new eGeoArray<ePoint2>(n);
    // This count drives the loop in serialize, so it must equal the number of texCoords entries
    // filled here.
    s->numTexCoordArrays = 1;
    s->colors = new eGeoArray<eRGBAColor>(n);
    return s;
}

// Writes one vertex into all four arrays at once, so none is left with a gap. The index i must be
// below the n given to newSet.
void vertex(SavableGeoSet* s, int i, const ePoint3& p, const ePoint3& n, const ePoint2& uv, eRGBAColor c)
{
    s->positions[0]->data[i] = p;
    s->normals[0]->data[i] = n;
    s->texCoords[0]->data[i] = uv;
    s->colors->data[i] = c;
}

eGeoArray<unsigned short>* ushorts(const std::vector<unsigned short>& v)
{
    auto* a = new eGeoArray<unsigned short>(int(v.size()));
    for (size_t i = 0; i < v.size(); ++i)
        a->data[i] = v[i];
    return a;
}

} // namespace

void SavableGeoSet::serialize(eArchive& ar)
{
    if (ar.isLoading())
        errorf("SavableGeoSet: only for saving.");
    // Calls eRefCounter directly and not eGeoSet's serialize, because the fields of the set are
    // written here by hand.
    eRefCounter::serialize(ar);
    ar.swap4(&flags);
    ar.swap4(&vertexCount);
    ar << indices;
    writeInlinePoints(ar, positions[0]);
    writeInlinePoints(ar, normals[0]);
    // The count precedes the arrays so that a reader knows how many follow. From archive version
    // 99 on, each array is followed by its texGenModes entry; older versions must not contain it.
    ar.swap4(&numTexCoordArrays);
    for (int i = 0; i < numTexCoordArrays; ++i) {
        ar << texCoords[i];
        if (ar.version() >= 99)
            ar.swap4(&texGenModes[i]);
    }
    writeInlineColours(ar, colors);
    ar << stripLengths;
    ar << abTree;
    ar << modifier;
}

void SavablePhyTriMesh::serializeBindArrays(eArchive& ar)
{
    if (ar.isLoading())
        errorf("SavablePhyTriMesh: only for saving.");
    // Normals come before positions here and in the morph target, the reverse of the order in
    // SavableGeoSet.
    writeInlinePoints(ar, bindNormals);
    writeInlinePoints(ar, bindPositions);
}

void SavableMorpherTarget::serialize(eArchive& ar)
{
    if (ar.isLoading())
        errorf("SavableMorpherTarget: only for saving.");
    eRefCounter::serialize(ar);
    writeInlinePoints(ar, normals);
    writeInlinePoints(ar, positions);
}

namespace meshbuild {

SavableGeoSet* cube(float h)
{
    // Per face: normal, two axes spanning it, colour.
    struct Face {
        ePoint3 n, u, v;
        eRGBAColor c;
    };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {230, 80, 60, 255}},   {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {70, 200, 90, 255}},
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {60, 110, 230, 255}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {240, 210, 60, 255}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {220, 220, 220, 255}}, {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {90, 90, 90, 255}},
    };
    // Four vertices for each of six faces: corners cannot be shared, since each face has its own
    // normal and colour.
    SavableGeoSet* s = newSet(24);
    std::vector<unsigned short> idx;
    for (int f = 0; f < 6; ++f) {
        const Face& F = faces[f];
        const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int k = 0; k < 4; ++k) {
            // Normal plus or minus both axes, scaled by h. For the first face with h = 40, corner
            // (-1, -1) gives (40, -40, -40) and texture coordinate (0, 1); the second coordinate
            // is flipped, so it is 0 where v is highest.
            const ePoint3 p((F.n.x + F.u.x * corner[k][0] + F.v.x * corner[k][1]) * h,
                            (F.n.y + F.u.y * corner[k][0] + F.v.y * corner[k][1]) * h,
                            (F.n.z + F.u.z * corner[k][0] + F.v.z * corner[k][1]) * h);
            vertex(s, f * 4 + k, p, F.n, ePoint2(corner[k][0] * 0.5f + 0.5f, 0.5f - corner[k][1] * 0.5f), F.c);
        }
        const unsigned short b = (unsigned short)(f * 4);
        for (unsigned short i : {b, (unsigned short)(b + 2), (unsigned short)(b + 1), b, (unsigned short)(b + 3),
                                 (unsigned short)(b + 2)})
            idx.push_back(i);
    }
    s->indices = ushorts(idx);
    return s;
}

SavableGeoSet* terrain(int cells, float cell, float repeat)
{
    // One more vertex than cells each way: 16 cells give 17 × 17 = 289 vertices. Indices are 16
    // bits wide, so cells may be at most 255 (256 × 256 vertices).
    const int side = cells + 1;
    SavableGeoSet* s = newSet(side * side);
    const float half = cells * cell * 0.5f;
    // The two waves have amplitudes 18 and 8, so heights stay within ±26. The shade below depends
    // on that range: it maps -26 to 50 and +26 to 90, and larger amplitudes need its constants
    // changed too.
    const auto height = [&](float x, float y) {
        return 18.0f * std::sin(x * 0.012f) * std::cos(y * 0.017f) + 8.0f * std::sin((x + y) * 0.031f);
    };
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const float x = i * cell - half, y = j * cell - half, z = height(x, y);
            // The normal from the slopes of the height function, by differences.
            const float dx = (height(x + 1, y) - height(x - 1, y)) * 0.5f;
            const float dy = (height(x, y + 1) - height(x, y - 1)) * 0.5f;
            const float len = std::sqrt(dx * dx + dy * dy + 1.0f);
            // Dark: lit meshes take their vertex colour as the ambient part.
            const unsigned char shade = (unsigned char)(50 + (z + 26.0f) * 40.0f / 52.0f);
            vertex(s, j * side + i, ePoint3(x, y, z), ePoint3(-dx / len, -dy / len, 1 / len),
                   ePoint2(i / repeat, j / repeat), {shade, shade, shade, 255});
        }
    std::vector<unsigned short> idx, strips;
    // Each row's strip zigzags between vertex rows j + 1 and j. With 16 cells that is 34 indices
    // per strip, making 32 triangles.
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < side; ++i) {
            idx.push_back((unsigned short)((j + 1) * side + i));
            idx.push_back((unsigned short)(j * side + i));
        }
        strips.push_back((unsigned short)(2 * side));
    }
    s->indices = ushorts(idx);
    s->stripLengths = ushorts(strips);
    return s;
}

SavableGeoSet* wall(float width, float height, int columns, bool facingPlusY)
{
    // A top and a bottom vertex at every column edge: 6 columns give 14 vertices, which as one
    // strip make 12 triangles. At least one column is needed, as the count is a divisor below.
    SavableGeoSet* s = newSet(2 * (columns + 1));
    // Mirroring x turns the winding with it, so the front follows the normal.
    const float side = facingPlusY ? -1.0f : 1.0f;
    const ePoint3 normal(0, -side, 0);
    for (int i = 0; i <= columns; ++i) {
        const float u = float(i) / float(columns), x = side * (u - 0.5f) * width;
        vertex(s, 2 * i, ePoint3(x, 0, height), normal, ePoint2(u * columns, 0), {255, 255, 255, 255});
        // Dividing the height by a column's width keeps the texture square: 360 × 120 in 6 columns
        // has 60-wide columns, so it repeats twice down the wall.
        vertex(s, 2 * i + 1, ePoint3(x, 0, 0), normal, ePoint2(u * columns, height / (width / columns)),
               {255, 255, 255, 255});
    }
    std::vector<unsigned short> idx;
    for (int i = 0; i < 2 * (columns + 1); ++i)
        idx.push_back((unsigned short)i);
    s->indices = ushorts(idx);
    s->stripLengths = ushorts({(unsigned short)idx.size()});
    return s;
}

SavableGeoSet* column(float half, float height, int rows)
{
    // A left and right vertex on each of rows + 1 levels; 3 rows make 8 per face and 32 in all.
    // The faces share none, so every normal stays flat.
    const int perFace = 2 * (rows + 1);
    SavableGeoSet* s = newSet(4 * perFace);
    const ePoint3 normals[4] = {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    std::vector<unsigned short> idx, strips;
    for (int f = 0; f < 4; ++f) {
        const ePoint3 n = normals[f];
        // Right as seen from outside: up x n. Going up in (left, right)
        // pairs winds like the wall turned a quarter.
        const ePoint3 r = ePoint3(0, 0, 1) ^ n;
        for (int k = 0; k <= rows; ++k) {
            const float v = float(k) / float(rows), z = v * height;
            const unsigned char warm = (unsigned char)(140 + 100 * v);
            for (int side = 0; side < 2; ++side) {
                const float along = side ? half : -half;
                const int i = f * perFace + 2 * k + side;
                // n * half reaches the face's plane and r * along its left or right edge. The
                // texture repeats once per side length going up: height 70 with half 10 gives 3.5
                // repeats.
                vertex(s, i, n * half + r * along + ePoint3(0, 0, z), n, ePoint2(float(side), z / (2.0f * half)),
                       {warm, (unsigned char)(90 + 60 * v), 60, 255});
                idx.push_back((unsigned short)i);
            }
        }
        strips.push_back((unsigned short)perFace);
    }
    s->indices = ushorts(idx);
    s->stripLengths = ushorts(strips);
    return s;
}

SavableGeoSet* floor(float width, float depth, int cells)
{
    // Neighbouring cells share vertices, since all have the same normal and the texture
    // coordinates run on, one repeat per cell. The 16-bit indices limit cells to 255, as in
    // terrain.
    const int side = cells + 1;
    SavableGeoSet* s = newSet(side * side);
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const float u = float(i) / float(cells), v = float(j) / float(cells);
            vertex(s, j * side + i, ePoint3((u - 0.5f) * width, (v - 0.5f) * depth, 0), ePoint3(0, 0, 1),
                   ePoint2(u * cells, v * cells), {255, 255, 255, 255});
        }
    // Counter-clockwise seen from above, so the triangles' planes face up.
    std::vector<unsigned short> idx;
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const auto at = [side](int a, int b) { return (unsigned short)(b * side + a); };
            for (unsigned short k :
                 {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)})
                idx.push_back(k);
        }
    s->indices = ushorts(idx);
    return s;
}

SavableGeoSet* disc(int n, float radius)
{
    // Four is the least that works: a centre and three rim vertices.
    if (n < 4)
        errorf("meshbuild::disc: %d vertices are too few.", n);
    SavableGeoSet* s = newSet(n);
    vertex(s, 0, ePoint3(0, 0, 0), ePoint3(0, 0, 1), ePoint2(0.5f, 0.5f), {255, 255, 255, 255});
    const int rim = n - 1;
    for (int i = 0; i < rim; ++i) {
        const float a = 6.2831853f * float(i) / float(rim);
        // i stays below rim, so hue stays below 255 and both it and its complement fit a byte.
        const unsigned char hue = (unsigned char)(255 * i / rim);
        vertex(s, i + 1, ePoint3(radius * std::cos(a), radius * std::sin(a), 0), ePoint3(0, 0, 1),
               ePoint2(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)), {hue, (unsigned char)(255 - hue), 128, 255});
    }
    std::vector<unsigned short> idx;
    for (int i = 0; i < rim; ++i) {
        idx.push_back(0);
        idx.push_back((unsigned short)(1 + i));
        // The remainder closes the fan: with n = 255 the rim has 254 vertices, and the last
        // triangle (i = 253) returns to vertex 1.
        idx.push_back((unsigned short)(1 + (i + 1) % rim));
    }
    s->indices = ushorts(idx);
    return s;
}

SavableGeoSet* arrow(float length, float width)
{
    // For length 30 and width 12 the tip is at y = -15, the neck at -5 and the tail at 15; the
    // head reaches 6 to each side and the shaft 2.
    const float tip = -0.5f * length, neck = tip + length / 3.0f, tail = 0.5f * length;
    const float head = 0.5f * width, shaft = width / 6.0f;
    const ePoint2 corners[7] = {{0, tip},      {-head, neck}, {head, neck}, {-shaft, neck},
                                {shaft, neck}, {-shaft, tail}, {shaft, tail}};
    SavableGeoSet* s = newSet(14);
    std::vector<unsigned short> idx;
    for (int plane = 0; plane < 2; ++plane) {
        for (int i = 0; i < 7; ++i) {
            const ePoint2& c = corners[i];
            // The standing copy moves the sideways offset from x to z and keeps y, so both planes
            // meet along the arrow's axis.
            const ePoint3 p = plane ? ePoint3(0, c.y, c.x) : ePoint3(c.x, c.y, 0);
            // Warm at the tip, darker toward the tail.
            const unsigned char shade = (unsigned char)(255 - 120 * (c.y - tip) / length);
            vertex(s, 7 * plane + i, p, plane ? ePoint3(1, 0, 0) : ePoint3(0, 0, 1),
                   ePoint2(0.5f + c.x / width, (c.y - tip) / length), {shade, (unsigned char)(shade * 3 / 4), 40, 255});
        }
        // One triangle for the head, then two for the shaft's rectangle, corners 3 to 6. The
        // offset of 7 selects the current plane's own vertices.
        for (unsigned short i : {0, 1, 2, 3, 5, 4, 4, 5, 6})
            idx.push_back((unsigned short)(7 * plane + i));
    }
    s->indices = ushorts(idx);
    return s;
}

} // namespace meshbuild
