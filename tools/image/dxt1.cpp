/*
 * Packs a picture into DXT1 blocks, each coded without regard to its neighbours. For a block, the
 * opaque texels give two end colours, which are rounded to RGB565, ordered to select the block's
 * mode and expanded again to build the palette that texels are matched against. Matching uses the
 * expanded colours, so the rounding loss is already counted when an index is chosen. Colours stay
 * floats on a 0 to 255 scale until they are packed.
 */
#include "dxt1.h"

#include <algorithm>
#include <cmath>

namespace {

struct Rgb {
    float r, g, b;
};

// Rounds each channel to the nearest step and clamps it, because end colours computed along an
// axis can fall slightly outside 0 to 255. For example 128 becomes 16 in five bits and 32 in six.
uint16_t to565(const Rgb& c)
{
    const auto q = [](float v, int bits) {
        const int max = (1 << bits) - 1;
        return std::clamp(int(std::lround(v / 255.0f * float(max))), 0, max);
    };
    return uint16_t(q(c.r, 5) << 11 | q(c.g, 6) << 5 | q(c.b, 5));
}

// Repeats the top bits in the freed low bits, so that 0 stays 0 and the maximum becomes 255. A
// five-bit 16 gives 128 | 4 = 132.
Rgb from565(uint16_t v)
{
    const int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    return {float((r << 3) | (r >> 2)), float((g << 2) | (g >> 4)), float((b << 3) | (b >> 2))};
}

float distance2(const Rgb& a, const Rgb& b)
{
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

Rgb mix(const Rgb& a, const Rgb& b, float wa, float wb, float d)
{
    return {(a.r * wa + b.r * wb) / d, (a.g * wa + b.g * wb) / d, (a.b * wa + b.b * wb) / d};
}

// Endpoints: the extremes of the opaque texels along their main direction.
void endpoints(const std::vector<Rgb>& texels, Rgb& lo, Rgb& hi)
{
    // The list must not be empty, since the mean divides by its size.
    Rgb mean{0, 0, 0};
    for (const Rgb& t : texels) {
        mean.r += t.r;
        mean.g += t.g;
        mean.b += t.b;
    }
    const float n = float(texels.size());
    mean = {mean.r / n, mean.g / n, mean.b / n};
    // The upper triangle of the symmetric 3x3 covariance, in the order rr, rg, rb, gg, gb, bb.
    float cov[6] = {0, 0, 0, 0, 0, 0};
    for (const Rgb& t : texels) {
        const float r = t.r - mean.r, g = t.g - mean.g, b = t.b - mean.b;
        cov[0] += r * r;
        cov[1] += r * g;
        cov[2] += r * b;
        cov[3] += g * g;
        cov[4] += g * b;
        cov[5] += b * b;
    }
    // Power iteration: repeated multiplication by the covariance turns the axis towards the
    // direction of greatest spread. A block of one colour gives a zero product, so the loop stops
    // at once, every projection is 0 and both ends equal the mean.
    Rgb axis{1, 1, 1};
    for (int i = 0; i < 8; ++i) {
        const Rgb next{cov[0] * axis.r + cov[1] * axis.g + cov[2] * axis.b,
                       cov[1] * axis.r + cov[3] * axis.g + cov[4] * axis.b,
                       cov[2] * axis.r + cov[4] * axis.g + cov[5] * axis.b};
        const float len = std::sqrt(next.r * next.r + next.g * next.g + next.b * next.b);
        if (len < 1e-6f)
            break;
        axis = {next.r / len, next.g / len, next.b / len};
    }
    float minT = 0, maxT = 0;
    bool first = true;
    for (const Rgb& t : texels) {
        const float p = (t.r - mean.r) * axis.r + (t.g - mean.g) * axis.g + (t.b - mean.b) * axis.b;
        if (first || p < minT)
            minT = p;
        if (first || p > maxT)
            maxT = p;
        first = false;
    }
    lo = {mean.r + axis.r * minT, mean.g + axis.g * minT, mean.b + axis.b * minT};
    hi = {mean.r + axis.r * maxT, mean.g + axis.g * maxT, mean.b + axis.b * maxT};
}

void encodeBlock(const Image& image, int bx, int by, uint8_t* out)
{
    Rgb texel[16];
    bool transparent[16];
    std::vector<Rgb> opaque;
    for (int i = 0; i < 16; ++i) {
        const uint8_t* p = &image.rgba[(size_t(by * 4 + i / 4) * size_t(image.width) + size_t(bx * 4 + i % 4)) * 4];
        texel[i] = {float(p[0]), float(p[1]), float(p[2])};
        transparent[i] = p[3] < 128;
        if (!transparent[i])
            opaque.push_back(texel[i]);
    }
    // A block with no opaque texel keeps both colours at 0, which selects the three-colour mode,
    // and all its indices become 3.
    uint16_t c0 = 0, c1 = 0;
    if (!opaque.empty()) {
        Rgb lo, hi;
        endpoints(opaque, lo, hi);
        c0 = to565(hi);
        c1 = to565(lo);
    }
    const bool anyTransparent = opaque.size() < 16;
    // Four colours need c0 > c1; three colours and transparency c0 <= c1.
    if (anyTransparent ? c0 > c1 : c0 < c1)
        std::swap(c0, c1);
    // Equal end colours in an opaque block also land in the three-colour mode. Index 3 would be
    // transparent there, so the search below is limited to three entries.
    const bool fourColours = c0 > c1;
    const Rgb e0 = from565(c0), e1 = from565(c1);
    Rgb palette[4] = {e0, e1, {}, {}};
    int colours;
    if (fourColours) {
        // Entries 2 and 3 lie one and two thirds of the way from e0 to e1: with white and black
        // ends they are 170 and 85.
        palette[2] = mix(e0, e1, 2, 1, 3);
        palette[3] = mix(e0, e1, 1, 2, 3);
        colours = 4;
    } else {
        palette[2] = mix(e0, e1, 1, 1, 2);
        colours = 3;
    }
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        // Index 3 stands for a transparent texel; an opaque one replaces it with its nearest
        // entry, the lower index winning a tie.
        int best = 3;
        if (!transparent[i]) {
            best = 0;
            for (int k = 1; k < colours; ++k)
                if (distance2(texel[i], palette[k]) < distance2(texel[i], palette[best]))
                    best = k;
        }
        indices |= uint32_t(best) << (2 * i);
    }
    out[0] = uint8_t(c0);
    out[1] = uint8_t(c0 >> 8);
    out[2] = uint8_t(c1);
    out[3] = uint8_t(c1 >> 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(indices >> (8 * i));
}

} // namespace

// A 64 x 64 picture makes 16 x 16 blocks, 2048 bytes.
std::vector<uint8_t> encodeDxt1(const Image& image)
{
    const int bw = image.width / 4, bh = image.height / 4;
    std::vector<uint8_t> out(size_t(bw) * size_t(bh) * 8);
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx)
            encodeBlock(image, bx, by, &out[(size_t(by) * size_t(bw) + size_t(bx)) * 8]);
    return out;
}
