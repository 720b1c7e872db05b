// cardart OUT: draws the sample disc's memory-card pictures as PNG files:
// OUT/banner.png (96 x 32: the word PIM 2 beside a marlopee's round face on
// a night-blue band) and OUT/icon_0.png to icon_7.png (32 x 32: the face
// bouncing on a clear ground, a frame each eighth of the bounce). tpltool
// turns them into misc/gc/bannerek.tpl and misc/gc/vorn.tpl.
#include "image/image.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Letters on a 5 x 7 grid, a row a string.
const char* const kLetters[4][7] = {
    {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."},
    {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."},
    {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"},
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
};

void set(Image& img, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    if (x < 0 || y < 0 || x >= img.width || y >= img.height)
        return;
    uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}

// The face: an orange disc of radius r at (cx, cy), two dark eyes and a smile.
void face(Image& img, float cx, float cy, float r)
{
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d > r)
                continue;
            const float ex = std::fabs(dx) - 0.35f * r, ey = dy + 0.2f * r;
            const bool eye = ex * ex + ey * ey < 0.02f * r * r;
            const bool smile = dy > 0.2f * r && dy < 0.45f * r && std::fabs(d - 0.45f * r) < 0.08f * r;
            if (eye || smile)
                set(img, x, y, 40, 20, 30);
            else if (d > r - 1.5f)
                set(img, x, y, 150, 60, 20);
            else
                set(img, x, y, 245, uint8_t(150 - 40 * dy / r), 40);
        }
    }
}

bool save(const std::string& path, const Image& img)
{
    std::string error;
    if (writePng(path, img, error))
        return true;
    std::fprintf(stderr, "cardart: %s\n", error.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: cardart OUT\n");
        return 1;
    }
    const std::string out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);

    Image banner;
    banner.width = 96;
    banner.height = 32;
    banner.rgba.assign(size_t(96) * 32 * 4, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 96; ++x)
            set(banner, x, y, uint8_t(10 + y), uint8_t(16 + y), uint8_t(50 + 2 * y));
    face(banner, 16.0f, 16.0f, 12.0f);
    // "PIM 2" in cells of 3 pixels, a letter every 18 pixels, a space before the 2.
    const int lefts[4] = {34, 49, 64, 82};
    for (int l = 0; l < 4; ++l)
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (kLetters[l][row][col] == '#')
                    for (int k = 0; k < 9; ++k)
                        set(banner, lefts[l] + 2 * col + k % 3 - 1, 8 + 2 * row + k / 3, 250, 230, 120);
    if (!save(out + "/banner.png", banner))
        return 1;

    // Eight frames of a bounce: the face falls with the square of the time
    // to the ground and squashes a little on it.
    for (int f = 0; f < 8; ++f) {
        Image icon;
        icon.width = icon.height = 32;
        icon.rgba.assign(size_t(32) * 32 * 4, 0);
        const float t = (f - 3.5f) / 3.5f;
        const float cy = 11.0f + 10.0f * (1.0f - t * t);
        for (int x = 4; x < 28; ++x)
            set(icon, x, 31, 60, 160, 70, 160);
        face(icon, 16.0f, cy, 10.0f - (f == 3 || f == 4 ? 0.5f : 0.0f));
        if (!save(out + "/icon_" + std::to_string(f) + ".png", icon))
            return 1;
    }
    return 0;
}
