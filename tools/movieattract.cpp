// movieattract OUT [--frames N]: draws the sample disc's attract movie in
// code (OUT/frame_NNN.png, 320 x 224, 30 frames a second) and its tune
// (OUT/tune.wav, 8 kHz mono): the title PIM 2 dropping in and bobbing over a
// scrolling meadow, a ball bouncing across, stars drifting through the sky
// and a blinking PRESS START.
#include "image/image.h"
#include "movie/movieWrite.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 320, kHeight = 224;
constexpr float kFps = 30.0f;
constexpr float kPi = 3.14159265f;
constexpr float kGround = 176.0f;

// Block letters, 5 x 7: a byte a row from the top, bit 4 the left column.
struct Glyph {
    char c;
    uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
};

// True when (x, y) falls on an inked cell of text whose top-left corner is
// (left, top), drawn with square cells of the given size and a one-cell gap.
bool onText(const char* text, float left, float top, float cell, float x, float y)
{
    const int col = int(std::floor((x - left) / cell)), row = int(std::floor((y - top) / cell));
    if (x < left || y < top || row >= 7)
        return false;
    const int index = col / 6, bit = col % 6;
    if (index >= int(std::strlen(text)) || bit == 5)
        return false;
    for (const Glyph& g : kGlyphs)
        if (g.c == text[index])
            return (g.rows[row] >> (4 - bit)) & 1;
    return false;
}

float textWidth(const char* text, float cell)
{
    return (6.0f * float(std::strlen(text)) - 1.0f) * cell;
}

Rgba mix(Rgba a, Rgba b, float k)
{
    return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k};
}

// The picture at time t seconds, at one point.
Rgba scene(float x, float y, float t)
{
    // Sky, or the meadow with stripes scrolling left.
    Rgba c = y < kGround ? mix({0.25f, 0.45f, 0.90f}, {0.70f, 0.85f, 1.0f}, y / kGround)
                         : (int(std::floor((x + 60.0f * t + (y - kGround)) / 16.0f)) & 1 ? Rgba{0.30f, 0.70f, 0.25f}
                                                                                          : Rgba{0.25f, 0.60f, 0.20f});
    // Stars drifting right at their own speeds, four-pointed.
    for (int i = 0; i < 3; ++i) {
        const float sx = std::fmod(40.0f + 110.0f * float(i) + (20.0f + 15.0f * float(i)) * t, float(kWidth) + 20.0f) - 10.0f;
        const float sy = 24.0f + 18.0f * float(i);
        const float dx = std::fabs(x - sx), dy = std::fabs(y - sy);
        if (dx + dy < 6.0f && (dx < 1.5f || dy < 1.5f || dx + dy < 3.0f))
            c = {1.0f, 0.95f, 0.6f};
    }
    // A ball bouncing across the meadow, with its shadow.
    const float bx = -20.0f + 120.0f * t, by = kGround - 12.0f - 50.0f * std::fabs(std::sin(kPi * 1.5f * t));
    const float shadow = (x - bx) * (x - bx) / 144.0f + (y - kGround - 3.0f) * (y - kGround - 3.0f) / 9.0f;
    if (shadow < 1.0f)
        c = mix(c, {0.0f, 0.0f, 0.0f}, 0.4f);
    const float r2 = (x - bx) * (x - bx) + (y - by) * (y - by);
    if (r2 < 144.0f)
        c = r2 < 16.0f && x < bx && y < by ? Rgba{1.0f, 0.8f, 0.8f} : Rgba{0.90f, 0.20f, 0.25f};
    // The title drops in over the first 0.6 s, then bobs; a shadow under it.
    const float cell = 8.0f, left = (float(kWidth) - textWidth("PIM 2", cell)) / 2.0f;
    const float drop = t < 0.6f ? -80.0f * (1.0f - t / 0.6f) * (1.0f - t / 0.6f) : 0.0f;
    const float top = 48.0f + drop + 4.0f * std::sin(2.0f * kPi * t);
    if (onText("PIM 2", left + 3.0f, top + 3.0f, cell, x, y))
        c = mix(c, {0.0f, 0.0f, 0.1f}, 0.6f);
    if (onText("PIM 2", left, top, cell, x, y))
        c = mix({1.0f, 0.85f, 0.2f}, {1.0f, 0.55f, 0.1f}, (y - top) / (7.0f * cell));
    // PRESS START, on for half of every half second once the title has landed.
    const float small = 2.0f;
    if (t >= 0.6f && std::fmod(t, 0.5f) < 0.3f &&
        onText("PRESS START", (float(kWidth) - textWidth("PRESS START", small)) / 2.0f, 196.0f, small, x, y))
        c = {1.0f, 1.0f, 1.0f};
    return c;
}

// Four samples a pixel, for smooth edges.
Image drawFrame(int f)
{
    const float t = float(f) / kFps;
    return paintImage(kWidth, kHeight, [t](int px, int py) {
        Rgba sum{0.0f, 0.0f, 0.0f};
        for (int s = 0; s < 4; ++s) {
            const Rgba c = scene(float(px) + 0.25f + 0.5f * float(s & 1), float(py) + 0.25f + 0.5f * float(s >> 1), t);
            sum = {sum.r + c.r / 4.0f, sum.g + c.g / 4.0f, sum.b + c.b / 4.0f};
        }
        return sum;
    });
}

// A bright arpeggio, a note every fifth of a second, each fading.
std::vector<int16_t> tune(int frames)
{
    constexpr int kRate = 8000;
    constexpr float kNotes[] = {523.25f, 659.25f, 783.99f, 1046.5f, 783.99f, 659.25f};
    std::vector<int16_t> samples(size_t(float(frames) * kRate / kFps));
    for (size_t i = 0; i < samples.size(); ++i) {
        const float t = float(i) / kRate;
        const int note = int(t / 0.2f);
        const float since = t - 0.2f * float(note);
        const float f = kNotes[note % 6];
        const float v = std::exp(-8.0f * since) * (0.7f * std::sin(2 * kPi * f * t) + 0.2f * std::sin(4 * kPi * f * t));
        samples[i] = int16_t(std::lround(v * 12000.0f));
    }
    return samples;
}

int usage()
{
    std::fprintf(stderr, "usage: movieattract OUT [--frames N]\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4)
        return usage();
    int frames = 90;
    if (argc == 4) {
        if (std::strcmp(argv[2], "--frames") != 0)
            return usage();
        frames = std::atoi(argv[3]);
        if (frames < 1 || frames > 1000) {
            std::fprintf(stderr, "movieattract: bad frame count %s\n", argv[3]);
            return 1;
        }
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
    std::filesystem::create_directories(out, ec);
    std::string error;
    for (int f = 0; f < frames; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%03d.png", f);
        if (!writePng((out / name).string(), drawFrame(f), error)) {
            std::fprintf(stderr, "movieattract: %s\n", error.c_str());
            return 1;
        }
    }
    if (!writeWav((out / "tune.wav").string(), 8000, 1, tune(frames), error)) {
        std::fprintf(stderr, "movieattract: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
