// The flake variants over the snow system: their classes and settings, the
// random draws and the colours and sizes their create adds per particle,
// their sway (quantised angles, horizontal or not), their materials, the
// plankton's alpha test, and low detail halving their own counts.
#include "archiveBytes.h"
#include "core/discFolder.h"
#include "core/messages.h"
#include "core/random.h"
#include "effects/bubbleFlakes.h"
#include "effects/lavalFlakes.h"
#include "effects/planktonFlakes.h"
#include "render/Bitmap.h"
#include "render/Material.h"
#include "render/backendFixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>

namespace {

// One row of expectations for a flake class. make returns a newly allocated object that the caller
// puts in an eRef; the other fields are compared with what the constructor and create leave
// behind, so a changed default has to be changed here as well.
struct Variant {
    const char* name;
    std::function<eSnow*()> make;
    const eTypeInfo* type;
    unsigned id;
    const eTypeInfo* parent;
    // flakes is the constructor's flakeCount, not the number of particles. At normal detail create
    // makes four particles a flake, so 100 gives 400 and the lava's 400 gives 1600.
    int flakes, groupSize;
    float fallPeriod, fallAcceleration, volumeSize, layerOffset, tilingScale, speedSpread;
    // Inherited draws count too: the plankton's 4 are the forest's one and three of its own, while
    // the bubble's 1 is the forest's alone. The snow's three a flake are left out.
    int drawsPerParticle;
    float firstSize, sizeSpan; // size of particle i = firstSize + sizeSpan × i / N
};

const Variant kVariants[] = {
    {"forest", [] { return new eForrestFlakes; }, &eForrestFlakes::_TypeInfo, 0x323a7f7, &eSnow::_TypeInfo, 100, 10,
     320.0f, 0.0000015f, 2000.0f, 0.0f, 2.0f, 0.0045f, 1, 2.0f, 3.0f},
    {"bubble", [] { return new eBubbleFlakes; }, &eBubbleFlakes::_TypeInfo, 0x323a7e8, &eForrestFlakes::_TypeInfo, 100,
     10, 390.0f, -0.000012f, 1000.0f, -1.0f, 2.0f, 0.0f, 1, 0.5f, 3.0f},
    {"plankton", [] { return new ePlanktonFlakes; }, &ePlanktonFlakes::_TypeInfo, 0x323a7e7,
     &eForrestFlakes::_TypeInfo, 100, 5, 590.0f, 0.0f, 1000.0f, 0.0f, 2.0f, 0.004f, 4, 3.5f, 1.5f},
    {"lava", [] { return new eLavaFlakes; }, &eLavaFlakes::_TypeInfo, 0x323a7f9, &eSnow::_TypeInfo, 400, 100, 300.0f,
     0.000002f, 512.0f, 0.0f, 12.0f, 0.0045f, 3, 1.0f, 2.0f},
};

class FlakeVariantTest : public testing::Test {
protected:
    // particleLowDetail is static and so shared by the snow systems; left on, it would halve the
    // counts the other tests expect.
    void TearDown() override { eSnow::particleLowDetail = false; }
};

TEST_F(FlakeVariantTest, ClassesAndConstructionValues)
{
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(v.type->uid, v.id);
        EXPECT_EQ(v.type->parent, v.parent);
        // Looking up the id must lead back to the same record, which fails if the class is not
        // registered or another one answers to its id.
        EXPECT_EQ(eTypeInfo::getTypeInfoByUID(v.id), v.type);
        eRef<eSnow> s(v.make());
        EXPECT_EQ(s->getType(), v.type);
        EXPECT_EQ(s->flakeCount, v.flakes);
        EXPECT_EQ(s->groupSize, v.groupSize);
        EXPECT_EQ(s->fallPeriod, v.fallPeriod);
        EXPECT_EQ(s->fallAcceleration, v.fallAcceleration);
        EXPECT_EQ(s->volumeSize, v.volumeSize);
        EXPECT_EQ(s->layerOffset, v.layerOffset);
        EXPECT_EQ(s->tilingScale, v.tilingScale);
        EXPECT_EQ(s->speedSpread, v.speedSpread);
        EXPECT_EQ(s->visibility, 1.0f);
        EXPECT_EQ(s->targetVisibility, 1.0f);
        EXPECT_TRUE(s->flags & NODE_NO_VFC);
        // Every variant answers the snow's messages.
        eMsg hide("hideSystem");
        EXPECT_EQ(s->vhandler(&hide), 1);
        EXPECT_EQ(s->targetVisibility, 0.0f);
    }
}

