// The mark ribbon: two vertices per sample from the newest on, drawn with the
// life from before this evaluation's decay, the oldest spent sample dropped
// once per evaluation, the unused end collapsed onto the last point, and no
// write past the geometry set however many samples the ring holds. Also the
// ice-cube mark gadget's record and vocabulary.
#include "effects/mark.h"

#include "classRecord.h"
#include "effectsRig.h"
#include "gx_util.h"
#include "render/GeoSet.h"
#include "scene/Node.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A set of exactly n vertices with positions, colours and texture
// coordinates, every vertex marked so a test sees which were written.
eRef<eGeoSet> ribbonSet(int n)
{
    eRef<eGeoSet> set(new eGeoSet);
    set->vertexCount = n;
    set->beginEdit(eGeoSet::POSITIONS | eGeoSet::TEXCOORDS | eGeoSet::COLORS);
    for (int v = 0; v < n; ++v) {
        set->positions[0]->data[v] = ePoint3(-7, -7, -7);
        set->colors->data[v] = eRGBAColor{1, 2, 3, 4};
        set->texCoords[0]->data[v] = ePoint2(-5, -5);
    }
    return set;
}

MarkSample sample(float baseX, float life, float scale = 1.0f)
{
    MarkSample s;
    s.base = ePoint4(baseX, 0, 0, 0);
    s.offsetA = ePoint4(0, 10, 0, 0);
    s.offsetB = ePoint4(0, -10, 0, 0);
    s.life = life;
    s.scale = scale;
    return s;
}

struct MarkModifierRibbon : testing::Test {
    eRef<eScene> scene{new eScene};
    eRef<eNode> node{new eNode(eString("marks"), nullptr)};
    eRef<eMarkModifier> mod{new eMarkModifier};

    void SetUp() override
    {
        scene->setAsCurrent();
        scene->lastStep = 1.0f;
        node->flags |= NODE_VISIBLE;
        mod->node = static_cast<eNode*>(node);
    }
    void TearDown() override { scene->discard(); }
};

void expectPoint(const ePoint3& p, const ePoint3& want)
{
    EXPECT_FLOAT_EQ(p.x, want.x);
    EXPECT_FLOAT_EQ(p.y, want.y);
    EXPECT_FLOAT_EQ(p.z, want.z);
}

} // namespace

TEST(MarkModifierRecord, ClassesAndTheIceCubeVocabulary)
{
    for (const ClassRecord& c : {ClassRecord{"eIceCubeMarks", 0x3b3e6952, "eMarks"},
                                 ClassRecord{"eMarkModifier", 0x301021, "eModifier"}})
        expectClassRecord(c);
    effectsrig::Vocabulary ice;
    eIceCubeMarks::handler(nullptr, &ice);
    effectsrig::Vocabulary plain;
    eMarks::handler(nullptr, &plain);
    EXPECT_EQ(ice.text, "float samplingPeriod=10.000000; " + plain.text);

    eRef<eIceCubeMarks> marks(new eIceCubeMarks);
    EXPECT_STREQ(marks->getGadgetName(), "eMarks");
    EXPECT_EQ(marks->samplingPeriod, 10.0f);
    eMsg reset("reset");
    EXPECT_EQ(eIceCubeMarks::handler(marks, &reset), 1);
    // The snowboard hands its segment to the variant as to the plain gadget.
    marks->setMarkPositions(ePoint3(1, 2, 3), ePoint3(4, 5, 6));
    EXPECT_EQ(marks->markPos2.y, 5.0f);
}

TEST_F(MarkModifierRibbon, AnEmptyRingHidesTheNodeAndCollapsesOnTheOrigin)
{
    eRef<eGeoSet> set = ribbonSet(6);
    mod->evalState(set);
    EXPECT_FALSE(node->flags & NODE_VISIBLE);
    for (int v = 0; v < 6; ++v) {
        SCOPED_TRACE(v);
        expectPoint(set->positions[0]->data[v], ePoint3(0, 0, 0));
        const eRGBAColor c = set->colors->data[v];
        EXPECT_EQ(c.r + c.g + c.b, 0);
        EXPECT_EQ(c.a, 255);
        // Texture coordinates of the collapsed end are left alone.
        EXPECT_EQ(set->texCoords[0]->data[v].x, -5.0f);
    }
    // The mesh node may go before the modifier: nothing is left to hide.
    node = nullptr;
    EXPECT_EQ(mod->node.get(), nullptr);
    mod->evalState(set);
}

