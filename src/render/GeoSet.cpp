/*
 * Holds the vertex arrays, indices, strip lengths and collision tree of one mesh, and edits,
 * converts and archives them. Edits run between beginEdit, which sizes the arrays selected by the
 * flags, and endEdit, which rebuilds the tree where one is wanted. Triangles are walked by
 * processTriAction for each layout, and destripify builds on that walk. Loading ends in check,
 * which establishes the index and count limits that later code depends on. Arrays may be shared
 * between sets, so deindex and resetXform write to private copies.
 */
#include "render/GeoSet.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>

#include "collision/ABTree.h"
#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/Matrix.h"
#include "render/Modifier.h"
#include "render/Stripifier.h"
#include "scene/Node.h"

E_REGISTER_CLASS(eGeoSet, 0x3004, eRefCounter, &eObject::handler)

namespace {

// Resizing works on the array object itself, so other holders of it see the new size too.
template <class A>
void resizeOrCreate(eRef<A>& ref, int n)
{
    if (ref)
        ref->resize(n);
    else
        ref = new A(n);
}

template <class A>
bool usable(const eRef<A>& ref, int n)
{
    return ref && ref->count >= n;
}

// A private copy of an array held elsewhere too.
template <class A>
void own(eRef<A>& ref)
{
    if (ref && ref->getRefCount() >= 2) {
        eCloner cloner(eCloner::CopyAll);
        ref = cloner.clone(ref);
    }
}

// t = 0 gives a and t = 1 gives b.
ePoint3 lerp(const ePoint3& a, const ePoint3& b, float t)
{
    return a * (1.0f - t) + b * t;
}

ePoint2 lerp(const ePoint2& a, const ePoint2& b, float t)
{
    return ePoint2(a.x * (1.0f - t) + b.x * t, a.y * (1.0f - t) + b.y * t);
}

} // namespace

// Turns vertex numbers into corner points from the current position buffer, for actions that want
// points. A triangle with a number outside the array is dropped without a message.
void eTriAction::process(eGeoSet* set, int i0, int i1, int i2)
{
    const e3fXArray* p = set->positions[set->currentBuffer];
    if (!p || std::max({i0, i1, i2}) >= p->count || std::min({i0, i1, i2}) < 0)
        return;
    process(set, p->data[i0], p->data[i1], p->data[i2]);
}

// ---- life

eGeoSet::eGeoSet(eGeoSet& source, eCloner& cloner)
    : eRefCounter(source, cloner), flags(source.flags), vertexCount(source.vertexCount),
      numTexCoordArrays(source.numTexCoordArrays), stripLengths(source.stripLengths), indices(source.indices),
      colors(source.colors), abTree(source.abTree)
{
    for (int i = 0; i < 4; ++i) {
        texCoords[i] = source.texCoords[i];
        texGenModes[i] = source.texGenModes[i];
    }
    // A modified set rewrites its positions and normals: each copy needs its own.
    if (flags & MODIFIED) {
        positions[0] = cloner.clone(source.positions[0]);
        normals[0] = cloner.clone(source.normals[0]);
    } else {
        positions[0] = source.positions[0];
        normals[0] = source.normals[0];
    }
    // Cloned through the same cloner as the rest, so the copy gets its own modifier as the cloner
    // decides.
    modifier = cloner.clone(source.modifier);
}

eObject* eGeoSet::clone(eCloner& cloner)
{
    return new eGeoSet(*this, cloner);
}

eGeoSet::~eGeoSet()
{
    deleteDList();
}

// ---- record

