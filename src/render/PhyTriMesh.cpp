/*
 * Deforms a mesh by its bones on the CPU: each vertex becomes a weighted sum of up to three bone
 * transforms. evalState first runs the modifier in next, then fills the shared bonesTM palette and
 * hands it to skinning, which writes into the set's current buffer. The load-time count and
 * skinning use the same test for missing bones, so they agree on which vertices are left out. The
 * other methods carry the bones, arrays and mesh pointer through cloning, archiving, reindexing
 * and teardown.
 */
#include "render/PhyTriMesh.h"

#include <algorithm>
#include <cmath>

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/debugKeys.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "scene/Transform.h"

E_REGISTER_CLASS(ePhyTriMesh, 0x3003, eModifier, &eObject::handler)

eMatrix4 ePhyTriMesh::bonesTM[ePhyTriMesh::kPaletteSize];

namespace {

// A point through the whole matrix, a direction through its 3 x 3 part.
inline void point(const eMatrix4& m, const ePoint3& p, float w, float& x, float& y, float& z)
{
    // Matrices are stored by columns, so the translation sits in 12 to 14. It is scaled by w as
    // well, which lets the results for one vertex simply be added up.
    x = w * (m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12]);
    y = w * (m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13]);
    z = w * (m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]);
}

inline void direction(const eMatrix4& m, const ePoint3& n, float w, float& x, float& y, float& z)
{
    x = w * (m.m[0] * n.x + m.m[4] * n.y + m.m[8] * n.z);
    y = w * (m.m[1] * n.x + m.m[5] * n.y + m.m[9] * n.z);
    z = w * (m.m[2] * n.x + m.m[6] * n.y + m.m[10] * n.z);
}

// Bones that can be read: those the modifier has, within the palette.
int usableBones(int count)
{
    return std::min(count, int(ePhyTriMesh::kPaletteSize));
}

// Slot 0 must name a real bone: 255 is never below usable, which is at most 128. A 255 in slot 1
// ends the list, and slot 2 is then not looked at. With 3 bones, {2, 255, 9} passes and {2, 1, 3}
// is missing one.
bool namesMissingBone(const ePhyVertex& v, int usable)
{
    if (v.bone[0] >= usable)
        return true;
    if (v.bone[1] == ePhyTriMesh::kNoBone)
        return false;
    return v.bone[1] >= usable || (v.bone[2] != ePhyTriMesh::kNoBone && v.bone[2] >= usable);
}

eMatrix4 identity()
{
    eMatrix4 m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = i % 5 == 0 ? 1.0f : 0.0f;
    return m;
}

int arrayCount(const e3fXArray* a)
{
    return a ? a->count : 0;
}

} // namespace

// ---- life

ePhyTriMesh::ePhyTriMesh(ePhyTriMesh& source, eCloner& cloner)
    : eModifier(source, cloner), physiqueVertices(source.physiqueVertices), bindPositions(source.bindPositions),
      bindNormals(source.bindNormals)
{
    // The vertex and bind arrays are shared with the source, while the bones are added one by one
    // so that each node goes through the cloner.
    for (const ePhyBone& b : source.bones)
        bones.add(ePhyBone{cloner.clone(b.node), b.offset});
    ownerGeoSet = cloner.clone(source.ownerGeoSet);
    meshNode = cloner.clone(source.meshNode);
    next = cloner.clone(source.next);
}

ePhyTriMesh::~ePhyTriMesh()
{
    next = nullptr;
    bindPositions = nullptr;
    bindNormals = nullptr;
    bones.create(0, 0);
    physiqueVertices = nullptr;
}

eObject* ePhyTriMesh::clone(eCloner& cloner)
{
    return new ePhyTriMesh(*this, cloner);
}

void ePhyTriMesh::addBone(eTransform* node, const eMatrix4& offset)
{
    bones.add(ePhyBone{node, offset});
}

int ePhyTriMesh::computeSize()
{
    // 4 bone bytes and three 4-byte weights make 16, so 100 vertices give 1600; bones and bind
    // arrays are not counted.
    return physiqueVertices ? physiqueVertices->count * 16 : 0;
}

// ---- record

void ePhyTriMesh::serializeVertices(eArchive& ar)
{
    // The bone bytes travel in memory order; only the weights are words.
    const auto transfer = [&ar](ePhyVertex& v) {
        ar.swap(&v, 4);
        for (float& w : v.weight)
            ar.swap4(&w);
    };
    if (!ar.isLoading()) {
        eGeoArray<ePhyVertex>* a = physiqueVertices;
        if (!writeInlineHead(ar, a, a ? a->count : 0))
            return;
        for (int i = 0; i < a->count; ++i) {
            // The archive works on a copy, so the live array, which clones may share, stays
            // untouched by a save.
            ePhyVertex v = a->data[i];
            transfer(v);
        }
        return;
    }
    const int n = readInlineHead(physiqueVertices, ar, "");
    for (int i = 0; i < n; ++i)
        transfer(physiqueVertices->data[i]);
}

