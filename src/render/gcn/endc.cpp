/*
 * Compiles a geometry set's triangles into a display list of vertex indices, keeps the lists in a
 * table of handles and replays them at draw time. A draw goes from eGeoSet::draw to drawGeoSet,
 * which compiles if the set's vertex count is not the one last compiled for, points the hardware
 * at the arrays and calls the list. The list holds indices, not vertex data, so array contents can
 * change without a new compile; changed indices, strips or colour flag need deleteDList first.
 * Index width and number of attributes must be the same at compile and at draw.
 */
#include "render/gcn/endc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Logf.h"
#include "gx/gx.h"
#include "os/os.h"
#include "mtx/mtx.h"
#include "render/DrawContext.h"
#include "render/GeoSet.h"
#include "render/Modifier.h"
#include "render/gcn/backend.h"
#include <cmath>

int _DLTotalCount = 0;
int _DLTotalSize1 = 0;
int _DLTotalSize2 = 0;

namespace {

constexpr unsigned kScratchSize = 0x20000;
// Adds a second colour index to each vertex. It is read both when compiling and when drawing, so
// toggling it on a set with a live list makes the hardware misread the list.
constexpr unsigned kColorClip = 0x2000;
// Vertices of one primitive are counted in 16 bits.
constexpr int kMaxListTris = 0xFFFF / 3;

// ---- handles: slot + 1 in the low bits, the slot's generation above, so a
// deleted handle stays unknown after its slot is reused.
constexpr int kSlotBits = 20;
constexpr unsigned kSlotMask = (1u << kSlotBits) - 1;
// 31 - 20 leaves 11 bits, so 2048 generations; the sign bit stays clear and handles stay positive.
constexpr unsigned kGenerations = 1u << (31 - kSlotBits);

// Owned, so that lists still compiled when the program ends are freed with the table.
struct Slot {
    std::unique_ptr<eNNativeTriSet> set;
    unsigned generation = 0;
};
std::vector<Slot> g_slots;
std::vector<unsigned> g_freeSlots;

// Takes ownership of the set. The first list in slot 0 gets handle 1; after one deletion the same
// slot gives 1 << 20 | 1 = 1048577. Since slot + 1 is at least 1, no handle is ever 0, the value
// kept for "none".
int addHandle(eNNativeTriSet* set)
{
    unsigned slot;
    if (!g_freeSlots.empty()) {
        slot = g_freeSlots.back();
        g_freeSlots.pop_back();
    } else {
        // slot + 1 has to fit the low 20 bits, so the last slot that can be added is 1048574.
        if (g_slots.size() >= kSlotMask)
            errorf("endc_compileTriSet: more than %u display lists", kSlotMask);
        slot = (unsigned)g_slots.size();
        g_slots.emplace_back();
    }
    g_slots[slot].set.reset(set);
    return (int)(g_slots[slot].generation << kSlotBits | (slot + 1));
}

// The slot of a live handle, or -1.
long findSlot(int handle)
{
    // Low bits of 0 wrap the slot to 0xFFFFFFFF, which the size test below rejects before the
    // table is indexed.
    const unsigned h = (unsigned)handle, slot = (h & kSlotMask) - 1, gen = h >> kSlotBits;
    if (handle <= 0 || slot >= g_slots.size() || !g_slots[slot].set || g_slots[slot].generation != gen)
        return -1;
    return (long)slot;
}

int indexRepeats(const eGeoSet* set)
{
    return set->flags & kColorClip ? 5 : 4;
}

// The count decides, not the highest index in use: 256 vertices already take 16 bits. Sender, size
// bound and draw-time description all ask here, so they cannot disagree.
bool wideIndices(const eGeoSet* set)
{
    return set->vertexCount > 255;
}

// True, with a warning, when no display list can be made from the set. Files
// decide these, and the graphics processor reads the vertex arrays at the indices.
bool refuse(const eGeoSet* set)
{
    const int n = set->indices ? set->indices->count : set->vertexCount;
    // 65536 is the most that 16-bit indices can reach, 0 to 65535.
    if (set->vertexCount < 0 || set->vertexCount > 0x10000) {
        warningf("endc_compileTriSet: vertex count %d outside 0 to 65536; no display list", set->vertexCount);
        return true;
    }
    if (set->indices)
        for (int i = 0; i < n; ++i)
            if (set->indices->data[i] >= set->vertexCount) {
                warningf("endc_compileTriSet: index %d is %u, not below the vertex count %d; no display list", i,
                         set->indices->data[i], set->vertexCount);
                return true;
            }
    if (set->stripLengths) {
        long long need = 0;
        for (int s = 0; s < set->stripLengths->count; ++s)
            need += set->stripLengths->data[s];
        // The strip loop of the compile walks the index array from strip to strip with no check of
        // its own, so the total has to be settled here. Strips that use fewer vertices than there
        // are pass.
        if (need > n) {
            warningf("endc_compileTriSet: the strips take %lld vertices, the set has %d; no display list", need, n);
            return true;
        }
    }
    return false;
}

// A dry run of the traversal. GXBegin must be told its vertex count before the first vertex goes
// out, so the triangles are counted before they are sent.
class CountTris : public eTriAction {
public:
    long long count = 0;
    using eTriAction::process;
    void process(eGeoSet*, int, int, int) override { ++count; }
};

long long countTris(eGeoSet* set)
{
    CountTris count;
    set->processTriAction(&count);
    return count.count;
}

// Bytes the set's display list takes at most, padding included.
unsigned long long listBound(eGeoSet* set)
{
    const unsigned long long perVertex = (unsigned long long)indexRepeats(set) * (wideIndices(set) ? 2 : 1);
    unsigned long long prims, vertices;
    if (set->primType() == 0x12) {
        prims = (unsigned long long)set->stripLengths->count;
        vertices = 0;
        for (int s = 0; s < set->stripLengths->count; ++s)
            vertices += set->stripLengths->data[s];
    } else {
        const unsigned long long tris = (unsigned long long)countTris(set);
        // Rounded up: 21845 triangles need one primitive, 21846 need two.
        prims = (tris + kMaxListTris - 1) / kMaxListTris;
        vertices = 3 * tris;
    }
    // Each primitive starts with 3 bytes, an opcode and a 16-bit count. 100 triangles in 8-bit
    // indices without the second colour come to 3 + 300 * 4 + 31 = 1234 bytes.
    return 3 * prims + vertices * perVertex + 31;
}

} // namespace

