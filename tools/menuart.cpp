// menuart OUT SOUNDS: draws the sample disc's menu pictures as PNG files and
// writes OUT/menuart.txt, the list that tools/ebtool compiles them from
// (picture, format, the name the menu's image loader reads); and writes the
// menu's four sounds into the folder SOUNDS as the game's sample files.
//
// Pictures (with alpha, RGBA8, unless marked RGB8; the menu stores a picture
// with alpha in an 8-bit palette with alpha, one without in one without):
//   menu/projekt/selectBar.tga       256 x 64   the glowing bar behind the selected entry
//   menu/projekt/separationBar.tga   256 x 8    a thin light line, faded at its ends
//   menu/projekt/separationBarV.tga  8 x 256    the same, upright
//   menu/projekt/gradient.tga        128 x 128  deep blue fading out downwards
//   menu/projekt/background.tga      256 x 128  RGB8: a dusk sky over hills
//   menu/projekt/cloud_01.tga        256 x 64   a soft white cloud
//   menu/projekt/cloud_02.tga        256 x 64   a longer, flatter cloud
//   menu/projekt/lata.tga            128 x 64   the level panel's tile
//   menu/levels/level1.bmp ... level21.bmp  128 x 128  RGB8: one picture per
//                                    level of the hub's panel, a colour of its
//                                    own and its number in large digits
//   menu/levels/lock.tga             64 x 64    a padlock over closed levels
//
// Sounds ("mnu_move.dsp", "mnu_entr.dsp", "mnu_app.dsp", "mnu_cheat.dsp"):
// short synthesised tones at 32,000 Hz, each file an empty speech envelope
// (count 0, padded to 32 bytes), the 96-byte DSP ADPCM header (big-endian)
// and the ADPCM frames, made by the tools' shared encoder.
#include "adpcm/dspAdpcm.h"
#include "image/image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

float clamp01(float v)
{
    return std::fmin(std::fmax(v, 0.0f), 1.0f);
}

// 1 at the middle of [0, n), falling smoothly to 0 at both ends.
float taper(float t, float n)
{
    return std::sin(kPi * clamp01((t + 0.5f) / n));
}

Rgba selectBar(int x, int y)
{
    const float v = 1.0f - std::fabs(float(y) - 31.5f) / 32.0f;
    const float along = 1.0f - 0.6f * float(x) / 255.0f;
    return {0.75f, 0.85f, 1.0f, clamp01(v * v * along * 1.2f)};
}

Rgba separationBar(int x, int y)
{
    return {0.9f, 0.92f, 1.0f, taper(float(x), 256.0f) * taper(float(y), 8.0f)};
}

Rgba separationBarV(int x, int y)
{
    return separationBar(y, x);
}

Rgba gradient(int, int y)
{
    return {0.05f, 0.1f, 0.3f, 1.0f - float(y) / 127.0f};
}

Rgba background(int x, int y)
{
    const float t = float(y) / 127.0f;
    const float hill = 92.0f + 10.0f * std::sin(float(x) * 0.03f) + 5.0f * std::sin(float(x) * 0.11f + 2.0f);
    if (float(y) > hill)
        return {0.08f, 0.12f + 0.05f * t, 0.1f};
    return {0.25f + 0.5f * t, 0.2f + 0.25f * t, 0.45f - 0.15f * t};
}

// A cloud of overlapping soft discs; long clouds are flatter.
Rgba cloud(int x, int y, float stretch)
{
    float a = 0.0f;
    for (int i = 0; i < 5; ++i) {
        const float cx = 40.0f + 44.0f * float(i), cy = 36.0f - 6.0f * std::sin(float(i) * 1.7f);
        const float r = (18.0f + 6.0f * float(i % 3)) / stretch;
        const float dx = (float(x) - cx) / stretch, dy = float(y) - cy;
        a = std::fmax(a, 1.0f - std::sqrt(dx * dx + dy * dy) / r);
    }
    return {1.0f, 1.0f, 1.0f, clamp01(a * 1.6f)};
}

Rgba cloud1(int x, int y)
{
    return cloud(x, y, 1.0f);
}

Rgba cloud2(int x, int y)
{
    return cloud(x, y, 1.35f);
}

Rgba tile(int x, int y)
{
    const bool rim = x < 3 || y < 3 || x > 124 || y > 60;
    return rim ? Rgba{0.9f, 0.9f, 1.0f, 0.9f} : Rgba{0.1f, 0.15f, 0.35f, 0.5f};
}

// Digits of 3 x 5 cells, a row of three bits each, top row first.
const uint16_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// Whether the cell (cx, cy) of the number drawn in cells of 3 x 5 with a gap
// of one is lit.
bool numberCell(int number, int cx, int cy)
{
    const std::string text = std::to_string(number);
    const int digit = cx / 4, column = cx % 4;
    if (cy < 0 || cy >= 5 || cx < 0 || digit >= int(text.size()) || column == 3)
        return false;
    return (kDigits[text[size_t(digit)] - '0'][cy] >> (2 - column)) & 1;
}

