// Morph targets: the blink schedule drawn from the shared random state, the
// frame and scene-clock rules of the blink clock, the block controller's
// choice, clones, target equality, the record, and targets that do not fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "../archiveBytes.h"
#include "core/Cloner.h"
#include "core/random.h"
#include "render/DrawContext.h"
#include "render/GeoSet.h"
#include "render/Morpher.h"
#include "scene/Scene.h"

using fixture::ArchiveWriter;

namespace {

// A target of the given points; its normals are the points scaled by 2.
eMorpherTarget* target(const std::vector<ePoint3>& points)
{
    auto* t = new eMorpherTarget;
    t->positions = new e3fXArray(int(points.size()));
    t->normals = new e3fXArray(int(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        t->positions->data[i] = points[i];
        t->normals->data[i] = points[i] * 2.0f;
    }
    return t;
}

// A set of n points at (-1, -1, -1) under a morpher, in a current scene whose
// clock the test drives, drawn in frames of a draw context.
struct Morphing : ::testing::Test {
    eRef<eScene> scene = new eScene;
    eDrawContext dc;
    eRef<eGeoSet> set = new eGeoSet;
    eRef<eMorpherMod> morph = new eMorpherMod;
    uint32_t savedSeed = eRnd::randomSeed;

    void SetUp() override { points(1); }
    void TearDown() override { eRnd::randomSeed = savedSeed; }

    void points(int n)
    {
        set->beginEdit(eGeoSet::POSITIONS | eGeoSet::NORMALS);
        set->setVertexCount(n);
        for (int i = 0; i < n; ++i)
            set->positions[0]->data[i] = set->normals[0]->data[i] = ePoint3(-1, -1, -1);
        set->setModifier(morph);
    }
    // A new drawn frame in which the scene clock advanced by step.
    void frame(float step)
    {
        scene->clock += step;
        scene->lastStep = step;
        ++dc.frameCounter;
    }
    ePoint3 p(int i = 0) const { return set->positions[0]->data[i]; }
};

} // namespace

// Targets 0 and 1 at x = 0 and x = 1: the position's x is the blend.
TEST_F(Morphing, BlinksOnTheSharedRandomSchedule)
{
    morph->addTarget(target({{0, 0, 0}}));
    morph->addTarget(target({{1, 0, 0}}));
    eRnd::randomSeed = 12345;
    // The first blink ends at blink time 65.5 (frame 131, at half an
    // animation frame per drawn frame) with a new delay from one step of the
    // shared state; the next blink starts on the first frame past it.
    const uint32_t next = uint32_t(12345u * 214013u + 2531011u);
    const double delay = 30.0 + 30.0 * (double(next) / 4294967296.0);
    const int start = 131 + int(std::floor(delay / 0.5)) + 1;
    std::vector<float> x, clock, delays; // per frame, from frame 1
    for (int k = 1; k < start + 12; ++k) {
        frame(0.5f);
        morph->evalState(set);
        x.push_back(p().x);
        clock.push_back(morph->blinkTime);
        delays.push_back(morph->blinkDelay);
    }
    for (int k = 1; k <= 120; ++k)
        ASSERT_EQ(x[k - 1], 0.0f) << k;
    EXPECT_NEAR(x[121 - 1], std::sin(M_PI * 0.5 / 5.0), 1e-6); // 60.5
    EXPECT_EQ(x[125 - 1], 1.0f);                                // 62.5: target 1
    EXPECT_EQ(x[130 - 1], 0.0f);                                // 65: back
    EXPECT_EQ(clock[130 - 1], 65.0f);
    EXPECT_EQ(clock[131 - 1], 0.0f);
    EXPECT_EQ(delays[130 - 1], 60.0f);
    EXPECT_NEAR(delays[131 - 1], delay, 1e-4);
    // The second blink lasts ten half frames; its end draws again.
    EXPECT_EQ(x[start - 2], 0.0f);
    EXPECT_GT(x[start - 1], 0.0f);
    int blinking = 0;
    for (int k = start; k < start + 12; ++k)
        blinking += x[k - 1] > 0.0f;
    EXPECT_EQ(blinking, 10);
    EXPECT_EQ(eRnd::randomSeed, uint32_t(next * 214013u + 2531011u));
    EXPECT_GE(morph->blinkDelay, 30.0f);
    EXPECT_LE(morph->blinkDelay, 60.0f);
}

TEST_F(Morphing, TheBlinkClockMovesOncePerFrameAndOnlyWithTheScene)
{
    morph->addTarget(target({{0, 0, 0}}));
    morph->addTarget(target({{1, 0, 0}}));
    frame(1.0f);
    morph->evalState(set);
    morph->evalState(set); // drawn twice in one frame
    EXPECT_EQ(morph->blinkTime, 1.0f);
    ++dc.frameCounter; // a drawn frame while the scene clock stands
    morph->evalState(set);
    EXPECT_EQ(morph->blinkTime, 1.0f);
    frame(2.0f);
    morph->evalState(set);
    EXPECT_EQ(morph->blinkTime, 3.0f);
    // Without a scene the set is not written.
    scene = nullptr;
    set->positions[0]->data[0] = ePoint3(7, 7, 7);
    morph->evalState(set);
    EXPECT_EQ(p().x, 7.0f);
}

TEST_F(Morphing, FollowsTheBlockControllerWhileItsPivotLivesAndClonesBlink)
{
    for (int k = 0; k < 4; ++k)
        morph->addTarget(target({{float(4 * k), float(k), 1}}));
    // Blocks of target 2 until frame 10 and of target 3 from frame 20: at
    // 12.5 a quarter of the way.
    eRef<ePivot> owner = new ePivot("face", nullptr);
    owner->addTrack(new eTrack("talk", 0, 30, LOOP_REPEAT));
    owner->play(0, 0, 0);
    ASSERT_TRUE(owner->headState());
    owner->headState()->citt = 12.5f;
    auto* blocks = new eBlockIndexCtrl;
    blocks->addBlock(2, 0, 10);
    blocks->addBlock(3, 20, 30);
    morph->blockCtrl = new eMultiBlockIndexCtrl;
    morph->blockCtrl->pivot = owner;
    morph->blockCtrl->ctrls.add(eRef<eBlockIndexCtrl>(blocks));
    morph->blinkTime = 7.0f;
    frame(1.0f);
    morph->evalState(set);
    EXPECT_EQ(p().x, 0.75f * 8 + 0.25f * 12);
    EXPECT_EQ(p().y, 2.25f);
    EXPECT_EQ(set->normals[0]->data[0].x, 2 * (0.75f * 8 + 0.25f * 12));
    EXPECT_EQ(morph->blinkTime, 0.0f);

    morph->blinkTime = 20.0f;
    morph->blinkDelay = 33.0f;
    eCloner cloner(eCloner::ShareData);
    eRef<eMorpherMod> copy = static_cast<eMorpherMod*>(cloner.clone(static_cast<eMorpherMod*>(morph)));
    EXPECT_EQ(copy->blockCtrl, nullptr);
    EXPECT_EQ(copy->targets.count, 4);
    EXPECT_EQ(copy->targets[3], morph->targets[3]);
    EXPECT_EQ(copy->blinkTime, 0.0f);
    EXPECT_EQ(copy->blinkDelay, 60.0f);
    EXPECT_EQ(copy->lastFrameStamp, -1);
    copy->evalState(set);
    EXPECT_EQ(p().x, 0.0f); // blinking rests on target 0

    // The owner dies first: the controller forgets it, the morpher blinks.
    owner = nullptr;
    EXPECT_EQ(morph->blockCtrl->pivot, nullptr);
    set->positions[0]->data[0] = ePoint3(-1, -1, -1);
    morph->evalState(set);
    EXPECT_EQ(p().x, 0.0f);
}

TEST_F(Morphing, TargetsThatDoNotFitBlendOverWhatExists)
{
    points(4);
    const struct {
        const char* what;
        std::vector<std::vector<ePoint3>> targets;
        float blinkTime; // 62.5: t = 1; 61: a blend
        std::vector<float> x; // expected x of the four points
    } cases[] = {
        {"no target: nothing written", {}, 62.5f, {-1, -1, -1, -1}},
        {"one target stands in for the second", {{{5, 0, 0}, {5, 0, 0}, {5, 0, 0}, {5, 0, 0}}}, 62.5f, {5, 5, 5, 5}},
        {"a short target copies what it has", {{{0, 0, 0}}, {{1, 0, 0}, {1, 0, 0}}}, 62.5f, {1, 1, -1, -1}},
        {"a blend over the shortest",
         {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{1, 0, 0}, {1, 0, 0}}},
         61.0f,
         {float(std::sin(3.14159265f * 1.0f / 5.0f)), float(std::sin(3.14159265f * 1.0f / 5.0f)), -1, -1}},
        {"an empty target writes nothing", {{}, {}}, 61.0f, {-1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        morph->targets.create(0, 0);
        for (const auto& t : c.targets)
            morph->addTarget(target(t));
        for (int i = 0; i < 4; ++i)
            set->positions[0]->data[i] = ePoint3(-1, -1, -1);
        morph->blinkTime = c.blinkTime - 1.0f;
        frame(1.0f);
        morph->evalState(set);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(p(i).x, c.x[i], 1e-6) << i;
    }
    // A controller naming targets beyond the table: one that exists stands
    // in for the other; none, nothing is written.
    morph->targets.create(0, 0);
    morph->addTarget(target({{3, 0, 0}, {3, 0, 0}, {3, 0, 0}, {3, 0, 0}}));
    eRef<ePivot> owner = new ePivot("face", nullptr);
    owner->addTrack(new eTrack("talk", 0, 30, LOOP_REPEAT));
    owner->play(0, 0, 0);
    auto* blocks = new eBlockIndexCtrl;
    blocks->addBlock(0, 0, 10);
    blocks->addBlock(-3, 20, 30);
    morph->blockCtrl = new eMultiBlockIndexCtrl;
    morph->blockCtrl->pivot = owner;
    morph->blockCtrl->ctrls.add(eRef<eBlockIndexCtrl>(blocks));
    const struct {
        float at;
        float x;
    } steps[] = {{5, 3}, {15, 3}, {25, -1}};
    for (const auto& st : steps) {
        owner->headState()->citt = st.at;
        set->positions[0]->data[3] = ePoint3(-1, -1, -1);
        morph->evalState(set);
        EXPECT_EQ(p(3).x, st.x) << st.at;
    }
}

TEST(MorpherTarget, EqualsWithinAMillionth)
{
    const struct {
        float normalShift;
        int pointsOfOther;
        bool equal;
    } cases[] = {{0, 2, true}, {5e-7f, 2, true}, {2e-6f, 2, false}, {0, 1, false}};
    for (const auto& c : cases) {
        eRef<eMorpherTarget> a = target({{0.5f, 1, 2}, {3, 4, 5}});
        eRef<eMorpherTarget> b = target(c.pointsOfOther == 2 ? std::vector<ePoint3>{{0.5f, 1, 2}, {3, 4, 5}}
                                                             : std::vector<ePoint3>{{0.5f, 1, 2}});
        b->normals->data[0].x += c.normalShift;
        EXPECT_EQ(a->equals(b), c.equal) << c.normalShift << " " << c.pointsOfOther;
    }
    eRef<eGeoSet> notATarget = new eGeoSet;
    EXPECT_FALSE(eRef<eMorpherTarget>(target({}))->equals(notATarget));
}

TEST(MorpherRecord, TargetsAndTheControllerInItsOwnersForm)
{
    ArchiveWriter w(137);
    w.newObject(0x3018);
    w.u32(2);
    for (float x : {1.0f, 2.0f}) {
        w.newObject(0x3017);
        for (float scale : {10.0f, 1.0f}) { // normals, then positions
            w.u32(0).u32(0xeeeeeedf);
            w.addRef();
            w.i32(1);
            for (float f : {x * scale, 0.0f, 0.0f, 1.0f})
                w.f32(f);
        }
    }
    w.newItem(); // the controller, without a class id
    w.u32(1);
    w.newObject(0x7007);
    w.i32(1).i32(5).u32(0xABCD).f32(1).f32(2).f32(0.5f);
    w.null(); // no pivot
    eRef<eMorpherMod> m = loadAs<eMorpherMod>(w.bytes());
    ASSERT_TRUE(m);
    ASSERT_EQ(m->targets.count, 2);
    EXPECT_EQ(m->targets[1]->positions->data[0].x, 2.0f);
    EXPECT_EQ(m->targets[1]->normals->data[0].x, 20.0f);
    ASSERT_TRUE(m->blockCtrl);
    ASSERT_EQ(m->blockCtrl->ctrls.count, 1);
    EXPECT_EQ(m->blockCtrl->ctrls[0]->blocks[0].index, 5);
    EXPECT_EQ(m->blockCtrl->ctrls[0]->blocks[0].unread, 0xABCDu);
    EXPECT_EQ(m->blinkDelay, 60.0f);
    EXPECT_EQ(m->lastFrameStamp, -1);

    // Saved and read back (no targets: their arrays are load only): the
    // controller keeps its form, and a second reference to it is a tag.
    m->targets.create(0, 0);
    eRef<eMorpherMod> again = loadAs<eMorpherMod>(saveBytes(m));
    ASSERT_TRUE(again && again->blockCtrl);
    EXPECT_EQ(again->blockCtrl->ctrls[0]->blocks[0].unread, 0xABCDu);
    EXPECT_EQ(again->blockCtrl->ctrls[0]->blocks[0].interval.end, 2.0f);
}