namespace {

// One index for each described attribute, in the order the FIFO takes them.
template <class T>
void sendIndex(T i, bool secondColor, void (*pos)(T), void (*nrm)(T), void (*clr)(T), void (*tex)(T))
{
    pos(i);
    nrm(i);
    clr(i);
    if (secondColor)
        clr(i);
    tex(i);
}

} // namespace

void kickIndexedVertex(eGeoSet* set, int index)
{
    const bool five = set->flags & kColorClip;
    if (wideIndices(set))
        sendIndex<u16>((u16)index, five, GXPosition1x16, GXNormal1x16, GXColor1x16, GXTexCoord1x16);
    else
        sendIndex<u8>((u8)index, five, GXPosition1x8, GXNormal1x8, GXColor1x8, GXTexCoord1x8);
}

// Called once for each triangle of the traversal. With 30000 announced, the first GXBegin takes
// 65535 vertices (21845 triangles) and the second 3 * 8155 = 24465. Triangles beyond the announced
// total are ignored, and fewer would leave a primitive open, so the count must come from an
// identical traversal.
void eDrawTriActionGCN::process(eGeoSet* set, int i0, int i1, int i2)
{
    if (left == 0)
        return;
    if (inList == 0) {
        inList = (int)std::min<long long>(left, kMaxListTris);
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, (u16)(3 * inList));
    }
    kickIndexedVertex(set, i0);
    kickIndexedVertex(set, i1);
    kickIndexedVertex(set, i2);
    --left;
    if (--inList == 0)
        GXEnd();
}

