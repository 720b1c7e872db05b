// camart ART DISC: the game camera's two files on the sample disc.
//   ART/camera.png, listed in ART/camart.txt for tools/ebtool as
//       misc/camera.tga: the 32 x 32 icon the game camera fades in when the
//       player steers a camera that cannot be steered (a grey camera, struck
//       through in red, on a clear ground);
//   DISC/output/build/gcn/shaking_camera_offset.ar, saved by the engine:
//       the shake track every game camera loads (camshake/shakeTrack.h).
#include "camshake/shakeTrack.h"
#include "image/image.h"

#include "core/Archive.h"
#include "dvd/dvd.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One pixel of the icon at the centre of pixel (x, y), as RGBA 0..255.
void iconPixel(float x, float y, uint8_t* p)
{
    const auto set = [p](int r, int g, int b, int a) {
        p[0] = uint8_t(r);
        p[1] = uint8_t(g);
        p[2] = uint8_t(b);
        p[3] = uint8_t(a);
    };
    set(0, 0, 0, 0);
    // The strike, corner to corner, over everything else.
    if (std::fabs((x - 4.0f) - (y - 4.0f)) < 2.2f && x > 3.0f && x < 29.0f) {
        set(220, 40, 30, 255);
        return;
    }
    // The lens: a dark ring round a blue glass, in front of the body.
    const float lens = std::hypot(x - 14.0f, y - 18.0f);
    if (lens < 4.0f) {
        set(90, 140, 210, 255);
        return;
    }
    if (lens < 6.0f) {
        set(40, 40, 45, 255);
        return;
    }
    const bool body = x >= 4.0f && x < 25.0f && y >= 11.0f && y < 26.0f;
    const bool finder = x >= 8.0f && x < 15.0f && y >= 7.0f && y < 11.0f;
    // The cone of the view, widening to the right of the body.
    const bool cone = x >= 25.0f && x < 30.0f && std::fabs(y - 18.5f) < 2.0f + (x - 25.0f) * 0.9f;
    if (body || finder || cone)
        set(200, 200, 195, 255);
}

Image icon()
{
    Image img;
    img.width = img.height = 32;
    img.rgba.assign(32 * 32 * 4, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            iconPixel(float(x) + 0.5f, float(y) + 0.5f, &img.rgba[size_t(y * 32 + x) * 4]);
    return img;
}

void saveShakeTrack()
{
    eRef<eGroup> root(camshake::build());
    if (!eArchive::save("build/gcn/shaking_camera_offset.ar", root, eArchive::kCurrentVersion, false)) {
        std::fprintf(stderr, "camart: build/gcn/shaking_camera_offset.ar was not saved\n");
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: camart ART DISC\n");
        return 1;
    }
    const std::string out = argv[1];
    std::filesystem::create_directories(out);
    const std::vector<ListedPicture> pictures = {{"camera.png", icon(), "PAL8_RGBA8", "misc/camera.tga"}};
    std::string error;
    if (!writePictureList(out, "camart.txt", pictures, error)) {
        std::fprintf(stderr, "camart: %s\n", error.c_str());
        return 1;
    }
    DVDHostSetRoot(argv[2]);
    saveShakeTrack();
    return 0;
}
