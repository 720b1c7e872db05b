// The front end's held primitives: their bytes and layouts kept until
// something could see or change what they draw (any state call, a read or
// copy of the buffers, the end of a called display list) or until there are
// enough of them, then drawn as one batch.
#include "gx/gx_front.h"

#include <cstring>
#include <vector>

bool gxFrontHeld = false;

namespace gxv {

namespace {

// Held vertices past which the batch is drawn: enough to share out, few
// enough to stay in cache.
const u32 kHoldVertices = 4096;

// All storage is grown only: frames after the first allocate nothing.
struct Held {
    std::vector<u8> bytes;
    size_t used = 0;
    std::vector<Layout> layouts;
    u32 nLayouts = 0;
    // Bytes and layouts as offsets and indices until the batch is drawn
    // (the storage may move as it grows).
    std::vector<BatchPrim> prims;
    std::vector<size_t> byteAt;
    std::vector<u32> layoutAt;
    u32 nPrims = 0, nVerts = 0;
};

Held g_held;

void hold(u32 prim, const Layout& l, const u8* bytes, u32 n)
{
    Held& h = g_held;
    const size_t size = (size_t)n * l.size;
    if (h.used + size > h.bytes.size())
        h.bytes.resize(std::max(h.bytes.size() * 2, h.used + size));
    std::memcpy(h.bytes.data() + h.used, bytes, size);
    if (!h.nLayouts || !sameLayout(h.layouts[h.nLayouts - 1], l)) {
        if (h.nLayouts == h.layouts.size())
            h.layouts.resize(h.nLayouts + 1);
        h.layouts[h.nLayouts++] = l;
    }
    if (h.nPrims == h.prims.size()) {
        h.prims.resize(h.nPrims + 1);
        h.byteAt.resize(h.nPrims + 1);
        h.layoutAt.resize(h.nPrims + 1);
    }
    h.prims[h.nPrims] = {prim, nullptr, nullptr, h.nVerts, n};
    h.byteAt[h.nPrims] = h.used;
    h.layoutAt[h.nPrims] = h.nLayouts - 1;
    ++h.nPrims;
    h.used += size;
    h.nVerts += n;
    gxFrontHeld = true;
}

} // namespace

void frontPrimitive(u32 prim, const Layout& l, const u8* bytes, u32 n, bool holdIt)
{
    if (!rasterReady())
        return;
    if (!holdIt && !gxFrontHeld) {
        const BatchPrim b{prim, &l, bytes, 0, n};
        drawBatch(&b, 1, n);
        return;
    }
    hold(prim, l, bytes, n);
    if (!holdIt || g_held.nVerts >= kHoldVertices)
        gxFrontRelease();
}

} // namespace gxv

void gxFrontRelease()
{
    using namespace gxv;
    if (!gxFrontHeld)
        return;
    gxFrontHeld = false;
    Held& h = g_held;
    for (u32 i = 0; i < h.nPrims; ++i) {
        h.prims[i].bytes = h.bytes.data() + h.byteAt[i];
        h.prims[i].layout = &h.layouts[h.layoutAt[i]];
    }
    drawBatch(h.prims.data(), h.nPrims, h.nVerts);
    h.used = 0;
    h.nLayouts = 0;
    h.nPrims = 0;
    h.nVerts = 0;
}