void endc_drawIndices(eGeoSet* set)
{
    eDrawTriActionGCN send(countTris(set));
    set->processTriAction(&send);
}

eNNativeTriSet::eNNativeTriSet(eGeoSet* set)
{
    const long freeBefore = OSCheckHeap(0);
    const OSHeapHandle heap = OSGetCurrentHeap();
    // The usual scratch block, or one large enough for this set: a list that
    // would not fit is never cut short.
    const unsigned long long bound = listBound(set);
    // The limit is the largest multiple of 32 below 2^31, so rounding up below cannot leave the
    // 32-bit range.
    if (bound > 0x7FFFFFE0ull)
        errorf("endc_compileTriSet: a display list of %llu bytes", bound);
    const unsigned scratchSize = std::max<unsigned>(kScratchSize, (unsigned)((bound + 31) & ~31ull));
    void* scratch = OSAllocFromHeap(heap, scratchSize);
    if (!scratch)
        errorf("endc_compileTriSet: no memory for a %u-byte display list", scratchSize);
    // List data goes to memory through the write-gather pipe, past the data cache. Dirty lines
    // left from the block's earlier use could otherwise be written back over it.
    DCInvalidateRange(scratch, scratchSize);
    GXBeginDisplayList(scratch, scratchSize);
    if (set->primType() == 0x12) {
        // One pointer runs on through all strips: each begins at the index after the previous
        // one's last.
        const unsigned short* index = set->indices->data;
        for (int s = 0; s < set->stripLengths->count; ++s) {
            const unsigned len = set->stripLengths->data[s];
            GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, (u16)len);
            for (unsigned k = 0; k < len; ++k)
                kickIndexedVertex(set, *index++);
            GXEnd();
        }
    } else {
        endc_drawIndices(set);
    }
    // The size includes the padding to 32 bytes, so the copy and its flush cover whole cache
    // lines.
    size = GXEndDisplayList();
    if (size) {
        data = OSAllocFromHeap(heap, size);
        if (!data)
            errorf("endc_compileTriSet: no memory for a %u-byte display list", size);
        std::memcpy(data, scratch, size);
        // The graphics processor reads main memory, not the processor's cache, so the copy has to
        // be written back before the list is called.
        DCFlushRange(data, size);
    }
    // Freed before the closing heap reading, so that the scratch block does not count in
    // _DLTotalSize2.
    OSFreeToHeap(heap, scratch);
    // Wrapping sums (statistics only), never an overflow.
    _DLTotalCount = (int)((unsigned)_DLTotalCount + 1);
    _DLTotalSize1 = (int)((unsigned)_DLTotalSize1 + size);
    _DLTotalSize2 = (int)((unsigned)_DLTotalSize2 + (unsigned)(OSCheckHeap(0) - freeBefore));
}

eNNativeTriSet::~eNNativeTriSet()
{
    // The block goes back to the heap that is current now, which must be the one that was current
    // in the constructor.
    if (data)
        OSFreeToHeap(OSGetCurrentHeap(), data);
}

int endc_compileTriSet(eGeoSet* set)
{
    if (refuse(set))
        return 0;
    return addHandle(new eNNativeTriSet(set));
}

const eNNativeTriSet* endc_findTriSet(int handle)
{
    const long slot = findSlot(handle);
    // The table keeps ownership; the pointer is good only until endc_deleteTriSet is called for
    // this handle.
    return slot < 0 ? nullptr : g_slots[(size_t)slot].set.get();
}

