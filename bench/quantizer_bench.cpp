// Palette conversion: a 256 × 256 photo-like image to 256 colours, through our
// median-cut quantizer and, on the same image, through libimagequant in its
// recommended set-up (default speed, full dithering). Both report the PSNR of
// the remapped image against the source over red, green and blue.
// libimagequant runs OpenMP threads; OMP_NUM_THREADS=1 compares it on one core.
#include "render/Quantizer.h"

#include <benchmark/benchmark.h>
#include <libimagequant.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kSize = 256;

uint8_t toByte(float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f)); }

// A sky gradient over a hilly ground, a shaded ball, a few flat-ish boxes and
// sensor-like noise: smooth ramps, hard edges and many near-equal colours.
std::vector<uint8_t> photoImage()
{
    std::mt19937 rng(1234);
    std::normal_distribution<float> noise(0.0f, 4.0f);
    std::vector<uint8_t> px(size_t(4) * kSize * kSize);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float fx = x / float(kSize), fy = y / float(kSize);
            float r, g, b;
            float horizon = 0.55f + 0.08f * std::sin(fx * 9.0f) + 0.04f * std::sin(fx * 23.0f + 1.0f);
            if (fy < horizon) { // sky: blue to pale orange towards the horizon
                float t = fy / horizon;
                r = 60 + 180 * t;
                g = 110 + 100 * t;
                b = 220 - 60 * t;
            } else { // ground: greens and browns with a texture
                float t = (fy - horizon) / (1 - horizon);
                float tex = 0.5f + 0.5f * std::sin(fx * 40.0f + fy * 13.0f) * std::sin(fy * 31.0f);
                r = 70 + 60 * t + 30 * tex;
                g = 120 - 40 * t + 20 * tex;
                b = 40 + 20 * t;
            }
            float dx = fx - 0.3f, dy = fy - 0.35f, d2 = dx * dx + dy * dy;
            if (d2 < 0.018f) { // a ball lit from the upper left
                float shade = std::max(0.15f, 1.0f - std::sqrt(d2 / 0.018f) + 0.6f * (-dx - dy));
                r = 230 * shade;
                g = 80 * shade;
                b = 50 * shade;
            }
            if (fx > 0.6f && fx < 0.85f && fy > 0.45f && fy < 0.8f) { // a house front
                r = 180 - 40 * fy;
                g = 170 - 40 * fy;
                b = 150 - 30 * fy;
                if (fx > 0.66f && fx < 0.72f && fy > 0.55f && fy < 0.65f) { // its window
                    r = 40;
                    g = 60;
                    b = 90 + 60 * fx;
                }
            }
            uint8_t* p = &px[4 * (size_t(y) * kSize + x)];
            p[0] = toByte(r + noise(rng));
            p[1] = toByte(g + noise(rng));
            p[2] = toByte(b + noise(rng));
            p[3] = 255;
        }
    return px;
}

const std::vector<uint8_t>& source()
{
    static const std::vector<uint8_t> img = photoImage();
    return img;
}

// PSNR over red, green and blue of indices through a palette of 4-byte entries.
double psnr(const std::vector<uint8_t>& src, const uint8_t* indices, const uint8_t* palette)
{
    double se = 0;
    for (int i = 0; i < kSize * kSize; ++i)
        for (int j = 0; j < 3; ++j) {
            double d = double(src[4 * i + j]) - palette[4 * indices[i] + j];
            se += d * d;
        }
    double mse = se / (3.0 * kSize * kSize);
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

void BM_eQuantizer(benchmark::State& state)
{
    const std::vector<uint8_t>& src = source();
    std::vector<uint8_t> indices, palette;
    int colours = 0;
    for (auto _ : state) {
        eQuantizer q;
        q.quantize8(src.data(), kSize, kSize, 256);
        indices.assign(q.indices, q.indices + kSize * kSize);
        palette.assign(q.palette, q.palette + 1024);
        colours = q.boxCount;
    }
    state.counters["PSNR_dB"] = psnr(src, indices.data(), palette.data());
    state.counters["colours"] = colours;
}
BENCHMARK(BM_eQuantizer)->Unit(benchmark::kMillisecond);

void BM_libimagequant(benchmark::State& state)
{
    const std::vector<uint8_t>& src = source();
    std::vector<uint8_t> indices(size_t(kSize) * kSize), palette(1024);
    int colours = 0;
    for (auto _ : state) {
        liq_attr* attr = liq_attr_create();
        liq_set_max_colors(attr, 256);
        liq_image* image = liq_image_create_rgba(attr, src.data(), kSize, kSize, 0);
        liq_result* result = nullptr;
        if (liq_image_quantize(image, attr, &result) != LIQ_OK) {
            state.SkipWithError("liq_image_quantize failed");
            liq_image_destroy(image);
            liq_attr_destroy(attr);
            break;
        }
        liq_set_dithering_level(result, 1.0f);
        liq_write_remapped_image(result, image, indices.data(), indices.size());
        const liq_palette* pal = liq_get_palette(result);
        colours = int(pal->count);
        for (unsigned i = 0; i < pal->count; ++i) {
            palette[4 * i] = pal->entries[i].r;
            palette[4 * i + 1] = pal->entries[i].g;
            palette[4 * i + 2] = pal->entries[i].b;
            palette[4 * i + 3] = pal->entries[i].a;
        }
        liq_result_destroy(result);
        liq_image_destroy(image);
        liq_attr_destroy(attr);
    }
    state.counters["PSNR_dB"] = psnr(src, indices.data(), palette.data());
    state.counters["colours"] = colours;
}
BENCHMARK(BM_libimagequant)->Unit(benchmark::kMillisecond);

} // namespace
