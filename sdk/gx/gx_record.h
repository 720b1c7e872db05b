// The graphics stand-in's recorder, for tests that check what was sent rather
// than what was drawn: a log of every GX call with its arguments, one line
// each ("GXSetCullMode(1)"), and the state those calls left.
#pragma once
#include <string>
#include <vector>

#include "gx/gx_state.h"

// Starts (with an empty log) or stops recording.
void GXHostRecord(bool on);
const std::vector<std::string>& GXHostCallLog();
void GXHostClearCallLog();
// Every setting in force now.
const GXState& GXHostSnapshot();
// Off: primitives are assembled and logged but not drawn.
void GXHostSetRasterize(bool on);
// Triangles set up and pixels written since start (queued primitives drawn first).
void GXHostRasterCounts(u64& triangles, u64& pixels);
// Queued primitives covering less window area than this (in pixels) together
// are drawn on the calling thread alone; 0 sends every queue to the tiles, a
// negative value restores the default.
void GXHostSetParallelArea(f32 pixels);
// Off: the rasteriser keeps to its portable vector code, whatever the
// processor offers (tests compare the two).
void GXHostSetWideVectors(bool on);
// The decoded-texture cache's limit in bytes (0: the default); past it the
// least recently used textures are dropped before the next state is compiled
// (tests use a small one).
void GXHostSetTextureCacheLimit(size_t bytes);
// Bytes the decoded-texture cache holds, and textures decoded since start.
size_t GXHostTextureCacheBytes();
u64 GXHostTextureDecodes();