void eGeoSet::serialize(eArchive& ar)
{
    eRefCounter::serialize(ar);
    ar.swap4(&flags);
    ar.swap4(&vertexCount);
    ar << indices;
    // The compact forms stop a save here.
    serialize3fXArray(positions[0], ar);
    serialize3fXArray(normals[0], ar);
    ar.swap4(&numTexCoordArrays);
    // Must precede the loop below, which indexes arrays of four with this count.
    if (numTexCoordArrays < 0 || numTexCoordArrays > 4)
        errorf("invlid number of tex coord arrays: %i\n", numTexCoordArrays);
    for (int i = 0; i < numTexCoordArrays; ++i) {
        ar << texCoords[i];
        // Records before version 99 hold no mode and get 0.
        texGenModes[i] = 0;
        if (ar.version() >= 99)
            ar.swap4(&texGenModes[i]);
    }
    serializeColorArray(colors, ar);
    ar << stripLengths;
    ar << abTree;
    ar << modifier;
    // Clears the slots the record does not use, so nothing from an earlier content of this object
    // remains.
    for (int i = numTexCoordArrays; i < 4; ++i) {
        texCoords[i] = nullptr;
        texGenModes[i] = 0;
    }
    // A tree from before version 121 is dropped before check, which would otherwise test it, and
    // is built again once the vertices and indices have passed.
    const bool rebuild = ar.version() < 121 && abTree;
    if (rebuild)
        setABArray(nullptr);
    check();
    if (rebuild)
        buildAB();
}

// Stops on the first rule broken. The vertex limit of 65536 matches the 16-bit indices, which
// reach 0 to 65535. Strips may use less than the whole sequence but not more.
void eGeoSet::check() const
{
    if (vertexCount < 0 || vertexCount > 0x10000)
        errorf("eGeoSet: vertex count %d outside 0 to 65536.", vertexCount);
    const int n = sequenceLength();
    if (indices)
        for (int i = 0; i < indices->count; ++i)
            if (indices->data[i] >= vertexCount)
                errorf("eGeoSet: index %d is %u, not below the vertex count %d.", i, indices->data[i], vertexCount);
    if (stripLengths) {
        // Summed in 64 bits, so a long list of strips cannot wrap round and pass the test.
        long long sum = 0;
        for (int s = 0; s < stripLengths->count; ++s)
            sum += stripLengths->data[s];
        if (sum > n)
            errorf("eGeoSet: the strips take %lld vertices of %d.", sum, n);
    }
    if (vertexCount > 0 && !positions[0])
        errorf("eGeoSet: %d vertices and no positions.", vertexCount);
    // An empty array stands for none: drawing binds the positions instead.
    auto enough = [this](const char* what, int count) {
        if (count > 0 && count < vertexCount)
            errorf("eGeoSet: %d %s for %d vertices.", count, what, vertexCount);
    };
    // Positions get no exemption for an empty array, unlike the other kinds.
    if (positions[0] && positions[0]->count < vertexCount)
        errorf("eGeoSet: %d positions for %d vertices.", positions[0]->count, vertexCount);
    if (normals[0])
        enough("normals", normals[0]->count);
    if (colors)
        enough("colours", colors->count);
    for (int i = 0; i < texSets(); ++i)
        if (texCoords[i])
            enough("texture coordinates", texCoords[i]->count);
    if (abTree) {
        // Comes last because the tree is tested against the triangles, whose indices and positions
        // are known to fit by now. An empty answer means the tree fits.
        const std::string why = checkABNodes(triSourceOf(*this), abTree->data, abTree->count);
        if (!why.empty())
            errorf("eGeoSet: %s.", why.c_str());
    }
}

// ---- editing

void eGeoSet::beginEdit(unsigned bits)
{
    // Adds the given bits to those already set, so beginEdit(0) only brings the arrays already
    // flagged to the current vertex count.
    flags |= bits;
    setVertexCount(vertexCount);
}

void eGeoSet::endEdit()
{
    // Either the flag or an existing tree asks for a rebuild, so a set with neither stays without
    // one.
    if ((flags & AB_TREE) || abTree)
        buildAB();
}

// Only arrays whose flag is set are created or resized. Existing elements are kept up to the
// smaller count, and added ones are unset until the caller writes them.
void eGeoSet::setVertexCount(int n)
{
    vertexCount = n;
    if (flags & NORMALS)
        resizeOrCreate(normals[0], n);
    if (flags & POSITIONS)
        resizeOrCreate(positions[0], n);
    if (flags & COLORS)
        resizeOrCreate(colors, n);
    if (flags & TEXCOORDS)
        for (int i = 0; i < texSets(); ++i)
            resizeOrCreate(texCoords[i], n);
}

void eGeoSet::setTriangleCount(int n)
{
    resizeOrCreate(indices, 3 * n);
}

