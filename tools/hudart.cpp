// hudart OUT: draws the head-up display's six icons and the aiming sight as
// 64 x 64 PNG files with alpha and writes OUT/hudart.txt, the list that
// tools/ebtool compiles them from into the display's source images
// "menu/interfejs3/<name>.tga" (what the option -uiserialize reads, and the
// sight's bitmap that the aiming gadgets load):
//   medal.png      a gold coin with a rim          (medals, the power glove)
//   bumerang.png   a blue bent boomerang
//   krysztaly.png  a violet cut crystal
//   skarb.png      a brown chest with gold bands
//   gwiazdka.png   a yellow five-pointed star
//   zegar.png      a clock face at ten past two
//   celownik.png   a green ring with four ticks pointing to its middle
// The display's archives "/misc/<name>.ar" are compiled from the same PNGs
// of the six icons.
#include "image/image.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kSize = 64;
constexpr float kPi = 3.14159265f;

struct Rgba {
    float r, g, b, a;
};

// Coverage of a shape edge at signed distance d (negative inside), one pixel
// of soft edge.
float cover(float d)
{
    return std::fmin(std::fmax(0.5f - d, 0.0f), 1.0f);
}

// Paints the icon: shade(x, y) answers the colour at a pixel centre in
// units of -1..1 (y down), with alpha for coverage.
template <class F>
Image icon(F shade)
{
    Image img;
    img.width = img.height = kSize;
    img.rgba.assign(size_t(kSize) * kSize * 4, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float u = (float(x) + 0.5f) / (kSize / 2) - 1.0f, v = (float(y) + 0.5f) / (kSize / 2) - 1.0f;
            const Rgba c = shade(u, v);
            uint8_t* p = &img.rgba[(size_t(y) * kSize + x) * 4];
            const float channels[4] = {c.r, c.g, c.b, c.a};
            for (int i = 0; i < 4; ++i)
                p[i] = uint8_t(std::lround(std::fmin(std::fmax(channels[i], 0.0f), 1.0f) * 255.0f));
        }
    return img;
}

// Distances are in pixels: units of -1..1 times half the size.
float px(float units)
{
    return units * (kSize / 2);
}

Rgba medal(float u, float v)
{
    const float r = std::sqrt(u * u + v * v);
    const float a = cover(px(r - 0.92f));
    const bool rim = r > 0.72f;
    const float light = 0.75f + 0.25f * (-u - v) / 1.5f;
    return rim ? Rgba{0.85f * light, 0.6f * light, 0.1f, a} : Rgba{1.0f * light, 0.85f * light, 0.2f, a};
}

Rgba bumerang(float u, float v)
{
    // Two arms meeting at the top left, each a rounded bar.
    const auto arm = [](float u, float v, float ax, float ay, float bx, float by) {
        const float dx = bx - ax, dy = by - ay;
        float t = ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy);
        t = std::fmin(std::fmax(t, 0.0f), 1.0f);
        const float ex = u - (ax + t * dx), ey = v - (ay + t * dy);
        return std::sqrt(ex * ex + ey * ey) - 0.2f;
    };
    const float d = std::fmin(arm(u, v, -0.6f, -0.6f, 0.75f, -0.25f), arm(u, v, -0.6f, -0.6f, -0.25f, 0.75f));
    return {0.4f, 0.65f, 1.0f, cover(px(d))};
}

Rgba krysztaly(float u, float v)
{
    // A diamond, lighter on its upper facets.
    const float d = (std::fabs(u) / 0.7f + std::fabs(v) / 0.95f - 1.0f) * 0.6f;
    const float facet = v < 0.0f ? 1.0f : 0.7f;
    return {0.75f * facet, 0.2f * facet, 1.0f * facet, cover(px(d))};
}

Rgba skarb(float u, float v)
{
    const float box = std::fmax(std::fabs(u) - 0.85f, std::fabs(v - 0.1f) - 0.65f);
    const bool band = std::fabs(u) < 0.12f || std::fabs(v + 0.15f) < 0.08f;
    return band ? Rgba{1.0f, 0.8f, 0.2f, cover(px(box))} : Rgba{0.55f, 0.3f, 0.1f, cover(px(box))};
}

Rgba gwiazdka(float u, float v)
{
    // A five-pointed star: the radius swings between 0.95 and 0.4 with the
    // angle, point upwards.
    const float angle = std::atan2(u, -v);
    const float sector = 2.0f * kPi / 5.0f;
    float a = std::fmod(angle + 2.0f * kPi, sector) / sector; // 0..1 within one point
    a = std::fabs(a - 0.5f) * 2.0f;                            // 1 at a point, 0 between
    const float radius = 0.4f + 0.55f * a;
    const float r = std::sqrt(u * u + v * v);
    return {1.0f, 0.95f, 0.2f, cover(px((r - radius) * 0.7f))};
}

Rgba zegar(float u, float v)
{
    const float r = std::sqrt(u * u + v * v);
    const float a = cover(px(r - 0.92f));
    if (r > 0.8f)
        return {0.8f, 0.1f, 0.1f, a};
    // Hands: the hour towards two o'clock, the minute towards ten past.
    const auto hand = [&](float angle, float length, float width) {
        const float dx = std::sin(angle), dy = -std::cos(angle);
        const float t = std::fmin(std::fmax(u * dx + v * dy, 0.0f), length);
        const float ex = u - t * dx, ey = v - t * dy;
        return std::sqrt(ex * ex + ey * ey) < width;
    };
    if (hand(2.0f * kPi * 2.2f / 12.0f, 0.45f, 0.07f) || hand(2.0f * kPi * 10.0f / 60.0f, 0.7f, 0.05f))
        return {0.1f, 0.1f, 0.1f, a};
    return {0.95f, 0.95f, 0.9f, a};
}

Rgba celownik(float u, float v)
{
    // A ring and four ticks from it towards the middle, which stays clear.
    const float r = std::sqrt(u * u + v * v);
    const float ring = std::fabs(r - 0.8f) - 0.06f;
    const float across = std::fmin(std::fabs(u), std::fabs(v)) - 0.04f;
    const float tick = std::fmax(across, std::fmax(0.3f - r, r - 0.8f));
    return {0.3f, 1.0f, 0.4f, cover(px(std::fmin(ring, tick)))};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: hudart OUT\n");
        return 1;
    }
    const std::string out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    const struct {
        const char* name;
        Image image;
    } icons[] = {
        {"medal", icon(medal)},         {"bumerang", icon(bumerang)}, {"krysztaly", icon(krysztaly)},
        {"skarb", icon(skarb)},         {"gwiazdka", icon(gwiazdka)}, {"zegar", icon(zegar)},
        {"celownik", icon(celownik)},
    };
    std::ofstream list(out + "/hudart.txt");
    for (const auto& i : icons) {
        std::string error;
        if (!writePng(out + "/" + i.name + ".png", i.image, error)) {
            std::fprintf(stderr, "hudart: %s\n", error.c_str());
            return 1;
        }
        list << i.name << ".png RGBA8 menu/interfejs3/" << i.name << ".tga\n";
    }
    list.close();
    if (!list) {
        std::fprintf(stderr, "hudart: %s/hudart.txt was not written\n", out.c_str());
        return 1;
    }
    return 0;
}