TEST_F(MarkModifierRibbon, NewestFirstAndArraySlotJAgesAtStepJ)
{
    // Ring positions: slot 1 (x 100) is the oldest, slot 0 (x 200) the newest.
    // Step j = 1 draws the newest (slot 0) and ages slot 1, so the oldest
    // is drawn at step 0 with its life already spent.
    mod->samples = {sample(200, 1.0f, 2.0f), sample(100, 0.5f)};
    mod->head = 1;
    mod->decayRate = 0.25f;
    mod->firstAlpha = 1.0f;
    mod->secondAlpha = 0.5f;
    mod->widthFade = 1.0f;
    scene->lastStep = 2.0f;
    eRef<eGeoSet> set = ribbonSet(6);
    mod->evalState(set);

    const ePoint3* p = set->positions[0]->data;
    const eRGBAColor* c = set->colors->data;
    const ePoint2* uv = set->texCoords[0]->data;
    // Newest: scale 2, life 1 (w = 1).
    expectPoint(p[0], ePoint3(200, 20, 0));
    expectPoint(p[1], ePoint3(200, -20, 0));
    EXPECT_EQ(c[0].a, 255);
    EXPECT_EQ(c[1].a, 127);
    // Oldest: life 0 by now; with widthFade 1 its second edge sits on the base.
    expectPoint(p[2], ePoint3(100, 10, 0));
    expectPoint(p[3], ePoint3(100, 0, 0));
    EXPECT_EQ(c[2].a, 0);
    EXPECT_EQ(c[3].a, 0);
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(uv[k].x, 0.99f * float(k) / 4.0f) << k;
        EXPECT_FLOAT_EQ(uv[k].y, 0.99f * float(k % 2)) << k;
    }
    // The surplus pair sits on the last point, black and opaque.
    for (int v : {4, 5}) {
        expectPoint(p[v], ePoint3(100, 0, 0));
        EXPECT_EQ(c[v].r, 0);
        EXPECT_EQ(c[v].a, 255);
    }
    // Each slot aged by 0.25 x 2; the oldest reached 0 and went.
    ASSERT_EQ(mod->samples.size(), 1u);
    EXPECT_FLOAT_EQ(mod->samples[0].life, 0.5f);
    EXPECT_FLOAT_EQ(mod->samples[0].base.x, 200.0f);
    EXPECT_TRUE(node->flags & NODE_VISIBLE);
}

