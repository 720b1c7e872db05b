#include "render/gcn/endc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/Logf.h"
#include "gx/gx.h"
#include "os/os.h"
#include "render/GeoSet.h"

int _DLTotalCount = 0;
int _DLTotalSize1 = 0;
int _DLTotalSize2 = 0;

namespace {

constexpr unsigned kScratchSize = 0x20000;
constexpr unsigned kColorClip = 0x2000;
// Vertices of one primitive are counted in 16 bits.
constexpr int kMaxListTris = 0xFFFF / 3;

// ---- handles: slot + 1 in the low bits, the slot's generation above, so a
// deleted handle stays unknown after its slot is reused.
constexpr int kSlotBits = 20;
constexpr unsigned kSlotMask = (1u << kSlotBits) - 1;
constexpr unsigned kGenerations = 1u << (31 - kSlotBits);

struct Slot {
    eNNativeTriSet* set = nullptr;
    unsigned generation = 0;
};
std::vector<Slot> g_slots;
std::vector<unsigned> g_freeSlots;

int addHandle(eNNativeTriSet* set)
{
    unsigned slot;
    if (!g_freeSlots.empty()) {
        slot = g_freeSlots.back();
        g_freeSlots.pop_back();
    } else {
        if (g_slots.size() >= kSlotMask)
            errorf("endc_compileTriSet: more than %u display lists", kSlotMask);
        slot = (unsigned)g_slots.size();
        g_slots.emplace_back();
    }
    g_slots[slot].set = set;
    return (int)(g_slots[slot].generation << kSlotBits | (slot + 1));
}

// The slot of a live handle, or -1.
long findSlot(int handle)
{
    const unsigned h = (unsigned)handle, slot = (h & kSlotMask) - 1, gen = h >> kSlotBits;
    if (handle <= 0 || slot >= g_slots.size() || !g_slots[slot].set || g_slots[slot].generation != gen)
        return -1;
    return (long)slot;
}

int indexRepeats(const eGeoSet* set)
{
    return set->flags & kColorClip ? 5 : 4;
}

bool wideIndices(const eGeoSet* set)
{
    return set->vertexCount > 255;
}

// True, with a warning, when no display list can be made from the set. Files
// decide these, and the graphics processor reads the vertex arrays at the indices.
bool refuse(const eGeoSet* set)
{
    const int n = set->indices ? set->indices->count : set->vertexCount;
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
        if (need > n) {
            warningf("endc_compileTriSet: the strips take %lld vertices, the set has %d; no display list", need, n);
            return true;
        }
    }
    return false;
}

class CountTris : public eTriAction {
public:
    long long count = 0;
    void process(eGeoSet*, int, int, int) override { ++count; }
};

// Sends triangles by index, opening a new triangle list whenever one is full.
class eDrawTriActionGCN : public eTriAction {
public:
    explicit eDrawTriActionGCN(long long triangles) : left(triangles) {}
    void process(eGeoSet* set, int i0, int i1, int i2) override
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

private:
    long long left;
    int inList = 0;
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
        prims = (tris + kMaxListTris - 1) / kMaxListTris;
        vertices = 3 * tris;
    }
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
    if (bound > 0x7FFFFFE0ull)
        errorf("endc_compileTriSet: a display list of %llu bytes", bound);
    const unsigned scratchSize = std::max<unsigned>(kScratchSize, (unsigned)((bound + 31) & ~31ull));
    void* scratch = OSAllocFromHeap(heap, scratchSize);
    if (!scratch)
        errorf("endc_compileTriSet: no memory for a %u-byte display list", scratchSize);
    DCInvalidateRange(scratch, scratchSize);
    GXBeginDisplayList(scratch, scratchSize);
    if (set->primType() == 0x12) {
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
    size = GXEndDisplayList();
    if (size) {
        data = OSAllocFromHeap(heap, size);
        if (!data)
            errorf("endc_compileTriSet: no memory for a %u-byte display list", size);
        std::memcpy(data, scratch, size);
        DCFlushRange(data, size);
    }
    OSFreeToHeap(heap, scratch);
    // Wrapping sums (statistics only), never an overflow.
    _DLTotalCount = (int)((unsigned)_DLTotalCount + 1);
    _DLTotalSize1 = (int)((unsigned)_DLTotalSize1 + size);
    _DLTotalSize2 = (int)((unsigned)_DLTotalSize2 + (unsigned)(OSCheckHeap(0) - freeBefore));
}

eNNativeTriSet::~eNNativeTriSet()
{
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
    return slot < 0 ? nullptr : g_slots[(size_t)slot].set;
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
    delete s.set;
    s.set = nullptr;
    s.generation = (s.generation + 1) % kGenerations;
    g_freeSlots.push_back((unsigned)slot);
}

void endc_info()
{
    std::printf("endc_info: _DLTotalCount = %d, _DLTotalSize1 = %d, _DLTotalSize2 = %d\n", _DLTotalCount,
                _DLTotalSize1, _DLTotalSize2);
    std::fflush(stdout);
}
