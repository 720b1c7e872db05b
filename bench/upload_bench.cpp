// Texture upload: rearranging a 512 x 512 bitmap into the console's layout,
// per layout, in MB/s of file-layout bytes; and the way back.
#include <benchmark/benchmark.h>

#include <vector>

#include "render/Bitmap.h"

namespace {

const int kSide = 512;

eRef<eBitmap> makeBitmap(eBitmap::BitmapFormat format)
{
    eRef<eBitmap> b(new eBitmap(kSide, kSide, format));
    unsigned n = b->getImageSize();
    for (unsigned i = 0; i < n; ++i)
        b->pixels[i] = (unsigned char)(i * 37 + (i >> 9));
    if (b->palette)
        for (int i = 0; i < eBitmap::kPaletteSize; ++i)
            b->palette[i] = (unsigned char)(i * 13);
    // Not misc or particle: the palette conversion is not measured here.
    b->name = "levels/bench.tga";
    return b;
}

// Upload alone (the unload is not timed), or upload and unload together.
template <bool WithUnload>
void BM_Upload(benchmark::State& state)
{
    auto format = (eBitmap::BitmapFormat)state.range(0);
    eRef<eBitmap> b = makeBitmap(format);
    int64_t bytes = b->getImageSize() + (b->hasPalette() ? eBitmap::kPaletteSize : 0);
    for (auto _ : state) {
        b->upload();
        benchmark::DoNotOptimize(b->pixels);
        if (!WithUnload)
            state.PauseTiming();
        b->unload();
        if (!WithUnload)
            state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetLabel(b->getTypeName());
}

void BM_SwizzleRGBA8(benchmark::State& state)
{
    eRef<eBitmap> b = makeBitmap(eBitmap::RGBA8);
    std::vector<unsigned char> out(b->getImageSize());
    for (auto _ : state) {
        gcnSwizzleRGBA8(out.data(), b->pixels, kSide, kSide);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)out.size());
}

void layouts(benchmark::internal::Benchmark* b)
{
    for (int f : {eBitmap::RGBA8, eBitmap::RGBX8, eBitmap::PAL8_RGBA8, eBitmap::CMPR})
        b->Arg(f);
    b->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK_TEMPLATE(BM_Upload, false)->Apply(layouts);
BENCHMARK_TEMPLATE(BM_Upload, true)->Apply(layouts);
BENCHMARK(BM_SwizzleRGBA8)->Unit(benchmark::kMicrosecond);
