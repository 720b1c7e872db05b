#include "effects/buildVolumeData.h"

#include "core/Cloner.h"
#include "core/Logf.h"
#include "render/GeoSet.h"
#include "render/PhyTriMesh.h"

#include <cmath>

namespace {

constexpr float kWeldDistance = 0.001f;

bool near(float a, float b)
{
    return std::fabs(a - b) <= kWeldDistance;
}

bool samePosition(const ePoint3& a, const ePoint3& b)
{
    return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z);
}

bool sameSkinning(const ePhyVertex& a, const ePhyVertex& b)
{
    if (a.fourth != b.fourth)
        return false;
    for (int k = 0; k < 3; ++k)
        if (a.bone[k] != b.bone[k] || !near(a.weight[k], b.weight[k]))
            return false;
    return true;
}

// Corner k of triangle r.
int16_t corner(const ShadowTri& r, int k)
{
    return k == 0 ? r.corner0 : k == 1 ? r.corner1 : r.corner2;
}

int16_t& across(ShadowTri& r, int k)
{
    return k == 0 ? r.across0 : k == 1 ? r.across1 : r.across2;
}

// What the welding reads must hold every vertex an index names: the arrays
// come from outside data and a shadow mesh need not have been drawn yet.
void checkWeldInput(const eGeoSet* set, const e3fXArray* positions, const eGeoArray<ePhyVertex>* skin)
{
    const int n = set->vertexCount;
    if (!positions || positions->count < n || (skin && skin->count < n))
        errorf("Shadow mesh: vertex arrays shorter than its %i vertices.", n);
    for (int i = 0; i < set->indices->count; ++i)
        if (set->indices->data[i] >= n)
            errorf("Shadow mesh: index %i names vertex %i of %i.", i, set->indices->data[i], n);
}

} // namespace

eRef<e3fXArray> remap3fXArray(e3fXArray* source, const eArray<int>& newToOld, int count)
{
    if (!source)
        return eRef<e3fXArray>();
    eRef<e3fXArray> out(new e3fXArray(count));
    for (int i = 0; i < count; ++i)
        out->data[i] = source->data[newToOld[i]];
    return out;
}

void weldVertices(eGeoSet* set)
{
    {
        eCloner cloner(eCloner::CopyAll);
        set->indices = cloner.clone(set->indices);
    }
    auto* phy = set->modifier && set->modifier->instanceOf(&ePhyTriMesh::_TypeInfo)
                    ? static_cast<ePhyTriMesh*>(static_cast<eModifier*>(set->modifier))
                    : nullptr;
    // A chained modifier rewrites the source positions before skinning: the
    // skinning's own arrays do not say where the vertices end up.
    if (phy && phy->next)
        return;
    e3fXArray* positions = phy ? phy->bindPositions : set->positions[set->currentBuffer];
    eGeoArray<ePhyVertex>* skin = phy ? phy->physiqueVertices : nullptr;
    eGeoArray<unsigned short>& indices = *set->indices;
    checkWeldInput(set, positions, skin);

    for (int i = 0; i < indices.count; ++i) {
        const int v = indices[i];
        for (int j = 0; j < v; ++j) {
            if (samePosition(positions->data[j], positions->data[v]) &&
                (!skin || sameSkinning(skin->data[j], skin->data[v]))) {
                indices[i] = static_cast<unsigned short>(j);
                break;
            }
        }
    }

    const int count = set->vertexCount;
    eArray<int> oldToNew, newToOld;
    oldToNew.add(-1, count);
    newToOld.add(-1, count);
    for (int i = 0; i < indices.count; ++i)
        oldToNew[indices[i]] = 0;
    int n = 0;
    for (int old = 0; old < count; ++old) {
        if (oldToNew[old] < 0)
            continue;
        newToOld[n] = old;
        oldToNew[old] = n++;
    }
    for (int i = 0; i < indices.count; ++i)
        indices[i] = static_cast<unsigned short>(oldToNew[indices[i]]);

    // Every array shorter than the vertex count is left out rather than read
    // past its end.
    auto fits = [count](const auto& a) { return a && a->count >= count; };
    if (phy) {
        phy->physiqueVertices = remapArray<ePhyVertex>(skin, newToOld, n);
        phy->bindPositions = remap3fXArray(positions, newToOld, n);
        if (fits(phy->bindNormals))
            phy->bindNormals = remap3fXArray(phy->bindNormals, newToOld, n);
    } else {
        set->positions[0] = remap3fXArray(positions, newToOld, n);
        e3fXArray* normals = set->normals[set->currentBuffer];
        if (fits(normals))
            set->setNormalArray(remap3fXArray(normals, newToOld, n));
    }
    for (int k = 0; k < set->texSets(); ++k)
        if (fits(set->texCoords[k]))
            set->texCoords[k] = remapArray<ePoint2>(set->texCoords[k], newToOld, n);
    if (fits(set->colors))
        set->setColorArray(remapArray<eRGBAColor>(set->colors, newToOld, n));
    // Not setVertexCount: that resizes buffer-0 arrays in place, and a
    // skinned set's positions may still be shared with the visible mesh.
    set->vertexCount = n;
}

ShadowTri* buildVolumeData(eGeoSet* set)
{
    const int t = set->computeNumTris();
    // The welding and the neighbour search are quadratic: a mesh whose
    // triangles alone break the limit is refused before either.
    if (t + 2 > kShadowMaxQwc)
        errorf("qwc = %i (max %i), reduce shadow complexity.", t + 2, kShadowMaxQwc);
    ShadowTri* tris = new ShadowTri[t > 0 ? t : 0]();
    set->destripify();
    if (!set->indices)
        errorf("Only indexed meshes are supported.");
    if (set->indices->count < 3 * t)
        errorf("Shadow mesh: %i indices for %i triangles.", set->indices->count, t);
    weldVertices(set);

    const unsigned short* idx = set->indices->data;
    for (int k = 0; k < t; ++k) {
        ShadowTri& r = tris[k];
        r.corner0 = static_cast<int16_t>(idx[3 * k]);
        r.corner1 = static_cast<int16_t>(idx[3 * k + 1]);
        r.corner2 = static_cast<int16_t>(idx[3 * k + 2]);
        r.across0 = r.across1 = r.across2 = static_cast<int16_t>(k);
    }
    for (int a = 0; a < t; ++a) {
        for (int b = a + 1; b < t; ++b) {
            ShadowTri& A = tris[a];
            ShadowTri& B = tris[b];
            for (int e = 0; e < 3; ++e) {
                const int from = corner(A, e), to = corner(A, (e + 1) % 3);
                // B's edge k runs from its corner k to corner k + 1; shared in
                // the opposite direction it is A's edge e.
                for (int k = 0; k < 3; ++k) {
                    if (from == corner(B, (k + 1) % 3) && to == corner(B, k)) {
                        across(A, e) = static_cast<int16_t>(b);
                        across(B, k) = static_cast<int16_t>(a);
                    }
                }
            }
        }
    }

    const int qwc = t + 2 * set->vertexCount + 2;
    if (qwc > kShadowMaxQwc)
        errorf("qwc = %i (max %i), reduce shadow complexity.", qwc, kShadowMaxQwc);
    return tris;
}
