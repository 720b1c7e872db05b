// The display copy of a 640 x 448 frame into the 2-byte display layout, with
// and without the clear that follows it every frame, beside the same work
// done pair by pair through GXHostEncodeXfbPair and std::fill_n.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "gx/gx.h"
#include "gx/gx_state.h"

namespace {

// The pair loop reads row[x + 1], so W must stay even, and no greater than GX_MAX_EFB_WIDTH, the
// row stride of the frame's arrays.
const u32 W = 640, H = 448;

std::vector<u8>& setUp()
{
    // Static, so every run writes the same 640 * 448 * 2 = 573,440 bytes, while the GX state and
    // the pixels are set afresh on each call.
    static std::vector<u8> xfb(W * H * 2);
    GXInit(nullptr, 0);
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetScissor(0, 0, W, H);
    GXSetDispCopyYScale(1.0f);
    GXSetDispCopySrc(0, 0, W, H);
    GXSetDispCopyDst(W, H);
    // The pair loop's fill constants repeat these values and must change with them: 60, 80, 110,
    // 255 are 3c, 50, 6e, ff, packed from the low byte up as 0xff6e503c.
    GXSetCopyClear({60, 80, 110, 255}, 0x00ffffff);
    // The fixed seed gives both benchmarks the same starting pixels.
    std::mt19937 rng(5);
    for (u32& p : gxFrame().efb)
        p = rng();
    return xfb;
}

void BM_CopyDisp(benchmark::State& state)
{
    std::vector<u8>& xfb = setUp();
    const GXBool clear = state.range(0) ? GX_TRUE : GX_FALSE;
    for (auto _ : state) {
        GXCopyDisp(xfb.data(), clear);
        benchmark::DoNotOptimize(xfb.data());
        benchmark::ClobberMemory();
    }
    // Counts the 4-byte source pixels read, not the 2-byte output or the cleared depth.
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 4);
}
BENCHMARK(BM_CopyDisp)->ArgName("clear")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The pair-at-a-time loop, for comparison.
void BM_CopyDispPairByPair(benchmark::State& state)
{
    std::vector<u8>& xfb = setUp();
    GXFrame& f = gxFrame();
    const bool clear = state.range(0) != 0;
    for (auto _ : state) {
        for (u32 y = 0; y < H; ++y) {
            const u32* row = &f.efb[(size_t)y * GX_MAX_EFB_WIDTH];
            u8* o = xfb.data() + (size_t)y * W * 2;
            for (u32 x = 0; x < W; x += 2) {
                const u32 p0 = row[x], p1 = row[x + 1];
                const u8 a[3] = {(u8)p0, (u8)(p0 >> 8), (u8)(p0 >> 16)};
                const u8 b[3] = {(u8)p1, (u8)(p1 >> 8), (u8)(p1 >> 16)};
                // Two pixels share four output bytes, so the pair at x = 2 starts at byte 4.
                GXHostEncodeXfbPair(a, b, o + x * 2);
            }
        }
        if (clear)
            for (u32 y = 0; y < H; ++y) {
                // Fills W entries a row and steps by the full stride, leaving columns past W
                // alone.
                std::fill_n(&f.efb[(size_t)y * GX_MAX_EFB_WIDTH], W, 0xff6e503cu);
                std::fill_n(&f.zbuf[(size_t)y * GX_MAX_EFB_WIDTH], W, 0x00ffffffu);
            }
        benchmark::DoNotOptimize(xfb.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * W * H * 4);
}
BENCHMARK(BM_CopyDispPairByPair)->ArgName("clear")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
