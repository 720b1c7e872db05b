// The texture-environment programmes: the stage settings each of the 64
// switch combinations leaves in the graphics processor, and a few of them
// drawn by the stand-in to show that the settings compute what they should.
#include "backendFixture.h"
#include "gx/gx_state.h"
#include "render/Material.h"

#include <array>
#include <cstdlib>

namespace {

// Expected settings of one stage, in the SDK's numbering; -1: not checked.
// Stages with inputs add, without bias, at scale 1, clamped into the
// previous register unless clamp or out say otherwise.
struct Stage {
    std::array<int, 4> c{-1, -1, -1, -1};
    std::array<int, 4> a{-1, -1, -1, -1};
    std::array<int, 3> order{-1, -1, -1};
    std::array<int, 2> swap{-1, -1};
    int ksel = -1;
    int clamp = 1, out = 0;
};

Stage pass()
{
    return {.c = {15, 15, 15, 10}, .a = {7, 7, 7, 5}};
}

Stage ordered(Stage s, std::array<int, 3> o, std::array<int, 2> sw = {-1, -1})
{
    s.order = o;
    s.swap = sw;
    return s;
}

// Red and green from palette 0, blue and alpha from palette 1.
void palettePair(std::vector<Stage>& p)
{
    p.push_back({.c = {15, 8, 14, 15}, .order = {0, 0, 255}, .swap = {0, 1}, .ksel = 14, .clamp = 0});
    p.push_back({.c = {15, 8, 14, 0}, .a = {7, 6, 4, 7}, .order = {0, 1, 255}, .swap = {0, 2}, .ksel = 13});
}

void clipPair(std::vector<Stage>& p, int out)
{
    p.push_back({.c = {15, 8, 14, 15}, .a = {7, 7, 7, 7}, .order = {1, 7, 255}, .swap = {0, 1}, .ksel = 14});
    p.push_back(
        {.c = {15, 8, 14, 0}, .a = {7, 7, 7, 6}, .order = {2, 7, 255}, .swap = {0, 2}, .ksel = 13, .out = out});
}

const Stage kWhite = {.c = {15, 15, 15, 12}, .a = {7, 7, 7, 6}, .order = {255, 255, 255}};

void texturePart(std::vector<Stage>& p, bool tme, bool tlut32)
{
    if (tme && tlut32)
        return palettePair(p);
    p.push_back(pass());
    p.push_back(tme ? Stage{.c = {15, 15, 15, 8}, .a = {7, 7, 7, 4}, .order = {0, 0, 255}, .swap = {0, 0}} : kWhite);
}

struct Switches {
    bool pva, occ, tme, tlut32, fast, ccfix;
};

// The programme of the switches, by the selection table, and its stages.
const char* expected(const Switches& s, std::vector<Stage>& p)
{
    const bool b1 = s.fast && s.ccfix && !s.occ && !s.pva;
    if (s.occ && !s.tlut32) {
        p.push_back(s.tme ? Stage{.c = {15, 8, 2, 15}, .a = {7, 4, 1, 7}, .order = {0, 0, 255}, .swap = {0, 0}}
                          : ordered(pass(), {255, 255, 4}));
        return "A";
    }
    if (b1 && s.tlut32) {
        clipPair(p, 2);
        if (s.tme) {
            palettePair(p);
        } else {
            p.push_back(pass());
            p.push_back(kWhite);
        }
        p.push_back({.c = {15, 4, 0, 15}, .a = {7, 6, 0, 7}, .order = {255, 255, 4}});
        return "B1a";
    }
    if (b1) {
        clipPair(p, 0);
        p.push_back(s.tme ? Stage{.c = {15, 8, 0, 15}, .a = {7, 4, 0, 7}, .order = {0, 0, 255}, .swap = {0, 0}}
                          : Stage{.c = {15, 12, 0, 15}, .a = {7, 6, 0, 7}, .order = {255, 255, 4}});
        return "B1b";
    }
    if (s.fast && !s.tlut32 && s.pva) {
        p.push_back(s.tme ? Stage{.c = {15, 8, 10, 15}, .a = {7, 4, 5, 7}, .order = {0, 0, 4}, .swap = {0, 0}}
                          : ordered(pass(), {255, 255, 4}));
        return "B2";
    }
    if (s.fast) {
        texturePart(p, s.tme, s.tlut32);
        Stage last{.c = {15, 10, 0, 15}, .a = {7, 6, 0, 7}, .order = {255, 255, 4}};
        if (s.pva)
            last.a = {7, 5, 0, 7};
        else if (s.occ)
            last.c = {15, 2, 0, 15};
        p.push_back(last);
        return "B3";
    }
    if (s.pva)
        p.push_back({.c = {15, 12, 10, 15}, .a = {7, 6, 5, 7}, .order = {255, 255, 4}, .out = 1});
    else if (!s.occ)
        p.push_back({.c = {15, 12, 10, 6}, .a = {7, 6, 3, 7}, .order = {255, 255, 4}, .out = 1});
    else
        p.push_back(ordered(pass(), {255, 255, 4}));
    texturePart(p, s.tme, s.tlut32);
    p.push_back({.c = {15, 2, 0, 15}, .a = {7, 1, 0, 7}, .order = {255, 255, 4}});
    return "C";
}

// Every stage filled with settings no programme uses, so that a setting a
// programme forgets shows.
void scrambleStages()
{
    for (GXTevStage& t : gxState().tev) {
        for (int i = 0; i < 4; ++i) {
            t.colorIn[i] = 9;
            t.alphaIn[i] = 2;
        }
        t.colorOp = t.alphaOp = 1;
        t.colorBias = t.alphaBias = 1;
        t.colorScale = t.alphaScale = 1;
        t.colorClamp = t.alphaClamp = 0;
        t.colorOut = t.alphaOut = 3;
        t.texCoord = t.texMap = t.channel = 5;
        t.rasSwap = t.texSwap = 3;
        t.kcsel = 0x1f;
    }
}

void expectStage(const Stage& e, const GXTevStage& t)
{
    if (e.c[0] >= 0) {
        EXPECT_EQ((std::array<int, 4>{t.colorIn[0], t.colorIn[1], t.colorIn[2], t.colorIn[3]}), e.c);
        EXPECT_EQ((std::array<int, 5>{t.colorOp, t.colorBias, t.colorScale, t.colorClamp, t.colorOut}),
                  (std::array<int, 5>{0, 0, 0, e.clamp, e.out}));
    }
    if (e.a[0] >= 0) {
        EXPECT_EQ((std::array<int, 4>{t.alphaIn[0], t.alphaIn[1], t.alphaIn[2], t.alphaIn[3]}), e.a);
        EXPECT_EQ((std::array<int, 5>{t.alphaOp, t.alphaBias, t.alphaScale, t.alphaClamp, t.alphaOut}),
                  (std::array<int, 5>{0, 0, 0, 1, e.out}));
    }
    if (e.order[0] >= 0) {
        EXPECT_EQ((std::array<int, 3>{int(t.texCoord), int(t.texMap), int(t.channel)}), e.order);
    }
    if (e.swap[0] >= 0) {
        EXPECT_EQ((std::array<int, 2>{t.rasSwap, t.texSwap}), e.swap);
    }
    if (e.ksel >= 0) {
        EXPECT_EQ(t.kcsel, e.ksel);
    }
}

} // namespace