eBox3 eGeoSet::computeModelBoxBound()
{
    eBox3 box;
    getBound(box);
    return box;
}

// Appends a vertex between a and b and returns its number: with 10 vertices the new one is 10 and
// the count becomes 11.
int eGeoSet::createVert(int a, int b, float t)
{
    const int n = vertexCount;
    // Resizing may move the storage, so it has to happen before any element is read or written
    // below.
    setVertexCount(n + 1);
    auto blend = [&](auto& ref) {
        // When a or b lies outside the array the new element is left unset.
        if (ref && std::max(a, b) < ref->count && a >= 0 && b >= 0)
            ref->data[n] = lerp(ref->data[a], ref->data[b], t);
    };
    if (flags & NORMALS)
        blend(normals[0]);
    if (flags & POSITIONS)
        blend(positions[0]);
    if ((flags & COLORS) && colors && std::max(a, b) < colors->count && a >= 0 && b >= 0)
        colors->lerp(n, a, b, t);
    if (flags & TEXCOORDS)
        for (int i = 0; i < texSets(); ++i)
            blend(texCoords[i]);
    return n;
}

// Bytes of the vertex, index and strip arrays, without the tree. Each texture set is taken to be
// as long as the first. With 100 positions, normals and coordinates in one set and 300 indices
// this is 2400 + 800 + 600 = 3800.
int eGeoSet::computeSize()
{
    auto count = [](const auto& ref) { return ref ? ref->count : 0; };
    return 12 * (count(positions[0]) + count(normals[0])) + 4 * count(colors) +
           numTexCoordArrays * count(texCoords[0]) * 8 + 2 * (count(indices) + count(stripLengths));
}

void eGeoSet::setNormalArray(e3fXArray* array)
{
    // Flag and array change together, because setVertexCount would create an array for a flag left
    // set.
    flags = array ? flags | NORMALS : flags & ~NORMALS;
    normals[currentBuffer] = array;
}

void eGeoSet::setColorArray(eGeoArray<eRGBAColor>* array)
{
    flags = array ? flags | COLORS : flags & ~COLORS;
    colors = array;
}

void eGeoSet::setModifier(eModifier* m)
{
    modifier = m;
    // This flag makes the cloning constructor copy positions and normals instead of sharing them.
    flags |= MODIFIED;
}

void eGeoSet::setNumTexCoordArrays(int n)
{
    if (n < 0 || n > 4)
        errorf("eGeoSet: %d texture coordinate sets, not 0 to 4.", n);
    // Lowering the count releases the sets from n upwards. Raising it creates no arrays here;
    // setVertexCount does that when the texture flag is set.
    for (int i = n; i < texSets(); ++i)
        texCoords[i] = nullptr;
    numTexCoordArrays = n;
}

void eGeoSet::setABArray(eGeoArray<eABB>* tree)
{
    abTree = tree;
    eNode_placementChanged();
    flags = tree ? flags | AB_TREE : flags & ~AB_TREE;
}

// ---- queries

void eGeoSet::getBound(eBox3& box)
{
    // Node 0 is the root and its box encloses the mesh, which saves the walk over the points.
    // After positions change, this answer is right only once the tree has been rebuilt.
    if (abTree && abTree->count > 0) {
        box = eBox3(abTree->data[0].min, abTree->data[0].max);
        return;
    }
    const e3fXArray* p = positions[currentBuffer];
    const int n = p ? std::min(vertexCount, p->count) : 0;
    if (n <= 0) {
        // The minimum x of 1 lies above the maximum x of 0, which marks the box as empty.
        box = eBox3(ePoint3(1, 0, 0), ePoint3(0, 0, 0));
        return;
    }
    box = eBox3(p->data[0], p->data[0]);
    for (int i = 1; i < n; ++i)
        box.include(p->data[i], p->data[i]);
}

// Gives 1 for a plain triangle list, 2 for strips, 17 for an indexed list and 18 for indexed
// strips.
int eGeoSet::primType() const
{
    return (indices ? 16 : 0) + (stripLengths ? 2 : 1);
}

