/*
 * Turns water meshes into moving waves by keeping rest copies of their vertex data and rebuilding
 * the live arrays from them. attachWaterModifiers walks a node tree and hangs a modifier on each
 * geometry set that qualifies; the constructor saves the rest arrays and then has prepareFrames
 * fill the frame table from them. At draw time evalState passes the context's time to evalAt,
 * which mixes two neighbouring frames. Since evalAt starts from the rest copies and not from its
 * last output, displacement never builds up from draw to draw.
 */
#include "effects/WaterTexGen.h"

#include "core/Cloner.h"
#include "core/Matrix.h"
#include "core/SRP.h"
#include "effects/noise.h"
#include "render/DrawContext.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"

#include <algorithm>
#include <cmath>

// Only attachWaterModifiers makes these: its factory gives none.
E_REGISTER_ABSTRACT(eWaterTexGen, 0x3010, eModifier, &eObject::handler)

namespace {

template <class A>
A* copyOf(A* source)
{
    // A missing array stays null in its rest copy, which evalAt later reads as a count of 0.
    if (!source)
        return nullptr;
    eCloner cloner(eCloner::CopyAll);
    return cloner.clone(source);
}

// A colour channel from a shade factor, kept within a byte: a steep wave
// gives factors outside 0 to 1, which would wrap bright crests to dark.
unsigned char channel(float value)
{
    // Truncates, then clamps: 255 * 1.1 gives 280, stored as 255, where a bare byte cast would
    // leave 24.
    const int c = static_cast<int>(value);
    return static_cast<unsigned char>(std::clamp(c, 0, 255));
}

class AttachWater : public eTraverseAction {
public:
    int action(eNode* node) override
    {
        if (!node->instanceOf(&eTriMesh::_TypeInfo))
            return 0;
        auto* mesh = static_cast<eTriMesh*>(node);
        eMaterial* material = mesh->getMaterial();
        eGeoSet* set = mesh->getGeoSet();
        // Testing set->modifier also covers a set shared by several meshes: the first one visited
        // supplies the transform for the waves.
        if (!material || !(material->physicProp.surfaceType & eWaterTexGen::kWaterBit) || !set || set->modifier)
            return 0;
        // The set holds the modifier by reference while the modifier points back weakly, so the
        // two don't keep each other alive.
        set->setModifier(eRef<eModifier>(new eWaterTexGen(mesh, set, 0)));
        return 0;
    }
};

} // namespace

void attachWaterModifiers(eNode* root)
{
    if (!root)
        return;
    AttachWater attach;
    root->traverse(attach);
}

eWaterTexGen::eWaterTexGen(eTriMesh* mesh_, eGeoSet* set, int texCoordSet_)
    : mesh(mesh_), geoSet(set), texCoordSet(texCoordSet_)
{
    // The rest shape comes from the buffer current now; evalAt writes to whichever buffer is
    // current at the draw.
    const int buffer = set->currentBuffer;
    if (texCoordSet >= 0 && texCoordSet < 4)
        baseTexCoords = copyOf(static_cast<eGeoArray<ePoint2>*>(set->texCoords[texCoordSet]));
    baseNormals = copyOf(static_cast<e3fXArray*>(set->normals[buffer]));
    basePositions = copyOf(static_cast<e3fXArray*>(set->positions[buffer]));
    set->flags |= eGeoSet::MODIFIED;

    const int n = std::max(set->vertexCount, 0);
    // Displacement runs along the rest normals, so a set without them gets straight-up ones along
    // z.
    if (!set->normals[buffer]) {
        eRef<e3fXArray> up(new e3fXArray(n));
        for (int v = 0; v < n; ++v)
            up->data[v] = ePoint3(0.0f, 0.0f, 1.0f);
        set->setNormalArray(up);
        // Kept apart from the set's array, which every draw rewrites.
        baseNormals = copyOf(static_cast<e3fXArray*>(up));
    }

    // Must be taken before setColorArray below swaps in the white array, or the original tint
    // would be lost.
    baseColors = set->colors;
    eRef<eGeoArray<eRGBAColor>> white(new eGeoArray<eRGBAColor>(n));
    for (int v = 0; v < n; ++v)
        white->data[v] = eRGBAColor{255, 255, 255, 255};
    set->setColorArray(white);

    // Comes last because it reads basePositions and the mesh's parent transform.
    prepareFrames();
}

eWaterTexGen::~eWaterTexGen() = default;

