// The vertex front end: complete primitives from the vertex stream, decoded,
// transformed, lit and set in window space, then assembled into the queue's
// triangles. On several drawing threads the primitives sent one after
// another with no state change between them are held and done together,
// their vertices shared out to the threads in chunks, each vertex's results
// in its own place, and the triangles assembled in the order sent: the frame
// is the same whatever the thread count.
#pragma once
#include "gx/gx_decode.h"

namespace gxv {

// A primitive of a batch: its kind and vertex layout, its vertices' bytes,
// and where its vertices are among the batch's.
struct BatchPrim {
    u32 prim;
    const Layout* layout;
    const u8* bytes;
    u32 first, n;
};

// A complete primitive of n vertices whose bytes are at bytes. Held: drawn
// later together with the primitives after it (the bytes are copied); else
// drawn now, after whatever is held.
void frontPrimitive(u32 prim, const Layout& l, const u8* bytes, u32 n, bool hold);

// gx_assemble.cpp: whether primitives are drawn at all now (the state
// compiled for them first); a batch of them drawn in order.
bool rasterReady();
void drawBatch(const BatchPrim* prims, u32 nPrims, u32 nVerts);

} // namespace gxv
