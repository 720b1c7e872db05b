// Helpers of the graphics tests: a small frame, reading it back, golden images
// and encoders into the console's tiled texture layouts.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "gx/gx.h"

namespace gxt {

// The shared random generator's recurrence, for repeatable scenes.
struct Random {
    u32 state;
    u32 next(u32 n)
    {
        state = state * 214013u + 2531011u;
        return (state >> 16) % n;
    }
    f32 range(f32 lo, f32 hi) { return lo + (hi - lo) * (f32)next(10001) / 10000.0f; }
    u8 byte() { return (u8)next(256); }
};

// GXInit, a w x h viewport and scissor at the buffer's corner, RGB8 pixels,
// the buffer cleared to clear; one colour channel from the vertex colour, no
// texture coordinates, one pass-colour stage.
void init(u32 w, u32 h, GXColor clear = {0, 0, 0, 255});
// init's drawing state alone, over a graphics processor already set up.
void flatColour(u32 w, u32 h);
void clear(GXColor c);
// Orthographic projection over the viewport in pixels (y down), depth 0..1 from z 0..-1.
void orthoPixels(u32 w, u32 h);
// Position f32 xyz and colour RGBA8 sent directly, format 0.
void describePosColor();
void describePosColorTex();
// One vertex of that description.
void vtx(f32 x, f32 y, f32 z, GXColor c);
// A quad with its own colour at each corner, in order.
void quad4(const f32 (*pos)[3], const GXColor* colors);

// A white 4 x 4 square over the frame, the texture once across it.
void texturedSquare();

std::vector<u8> readEfb(u32 w, u32 h);
// The colour and depth of every pixel of the w x h corner, in turn.
std::vector<u32> frameBits(u32 w, u32 h);
// Runs draw (which sets up and draws a whole frame) on one thread, then on
// several; expects the same colour and depth bits in the w x h corner every
// time. The last run's frame stays in the buffer.
void drawOnThreads(u32 w, u32 h, const std::function<void()>& draw);
// Compares with tests/data/<dir>/name.png (channel difference up to 3 allowed,
// on all but a few pixels); PIM2_UPDATE_GOLDEN=1 writes the file instead.
// An 8-bit RGB PNG file (the stand-in's frame dumps, golden images).
bool readPng(const std::string& path, std::vector<u8>& rgb, u32& w, u32& h);
void expectGolden(const std::string& name, const std::vector<u8>& rgb, u32 w, u32 h, const std::string& dir = "gx");

// Encoders of RGBA8 images (r, g, b, a bytes row by row) into tiled layouts.
std::vector<u8> encode(const std::vector<u8>& rgba, u32 w, u32 h, u32 fmt);
// Colour-index layouts from an index image, and a palette of native u16 values.
std::vector<u8> encodeIndices(const std::vector<u8>& idx, u32 w, u32 h, u32 fmt);

} // namespace gxt
