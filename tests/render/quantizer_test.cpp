#include <gtest/gtest.h>

#include "render/Quantizer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <vector>

using testing::ExitedWithCode;

namespace {

using Colour = std::array<uint8_t, 4>;

Colour paletteEntry(const eQuantizer& q, int i)
{
    return {q.palette[4 * i], q.palette[4 * i + 1], q.palette[4 * i + 2], q.palette[4 * i + 3]};
}

std::vector<uint8_t> toPixels(const std::vector<Colour>& image)
{
    std::vector<uint8_t> px(4 * image.size());
    std::memcpy(px.data(), image.data(), px.size());
    return px;
}

// `pixels` pixels drawn from `colours`, every colour used at least once, in a shuffled order.
std::vector<Colour> shuffledImage(const std::vector<Colour>& colours, int pixels, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<Colour> image;
    for (int i = 0; i < pixels; ++i)
        image.push_back(colours[i % colours.size()]);
    std::shuffle(image.begin(), image.end(), rng);
    return image;
}

std::vector<Colour> randomColours(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::set<Colour> seen;
    std::vector<Colour> out;
    while (int(out.size()) < n) {
        Colour c;
        for (uint8_t& b : c)
            b = uint8_t(rng());
        if (seen.insert(c).second)
            out.push_back(c);
    }
    return out;
}

// Quantizes one row of pixels into `wanted` colours and checks the palette.
void quantizeRow(eQuantizer& q, const std::vector<Colour>& pixels, int wanted, const std::vector<Colour>& palette)
{
    std::vector<uint8_t> px = toPixels(pixels);
    q.quantize8(px.data(), int(pixels.size()), 1, wanted);
    ASSERT_EQ(q.boxCount, int(palette.size()));
    for (size_t i = 0; i < palette.size(); ++i)
        EXPECT_EQ(paletteEntry(q, int(i)), palette[i]) << "entry " << i;
}

} // namespace