Image levelPicture(int number)
{
    const float hue = float(number) * 0.61803f;
    const float r = 0.5f + 0.4f * std::sin(2.0f * kPi * hue), g = 0.5f + 0.4f * std::sin(2.0f * kPi * (hue + 0.33f)),
                b = 0.5f + 0.4f * std::sin(2.0f * kPi * (hue + 0.67f));
    const int digits = int(std::to_string(number).size());
    const int cell = 12, left = (128 - (digits * 4 - 1) * cell) / 2, top = (128 - 5 * cell) / 2;
    return paintImage(128, 128, [&](int x, int y) {
        if (numberCell(number, (x - left + cell * 8) / cell - 8, (y - top + cell * 8) / cell - 8))
            return Rgba{1.0f, 1.0f, 1.0f};
        const float shade = 0.75f + 0.25f * float(y) / 127.0f;
        return Rgba{r * shade, g * shade, b * shade};
    });
}

Rgba padlock(int x, int y)
{
    const float dx = float(x) - 31.5f;
    // The shackle: a ring above the body.
    const float ry = float(y) - 26.0f, ring = std::sqrt(dx * dx + ry * ry);
    if (y < 28 && ring > 11.0f && ring < 17.0f)
        return {0.8f, 0.8f, 0.85f, 1.0f};
    if (y >= 28 && y < 58 && std::fabs(dx) < 22.0f) {
        const bool hole = std::fabs(dx) < 3.0f && y > 36 && y < 50;
        return hole ? Rgba{0.1f, 0.08f, 0.0f, 1.0f} : Rgba{0.85f, 0.65f, 0.15f, 1.0f};
    }
    return {0.0f, 0.0f, 0.0f, 0.0f};
}

// The game's sample file: an empty speech envelope, the header, the frames.
std::vector<uint8_t> sampleFile(const std::vector<int16_t>& pcm, unsigned rate)
{
    const std::vector<uint8_t> data = dspadpcm::encode(pcm);
    return dspadpcm::sampleFile({}, dspadpcm::encodedHeader(uint32_t(pcm.size()), rate, data), data);
}

// A tone sweeping from f0 to f1 Hz over the given seconds, with a quick
// attack and a decay, for each (f0, f1, seconds) step in turn.
struct Step {
    float f0, f1, seconds;
};
std::vector<int16_t> tones(std::initializer_list<Step> steps, unsigned rate)
{
    std::vector<int16_t> pcm;
    for (const Step& s : steps) {
        const int n = int(s.seconds * float(rate));
        float phase = 0.0f;
        for (int i = 0; i < n; ++i) {
            const float t = float(i) / float(n);
            phase += 2.0f * kPi * (s.f0 + (s.f1 - s.f0) * t) / float(rate);
            const float envelope = std::fmin(float(i) / 64.0f, 1.0f) * (1.0f - t) * (1.0f - t);
            pcm.push_back(int16_t(std::lround(12000.0f * envelope * std::sin(phase))));
        }
    }
    return pcm;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(f);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: menuart OUT SOUNDS\n");
        return 1;
    }
    const std::string out = argv[1], sounds = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    std::filesystem::create_directories(sounds, ec);
    std::vector<ListedPicture> pictures = {
        {"selectBar.png", paintImage(256, 64, selectBar), "RGBA8", "menu/projekt/selectBar.tga"},
        {"separationBar.png", paintImage(256, 8, separationBar), "RGBA8", "menu/projekt/separationBar.tga"},
        {"separationBarV.png", paintImage(8, 256, separationBarV), "RGBA8", "menu/projekt/separationBarV.tga"},
        {"gradient.png", paintImage(128, 128, gradient), "RGBA8", "menu/projekt/gradient.tga"},
        {"background.png", paintImage(256, 128, background), "RGB8", "menu/projekt/background.tga"},
        {"cloud_01.png", paintImage(256, 64, cloud1), "RGBA8", "menu/projekt/cloud_01.tga"},
        {"cloud_02.png", paintImage(256, 64, cloud2), "RGBA8", "menu/projekt/cloud_02.tga"},
        {"lata.png", paintImage(128, 64, tile), "RGBA8", "menu/projekt/lata.tga"},
        {"lock.png", paintImage(64, 64, padlock), "RGBA8", "menu/levels/lock.tga"},
    };
    // The hub's panel loads 21 pictures when the hub is the second level.
    for (int n = 1; n <= 21; ++n)
        pictures.push_back({"level" + std::to_string(n) + ".png", levelPicture(n), "RGB8",
                            "menu/levels/level" + std::to_string(n) + ".bmp"});
    std::string error;
    if (!writePictureList(out, "menuart.txt", pictures, error)) {
        std::fprintf(stderr, "menuart: %s\n", error.c_str());
        return 1;
    }

    const unsigned rate = 32000;
    const struct {
        const char* file;
        std::vector<int16_t> pcm;
    } samples[] = {
        {"mnu_move.dsp", tones({{1200.0f, 1100.0f, 0.05f}}, rate)},
        {"mnu_entr.dsp", tones({{660.0f, 660.0f, 0.06f}, {990.0f, 990.0f, 0.1f}}, rate)},
        {"mnu_app.dsp", tones({{400.0f, 1000.0f, 0.25f}}, rate)},
        {"mnu_cheat.dsp", tones({{523.0f, 523.0f, 0.08f}, {659.0f, 659.0f, 0.08f}, {784.0f, 784.0f, 0.16f}}, rate)},
    };
    for (const auto& s : samples)
        if (!writeFile(sounds + "/" + s.file, sampleFile(s.pcm, rate))) {
            std::fprintf(stderr, "menuart: %s/%s was not written\n", sounds.c_str(), s.file);
            return 1;
        }
    return 0;
}
