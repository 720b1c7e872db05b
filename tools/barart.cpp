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
//                      (also the races' side frames, round lap and place)
//   race_frame.png     256 x 128, misc/powerbars/ramka_srodkowa_bieg.tga:
//                      the races' middle frame round the run time, a
//                      panel with a chequered band at its foot
//   score_frame.png    256 x 128, misc/powerbars/ramka_srodkowa.tga: the
//                      baseball score's frame, the same panel in a blue rim
// All with alpha: the overlay blends them over the scene.
#include "image/image.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Distance in pixels from the picture's edge.
int inset(int x, int y, int w, int h)
{
    return std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
}

Rgba energy(int x, int y)
{
    const float t = float(x) / 255.0f, glow = 1.0f - std::fabs(float(y) - 31.5f) / 20.0f;
    if (y < 12 || y > 51)
        return {0, 0, 0, 0};
    return {0.15f + 0.3f * t, 0.5f + 0.4f * t * std::fmax(glow, 0.0f), 0.1f, 1.0f};
}

Rgba barFrame(int x, int y)
{
    const int d = inset(x, y - 8, 256, 48);
    if (y < 8 || y > 55)
        return {0, 0, 0, 0};
    return d < 4 ? Rgba{0.95f, 0.9f, 0.7f, 1.0f} : Rgba{0, 0, 0, 0};
}

Rgba barrel(int x, int y)
{
    const float dx = (float(x) - 31.5f) / 22.0f, dy = (float(y) - 31.5f) / 28.0f;
    if (dx * dx + dy * dy * 0.3f > 1.0f || std::fabs(dy) > 1.0f)
        return {0, 0, 0, 0};
    const bool hoop = std::fabs(std::fabs(dy) - 0.55f) < 0.08f;
    return hoop ? Rgba{0.3f, 0.3f, 0.32f, 1.0f} : Rgba{0.55f - 0.2f * std::fabs(dx), 0.33f, 0.15f, 1.0f};
}

Rgba panelFrame(int x, int y)
{
    const int d = inset(x, y, 256, 64);
    if (d < 3)
        return {0.95f, 0.85f, 0.4f, 1.0f};
    return {0.05f, 0.05f, 0.15f, 0.6f};
}

// The middle frames: a rim round a dark half-clear panel, 256 x 128, with
// rounded corners so that the overlay's stretch keeps them soft.
Rgba middlePanel(int x, int y, Rgba rim)
{
    const float dx = std::fmax(std::fabs(float(x) - 127.5f) - 112.0f, 0.0f);
    const float dy = std::fmax(std::fabs(float(y) - 63.5f) - 48.0f, 0.0f);
    const float corner = std::sqrt(dx * dx + dy * dy);
    if (corner > 15.5f)
        return {0, 0, 0, 0};
    if (corner > 10.5f || inset(x, y, 256, 128) < 5)
        return rim;
    return {0.05f, 0.05f, 0.15f, 0.6f};
}

Rgba raceFrame(int x, int y)
{
    const Rgba panel = middlePanel(x, y, Rgba{0.95f, 0.85f, 0.4f, 1.0f});
    // A chequered band along the foot: the finish line.
    if (panel.a > 0.5f && panel.a < 1.0f && y >= 100 && y < 116 && x >= 16 && x < 240)
        return ((x - 16) / 8 + (y - 100) / 8) % 2 ? Rgba{0.9f, 0.9f, 0.9f, 0.8f} : Rgba{0.1f, 0.1f, 0.1f, 0.8f};
    return panel;
}

Rgba scoreFrame(int x, int y)
{
    return middlePanel(x, y, Rgba{0.5f, 0.8f, 0.95f, 1.0f});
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
    const std::vector<ListedPicture> pictures = {
        {"bar_energy.png", paintImage(256, 64, energy), "RGBA8", "misc/powerBars/energy.tga"},
        {"bar_frame.png", paintImage(256, 64, barFrame), "RGBA8", "misc/powerbars/powerBarRamka.tga"},
        {"bar_icon.png", paintImage(64, 64, barrel), "RGBA8", "misc/powerbars/beczka.tga"},
        {"panel_frame.png", paintImage(256, 64, panelFrame), "RGBA8", "misc/powerbars/ramka_prawa.tga"},
        {"race_frame.png", paintImage(256, 128, raceFrame), "RGBA8", "misc/powerbars/ramka_srodkowa_bieg.tga"},
        {"score_frame.png", paintImage(256, 128, scoreFrame), "RGBA8", "misc/powerbars/ramka_srodkowa.tga"},
    };
    std::string error;
    if (!writePictureList(out, "barart.txt", pictures, error)) {
        std::fprintf(stderr, "barart: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
