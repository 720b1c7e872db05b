// screenart OUT: draws the sample disc's full-screen overlay pictures as PNG
// files and writes OUT/screenart.txt, the list that tools/ebtool compiles
// them from (picture, format, the name the game loads it by):
//   torpeda_mode.png  128 x 128 with alpha, misc/torpeda_mode.tga: one
//                     quarter of the periscope mask, (0, 0) at the screen's
//                     corner (dark), (1, 1) at its centre (clear); the
//                     overlay mirrors it into the four quarters
//   binoculars.png    256 x 128 with alpha, misc/binoculars.tga: black
//                     with two overlapping round eyepieces cut out
#include "image/image.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

uint8_t byte(float v)
{
    return uint8_t(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f));
}

// A picture of w x h whose every pixel rgba(x, y, out) fills.
template <class F>
Image paint(int w, int h, F colour)
{
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.assign(size_t(w) * size_t(h) * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float c[4];
            colour(float(x) + 0.5f, float(y) + 0.5f, c);
            uint8_t* p = &img.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            for (int k = 0; k < 4; ++k)
                p[k] = byte(c[k]);
        }
    return img;
}

// The periscope quarter: the round window's edge runs at 0.9 of the
// quarter's size from the centre corner, with a soft dark green rim and a
// thin cross-hair line along the centre edges.
void periscope(float x, float y, float* c)
{
    const float u = x / 128.0f, v = y / 128.0f;
    const float d = std::sqrt((1.0f - u) * (1.0f - u) + (1.0f - v) * (1.0f - v));
    const float rim = std::fmin(std::fmax((d - 0.82f) / 0.1f, 0.0f), 1.0f);
    c[0] = 0.02f;
    c[1] = 0.08f + 0.06f * (1.0f - rim);
    c[2] = 0.05f;
    c[3] = rim;
    if (rim < 1.0f && (u > 0.992f || v > 0.992f)) {
        c[0] = c[1] = c[2] = 0.1f;
        c[3] = 0.8f;
    }
}

// Two eyepieces side by side, overlapping in the middle.
void eyepieces(float x, float y, float* c)
{
    const float r = 58.0f;
    const float dl = std::hypot(x - 96.0f, y - 64.0f), dr = std::hypot(x - 160.0f, y - 64.0f);
    const float d = std::fmin(dl, dr);
    c[0] = c[1] = c[2] = 0.0f;
    c[3] = std::fmin(std::fmax((d - r) / 4.0f, 0.0f), 1.0f);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenart OUT\n");
        return 1;
    }
    const std::string out = argv[1];
    std::filesystem::create_directories(out);
    const std::vector<ListedPicture> pictures = {
        {"torpeda_mode.png", paint(128, 128, periscope), "PAL8_RGBA8", "misc/torpeda_mode.tga"},
        {"binoculars.png", paint(256, 128, eyepieces), "PAL8_RGBA8", "misc/binoculars.tga"},
    };
    std::string error;
    if (!writePictureList(out, "screenart.txt", pictures, error)) {
        std::fprintf(stderr, "screenart: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