TEST_F(BackendTest, EverySwitchCombinationSetsItsProgramme)
{
    for (int bits = 0; bits < 64; ++bits) {
        const Switches s{bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8), bool(bits & 16),
                         bool(bits & 32)};
        std::vector<Stage> stages;
        const char* name = expected(s, stages);
        SCOPED_TRACE(testing::Message() << name << " pva " << s.pva << " occ " << s.occ << " tme " << s.tme
                                        << " tlut32 " << s.tlut32 << " fast " << s.fast << " ccfix " << s.ccfix);
        _pva = s.pva, _occ = s.occ, _tme = s.tme, _tlut32 = s.tlut32, _fast = s.fast, _ccbugfix = s.ccfix;
        scrambleStages();
        ets_reconfigure();
        const GXState& g = GXHostSnapshot();
        ASSERT_EQ(g.numTevStages, stages.size());
        for (size_t k = 0; k < stages.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "stage " << k);
            expectStage(stages[k], g.tev[k]);
        }
    }
}

// Each switch setter rebuilds only on a change; the palette switch waits
// while texturing is off.
TEST_F(BackendTest, SwitchesRebuildOnlyOnChange)
{
    struct Case {
        void (*set)(bool);
        bool value;
        bool rebuilds;
    } cases[] = {
        {ets_setVtxAlphaMode, false, false}, {ets_setVtxAlphaMode, true, true}, {ets_setTexEnable, false, false},
        {ets_setTlut32Mode, true, false},    {ets_setTexEnable, true, true},    {ets_setTlut32Mode, false, true},
        {ets_setOccMode, true, true},        {ets_setOccMode, true, false},     {ets_setColorClipBugFix, true, true},
        {ets_setColorClipBugFix, true, false},
    };
    for (const Case& c : cases) {
        c.set(c.value);
        EXPECT_EQ(!calls({"GXSetNumTevStages"}).empty(), c.rebuilds) << &c - cases;
    }
    // The colour-clip fix needs the two colour channels as texture coordinates.
    EXPECT_EQ(GXHostSnapshot().numTexGens, 3);
    EXPECT_EQ(GXHostSnapshot().numChans, 2);
    ets_setColorClipBugFix(false);
    EXPECT_EQ(GXHostSnapshot().numTexGens, 1);
    EXPECT_EQ(GXHostSnapshot().numChans, 1);
}