int eGeoSet::computeNumTris() const
{
    const int n = sequenceLength();
    // A strip of k vertices gives k - 2 triangles, so two strips over 10 vertices give 6. This
    // holds when the strips fill the sequence and none is shorter than 2.
    if (stripLengths)
        return n - 2 * stripLengths->count;
    return n / 3;
}

// Calls the action once per triangle in drawing order, with vertex numbers looked up through the
// indices if there are any and counted straight through if not.
void eGeoSet::processTriAction(eTriAction* action)
{
    const unsigned short* seq = indices ? indices->data : nullptr;
    const int n = sequenceLength();
    auto vertex = [seq](int k) { return seq ? (int)seq[k] : k; };
    if (stripLengths) {
        int o = 0;
        for (int s = 0; s < stripLengths->count; ++s) {
            const int len = stripLengths->data[s];
            // A strip that runs past the sequence ends the walk.
            if (len > n - o)
                return;
            if (len >= 3) {
                // Each new vertex replaces a or b in turn, which keeps the winding the same for
                // the whole strip: vertices 0 to 4 give (0, 1, 2), (2, 1, 3), (2, 3, 4).
                int a = vertex(o), b = vertex(o + 1);
                for (int k = 2; k < len; ++k) {
                    const int c = vertex(o + k);
                    action->process(this, a, b, c);
                    (k & 1 ? b : a) = c;
                }
            }
            // A strip shorter than 3 gives no triangle but still uses up its vertices, so the next
            // one starts in the right place.
            o += len;
        }
        return;
    }
    // Whole triples only: a count that is not a multiple of 3 leaves a partial one.
    for (int t = 0; 3 * t + 2 < n; ++t)
        action->process(this, vertex(3 * t), vertex(3 * t + 1), vertex(3 * t + 2));
}

// ---- conversions

void eGeoSet::deindex()
{
    if (!indices)
        return;
    // Brings the flagged arrays to the vertex count before they are expanded.
    beginEdit(0);
    if (flags & POSITIONS)
        ::deindex(positions[0], indices);
    if (flags & NORMALS)
        ::deindex(normals[0], indices);
    if (flags & COLORS)
        ::deindex(colors, indices);
    if (flags & TEXCOORDS)
        for (int i = 0; i < texSets(); ++i)
            ::deindex(texCoords[i], indices);
    // There is now one vertex per index: a quad of 4 vertices and 6 indices ends with 6 vertices.
    // Strip lengths stay valid, as the sequence keeps its length and order.
    vertexCount = indices->count;
    if (modifier)
        modifier->deindex(indices);
    // Released only after the arrays and the modifier have been expanded with it.
    indices = nullptr;
    endEdit();
}

// Replaces the strips with an indexed triangle list, for a set without indices too. The old index
// array is let go, not rewritten, so other holders keep theirs.
void eGeoSet::destripify()
{
    if (!stripLengths)
        return;
    struct Collect : eTriAction {
        std::vector<unsigned short> out;
        void process(eGeoSet*, int a, int b, int c) override
        {
            out.insert(out.end(), {(unsigned short)a, (unsigned short)b, (unsigned short)c});
        }
    } walk;
    processTriAction(&walk);
    // Sized from the triangles walked: short strips give none.
    eGeoArray<unsigned short>* list = new eGeoArray<unsigned short>((int)walk.out.size());
    std::copy(walk.out.begin(), walk.out.end(), list->data);
    indices = list;
    stripLengths = nullptr;
}

