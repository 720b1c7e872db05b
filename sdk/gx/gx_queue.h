// The queue of window-space triangles (gx_queue.cpp) as primitive assembly
// (gx_assemble.cpp) fills it and the state's compilation (gx_raster.cpp)
// changes what it is drawn with, for those files alone.
#pragma once
#include "gx/gx_raster_internal.h"

namespace gxr {

// Room for k more window vertices in the queue being filled; returns the
// first one's index.
u32 reserveWin(u32 k);
// The queue's window vertices (valid until the next reserveWin).
WinVtx* winVertices();
// Makes room for k window vertices to be reserved without the queue being
// handed on meanwhile: a chunk is started first if they would not fit.
void roomFor(u32 k);
// Queues the triangle of window vertices a, b, c unless it draws nothing.
void queueTriangle(const Pipe& p, u32 a, u32 b, u32 c);
// A primitive (or a batch of them) is queued: on one thread the queue is
// drawn at once; on several a long one goes to the other threads.
void queuedSome();
// Waits for the chunks the drawing threads are drawing, if any (drawing
// with them).
void finishChunk();
// Whether a chunk was handed to the drawing threads and not yet waited for.
bool chunkInFlight();
// Whether every chunk in flight is drawn (finishChunk then waits little).
bool chunkDrawn();
// Before the state is compiled anew: the triangles queued with the live
// compiled state keep it (a copy).
void pipeChanging();
// Whether primitives are drawn: rasterisation on, a frame buffer.
bool rasterOn();

} // namespace gxr