// The stand-in draws a quad with the programme in force; the pixel in its
// middle shows what the stages computed.
class TevDrawTest : public BackendTest {
protected:
    // Colour channel 1 is sent too when the colour-clip fix is on.
    GXColor draw(GXColor c0, GXColor c1 = {0, 0, 0, 0})
    {
        GXSetCullMode(GX_CULL_NONE);
        gxt::describePosColorTex();
        GXSetVtxDesc(GX_VA_CLR1, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0);
        const float corners[4][2] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        for (const auto& p : corners) {
            GXPosition3f32(p[0], p[1], 0);
            GXColor4u8(c0.r, c0.g, c0.b, c0.a);
            GXColor4u8(c1.r, c1.g, c1.b, c1.a);
            GXTexCoord2f32(p[0] / 16, p[1] / 16);
        }
        GXEnd();
        return GXHostPeekEfb(8, 8);
    }

    // The frame buffer keeps 6 bits a channel; the identity texture 128 steps.
    static void expectNear(GXColor got, GXColor want, int tolerance = 4)
    {
        EXPECT_LE(std::abs(got.r - want.r), tolerance) << int(got.r) << " want " << int(want.r);
        EXPECT_LE(std::abs(got.g - want.g), tolerance) << int(got.g) << " want " << int(want.g);
        EXPECT_LE(std::abs(got.b - want.b), tolerance) << int(got.b) << " want " << int(want.b);
        EXPECT_LE(std::abs(got.a - want.a), tolerance) << int(got.a) << " want " << int(want.a);
    }

    void bind(eBitmap* b, eMaterialState* state = nullptr)
    {
        material = makeMaterial(0, {b}, state);
        dc->setMaterial(material, 0);
    }

    eRef<eMaterial> material;
};

TEST_F(TevDrawTest, PaletteTexturesJoinTheirTwoPalettes)
{
    bind(solidBitmap({200, 100, 40, 255}, true));
    ASSERT_TRUE(_tlut32 && _tme && _fast);
    expectNear(draw({255, 255, 255, 255}), {200, 100, 40, 255});
    // Lit by the vertex colour.
    expectNear(draw({128, 128, 128, 255}), {100, 50, 20, 255});
}

TEST_F(TevDrawTest, AmbientAndOpacityEnterThroughRegisterTwo)
{
    eRef<eMaterialState> lit(new eMaterialState);
    bind(solidBitmap({255, 255, 255, 255}), lit);
    dc->setGlobalAmbient(ePoint4(0.25f, 0.5f, 0.0f, 1.0f));
    ets_setOpacity(0.5f, dc.get());
    expectNear(draw({64, 64, 64, 255}), {127, 191, 64, 127});
}

// A mesh's vertex alpha is no opacity of its own: only with per-vertex alpha
// on (text, sprites, particles) does it reach the pixel.
TEST_F(TevDrawTest, VertexAlphaCountsOnlyWithPerVertexAlphaOn)
{
    bind(solidBitmap({255, 255, 255, 255}));
    ets_setOpacity(0.5f, dc.get());
    expectNear(draw({255, 255, 255, 64}), {255, 255, 255, 127});
    ets_setVtxAlphaMode(true);
    expectNear(draw({255, 255, 255, 64}), {255, 255, 255, 64});
}

TEST_F(TevDrawTest, OcclusionReplacesLighting)
{
    ets_setOccColor({40, 80, 120, 0});
    ets_setOccMode(true);
    expectNear(draw({10, 20, 30, 255}), {10, 20, 30, 255});
    bind(solidBitmap({255, 128, 255, 255}));
    expectNear(draw({10, 20, 30, 255}), {40, 40, 120, 255});
}

// The lit colour goes through the identity texture: channel 0's red and
// green, channel 1's red as blue.
TEST_F(TevDrawTest, ColourClipFixRebuildsTheLitColour)
{
    ets_setColorClipBugFix(true);
    bind(solidBitmap({255, 255, 255, 255}, true));
    expectNear(draw({200, 100, 7, 255}, {60, 9, 9, 255}), {200, 100, 60, 255}, 6);
    ets_setTexEnable(false);
    expectNear(draw({30, 230, 7, 255}, {150, 9, 9, 255}), {30, 230, 150, 255}, 6);
}