void endc_drawTriSet(int handle)
{
    // 0: a set without a list (refused, or not compiled yet) draws nothing.
    if (handle == 0)
        return;
    const eNNativeTriSet* set = endc_findTriSet(handle);
    if (!set) {
        warningf("endc_drawTriSet: no display list has handle %d", handle);
        return;
    }
    GXCallDisplayList(set->data, set->size);
}

void endc_deleteTriSet(int handle)
{
    if (handle == 0)
        return;
    const long slot = findSlot(handle);
    if (slot < 0) {
        warningf("endc_deleteTriSet: no display list has handle %d", handle);
        return;
    }
    Slot& s = g_slots[(size_t)slot];
    s.set.reset();
    // The empty slot already makes the old handle fail; the new generation keeps it failing once
    // the slot is filled again. Numbers repeat after 2048 deletions of one slot.
    s.generation = (s.generation + 1) % kGenerations;
    g_freeSlots.push_back((unsigned)slot);
}

void endc_info()
{
    std::printf("endc_info: _DLTotalCount = %d, _DLTotalSize1 = %d, _DLTotalSize2 = %d\n", _DLTotalCount,
                _DLTotalSize1, _DLTotalSize2);
    std::fflush(stdout);
}

// ---- geometry set drawing

void eGeoSet::compileDList(eTriMesh*)
{
    // An existing list is kept whatever has changed in the set; call deleteDList first to force a
    // new one.
    if (displayList)
        return;
    displayList = endc_compileTriSet(this);
    // Recorded even when the set was refused and the handle is 0. Otherwise drawGeoSet would try
    // again, and warn, on every draw.
    compiledVertexCount = vertexCount;
}

void eGeoSet::deleteDList()
{
    if (displayList)
        endc_deleteTriSet(displayList);
    displayList = 0;
    // No drawable set has -1 vertices, so the next drawGeoSet compiles again.
    compiledVertexCount = -1;
}

void eGeoSet::draw(eDrawContext* dc, int pass)
{
    if (vertexCount == 0)
        return;
    dc->syncTransform();
    drawGeoSet(dc, this, pass);
}

namespace {

template <class A>
void flush(const eRef<A>& ref, int n)
{
    // Never goes past the elements the array really has. The NoSync form does not wait;
    // flushArrays ends with a single PPCSync for all its arrays.
    if (ref && ref->data)
        DCFlushRangeNoSync(ref->data, (u32)(std::min(n, ref->count) * (int)sizeof(*ref->data)));
}

template <class A>
const A* usable(const eRef<A>& ref, int n)
{
    return ref && ref->count >= n ? (const A*)ref : nullptr;
}

// s and t: the view-space x and y of the normal, scaled into 0.5 +- 0.49.
void loadEnvMapMatrix(eDrawContext* dc)
{
    const float* m = dc->matrixStack.getTop()->m;
    // Divides out the matrix's scale, measured on its first three elements. At a uniform scale of
    // 2 without rotation, k is 0.245 and k * m[0] is 0.49, so a normal of (1, 0, 0) gives s = 0.99
    // and (-1, 0, 0) gives 0.01.
    const float k = 0.49f / std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    // The source matrix is stored by columns, so a row gathers elements 0, 4, 8. The last row
    // makes the third coordinate a constant 1, which leaves s and t unchanged by the projective
    // divide.
    Mtx env = {{k * m[0], k * m[4], k * m[8], 0.5f}, {k * m[1], k * m[5], k * m[9], 0.5f}, {0, 0, 0, 1}};
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_NRM, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
    if (dc->texTransform) {
        Mtx both;
        // The right-hand matrix applies first: the normal becomes a coordinate, then the texture
        // transform acts on it.
        PSMTXConcat(__LastTexTransform, env, both);
        GXLoadTexMtxImm(both, GX_TEXMTX0, GX_MTX3x4);
    } else {
        GXLoadTexMtxImm(env, GX_TEXMTX0, GX_MTX3x4);
    }
}

void restoreTexGen(eDrawContext* dc)
{
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
    if (dc->texTransform) {
        GXLoadTexMtxImm(__LastTexTransform, GX_TEXMTX0, GX_MTX2x4);
    } else {
        Mtx identity;
        PSMTXIdentity(identity);
        GXLoadTexMtxImm(identity, GX_TEXMTX0, GX_MTX2x4);
    }
}

} // namespace

