// The menu's plasma texture: its table and palette, the pixel rule with the
// initial phases, the phases' drift with the frame time and the shared
// random generator, and the rewrite of a texture that was already uploaded.
#include "ui/plasmaModyfier.h"

#include "core/Application.h"
#include "core/random.h"

#include <gtest/gtest.h>

namespace {

// The pixel rule written out with the remainder made non-negative.
int expectedPixel(const eMenuPlasmaModyfier& p, const int phase[4], int x, int y)
{
    // The remainder of a negative number is negative in C++: -500 % 256 is -244, and adding 256
    // gives entry 12. The second remainder brings sums of 256 and more back into the table.
    auto t = [&](int i) { return int(p.table[((i % 256) + 256) % 256]); };
    return (t(x) + t(phase[0] + 4 * x) + t(phase[1] - 7 * x) + t(y) + t(phase[3] + 9 * y) + t(phase[2] + 4 * y)) %
           256;
}

struct Plasma {
    eRef<eBitmap> bitmap;
    eRef<eMaterial> material;
    eRef<eMenuPlasmaModyfier> plasma = new eMenuPlasmaModyfier;

    // The reference members keep bitmap, material and modifier alive for the whole test. The
    // texture has to exist before init, which is given the bitmap.
    explicit Plasma(int size = 128)
    {
        eMenuPlasmaModyfier::initTexture(size, size, bitmap, material);
        bitmap->evaluator = plasma.operator eMenuPlasmaModyfier*();
        plasma->init(bitmap);
    }
};

} // namespace

TEST(MenuPlasma, TableAndPaletteHoldTheirSinglePrecisionValues)
{
    Plasma p;
    struct Entry {
        int index, value;
    };
    for (const Entry& e : {Entry{0, 63}, Entry{64, 31}, Entry{128, 1}, Entry{192, 32}}) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(p.plasma->table[e.index], e.value);
    }
    // Four bytes an entry, so entry 30 starts at byte 120. The colour bytes are 0 and the pattern
    // lies in alpha alone, highest at entries 30 to 33 and zero at 94 to 97.
    for (const Entry& e : {Entry{0, 64}, Entry{255, 64}, Entry{30, 127}, Entry{31, 127}, Entry{32, 127},
                           Entry{33, 127}, Entry{94, 0}, Entry{95, 0}, Entry{96, 0}, Entry{97, 0}}) {
        SCOPED_TRACE(e.index);
        const unsigned char* rgba = p.bitmap->palette + 4 * e.index;
        EXPECT_EQ(rgba[0] | rgba[1] | rgba[2], 0);
        EXPECT_EQ(rgba[3], e.value);
    }
    EXPECT_EQ(p.bitmap->format, eBitmap::PAL8_RGBA8);
    // The low three bits hold the two-sided flag and, from bit 1 up, the texture mode.
    EXPECT_EQ(p.material->flags & 7, eMaterial::TWO_SIDED | (eMaterial::TM_BLEND << 1));
    ASSERT_NE(p.material->state.operator eMaterialState*(), nullptr);
    EXPECT_EQ(p.material->state->emissive.x, 1.0f);
    EXPECT_EQ(p.material->state->emissive.w, 1.0f);
}

TEST(MenuPlasma, FirstEvaluationFollowsThePixelRuleWithTheInitialPhases)
{
    Plasma p;
    const int phase[4] = {100, 500, 1000, -500};
    eApplication_tick_delta = 1.0f / 60.0f;
    p.plasma->eval(0.0f);
    // At the corner the six lookups hit entries 0, 100, 244, 0, 232 and 12; their sum must leave
    // 57 modulo 256.
    EXPECT_EQ(p.bitmap->pixels[0], 57);
    for (int y : {0, 1, 3, 37, 127})
        for (int x : {0, 1, 7, 8, 63, 127}) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            // The expected value uses the initial phases although the evaluation also moves them:
            // pixels are written first, phases drift afterwards.
            EXPECT_EQ(p.bitmap->pixels[y * 128 + x], expectedPixel(*p.plasma, phase, x, y));
        }
    EXPECT_EQ(p.plasma->lastTime, -1.0f);
    EXPECT_FLOAT_EQ(p.plasma->time, 0.01f);
}

// Uploading reorders the pixels into the console's tiles; the next
// evaluation must write rows again and upload anew, not paint over the tiles.
TEST(MenuPlasma, AnUploadedTextureIsRewrittenInRowsAndUploadedAgain)
{
    Plasma p(16);
    eApplication_tick_delta = 1.0f / 60.0f;
    p.plasma->eval(0.0f);
    p.bitmap->upload();
    ASSERT_TRUE(p.bitmap->isUploaded());
    int phase[4];
    // Taken before the second evaluation, for the same reason. The conversion drops the fraction
    // toward zero, so a phase of -499.4 counts as -499.
    for (int i = 0; i < 4; i++)
        phase[i] = int(p.plasma->phase[i]);
    p.plasma->eval(0.0f);
    EXPECT_FALSE(p.bitmap->isUploaded());
    // Rewriting after an upload must leave a palette in place too; byte 3 is the alpha of entry 0.
    ASSERT_NE(p.bitmap->palette, nullptr);
    EXPECT_EQ(p.bitmap->palette[3], 64);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            ASSERT_EQ(p.bitmap->pixels[y * 16 + x], expectedPixel(*p.plasma, phase, x, y));
        }
    p.bitmap->upload();
    EXPECT_TRUE(p.bitmap->isUploaded());
}

TEST(MenuPlasma, PhasesDriftWithTheFrameTimeAndFourSharedRandomNumbers)
{
    struct Case {
        const char* name;
        float tickDelta;
    };
    for (const Case& c : {Case{"60 frames a second", 1.0f / 60.0f}, Case{"30 frames a second", 1.0f / 30.0f},
                          Case{"no time", 0.0f}}) {
        SCOPED_TRACE(c.name);
        Plasma p(8);
        eApplication_tick_delta = c.tickDelta;
        eRnd::randomSeed = 18;
        float u[4];
        for (float& v : u)
            v = eRnd::draw();
        // The numbers are drawn here first and the seed is then set back, so the evaluation sees
        // the same four in the same order. An equal seed afterwards shows that it drew exactly
        // four, even when no time passes.
        const uint32_t afterFour = eRnd::randomSeed;
        eRnd::randomSeed = 18;
        p.plasma->eval(0.0f);
        EXPECT_EQ(eRnd::randomSeed, afterFour);
        // The drift is counted in 60ths of a second: f is 1, 2 and 0 for the three cases. At 30
        // frames a second phase 0 becomes 100 - 4 + 2 * u[0], and phase 2 becomes 1000 + 4 + u[2].
        const float f = 60.0f * c.tickDelta;
        EXPECT_EQ(p.plasma->phase[0], 100.0f - 2.0f * f + f * u[0]);
        EXPECT_EQ(p.plasma->phase[1], 500.0f + f * u[1]);
        EXPECT_EQ(p.plasma->phase[2], 1000.0f + 2.0f * f + f * 0.5f * u[2]);
        EXPECT_EQ(p.plasma->phase[3], -500.0f + f * u[3]);
    }
}