// Bakes a placement into the positions and normals, so the mesh looks the same without it.
void eGeoSet::resetXform(const eSRP& placement)
{
    const eMatrix4 m = placement.toMatrix4();
    beginEdit(0);
    eRef<e3fXArray> p = positions[currentBuffer], nrm = normals[currentBuffer];
    if (p) {
        // The points are rewritten below, and another set may share this array.
        eCloner cloner(eCloner::CopyAll);
        p = cloner.clone(p);
    }
    if (nrm) {
        eCloner cloner(eCloner::CopyAll);
        nrm = cloner.clone(nrm);
    }
    for (int i = 0; i < vertexCount; ++i) {
        if (p && i < p->count) {
            // Copied out because the transformed point is written over the same element.
            const ePoint3 v = p->data[i];
            m.xform43(p->data[i], v);
        }
        if ((flags & NORMALS) && nrm && i < nrm->count) {
            const ePoint3 v = nrm->data[i];
            // A normal is a direction, so only the rotation and scale part applies and the
            // translation is left out.
            ePoint3 r(m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z, m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z,
                      m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z);
            // Restores unit length after the scale; a zero normal stays zero instead of being
            // divided by zero.
            if (r * r != 0.0f)
                r = r / r.length();
            nrm->data[i] = r;
        }
    }
    positions[0] = p;
    normals[0] = nrm;
    // A negative scale mirrors the mesh and so turns its faces inside out. Exchanging the first
    // and third corner, (0, 1, 2) to (2, 1, 0), turns them back. Strips are converted first
    // because the exchange needs separate triples.
    if (placement.scale < 0.0f && indices && vertexCount > 0) {
        destripify();
        own(indices);
        for (int t = 0; 3 * t + 2 < indices->count; ++t)
            std::swap(indices->data[3 * t], indices->data[3 * t + 2]);
    }
    endEdit();
}

void eGeoSet::stripify(eMaterial*)
{
    if (!indices || stripLengths)
        return;
    beginEdit(0);
    // Only whole triples are handed over; one or two indices left at the end are ignored.
    eTriStripifier s(indices->data, indices->count / 3, vertexCount);
    s.main();
    eRef<eGeoArray<unsigned short>> list = new eGeoArray<unsigned short>(s.totalVertices());
    eRef<eGeoArray<unsigned short>> lengths = new eGeoArray<unsigned short>(s.numStrips());
    int o = 0;
    for (int i = 0; i < s.numStrips(); ++i) {
        const eRef<eTriStripifier::Strip> strip = s.getStrip(i);
        for (int k = 0; k < strip->vertexCount; ++k)
            list->data[o++] = strip->vertex(k);
        // Each strip's length goes in the same order as its vertices, since processTriAction finds
        // a strip's start by adding up the lengths before it.
        lengths->data[i] = (unsigned short)strip->vertexCount;
    }
    // The old indices are released only here, after the strips have been copied out.
    indices = list;
    stripLengths = lengths;
    endEdit();
}

// ---- collision tree

void eGeoSet::buildAB()
{
    // Replaced (or removed) whatever the geometry holds now, so a tree that
    // no longer fits the edited set is never checked.
    abTree = nullptr;
    eNode_placementChanged();
    const eTriSource src = triSourceOf(*this);
    std::vector<unsigned> codes = src.triCodes();
    // A tree over n triangles has n - 1 inner nodes, so fewer than two triangles need none and the
    // set stays without a tree.
    if (codes.size() < 2 || !src.positions)
        return;
    // Corners the tree would read past: the set was checked when loaded, and
    // code-built sets must hold the same rule.
    check();
    // One node per inner branch: 12 triangles take 11 nodes. The size must be exact, as
    // buildABNodes receives only the bare storage.
    eGeoArray<eABB>* tree = new eGeoArray<eABB>((int)codes.size() - 1);
    abTree = tree;
    buildABNodes(src, codes, tree->data);
}

// ---- text

void eGeoSet::dump(std::ostream& os, int indent)
{
    // A missing array prints as 0, the same as an empty one.
    auto count = [](const auto& ref) { return ref ? ref->count : 0; };
    os << std::string((size_t)std::max(indent, 0), ' ') << " " << vertexCount << " verts, " << computeNumTris()
       << " tris, " << count(stripLengths) << " strips, " << count(indices) << " indices";
    if (flags & NORMALS)
        os << ", N[" << count(normals[0]) << "]";
    if (flags & POSITIONS)
        os << ", P[" << count(positions[0]) << "]";
    if (flags & COLORS)
        os << ", C[" << count(colors) << "]";
    if (flags & TEXCOORDS) {
        os << ", TC[";
        for (int i = 0; i < texSets(); ++i)
            os << (i ? " | " : "") << count(texCoords[i]);
        os << "]";
    }
    if (indices)
        os << ", I[" << indices->count << "]";
    if (modifier)
        os << " mod: " << modifier->getType()->getName() << '\n';
    os << '\n';
}