// Up to as many distinct colours as asked for: one box per colour, the palette
// is those colours, and the remap reproduces the image with no error to diffuse.
TEST(eQuantizer, FewColoursComeOutExact)
{
    std::vector<Colour> greys, oneChannel;
    for (int v = 0; v < 40; ++v)
        greys.push_back({uint8_t(v * 6), uint8_t(v * 6), uint8_t(v * 6), 255});
    for (int v = 0; v < 9; ++v) // colours that tie on three bytes of every cut
        oneChannel.push_back({7, 7, uint8_t(v * 30), 7});
    struct Case {
        const char* name;
        std::vector<Colour> colours;
        int width, height, wanted;
    } cases[] = {
        {"one colour", {{12, 34, 56, 78}}, 8, 8, 256},
        {"alpha alone", {{10, 20, 30, 0}, {10, 20, 30, 128}, {10, 20, 30, 255}}, 5, 3, 256},
        {"greys", greys, 40, 8, 256},
        {"one channel", oneChannel, 9, 9, 256},
        {"as many as wanted", randomColours(5, 1), 7, 3, 5},
        {"256 random", randomColours(256, 2), 32, 16, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Colour> image = shuffledImage(c.colours, c.width * c.height, 3);
        std::vector<uint8_t> px = toPixels(image);
        eQuantizer q;
        q.quantize8(px.data(), c.width, c.height, c.wanted);
        ASSERT_EQ(q.boxCount, int(c.colours.size()));
        std::set<Colour> pal;
        for (int i = 0; i < q.boxCount; ++i)
            pal.insert(paletteEntry(q, i));
        EXPECT_EQ(pal, std::set<Colour>(c.colours.begin(), c.colours.end()));
        for (size_t i = 0; i < image.size(); ++i) {
            ASSERT_LT(q.indices[i], q.boxCount) << "pixel " << i;
            ASSERT_EQ(paletteEntry(q, q.indices[i]), image[i]) << "pixel " << i;
        }
    }
}

// Six colours cut into four boxes, worked by hand:
//   colour           pixels  byte 2 order  box
//   A 200  10  10 255   4        6th        1
//   B 190  20  30 225   2        5th        3
//   C  10 230  40 255   3        4th        0
//   D  21 150  60 255   2        3rd        0
//   E  60  40 200 255   4        2nd        2
//   F   0   3 251 255   1        1st        2
// 1. One box: byte 2 spans most (241). Sorted F E D C B A the sums run 1 5 7
//    10: at B the first side already has 10 ≥ 16/2, so B cuts at 30: {F E D C}
//    and {B A}.
// 2. Two boxes: the larger volume is {F E D C}; byte 1 spans most (227 against
//    211). Sorted C D E F: 3, then 5 ≥ 10/2 at E, so E cuts at 40: {C D} and {E F}.
// 3. Three boxes: the shallowest box, {B A} at depth 1 (though {E F} is larger);
//    byte 3 spans most (30, bytes 2, 1, 0 only 20, 10, 10). Sorted A B: 4 ≥ 3 at
//    B, so B cuts at 225: {A} and {B}.
// Palette: {C D} (72/5, 990/5, 240/5) = (14, 198, 48); {E F} (240/5, 163/5,
// 1051/5) = (48, 32, 210); the single colours as they are. Radius of {C D}:
// √(11² + 80² + 20²)/2 = 41; of {E F}: √(60² + 37² + 51²)/2 = 43.
TEST(eQuantizer, HandWorkedMedianCut)
{
    const Colour A{200, 10, 10, 255}, B{190, 20, 30, 225}, C{10, 230, 40, 255}, D{21, 150, 60, 255},
        E{60, 40, 200, 255}, F{0, 3, 251, 255};
    const std::vector<Colour> image = {A, A, B, C, //
                                       A, A, B, C, //
                                       E, E, D, C, //
                                       E, E, D, F};
    std::vector<uint8_t> px = toPixels(image);
    eQuantizer q;
    q.quantize8(px.data(), 4, 4, 4);
    ASSERT_EQ(q.boxCount, 4);

    const struct {
        int box, axis, threshold;
    } cuts[] = {{0, 2, 30}, {0, 1, 40}, {1, 3, 225}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(q.cuts()[i].box, cuts[i].box);
        EXPECT_EQ(q.cuts()[i].axis, cuts[i].axis);
        EXPECT_EQ(q.cuts()[i].threshold, cuts[i].threshold);
    }

    const struct {
        int first, end;
        uint32_t count;
        Colour min, max, palette;
        int radius;
    } boxes[] = {
        {0, 2, 5, {10, 150, 40, 255}, {21, 230, 60, 255}, {14, 198, 48, 255}, 41},
        {4, 5, 4, A, A, A, 0},
        {2, 4, 5, {0, 3, 200, 255}, {60, 40, 251, 255}, {48, 32, 210, 255}, 43},
        {5, 6, 2, B, B, B, 0},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const eCContainer& b = q.box(i);
        EXPECT_EQ(b.first, boxes[i].first);
        EXPECT_EQ(b.end, boxes[i].end);
        EXPECT_EQ(b.count, boxes[i].count);
        EXPECT_EQ(b.depth, 2);
        EXPECT_EQ(b.palIndex, i);
        EXPECT_EQ(b.radius, boxes[i].radius);
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(b.min[j], boxes[i].min[j]) << "byte " << j;
            EXPECT_EQ(b.max[j], boxes[i].max[j]) << "byte " << j;
        }
        EXPECT_EQ(paletteEntry(q, i), boxes[i].palette);
    }
    for (int i = 4; i < 256; ++i)
        ASSERT_EQ(paletteEntry(q, i), (Colour{0, 0, 0, 0})) << i;

    // The diffused errors are small beside the gaps between boxes: every pixel
    // keeps its own colour's box.
    const uint8_t want[16] = {1, 1, 3, 0, //
                              1, 1, 3, 0, //
                              2, 2, 0, 0, //
                              2, 2, 0, 2};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(q.indices[i], want[i]) << "pixel " << i;
}