TEST_F(FlakeVariantTest, CreateDrawsPerParticleOnTopOfTheSnowsAndGrowsTheSizes)
{
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        eRef<eSnow> s(v.make());
        eRnd::randomSeed = 18;
        s->create(true);
        // The seed serves as a draw counter: replaying the expected number of draws from the same
        // start must end on the same value.
        const uint32_t after = eRnd::randomSeed;
        const int n = s->activeCount;
        // This one is fatal because n - 1 indexes the arrays below.
        ASSERT_EQ(n, 4 * v.flakes);

        eRnd::randomSeed = 18;
        // Forest and bubble need 3 × 100 + 1 × 400 = 700 draws, plankton 300 + 4 × 400 = 1900 and
        // lava 3 × 400 + 3 × 1600 = 6000.
        for (int i = 0; i < 3 * v.flakes + v.drawsPerParticle * n; ++i)
            eRnd::draw();
        EXPECT_EQ(eRnd::randomSeed, after);

        EXPECT_EQ(s->positions[0].w, v.firstSize);
        // i stops at n - 1, so the full span is not reached: the forest's last size is 2 + 3 × 399
        // / 400 = 4.9925.
        EXPECT_NEAR(s->positions[n - 1].w, v.firstSize + v.sizeSpan * float(n - 1) / float(n), 1e-5f);
        // The snow's quads turned by 45 degrees stay.
        EXPECT_NEAR(s->rotations[n - 1].z, std::sqrt(0.5f), 1e-6f);
    }
}