void ePhyTriMesh::serializeBindArrays(eArchive& ar)
{
    serialize3fXArray(bindNormals, ar);
    serialize3fXArray(bindPositions, ar);
}

void ePhyTriMesh::serialize(eArchive& ar)
{
    eModifier::serialize(ar);
    serializeVertices(ar);
    unsigned n = unsigned(bones.count);
    ar.swap4(&n);
    if (ar.isLoading()) {
        // Bones from before the load go first, and the count read from the record is checked
        // before the loop adds that many.
        bones.create(0, 0);
        // A node reference and 16 floats each.
        ar.checkCount(n, 4 + sizeof(eMatrix4));
    }
    for (unsigned i = 0; i < n; ++i) {
        if (ar.isLoading())
            bones.add(ePhyBone{});
        ePhyBone& b = bones[int(i)];
        if (ar.isLoading()) {
            eTransform* node = nullptr;
            ar.serializeObject(node);
            b.node = node;
        } else {
            eTransform* node = b.node;
            ar.serializeObject(node);
        }
        for (float& f : b.offset.m)
            ar.swap4(&f);
    }
    ar.serializeObject(ownerGeoSet);
    ar.serializeObject(meshNode);
    serializeBindArrays(ar);
    if (ar.version() >= 123)
        ar << next;
    else if (ar.isLoading())
        next = nullptr;
    if (!ar.isLoading())
        return;
    const char* meshName = meshNode ? *meshNode->getName() : "";
    if (bones.count > kMaxBones)
        errorf("%s: too many matrices %i [max 40]", meshName, bones.count);
    if (const int bad = countBadVertices())
        warningf("%s: %d skinning vertices name a bone of none of its %d; they are not skinned.", meshName, bad,
                 bones.count);
    if (physiqueVertices && ownerGeoSet && physiqueVertices->count > ownerGeoSet->vertexCount)
        warningf("%s: %d skinning vertices for %d vertices; the rest are not skinned.", meshName,
                 physiqueVertices->count, ownerGeoSet->vertexCount);
}

int ePhyTriMesh::countBadVertices() const
{
    if (!physiqueVertices)
        return 0;
    const int usable = usableBones(bones.count);
    int bad = 0;
    for (int i = 0; i < physiqueVertices->count; ++i)
        bad += namesMissingBone(physiqueVertices->data[i], usable) ? 1 : 0;
    return bad;
}

// ---- skinning

void ePhyTriMesh::evalState(eGeoSet* set)
{
    // next has to finish before the palette is filled: it may be another skinning modifier, and as
    // bonesTM is shared, running it later would overwrite these matrices. Its output is also what
    // skinning then reads.
    if (next)
        next->evalState(set);
    // Without a transform above the mesh its space is the world's.
    eMatrix4 w = identity();
    if (eTransform* space = meshNode ? meshNode->getParentTransform() : nullptr)
        space->getWorldSRP().toInverseMatrix4(w);
    const int n = usableBones(bones.count);
    for (int i = 0; i < n; ++i) {
        const ePhyBone& b = bones[i];
        eMatrix4 world = identity();
        if (b.node)
            b.node->getWorldSRP().toMatrix4(world);
        // Applied right to left: into the bone's space, out to the world, then into the space of
        // the mesh's parent. With an offset of -5 along z, a bone at z = 8 and no parent, a vertex
        // at z = 6 goes to 1 and then to 9.
        bonesTM[i] = w * (world * b.offset);
    }
    skinning(bonesTM, set);
}