void eGeoSet::updateGeometry(eDrawContext*)
{
    if (!modifier)
        return;
    modifier->evalState(this);
    // The arrays are written by the processor; without the flush the graphics processor could
    // fetch old vertices from memory.
    flushArrays();
}

void eGeoSet::flushArrays()
{
    flush(colors, vertexCount);
    for (int i = 0; i < texSets(); ++i)
        flush(texCoords[i], vertexCount);
    // Only the current buffer is flushed, the same one drawGeoSet reads.
    flush(normals[currentBuffer], vertexCount);
    flush(positions[currentBuffer], vertexCount);
    PPCSync();
}

void drawGeoSet(eDrawContext* dc, eGeoSet* set, int pass)
{
    const int n = set->vertexCount;
    const e3fXArray* pos = usable(set->positions[set->currentBuffer], n);
    if (n <= 0 || !pos)
        return;
    // The list's indices were checked against the old count, and its index width follows from it,
    // so another count makes it unusable.
    if (set->compiledVertexCount != n) {
        set->deleteDList();
        set->compileDList(nullptr);
    }
    if (!set->displayList)
        return;
    // A pass outside 0 to 3 still draws, but reads neither the generation modes nor the coordinate
    // arrays.
    const bool inRange = pass >= 0 && pass < 4;
    const bool envMap = dc && inRange && set->texGenModes[pass] == 1;
    if (envMap)
        loadEnvMapMatrix(dc);

    const GXAttrType type = wideIndices(set) ? GX_INDEX16 : GX_INDEX8;
    const bool clip = set->flags & kColorClip;
    GXClearVtxDesc();
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxDesc(GX_VA_POS, type);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxDesc(GX_VA_CLR0, type);
    if (clip) {
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxDesc(GX_VA_CLR1, type);
    }
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetVtxDesc(GX_VA_TEX0, type);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXSetVtxDesc(GX_VA_NRM, type);

    const auto* colors = usable(set->colors, n);
    const auto* normals = usable(set->normals[set->currentBuffer], n);
    const auto* tex = inRange ? usable(set->texCoords[pass], n) : nullptr;
    const unsigned char* posBytes = reinterpret_cast<const unsigned char*>(pos->data);
    GXSetArray(GX_VA_POS, pos->data, 12);
    GXSetArray(GX_VA_CLR0, colors ? (const void*)colors->data : pos->data, 4);
    if (clip) {
        // Colour 1 reads 2 bytes past the last colour: from a copy with room
        // for them when the array itself has none.
        const unsigned char* base = posBytes;
        if (colors && colors->count > n) {
            base = reinterpret_cast<const unsigned char*>(colors->data);
        } else if (colors) {
            set->colorClipCopy.assign(colors->data, colors->data + n);
            set->colorClipCopy.push_back({0, 0, 0, 0});
            base = reinterpret_cast<const unsigned char*>(set->colorClipCopy.data());
        }
        // Each colour 1 is the last two bytes of one element and the first two of the next. With 3
        // vertices, index 2 reads bytes 10 to 13 while three colours end at byte 11, hence the
        // extra element.
        GXSetArray(GX_VA_CLR1, base + 2, 4);
    }
    // Positions standing in for coordinates are 12 bytes apart, not 16.
    GXSetArray(GX_VA_TEX0, tex ? (const void*)tex->data : pos->data, tex ? 8 : 12);
    GXSetArray(GX_VA_NRM, normals ? normals->data : pos->data, 12);

    endc_drawTriSet(set->displayList);
    if (envMap)
        restoreTexGen(dc);
}
