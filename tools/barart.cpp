// barart OUT: draws the sample disc's power-bar and score-panel pictures as
// PNG files and writes OUT/barart.txt, the list that tools/ebtool compiles
// them from (picture, format, the name the game loads it by):
//   bar_energy.png     256 x 64, misc/powerBars/energy.tga: the bar's fill,
//                      a green band brightening to the right (the right
//                      part is what a partly filled bar shows)
//   bar_frame.png      256 x 64, misc/powerbars/powerBarRamka.tga: a light
//                      rim round a clear middle, drawn over the fill
//   bar_icon.png       64 x 64, misc/powerbars/beczka.tga: a barrel
//   panel_frame.png    256 x 64, misc/powerbars/ramka_prawa.tga: the score
//                      panel's box, dark and half clear inside a light rim
// All with alpha: the overlay blends them over the scene.
#include "image/image.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Colour {
    float r, g, b, a;
};

// A picture of w x h whose every pixel colour(x, y) gives.
template <class F>
Image paint(int w, int h, F colour)
{
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(size_t(w) * h * 4);
    const auto byte = [](float v) { return uint8_t(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Colour c = colour(x, y);
            uint8_t* p = &img.rgba[(size_t(y) * w + x) * 4];
            p[0] = byte(c.r);
            p[1] = byte(c.g);
            p[2] = byte(c.b);
            p[3] = byte(c.a);
        }
    return img;
}

// Distance in pixels from the picture's edge.
int inset(int x, int y, int w, int h)
{
    return std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
}

Colour energy(int x, int y)
{
    const float t = float(x) / 255.0f, glow = 1.0f - std::fabs(float(y) - 31.5f) / 20.0f;
    if (y < 12 || y > 51)
        return {0, 0, 0, 0};
    return {0.15f + 0.3f * t, 0.5f + 0.4f * t * std::fmax(glow, 0.0f), 0.1f, 1.0f};
}

Colour barFrame(int x, int y)
{
    const int d = inset(x, y - 8, 256, 48);
    if (y < 8 || y > 55)
        return {0, 0, 0, 0};
    return d < 4 ? Colour{0.95f, 0.9f, 0.7f, 1.0f} : Colour{0, 0, 0, 0};
}

Colour barrel(int x, int y)
{
    const float dx = (float(x) - 31.5f) / 22.0f, dy = (float(y) - 31.5f) / 28.0f;
    if (dx * dx + dy * dy * 0.3f > 1.0f || std::fabs(dy) > 1.0f)
        return {0, 0, 0, 0};
    const bool hoop = std::fabs(std::fabs(dy) - 0.55f) < 0.08f;
    return hoop ? Colour{0.3f, 0.3f, 0.32f, 1.0f} : Colour{0.55f - 0.2f * std::fabs(dx), 0.33f, 0.15f, 1.0f};
}

Colour panelFrame(int x, int y)
{
    const int d = inset(x, y, 256, 64);
    if (d < 3)
        return {0.95f, 0.85f, 0.4f, 1.0f};
    return {0.05f, 0.05f, 0.15f, 0.6f};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: barart OUT\n");
        return 1;
    }
    const std::string out = argv[1];
    std::filesystem::create_directories(out);
    const struct {
        const char* file;
        Image image;
        const char* name;
    } pictures[] = {
        {"bar_energy.png", paint(256, 64, energy), "misc/powerBars/energy.tga"},
        {"bar_frame.png", paint(256, 64, barFrame), "misc/powerbars/powerBarRamka.tga"},
        {"bar_icon.png", paint(64, 64, barrel), "misc/powerbars/beczka.tga"},
        {"panel_frame.png", paint(256, 64, panelFrame), "misc/powerbars/ramka_prawa.tga"},
    };
    std::ofstream list(out + "/barart.txt");
    for (const auto& p : pictures) {
        std::string error;
        if (!writePng(out + "/" + p.file, p.image, error)) {
            std::fprintf(stderr, "barart: %s\n", error.c_str());
            return 1;
        }
        list << p.file << " RGBA8 " << p.name << '\n';
    }
    if (!list) {
        std::fprintf(stderr, "barart: %s/barart.txt was not written\n", out.c_str());
        return 1;
    }
    return 0;
}