// Which box is cut, on which byte and where, for cases where ties decide.
// The ramp is sixteen single pixels 0, 16, ..., 240 on byte 2; every cut
// gives the upper half of a box to the first side. Rounds 2 and 4 find equal
// volumes, round 6 boxes 2 and 3 both at the least depth: the first box wins.
TEST(eQuantizer, CutChoices)
{
    std::vector<Colour> ramp;
    for (int i = 0; i < 16; ++i)
        ramp.push_back({0, 0, uint8_t(16 * i), 0});
    const Colour zero{0, 0, 0, 0};
    struct Case {
        const char* name;
        std::vector<Colour> colours; // the pixels, in one row
        int wanted;
        std::vector<eQuantizer::Cut> cuts;
        std::vector<Colour> palette;
    } cases[] = {
        {"ramp", ramp, 7,
         {{0, 2, 112}, {0, 2, 176}, {1, 2, 48}, {0, 2, 208}, {1, 2, 80}, {2, 2, 144}},
         {{0, 0, 232, 0}, {0, 0, 104, 0}, {0, 0, 168, 0}, {0, 0, 24, 0}, {0, 0, 200, 0}, {0, 0, 72, 0}, {0, 0, 136, 0}}},
        // Equal spans: bytes 2, 1, 0, 3 in that order.
        {"bytes 2, 1, 0, 3 tie", {zero, {9, 9, 9, 9}}, 2, {{0, 2, 0}}, {{9, 9, 9, 9}, zero}},
        {"bytes 1, 0, 3 tie", {zero, {9, 9, 0, 9}}, 2, {{0, 1, 0}}, {{9, 9, 0, 9}, zero}},
        {"bytes 0, 3 tie", {zero, {9, 0, 0, 9}}, 2, {{0, 0, 0}}, {{9, 0, 0, 9}, zero}},
        {"byte 3 alone", {zero, {0, 0, 0, 9}}, 2, {{0, 3, 0}}, {{0, 0, 0, 9}, zero}},
        // Two colours share the cut byte and the cut falls between them: the
        // greater whole colour takes the first side.
        {"cut between equal bytes", {zero, {0, 0, 5, 0}, {1, 0, 5, 0}}, 2, {{0, 2, 5}}, {{1, 0, 5, 0}, {0, 0, 2, 0}}},
        // The sum never reaches half before the last colour, which would put
        // every pixel on the first side: the cut is made there.
        {"heaviest colour last", {{0, 0, 9, 0}, {0, 0, 5, 0}, zero, zero, zero, zero}, 2, {{0, 2, 0}}, {{0, 0, 7, 0}, zero}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eQuantizer q;
        quantizeRow(q, c.colours, c.wanted, c.palette);
        for (size_t i = 0; i < c.cuts.size(); ++i) {
            EXPECT_EQ(q.cuts()[i].box, c.cuts[i].box) << "cut " << i;
            EXPECT_EQ(q.cuts()[i].axis, c.cuts[i].axis) << "cut " << i;
            EXPECT_EQ(q.cuts()[i].threshold, c.cuts[i].threshold) << "cut " << i;
        }
    }
}

// The nearest search through the tree, on the first pixel (no error yet).
TEST(eQuantizer, NearestSearch)
{
    const Colour big{0, 0, 255, 255}, small{0, 0, 60, 255};
    const Colour P{0, 30, 0, 255}, Q{200, 90, 0, 255}, R{60, 0, 60, 255}, S{0, 200, 200, 255};
    struct Case {
        const char* name;
        std::vector<Colour> pixels; // one row
        int wanted;
        std::vector<Colour> palette;
        int index; // of the first pixel
    } cases[] = {
        // 100 falls in {255 255 255 100} (entry 216, radius 77, so 38 for the
        // search); the cut at 60 lies 40 away, and entry 60, though nearer, is
        // not found.
        {"only within the radius",
         {{0, 0, 100, 255}, big, big, big, small, small, small, small, small},
         2,
         {{0, 0, 216, 255}, small},
         0},
        // Cuts: byte 2 at 0 into {S R} and {Q P}, then byte 1 at 0 into {S}
        // and {R}. P lies on the first threshold and descends to the lower
        // side, {Q P} with radius 104 (52 for the search), which reaches R,
        // the nearest. Taken the other way it would search within S's radius
        // 0 and miss R.
        {"a tie descends to the lower side", {P, Q, R, S}, 3, {S, {100, 60, 0, 255}, R}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eQuantizer q;
        quantizeRow(q, c.pixels, c.wanted, c.palette);
        EXPECT_EQ(q.indices[0], c.index);
    }
}

// Colour fixed, alpha running along each row: the cuts and the search work on
// alpha, and since alpha gets no diffused error (and gives none to the colour
// bytes), a column's pixels, all alike, all get the same entry.
TEST(eQuantizer, AlphaIsCutAndMatchedButNotDiffused)
{
    const int w = 256, h = 8;
    std::vector<Colour> image;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.push_back({90, 120, 150, uint8_t(x)});
    std::vector<uint8_t> px = toPixels(image);
    eQuantizer q;
    q.quantize8(px.data(), w, h, 16);
    ASSERT_EQ(q.boxCount, 16);
    std::set<int> alphas;
    for (int i = 0; i < 16; ++i) {
        Colour c = paletteEntry(q, i);
        EXPECT_EQ(c[0], 90);
        EXPECT_EQ(c[1], 120);
        EXPECT_EQ(c[2], 150);
        alphas.insert(c[3]);
    }
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(q.cuts()[i].axis, 3);
    EXPECT_EQ(alphas.size(), 16u);
    for (int x = 0; x < w; ++x) {
        int chosen = q.palette[4 * q.indices[x] + 3];
        for (int i = 0; i < 16; ++i)
            ASSERT_LE(std::abs(chosen - x), std::abs(int(q.palette[4 * i + 3]) - x)) << "alpha " << x;
        for (int y = 1; y < h; ++y)
            ASSERT_EQ(q.indices[y * w + x], q.indices[x]) << "alpha " << x << " row " << y;
    }
}

// The diffusion worked by hand on byte 2 (bytes 0 and 1 zero, alpha 255):
//   60 60 53     cut at 47: {60 60 53} → 57, radius 3; {47 40 20} → 35, radius 13
//   20 40 47
// Row 0 keeps 57 each time (errors +3, +3, −4). Row 1 then holds
// 5/48·3 + 3/48·3 = 0.5, 1/48·3 + 5/48·3 − 3/48·4 = 0.125 and
// 1/48·3 − 5/48·4 = −0.354. 20.5 → 20 takes 35 (error −15, 7/48 of it on),
// 40 + 0.125 − 2.1875 → 37 takes 35 (error +2), and 47 − 0.354 + 0.292 → 46 is
// as far from 35 as from 57: the lower box, searched first, keeps it.
TEST(eQuantizer, DiffusionWorkedByHand)
{
    const uint8_t bytes2[6] = {60, 60, 53, 20, 40, 47};
    std::vector<Colour> image;
    for (uint8_t v : bytes2)
        image.push_back({0, 0, v, 255});
    std::vector<uint8_t> px = toPixels(image);
    eQuantizer q;
    q.quantize8(px.data(), 3, 2, 2);
    ASSERT_EQ(q.boxCount, 2);
    EXPECT_EQ(paletteEntry(q, 0), (Colour{0, 0, 57, 255}));
    EXPECT_EQ(paletteEntry(q, 1), (Colour{0, 0, 35, 255}));
    const uint8_t want[6] = {0, 0, 0, 1, 1, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(q.indices[i], want[i]) << "pixel " << i;
}

// A grey ramp forced into two colours: the diffused error dithers the middle
// of the ramp, so there the average follows the source far closer than the
// nearest colour alone would, while the ends stay plain.
TEST(eQuantizer, DiffusionDithersARamp)
{
    const int w = 256, h = 32;
    std::vector<Colour> image;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.push_back({uint8_t(x), uint8_t(x), uint8_t(x), 255});
    std::vector<uint8_t> px = toPixels(image);
    eQuantizer q;
    q.quantize8(px.data(), w, h, 2);
    ASSERT_EQ(q.boxCount, 2);
    // The ramp cuts at its median: 255..128 and 127..0, averaging 191 and 63.
    EXPECT_EQ(paletteEntry(q, 0), (Colour{191, 191, 191, 255}));
    EXPECT_EQ(paletteEntry(q, 1), (Colour{63, 63, 63, 255}));

    auto grey = [&](int x, int y) { return int(q.palette[4 * q.indices[y * w + x]]); };
    int mixed = 0;
    for (int x = 0; x < w; ++x) {
        std::set<int> seen;
        for (int y = 0; y < h; ++y)
            seen.insert(grey(x, y));
        if (x < 96 || x >= 160) {
            EXPECT_EQ(seen.size(), 1u) << "column " << x;
        }
        mixed += seen.size() == 2;
    }
    EXPECT_GE(mixed, 24);

    double previous = 0;
    for (int x0 = 96; x0 < 160; x0 += 16) {
        double source = 0, nearest = 0, dithered = 0;
        for (int x = x0; x < x0 + 16; ++x) {
            source += x;
            nearest += x - 63 <= 191 - x ? 63 : 191;
            for (int y = 0; y < h; ++y)
                dithered += grey(x, y) / double(h);
        }
        EXPECT_GT(dithered, previous) << "columns from " << x0;
        previous = dithered;
        if (x0 == 112 || x0 == 128) {
            EXPECT_LT(std::abs(dithered - source), std::abs(nearest - source) / 4) << "columns from " << x0;
        }
    }
}

TEST(eQuantizer, BadArgumentsAreFatal)
{
    uint8_t px[16] = {};
    const struct {
        const uint8_t* pixels;
        int width, height, colours;
        const char* message;
    } cases[] = {
        {nullptr, 2, 2, 256, "no pixels"},
        {px, 0, 2, 256, "invalid size 0 x 2"},
        {px, 2, -1, 256, "invalid size 2 x -1"},
        {px, 65536, 65536, 256, "invalid size 65536 x 65536"},
        {px, 2, 2, 0, "invalid colour count 0"},
        {px, 2, 2, 257, "invalid colour count 257"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        eQuantizer q;
        EXPECT_EXIT(q.quantize8(c.pixels, c.width, c.height, c.colours), ExitedWithCode(1), c.message);
    }
}