// Predicts the colour of particle 0. After create has run from a fixed seed, the seed is rewound,
// the earlier draws are skipped and the next three go through the row's formula.
TEST_F(FlakeVariantTest, ColoursTakeTheirDrawsInOrder)
{
    // The first particle's draws come after the snow's three a flake and,
    // for bubble and plankton, the forest's one a particle.
    const struct {
        const char* name;
        std::function<eSnow*()> make;
        // The plankton's 400 mean that the forest's pass over the particles ends before the
        // plankton's own begins. The lava derives straight from the snow and skips just 3 × 400 =
        // 1200.
        int skip; // draws before the first particle's own
        // A formula may ignore draws: the forest uses one a particle, so its second and third
        // belong to later particles, and the bubble's white uses none.
        std::function<ePoint4(float, float, float)> colour; // from the next three draws
    } rows[] = {
        {"forest", [] { return new eForrestFlakes; }, 300,
         [](float d, float, float) { return ePoint4(0.4f + 0.4f * d, 0.4f, 0.2f, 0.0f); }},
        {"bubble", [] { return new eBubbleFlakes; }, 300, [](float, float, float) { return ePoint4(1, 1, 1, 0); }},
        {"plankton", [] { return new ePlanktonFlakes; }, 300 + 400,
         [](float d1, float d2, float d3) {
             // The first draw goes to z and the third to x, a reversed order the lava shares. w is
             // 1 here and 0 in the other rows.
             return ePoint4(0.5f + 0.5f * d3, 0.5f + 0.5f * d2, 0.7f + 0.3f * d1, 1.0f);
         }},
        {"lava", [] { return new eLavaFlakes; }, 1200,
         [](float d1, float d2, float d3) { return ePoint4(0.4f + 0.6f * d3, 0.4f * d2, 0.3f * d1, 0.0f); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        eRef<eSnow> s(row.make());
        eRnd::randomSeed = 18;
        s->create(true);
        eRnd::randomSeed = 18;
        for (int i = 0; i < row.skip; ++i)
            eRnd::draw();
        // Separate initialisers run left to right, whereas draws written as arguments of
        // row.colour could be evaluated in another order.
        const float d1 = eRnd::draw(), d2 = eRnd::draw(), d3 = eRnd::draw();
        const ePoint4 want = row.colour(d1, d2, d3);
        const ePoint4& got = s->colors[0];
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.z, want.z);
        EXPECT_EQ(got.w, want.w);
    }
}

TEST_F(FlakeVariantTest, SwayStaysLevelExceptThePlanktonsAndLavaKeepsTheSnows)
{
    const struct {
        const char* name;
        std::function<eSnow*()> make;
        float zAmplitude;
    } rows[] = {
        {"forest", [] { return new eForrestFlakes; }, 0.0f},
        {"bubble", [] { return new eBubbleFlakes; }, 0.0f},
        {"plankton", [] { return new ePlanktonFlakes; }, 64.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        eRef<eSnow> s(row.make());
        float zMax = 0.0f;
        for (int g = 0; g < 20; ++g)
            for (float t = 0.0f; t < 720.0f; t += 1.0f) {
                ePoint3 o;
                s->ofsFunction(o, t, g);
                // fabs lets a peak on the negative side count as well.
                zMax = std::fmax(zMax, std::fabs(o.z));
            }
        // The samples need not hit the peak: a sine of amplitude 64 stays within 0.01 of it up to
        // about one degree away.
        EXPECT_NEAR(zMax, row.zAmplitude, 0.01f);
    }

    eRef<eSnow> lava(new eLavaFlakes), snow(new eSnow);
    for (int g = 0; g < 5; ++g) {
        ePoint3 a, b;
        // Time and group change together, t running through 0, 17.5, 35, 52.5 and 70.
        lava->ofsFunction(a, 17.5f * float(g), g);
        snow->ofsFunction(b, 17.5f * float(g), g);
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
    }
}

TEST_F(FlakeVariantTest, SwayAnglesAreTruncatedToWholeUnits)
{
    // 0.25 × 0.016 degrees is 0.73 of a unit: angle 0.
    eRef<eSnow> forest(new eForrestFlakes);
    ePoint3 o;
    forest->ofsFunction(o, 0.016f, 0);
    EXPECT_EQ(o.x, 0.0f);
    // A unit is 1/65536 of a turn, and 0.0000958738 is its size in radians. 0.004 degrees is 0.73
    // of a unit; rounding to nearest would give 1, not 0.
    EXPECT_EQ(snowAngle(0.004f), 0.0f);
    EXPECT_EQ(snowAngle(-0.004f), 0.0f);
    EXPECT_FLOAT_EQ(snowAngle(90.0f), 16384.0f * 0.0000958738f);
    EXPECT_FLOAT_EQ(snowAngle(0.01f), 1.0f * 0.0000958738f);
    // -0.01 degrees is -1.82 units and becomes -1: the cut goes towards zero, where rounding down
    // would give -2.
    EXPECT_FLOAT_EQ(snowAngle(-0.01f), -1.0f * 0.0000958738f);
    // The snow's own: (80 sin a1, 80 cos a2) at 2t + 16g and 1.4t + 10g.
    eRef<eSnow> snow(new eSnow);
    // The angles are 90 and 63 degrees, so x is 80 and y about 36.3. Losing part of a unit moves
    // either by less than 80 × 0.0000958738 = 0.0077, inside the tolerance.
    snow->ofsFunction(o, 45.0f, 0);
    EXPECT_NEAR(o.x, 80.0f, 1e-2f);
    EXPECT_NEAR(o.y, 80.0f * std::cos(63.0f * 0.017453292f), 1e-2f);
    EXPECT_EQ(o.z, 0.0f);
}

TEST_F(FlakeVariantTest, LowDetailHalvesEachVariantsOwnCount)
{
    eSnow::particleLowDetail = true;
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        eRef<eSnow> s(v.make());
        s->create(true);
        // A second create must not halve again: the forest stays at 50 flakes and 200 particles
        // and does not drop to 25 and 100.
        s->create(true);
        EXPECT_EQ(s->flakeCount, v.flakes / 2);
        EXPECT_EQ(s->activeCount, 2 * v.flakes);
    }
}

TEST_F(FlakeVariantTest, MaterialsAndThePlanktonsAlphaTest)
{
    DiscFolder disc("flakes");
    // One picture serves for all five names, since the test counts textures and does not look at
    // pixels.
    eRef<eBitmap> picture(new eCheckerboard(8, 8, 2, 2, eBitmap::RGBA8, 0xFFFFFFFFu, 0xFF808080u));
    for (const char* name : {"misc/spark_zielony.tga", "misc/snow.bmp", "misc/banka.tga", "particle/tga/plankton.tga",
                             "misc/spark_Szary.bmp"}) {
        std::string path = *compiledTextureName(name);
        // The cast is needed because std::tolower is undefined for negative values other than EOF,
        // which a plain char can hold.
        for (char& c : path)
            c = char(std::tolower((unsigned char)c));
        disc.write(path, saveBytes(picture));
    }
    const struct {
        const char* name;
        std::function<eSnow*()> make;
        int mode;
    } rows[] = {
        {"snow", [] { return new eSnow; }, eMaterial::TM_ADDITIVE},
        {"forest", [] { return new eForrestFlakes; }, eMaterial::TM_ADDITIVE},
        {"bubble", [] { return new eBubbleFlakes; }, eMaterial::TM_ADDITIVE},
        {"plankton", [] { return new ePlanktonFlakes; }, eMaterial::TM_BLEND},
        {"lava", [] { return new eLavaFlakes; }, eMaterial::TM_ADDITIVE},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        eRef<eSnow> s(row.make());
        s->setUpMaterial();
        ASSERT_TRUE(s->getMaterial());
        EXPECT_EQ(s->getMaterial()->transparencyMode(), row.mode);
        EXPECT_EQ(s->getMaterial()->textures.length(), 1);
        // Blended and additive systems draw in the second pass.
        EXPECT_TRUE(s->flags & NODE_PASS2);
    }

    // A level's plankton brings its material; create turns its alpha test off.
    eRef<eSnow> plankton(new ePlanktonFlakes);
    plankton->create(true); // without a material: nothing to clear
    eRef<eMaterial> m(new eMaterial);
    // The transparency mode sits one bit up in flags, in the same word as the alpha test.
    m->flags = eMaterial::ALPHA_TEST | (eMaterial::TM_BLEND << 1);
    plankton->setMaterial(m);
    plankton->create(true);
    EXPECT_EQ(m->flags & eMaterial::ALPHA_TEST, 0);
    // Clearing the alpha test must leave the mode bits beside it as they were.
    EXPECT_EQ(m->transparencyMode(), eMaterial::TM_BLEND);
}

} // namespace
