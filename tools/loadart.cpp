// loadart OUT: draws the sample disc's loading-screen pictures as PNG files
// and writes OUT/loadart.txt, the list that tools/ebtool compiles them from
// (picture, format, the name the game loads it by):
//   loading_demo.png   512 x 256, levels/demo/loading.bmp (the loading
//                      screen letter-boxes this size at 640 x 320)
//   loading_hub.png    256 x 256, levels/hub/loading.bmp (any other size
//                      fills the screen with the picture's top three quarters)
//   loading_probe.png  256 x 256, levels/probe/loading.bmp
//   loading_lawn.png, loading_court.png, loading_pier.png  256 x 256, the
//                      three small levels' levels/<name>/loading.bmp
//   loading_bar.png    128 x 16, misc/powerBars/loading_bar.tga
//   small_logo.png     64 x 32 with alpha, misc/demo/pim_small_logo.tga
//   legal_lines.png    512 x 256, misc/legal/legal_lines_usa.bmp (the boot
//                      sequence's legal screen, letter-boxed like the first)
#include "image/image.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

Image blank(int w, int h)
{
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.assign(size_t(w) * h * 4, 0);
    return img;
}

struct Colour {
    float r, g, b, a = 1.0f;
};

void put(Image& img, int x, int y, Colour c)
{
    if (x < 0 || y < 0 || x >= img.width || y >= img.height)
        return;
    const auto byte = [](float v) { return uint8_t(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
    uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
    p[0] = byte(c.r);
    p[1] = byte(c.g);
    p[2] = byte(c.b);
    p[3] = byte(c.a);
}

// A picture of w x h whose every pixel colour(x, y) gives.
template <class F>
Image paint(int w, int h, F colour)
{
    Image img = blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            put(img, x, y, colour(x, y));
    return img;
}

// The distance of a pixel from the point the square pictures centre on,
// a little above their middle, as the loading screen shows their top three
// quarters.
float fromCentre(int x, int y)
{
    const float dx = float(x) - 128.0f, dy = float(y) - 96.0f;
    return std::sqrt(dx * dx + dy * dy);
}

// Dusk over rolling hills, a low sun between them: the first level's picture.
Colour dusk(int x, int y)
{
    const float t = float(y) / 255.0f;
    const float hill = 170.0f + 24.0f * std::sin(float(x) * 0.021f) + 12.0f * std::sin(float(x) * 0.057f + 1.0f);
    const float dx = float(x) - 300.0f, dy = float(y) - 150.0f;
    if (float(y) > hill)
        return {0.10f, 0.22f + 0.1f * (1 - t), 0.12f};
    if (dx * dx + dy * dy < 28.0f * 28.0f)
        return {1.0f, 0.82f, 0.45f};
    return {0.15f + 0.8f * t, 0.2f + 0.35f * t, 0.45f - 0.1f * t};
}

// Paving stones round a fountain basin, seen from above: the hub's picture.
Colour paving(int x, int y)
{
    const float d = fromCentre(x, y);
    if (d < 40.0f)
        return {0.2f, 0.45f, 0.75f - d / 200.0f};
    if (d < 48.0f)
        return {0.75f, 0.72f, 0.66f};
    if (x % 32 == 0 || (y + (x / 32 % 2) * 16) % 32 == 0)
        return {0.3f, 0.28f, 0.26f};
    return {0.55f + 0.1f * float((x / 32 + y / 32) % 2), 0.5f, 0.44f};
}

// Rings of probe marks on a dark grid: the third level's picture.
Colour rings(int x, int y)
{
    if (std::fmod(fromCentre(x, y), 24.0f) < 3.0f)
        return {0.9f, 0.6f, 0.2f};
    return {0.08f, x % 16 == 0 || y % 16 == 0 ? 0.25f : 0.1f, 0.16f};
}

// Mown stripes: the lawn's picture.
Colour lawn(int x, int y)
{
    return {0.2f, (x + y / 4) / 32 % 2 ? 0.55f : 0.45f, 0.15f};
}

// Light flagstones with dark joints: the court's picture.
Colour court(int x, int y)
{
    if (x % 64 < 3 || y % 64 < 3)
        return {0.25f, 0.22f, 0.2f};
    return {0.7f, 0.64f, 0.55f};
}

// Boards over dark water: the pier's picture.
Colour pier(int x, int y)
{
    if (x < 64 || x >= 192)
        return {0.05f, 0.15f + 0.05f * float(y % 24 < 2), 0.3f};
    return {0.5f, 0.35f, 0.2f - 0.1f * float(y % 16 == 0)};
}

// The progress bar's fill: warm from left to right, lighter in the middle row.
Colour bar(int x, int y)
{
    const float t = float(x) / 127.0f, glow = 1.0f - std::fabs(float(y) - 7.5f) / 8.0f;
    return {0.8f + 0.2f * t, 0.3f + 0.5f * t * glow, 0.1f * glow};
}

// A small badge for the title: an orange rounded plate with a white "2",
// clear around it so that the blended logo shows the scene.
Image badge()
{
    static const char* const kTwo[5] = {"###", "..#", "###", "#..", "###"};
    Image img = blank(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const float cx = std::fmax(std::fabs(float(x) + 0.5f - 32.0f) - 18.0f, 0.0f);
            const float cy = std::fmax(std::fabs(float(y) + 0.5f - 16.0f) - 2.0f, 0.0f);
            if (cx * cx + cy * cy < 12.0f * 12.0f)
                put(img, x, y, {0.95f, 0.5f, 0.1f, 0.9f});
        }
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
            if (kTwo[row][col] == '#')
                for (int k = 0; k < 16; ++k)
                    put(img, 26 + 4 * col + k % 4, 6 + 4 * row + k / 4, {1.0f, 1.0f, 1.0f});
    return img;
}

// The legal notice: a framed panel of grey text lines (words as dashes of
// varied length) under a brighter heading, on black.
Colour legalLines(int x, int y)
{
    const Colour black{0.0f, 0.0f, 0.0f}, frame{0.45f, 0.45f, 0.5f};
    if (x < 24 || x >= 488 || y < 24 || y >= 232)
        return black;
    if (x < 26 || x >= 486 || y < 26 || y >= 230)
        return frame;
    // Lines of 6 pixels every 16, from y = 48; the first is the heading.
    const int line = (y - 48) / 16, inLine = (y - 48) % 16;
    if (y < 48 || line >= 11 || inLine >= 6)
        return black;
    const int width = line == 0 ? 200 : line == 10 ? 240 : 420;
    const int left = 256 - width / 2, at = x - left;
    if (at < 0 || at >= width)
        return black;
    // Word breaks where a small hash of the line and position says so.
    const unsigned h = unsigned(line * 7919 + (at / 6) * 104729) * 2654435761u;
    if ((h >> 28) < 3)
        return black;
    return line == 0 ? Colour{0.95f, 0.95f, 0.9f} : Colour{0.7f, 0.7f, 0.7f};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: loadart OUT\n");
        return 1;
    }
    const std::string out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    const std::vector<ListedPicture> pictures = {
        {"loading_demo.png", paint(512, 256, dusk), "CMPR", "levels/demo/loading.bmp"},
        {"loading_hub.png", paint(256, 256, paving), "CMPR", "levels/hub/loading.bmp"},
        {"loading_probe.png", paint(256, 256, rings), "CMPR", "levels/probe/loading.bmp"},
        {"loading_lawn.png", paint(256, 256, lawn), "CMPR", "levels/lawn/loading.bmp"},
        {"loading_court.png", paint(256, 256, court), "CMPR", "levels/court/loading.bmp"},
        {"loading_pier.png", paint(256, 256, pier), "CMPR", "levels/pier/loading.bmp"},
        {"loading_bar.png", paint(128, 16, bar), "RGB8", "misc/powerBars/loading_bar.tga"},
        {"small_logo.png", badge(), "RGBA8", "misc/demo/pim_small_logo.tga"},
        {"legal_lines.png", paint(512, 256, legalLines), "PAL8_RGBX8", "misc/legal/legal_lines_usa.bmp"},
    };
    std::string error;
    if (!writePictureList(out, "loadart.txt", pictures, error)) {
        std::fprintf(stderr, "loadart: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