// Noise is sampled at world positions, so vertices of different meshes at the same place get the
// same height. The transform is read once here; moving the mesh later leaves its frames as they
// are.
void eWaterTexGen::prepareFrames()
{
    initNoise();
    eMatrix4 m;
    eTriMesh* owner = mesh;
    eTransform* above = owner ? owner->getParentTransform() : nullptr;
    if (above)
        above->getWorldSRP().toMatrix4(m);
    else
        eSRP().toMatrix4(m);

    const e3fXArray* q = basePositions;
    const int n = q ? q->count : 0;
    for (int k = 0; k < kFrames; ++k) {
        // Steps of 0.25 take 16 frames from 0 to 3.75; the next step would be 4, the noise period,
        // so the last frame leads back into frame 0.
        const float z = static_cast<float>(k) * 4.0f * 0.0625f;
        eRef<eGeoArray<ePoint4>> frame(new eGeoArray<ePoint4>(n));
        for (int v = 0; v < n; ++v) {
            ePoint3 world;
            m.xform43(world, q->data[v]);
            const float x = 0.001f * world.x;
            const float y = 0.001f * world.y;
            const float at0[3] = {x, y, z};
            const float atX[3] = {x + 1.0f, y, z};
            const float atY[3] = {x, y + 1.0f, z};
            const float noise0 = noise3(at0);
            const float noiseX = noise3(atX);
            const float noiseY = noise3(atY);
            // Three points on the height field, one noise unit (1000 world units) apart in x and
            // y; the cross product of the two edges is the surface normal.
            const ePoint3 p1(1000.0f * x, 1000.0f * y, 500.0f * noise0);
            const ePoint3 p2(1000.0f * (x + 1.0f), 1000.0f * y, 500.0f * noiseX);
            const ePoint3 p3(1000.0f * x, 1000.0f * (y + 1.0f), 500.0f * noiseY);
            const ePoint3 a = p2 - p1;
            const ePoint3 b = p3 - p1;
            ePoint3 normal(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
            const float length = std::sqrt(normal * normal);
            if (length != 0.0f)
                normal = ePoint3(normal.x / length, normal.y / length, normal.z / length);
            // The stored height is a sixth of the one used for the slope, so shading is stronger
            // than the actual displacement.
            frame->data[v] = ePoint4(normal.x, normal.y, normal.z, 500.0f * noise0 / 6.0f);
        }
        frames[k] = frame;
    }
}

void eWaterTexGen::evalState(eGeoSet*)
{
    const eDrawContext* dc = eDrawContext::_Current;
    evalAt(dc ? dc->time : 0.0f);
}

void eWaterTexGen::evalAt(float time)
{
    eGeoSet* set = geoSet;
    if (!set)
        return;
    e3fXArray* normals = set->normals[set->currentBuffer];
    e3fXArray* positions = set->positions[set->currentBuffer];
    if (!normals)
        return;

    // One frame lasts 8 time units and the loop 128. Time 100 gives 12.5, an even mix of frames 12
    // and 13.
    float f = time * 0.5f * 0.25f;
    if (!std::isfinite(f))
        f = 0.0f;
    // Truncation toward zero for the times a scene has; a time before 0
    // still blends forward within its frame and picks a frame in range.
    const float whole = f >= 0.0f ? std::trunc(f) : std::floor(f);
    const float frac = f - whole;
    // fmod comes before the cast so that a large time can't overflow the int.
    int i = static_cast<int>(std::fmod(whole, static_cast<float>(kFrames)));
    // Time -4 gives f = -0.5, whole = -1 and frac = 0.5; index -1 becomes 15, which blends into
    // frame 0.
    if (i < 0)
        i += kFrames;
    const eGeoArray<ePoint4>* a = frames[i];
    const eGeoArray<ePoint4>* b = frames[(i + 1) % kFrames];
    if (!a || !b)
        return;

    // Every array the loop touches holds the vertex; nothing is written past
    // the shortest.
    int n = std::min({set->vertexCount, a->count, b->count, normals->count});
    if (positions)
        n = std::min({n, positions->count, basePositions ? basePositions->count : 0,
                      baseNormals ? baseNormals->count : 0});
    eGeoArray<eRGBAColor>* colors = set->colors;
    const eGeoArray<eRGBAColor>* base = baseColors;
    const float keep = 1.0f - frac;
    for (int v = 0; v < n; ++v) {
        const ePoint4& fa = a->data[v];
        const ePoint4& fb = b->data[v];
        const float nx = fa.x * keep + fb.x * frac;
        const float ny = fa.y * keep + fb.y * frac;
        const float nz = fa.z * keep + fb.z * frac;
        const float h = fa.w * keep + fb.w * frac;
        // Leans the normal toward x: a flat (0, 0, 1) becomes (0.4, 0, 0.6).
        const ePoint3 tilted(0.6f * nx + 0.4f * nz, ny, 0.4f * nx + 0.6f * nz);
        normals->data[v] = tilted;
        if (positions)
            positions->data[v] = basePositions->data[v] + baseNormals->data[v] * h;
        // Positions and normals are already written here, so a short colour array only costs the
        // shading.
        if (!colors || v >= colors->count)
            continue;
        // Flat water gives 0.8, a grey of 204; slopes along x brighten or darken it.
        const float s = 0.4f + tilted.x;
        if (!base || v >= base->count) {
            const unsigned char c = channel(255.0f * s);
            colors->data[v] = eRGBAColor{c, c, c, 255};
        } else {
            const eRGBAColor& o = base->data[v];
            // The shade scales the original colour and keeps its alpha: red 128 on flat water
            // becomes 102.
            colors->data[v] = eRGBAColor{channel(255.0f * s * (o.r / 255.0f)), channel(255.0f * s * (o.g / 255.0f)),
                                         channel(255.0f * s * (o.b / 255.0f)), o.a};
        }
    }
}
