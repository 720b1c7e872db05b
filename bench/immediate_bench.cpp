// The immediate-mode layer: 10,000 small coloured, textured quads through
// glBegin/glEnd into the graphics stand-in, assembled only (argument 0) or also
// drawn at 640 x 448 (argument 1); and compiling the display list of a
// 20,000-triangle mesh (100 indexed strips, 16-bit indices, 162 KB).
#include <benchmark/benchmark.h>

#include "benchFrame.h"
#include "gx/gx.h"
#include "gx/gx_record.h"
#include "render/GeoSet.h"
#include "render/gcn/endc.h"
#include "render/gcn/gl.h"

namespace {

const u32 W = 640, H = 448;
const int kQuads = 10000;

void BM_ImmediateQuads(benchmark::State& state)
{
    setUpFrame(W, H);
    // Argument 0 leaves only the assembly of the quads to be timed; the switch is not part of the
    // benchmark's state, so it is turned back on after the loop.
    GXHostSetRasterize(state.range(0) != 0);
    for (auto _ : state) {
        for (int q = 0; q < kQuads; ++q) {
            // A grid of 100 columns, 6 apart, and 100 rows, 4 apart: quad 9,999 starts at (594,
            // 396) and ends at (599, 399), inside W x H. At 5 x 3 each, no two overlap.
            const float x = (float)(q % 100) * 6.0f, y = (float)(q / 100) * 4.0f;
            glBegin(GX_QUADS);
            glColor4ub((unsigned char)q, 128, 64, 255);
            glTexCoord2f(0, 0);
            glVertex3f(x, y, -0.5f);
            glTexCoord2f(1, 0);
            glVertex3f(x + 5, y, -0.5f);
            glTexCoord2f(1, 1);
            glVertex3f(x + 5, y + 3, -0.5f);
            glTexCoord2f(0, 1);
            glVertex3f(x, y + 3, -0.5f);
            glEnd();
        }
    }
    GXHostSetRasterize(true);
    // The rate is quads times iterations over the time, and inverting it gives seconds per quad: 2
    // ms an iteration reads as 200 ns.
    state.counters["per_primitive"] =
        benchmark::Counter(kQuads, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ImmediateQuads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 100 x 100 cells, one indexed strip a row.
eGeoSet* gridSet()
{
    // The 101 x 101 vertices number 10,201, so an index fits in 16 bits.
    const int cols = 100, rows = 100, w = cols + 1;
    auto* set = new eGeoSet;
    set->vertexCount = w * (rows + 1);
    set->stripLengths = new eGeoArray<unsigned short>(rows);
    set->indices = new eGeoArray<unsigned short>(rows * 2 * w);
    unsigned short* idx = set->indices->data;
    for (int r = 0; r < rows; ++r) {
        set->stripLengths->data[r] = (unsigned short)(2 * w);
        // Each column adds a vertex from row r + 1, then one from row r: the first strip runs 101,
        // 0, 102, 1. Its 202 indices make 200 triangles; swapping the two writes would reverse
        // their winding.
        for (int c = 0; c < w; ++c) {
            *idx++ = (unsigned short)((r + 1) * w + c);
            *idx++ = (unsigned short)(r * w + c);
        }
    }
    return set;
}

void BM_CompileDisplayList20kTriangles(benchmark::State& state)
{
    eRef<eGeoSet> set(gridSet());
    for (auto _ : state) {
        const int h = endc_compileTriSet(set);
        benchmark::DoNotOptimize(h);
        // Freed within the timed loop, so lists don't pile up over the iterations and the time
        // covers both compiling and deleting.
        endc_deleteTriSet(h);
    }
    // Mean size per list counted; a count of zero divides by one instead.
    state.counters["bytes"] = _DLTotalSize1 / (_DLTotalCount ? _DLTotalCount : 1);
}
BENCHMARK(BM_CompileDisplayList20kTriangles)->Unit(benchmark::kMicrosecond);

} // namespace