TEST_F(MarkModifierRibbon, SpentSamplesLeaveOnePerEvaluationAndThenTheNodeHides)
{
    const struct {
        const char* name;
        float decayRate;
        float life;
    } rows[] = {
        {"falls exactly to zero", 0.5f, 0.5f},
        {"falls below zero and is clamped", 2.0f, 0.5f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        node->flags |= NODE_VISIBLE;
        mod->samples = {sample(10, row.life), sample(20, row.life), sample(30, row.life)};
        mod->head = 0;
        mod->decayRate = row.decayRate;
        eRef<eGeoSet> set = ribbonSet(6);

        mod->evalState(set);
        // Drawn with the life from before the decay, then every slot spent.
        EXPECT_EQ(set->colors->data[0].a, 127);
        ASSERT_EQ(mod->samples.size(), 2u);
        for (const MarkSample& s : mod->samples)
            EXPECT_EQ(s.life, 0.0f);
        mod->evalState(set);
        EXPECT_EQ(mod->samples.size(), 1u);
        EXPECT_TRUE(node->flags & NODE_VISIBLE);
        mod->evalState(set);
        EXPECT_TRUE(mod->samples.empty());
        EXPECT_TRUE(node->flags & NODE_VISIBLE);
        mod->evalState(set);
        EXPECT_FALSE(node->flags & NODE_VISIBLE);
    }
}

TEST_F(MarkModifierRibbon, WidthFadeZeroKeepsTheWidthAndOneClosesOnTheBase)
{
    const struct {
        float widthFade;
        float life;
        float secondY;
    } rows[] = {{0.0f, 0.25f, -10.0f}, {0.0f, 1.0f, -10.0f}, {1.0f, 0.25f, -2.5f}, {1.0f, 0.0f, 0.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "widthFade " << row.widthFade << " life " << row.life);
        mod->samples = {sample(0, row.life)};
        mod->head = 0;
        mod->widthFade = row.widthFade;
        eRef<eGeoSet> set = ribbonSet(2);
        mod->evalState(set);
        EXPECT_FLOAT_EQ(set->positions[0]->data[0].y, 10.0f);
        EXPECT_FLOAT_EQ(set->positions[0]->data[1].y, row.secondY);
    }
}

TEST_F(MarkModifierRibbon, MoreSamplesThanTheSetHoldsDrawTheNewestAndWriteNoFurther)
{
    // Five samples for a set of five vertices: two pairs fit. The arrays are
    // exactly that long, so a write past them is a heap overflow the
    // sanitizer build reports.
    for (int i = 0; i < 5; ++i)
        mod->samples.push_back(sample(float(10 * i), 1.0f));
    mod->head = 0;
    eRef<eGeoSet> set = ribbonSet(5);
    mod->evalState(set);
    const ePoint3* p = set->positions[0]->data;
    EXPECT_FLOAT_EQ(p[0].x, 40.0f);
    EXPECT_FLOAT_EQ(p[2].x, 30.0f);
    expectPoint(p[4], p[3]);
    EXPECT_FLOAT_EQ(set->texCoords[0]->data[3].x, 0.99f * 3.0f / 4.0f);
    // Every sample still aged; none was spent.
    EXPECT_EQ(mod->samples.size(), 5u);

    // A set without colours takes no writes at all.
    eRef<eGeoSet> bare(new eGeoSet);
    bare->vertexCount = 8;
    bare->beginEdit(eGeoSet::POSITIONS);
    mod->evalState(bare);
    EXPECT_EQ(mod->samples.size(), 5u);
}

// A ribbon as it is seen: twelve samples along a wave, the newest on the
// right at full life, older ones fading and narrowing to the left
// (widthFade 1, the second edge at half alpha), the strip's four spare
// vertices collapsed on the oldest sample's second edge. Drawn blended over
// dark blue as one triangle strip.
TEST_F(MarkModifierRibbon, AFixtureRibbonLooksAsReviewed)
{
    const int n = 12;
    for (int i = 0; i < n; ++i) {
        MarkSample s = sample(20.0f + 11.0f * float(i), 0.1f + 0.9f * float(i) / float(n - 1));
        s.base.y = 40.0f + 14.0f * std::sin(0.6f * float(i));
        s.offsetA = ePoint4(0, -12, 0, 0);
        s.offsetB = ePoint4(0, 12, 0, 0);
        mod->samples.push_back(s);
    }
    mod->head = 0;
    mod->widthFade = 1.0f;
    mod->secondAlpha = 0.5f;
    scene->lastStep = 0.0f;
    eRef<eGeoSet> set = ribbonSet(2 * n + 4);
    mod->evalState(set);

    const u32 W = 160, H = 80;
    gxt::init(W, H, GXColor{20, 30, 60, 255});
    gxt::describePosColor();
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, u16(set->vertexCount));
    for (int v = 0; v < set->vertexCount; ++v) {
        const ePoint3 p = set->positions[0]->data[v];
        const eRGBAColor c = set->colors->data[v];
        gxt::vtx(p.x, p.y, -0.5f, GXColor{c.r, c.g, c.b, c.a});
    }
    GXEnd();
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    gxt::expectGolden("mark_ribbon", gxt::readEfb(W, H), W, H, "effects");
}