void ePhyTriMesh::skinning(eMatrix4* palette, eGeoSet* set)
{
    if (!set)
        return;
    e3fXArray* dstP = set->positions[set->currentBuffer];
    e3fXArray* dstN = set->normals[set->currentBuffer];
    if (!dstP)
        return;
    // In place of the other modifier's output, or of a missing bind array.
    const e3fXArray* srcP = !next && arrayCount(bindPositions) > 0 ? static_cast<e3fXArray*>(bindPositions) : dstP;
    const e3fXArray* srcN = !next && arrayCount(bindNormals) > 0 ? static_cast<e3fXArray*>(bindNormals) : dstN;

    // With a modifier in next both sources are the destination, so nothing is copied and its
    // output shows unskinned.
    if (eisKeyToggled(80)) {
        // The reference pose.
        if (srcP != dstP)
            std::copy_n(srcP->data, std::min(srcP->count, dstP->count), dstP->data);
        if (srcN && dstN && srcN != dstN)
            std::copy_n(srcN->data, std::min(srcN->count, dstN->count), dstN->data);
        return;
    }
    if (!physiqueVertices)
        return;
    const int usable = usableBones(bones.count);
    // The arrays may differ in length, so the shortest sets the limit: 120 skinning vertices on
    // 100 positions skin 100. Vertices from withNormals up to count get a position only.
    const int count = std::min({physiqueVertices->count, srcP->count, dstP->count});
    const int withNormals = srcN && dstN ? std::min({count, srcN->count, dstN->count}) : 0;
    const ePhyVertex* verts = physiqueVertices->data;
    for (int v = 0; v < count; ++v) {
        const ePhyVertex& pv = verts[v];
        // A skipped vertex keeps what the destination buffer already holds.
        if (namesMissingBone(pv, usable))
            continue;
        // Copied out before the write, since source and destination may be the same array.
        const ePoint3 P = srcP->data[v];
        const bool normal = v < withNormals;
        const ePoint3 N = normal ? srcN->data[v] : ePoint3(0, 0, 0);
        float px, py, pz, nx, ny, nz, x, y, z;
        // Weights are not brought to a sum of 1. Weights 0.25 and 0.75 on bone results x = 2 and x
        // = 4 give 0.5 + 3 = 3.5.
        point(palette[pv.bone[0]], P, pv.weight[0], px, py, pz);
        direction(palette[pv.bone[0]], N, pv.weight[0], nx, ny, nz);
        if (pv.bone[1] != kNoBone) {
            point(palette[pv.bone[1]], P, pv.weight[1], x, y, z);
            px += x, py += y, pz += z;
            direction(palette[pv.bone[1]], N, pv.weight[1], x, y, z);
            nx += x, ny += y, nz += z;
            if (pv.bone[2] != kNoBone) {
                point(palette[pv.bone[2]], P, pv.weight[2], x, y, z);
                px += x, py += y, pz += z;
                direction(palette[pv.bone[2]], N, pv.weight[2], x, y, z);
                nx += x, ny += y, nz += z;
            }
        }
        dstP->data[v] = ePoint3(px, py, pz);
        if (!normal)
            continue;
        // Blending can change a normal's length, so it is brought back to 1: (0, 3, 4) has sq 25
        // and becomes (0, 0.6, 0.8). A zero sum is stored as it is, since it cannot be divided by
        // its length.
        const float sq = nx * nx + ny * ny + nz * nz;
        if (sq != 0.0f) {
            const float len = std::sqrt(sq);
            nx = nx / len, ny = ny / len, nz = nz / len;
        }
        dstN->data[v] = ePoint3(nx, ny, nz);
    }
}

// ---- conversions

void ePhyTriMesh::deindex(const eGeoArray<unsigned short>* indices)
{
    // In place, so that clones sharing the arrays see the change.
    deindexInPlace<ePhyVertex>(physiqueVertices, indices);
    // The bind arrays go through the same indices as the physique vertices, because skinning pairs
    // the three by array position.
    deindexInPlace<ePoint3>(bindPositions, indices);
    deindexInPlace<ePoint3>(bindNormals, indices);
    if (next)
        next->deindex(indices);
}

// ---- scene-wide

void ePhyTriMesh::unrefPhysiqueBones(eNode* root)
{
    struct Unref : eTraverseAction {
        int action(eNode* node) override
        {
            if (!node->instanceOf(&eTriMesh::_TypeInfo))
                return 0;
            eGeoSet* set = static_cast<eTriMesh*>(node)->geoSet;
            eModifier* m = set ? static_cast<eModifier*>(set->modifier) : nullptr;
            // With no bones left usableBones gives 0, so a later skinning skips each vertex and
            // reads no palette entry.
            if (m && m->instanceOf(&ePhyTriMesh::_TypeInfo))
                static_cast<ePhyTriMesh*>(m)->bones.create(0, 0);
            return 0;
        }
    } unref;
    if (root)
        root->traverse(unref);
}

void ePhyTriMesh::forgetMesh(eNode* mesh, eModifier* modifier)
{
    // A chain of skinning modifiers ends at anything else.
    while (modifier && modifier->instanceOf(&ePhyTriMesh::_TypeInfo)) {
        auto* skin = static_cast<ePhyTriMesh*>(modifier);
        // Modifiers in the chain that point at another mesh keep their pointer. Once it is
        // cleared, evalState takes the vertices' space to be the world's.
        if (skin->meshNode == mesh)
            skin->meshNode = nullptr;
        modifier = skin->next;
    }
}
