// The snow system: the flakes that create builds (seed order, heights that
// are one period's fall, slot sizes), low detail that halves once however
// often the node is saved and loaded, the closed-form flake in prepare
// (phase and side fades, tiling around the camera, flakes behind the camera
// taking no slots, groups that leave the table's tail undrawn), the fades of
// "hideSystem" and "showSystem", the option, copies, and no observer.
#include "effects/snow.h"

#include "core/Cloner.h"
#include "core/messages.h"
#include "core/random.h"
#include "inlineRecord.h"
#include "render/backendFixture.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sways nowhere, so a flake's place is its seed's alone.
class StillSnow : public eSnow {
public:
    // Ignores the time and index it is given, which lets the tests work out a flake's position
    // exactly from its seed, the phase and the camera.
    void ofsFunction(ePoint3& out, float, int) override { out = ePoint3(0.0f, 0.0f, 0.0f); }
};

// Makes its own scene current, because the fades take their step from that scene's lastStep, and
// puts the previous one back afterwards. The low detail switch is static and outlives a test, so
// it is cleared on both sides.
class SnowSystemTest : public BackendTest {
protected:
    eRef<eScene> scene{new eScene};
    eScene* previous = eScene::currentScene;

    void SetUp() override
    {
        BackendTest::SetUp();
        eScene::currentScene = scene;
        // With a step of 1 each innerDraw moves a fade by its full rate, so the tests can count
        // draws.
        scene->lastStep = 1.0f;
        eSnow::particleLowDetail = false;
    }
    void TearDown() override
    {
        eSnow::particleLowDetail = false;
        eScene::currentScene = previous;
        // Last, in the reverse order of SetUp, so that the base's teardown runs after this class
        // has undone its own changes.
        BackendTest::TearDown();
    }
    // The direction is stored as given; the callers pass unit vectors.
    void look(const ePoint3& at, const ePoint3& dir)
    {
        observer->local.position = at;
        observer->direction = dir;
    }
};

TEST_F(SnowSystemTest, CreateDrawsThreeSeedsAFlakeAndStartsEachAtTheTopOfItsFall)
{
    eRef<eSnow> snow(new eSnow);
    snow->flakeCount = 3;
    // Starting from the same seed again below lets the test repeat the draws and compare them with
    // the flakes exactly.
    eRnd::randomSeed = 18;
    snow->create(true);

    eRnd::randomSeed = 18;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The draws must be made in this order, x, y, then w for one flake before the next.
        // Declarators in one declaration are evaluated from left to right, so the line keeps it.
        const float x = eRnd::draw(), y = eRnd::draw(), w = eRnd::draw();
        EXPECT_EQ(snow->flakes[i].x, x);
        EXPECT_EQ(snow->flakes[i].y, y);
        EXPECT_EQ(snow->flakes[i].w, w);
        // The height is the distance fallen in one whole period.
        const float p = snow->fallPeriod;
        // The spread is divided by flakeCount + 1, here 4, so the share i / 4 never reaches 1.
        // Flake 0 gets no extra speed and falls by acceleration alone: 0.5 * 0.0001 * 120 * 120 =
        // 0.72 with the default values.
        const float fall = (0.5f * snow->fallAcceleration * p + snow->speedSpread * float(i) / 4.0f) * p;
        EXPECT_NEAR(snow->flakes[i].z, fall, 1e-6f);
    }
    eRnd::draw();
    // Nothing more was drawn.
    const uint32_t after = eRnd::randomSeed;
    eRnd::randomSeed = 18;
    for (int i = 0; i < 10; ++i)
        eRnd::draw();
    EXPECT_EQ(after, eRnd::randomSeed);

    // Each flake owns four slots, so 3 flakes fill 12, and create leaves all of them active until
    // prepare counts again.
    EXPECT_EQ(snow->activeCount, 12);
    EXPECT_EQ(snow->getTotalCount(), 12);
    EXPECT_EQ(snow->positions[0].w, 8.0f);
    // Sizes rise from 8 towards 12 with the slot index, divided by the slot count + 1: slot 11 of
    // 12 gets 8 + 4 * 11 / 13, about 11.38.
    EXPECT_NEAR(snow->positions[11].w, 8.0f + 4.0f * 11.0f / 13.0f, 1e-6f);
    for (int j = 0; j < 12; ++j) {
        EXPECT_NEAR(snow->rotations[j].z, std::sqrt(0.5f), 1e-6f);
        EXPECT_NEAR(snow->rotations[j].w, std::sqrt(0.5f), 1e-6f);
        const ePoint4& c = snow->colors[j];
        // White with zero alpha: a flake stays invisible until prepare gives it its fade.
        EXPECT_TRUE(c.x == 1.0f && c.y == 1.0f && c.z == 1.0f && c.w == 0.0f) << j;
    }
    EXPECT_STREQ(*snow->getName(), "Snow");
    EXPECT_TRUE(snow->flags & NODE_NO_VFC);
    EXPECT_TRUE(snow->flags & NODE_BOX_STATIC);
}

// The constructor asks for 500 flakes and low detail makes that 250. A second halving would give
// 125, and each save, load and create below is a chance for it to happen.
TEST_F(SnowSystemTest, LowDetailHalvesTheConstructorsCountOnceThroughSavesAndLoads)
{
    const struct {
        bool lowDetail;
        int flakes;
    } rows[] = {{false, 500}, {true, 250}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lowDetail);
        eSnow::particleLowDetail = row.lowDetail;
        eRef<eSnow> snow(new eSnow);
        snow->create(true);
        EXPECT_EQ(snow->flakeCount, row.flakes);
        EXPECT_EQ(snow->getTotalCount(), 4 * row.flakes);

        // Saving builds the flakes again: the saved node keeps its count.
        const fixture::Bytes record = recordBytes(*snow);
        EXPECT_EQ(snow->flakeCount, row.flakes);
        // Constructed while low detail is on, then overwritten by the record. The loaded 250 must
        // count as already halved, not as a new request.
        eRef<eSnow> loaded(new eSnow);
        loadRecord(*loaded, record);
        EXPECT_EQ(loaded->flakeCount, row.flakes);
        recordBytes(*loaded);
        loaded->create(true);
        EXPECT_EQ(loaded->flakeCount, row.flakes);
        EXPECT_EQ(loaded->getTotalCount(), 4 * row.flakes);
        EXPECT_EQ(loaded->flakes.count, row.flakes);
    }
    // A count set by hand is a new request.
    eSnow::particleLowDetail = true;
    eRef<eSnow> snow(new eSnow);
    snow->create(true);
    // After create the count was 250; changing it to 40 makes it a fresh request, so it is halved
    // to 20. The halving therefore belongs to the count, not to the node's first create.
    snow->flakeCount = 40;
    snow->create(true);
    EXPECT_EQ(snow->flakeCount, 20);
}

// The expected alpha fits (1 - (2w - 1)^4) * (1 - x^2) * (1 - y^2), with x and y the seeds mapped
// to -1..1. For w = 0.25 the first factor is 1 - 0.0625; sy = 0.75 gives y = 0.5 and a side factor
// of 0.75. Near the side, x = 0.998 leaves about 0.004 * 0.75 = 0.003.
TEST_F(SnowSystemTest, OneFlakeFadesInAndOutOverItsFallAndTowardsTheSides)
{
    const float V = 2000.0f;
    const struct {
        float sx, sy, w;   // seed; the flake's height comes from create
        float alpha, fell; // fall in volume units at the phase
    } rows[] = {
        {0.5f, 0.75f, 0.0f, 0.0f, 0.0f},                                    // top: hidden
        {0.5f, 0.75f, 0.5f, 0.75f, 0.5f * 0.0001f * 60.0f * 60.0f},        // middle: only the side fade
        {0.5f, 0.75f, 0.25f, (1.0f - 0.0625f) * 0.75f, 0.5f * 0.0001f * 900.0f},
        {0.0f, 0.75f, 0.5f, 0.0f, 0.5f * 0.0001f * 3600.0f},               // at the side
        {0.999f, 0.75f, 0.5f, 0.003f, 0.5f * 0.0001f * 3600.0f},           // near the other side
    };
    // A camera at the origin adds no shift of its own, and the flakes at y = 1000 lie in front of
    // it.
    look(ePoint3(0.0f, 0.0f, 0.0f), ePoint3(0.0f, 1.0f, 0.0f));
    // At time 0 the phase is the seed's w alone.
    dc->time = 0.0f;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.w);
        SCOPED_TRACE(row.sx);
        eRef<StillSnow> snow(new StillSnow);
        snow->flakeCount = 1;
        // One flake has four slots, so a group of 4 makes exactly one group holding that flake.
        snow->groupSize = 4;
        snow->create(true);
        // Kept before the seed is overwritten, because the height comes from create and both the
        // new seed and the expected z need it.
        const float top = snow->flakes[0].z;
        snow->flakes[0] = ePoint4(row.sx, row.sy, top, row.w);
        snow->prepare(dc.get());
        ASSERT_EQ(snow->activeCount, 4);
        EXPECT_NEAR(snow->colors[0].w, row.alpha, 2e-3f);
        for (int k = 1; k < 4; ++k)
            EXPECT_EQ(snow->colors[k].w, snow->colors[0].w);
        // A seed from 0 to 1 becomes -1 to 1, so the flake lies within V on either side of the
        // camera.
        const float x = 2.0f * row.sx - 1.0f;
        const ePoint4& f = snow->positions[0];
        EXPECT_NEAR(f.x, x * V, 1e-2f);
        EXPECT_NEAR(f.y, 0.5f * V, 1e-2f);
        // Heights scale by half of V and the volume's bottom lies 256 below the camera. At half
        // the period the flake has fallen 0.18 of its 0.72, so z is 0.54 * 1000 - 256 = 284.
        EXPECT_NEAR(f.z, (top - row.fell) * 0.5f * V - 256.0f, 1e-2f);
        // The cluster of four round the flake.
        EXPECT_NEAR(snow->positions[1].x - f.x, 0.1f * V, 1e-2f);
        // Slot 0 is the flake's own place and the others stand 0.1 * V = 200 away from it along x
        // and y.
        EXPECT_NEAR(snow->positions[1].y - f.y, -0.1f * V, 1e-2f);
        EXPECT_NEAR(snow->positions[2].x - f.x, -0.1f * V, 1e-2f);
        EXPECT_NEAR(snow->positions[3].y - f.y, 0.1f * V, 1e-2f);
        // The slot's size stays.
        EXPECT_EQ(f.w, 8.0f);
    }
}

// The height equals one period's fall, so a flake must reach -256 just as its phase wraps and it
// starts again at the top.
TEST_F(SnowSystemTest, FallEndsAtTheBottomOfTheVolume)
{
    look(ePoint3(0.0f, 0.0f, 0.0f), ePoint3(0.0f, 1.0f, 0.0f));
    eRef<StillSnow> snow(new StillSnow);
    snow->flakeCount = 1;
    snow->groupSize = 4;
    snow->create(true);
    snow->flakes[0] = ePoint4(0.5f, 0.75f, snow->flakes[0].z, 0.0f);
    // Just short of the period, since a full one would wrap to phase 0. The flake is then still
    // about 0.014 above the bottom, inside the tolerance of 0.05.
    dc->time = snow->fallPeriod * 0.99999f;
    snow->prepare(dc.get());
    ASSERT_EQ(snow->activeCount, 4);
    EXPECT_NEAR(snow->positions[0].z, -256.0f, 0.05f);
}

TEST_F(SnowSystemTest, MovingByATilingPeriodKeepsTheFlakesWhereTheyWereAroundTheCamera)
{
    // The moves are whole multiples of 2000 * tiling: 2000 and -4000 for a scale of 1, -4000 and
    // 8000 for a scale of 2. Neither start position is itself a multiple.
    const struct {
        float tiling;
        ePoint3 from, by;
    } rows[] = {
        {1.0f, {123.0f, 456.0f, 50.0f}, {2000.0f, -4000.0f, 0.0f}},
        {2.0f, {-700.0f, 90.0f, 0.0f}, {-4000.0f, 8000.0f, 0.0f}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tiling);
        eRef<eSnow> snow(new eSnow);
        snow->tilingScale = row.tiling;
        // Below the camera, looking down: every flake in front.
        snow->layerOffset = 2.0f;
        snow->create(true);
        // Held for both prepares, so the camera is the one thing that changes between them.
        dc->time = 37.0f;
        look(row.from, ePoint3(0.0f, 0.0f, -1.0f));
        snow->prepare(dc.get());
        // All 500 flakes must be drawn both times. If one were skipped, the later ones would move
        // down a slot and index k would no longer mean the same flake.
        ASSERT_EQ(snow->activeCount, 2000);
        std::vector<ePoint3> before;
        for (int k = 0; k < snow->activeCount; ++k)
            before.push_back(ePoint3(snow->positions[k].x, snow->positions[k].y, snow->positions[k].z) - row.from);
        const ePoint3 to = row.from + row.by;
        look(to, ePoint3(0.0f, 0.0f, -1.0f));
        snow->prepare(dc.get());
        ASSERT_EQ(snow->activeCount, 2000);
        // Counted and checked once, so a failure reports one number instead of up to 2000
        // messages.
        int moved = 0;
        for (int k = 0; k < snow->activeCount; ++k) {
            const ePoint3 d = ePoint3(snow->positions[k].x, snow->positions[k].y, snow->positions[k].z) - to;
            moved += (d - before[size_t(k)]).length() > 0.05f;
        }
        EXPECT_EQ(moved, 0);
    }
}

// Two opposite views from the same place and time split the flakes between them.
TEST_F(SnowSystemTest, FlakesAtOrBehindTheCameraTakeNoSlots)
{
    eRef<eSnow> snow(new eSnow);
    snow->create(true);
    dc->time = 10.0f;
    look(ePoint3(0.0f, 0.0f, 0.0f), ePoint3(0.0f, 1.0f, 0.0f));
    snow->prepare(dc.get());
    const int ahead = snow->activeCount;
    look(ePoint3(0.0f, 0.0f, 0.0f), ePoint3(0.0f, -1.0f, 0.0f));
    snow->prepare(dc.get());
    const int behind = snow->activeCount;
    EXPECT_GT(ahead, 0);
    EXPECT_GT(behind, 0);
    EXPECT_EQ(ahead % 4, 0);
    // Holds only if no flake is drawn in both views or in neither; one exactly on the camera's
    // plane would be missing from the sum. The loop below reads each flake's own slot, since its
    // neighbours, up to 200 away, may reach back over the plane.
    EXPECT_EQ(ahead + behind, 2000);
    // The drawn flakes are packed from slot 0 and all lie ahead.
    for (int k = 0; k < behind; k += 4)
        EXPECT_LT(snow->positions[k].y, 0.0f) << k;
}

TEST_F(SnowSystemTest, GroupsTakeWholeQuartersAndLeaveTheTailUndrawn)
{
    // groupSize counts slots, and each group draws groupSize / 4 flakes in whole numbers. With 400
    // slots, size 10 gives 40 groups of 2 flakes, 80 drawn; size 8 gives 50 of 2, all 100. Size 3
    // has no whole flake in a group, and size 0 must draw nothing rather than divide by zero.
    const struct {
        int flakes, groupSize, drawn;
    } rows[] = {{100, 10, 80}, {100, 5, 80}, {100, 100, 100}, {100, 8, 100}, {100, 0, 0}, {100, 3, 0}};
    look(ePoint3(0.0f, 0.0f, 0.0f), ePoint3(0.0f, 0.0f, -1.0f));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.groupSize);
        eRef<eSnow> snow(new eSnow);
        snow->flakeCount = row.flakes;
        snow->groupSize = row.groupSize;
        // Together with the downward view this puts every flake in front, so the count depends on
        // the grouping alone.
        snow->layerOffset = 2.0f;
        snow->create(true);
        snow->prepare(dc.get());
        EXPECT_EQ(snow->activeCount, 4 * row.drawn);
    }
}

TEST_F(SnowSystemTest, HideFadesOutInTenStepsThenDisablesAndShowFadesInInFifty)
{
    eRef<eSnow> snow(new eSnow);
    snow->create(true);
    look(ePoint3(0.0f, 0.0f, 0.0f), ePoint3(0.0f, 1.0f, 0.0f));
    eMsg hide("hideSystem"), show("showSystem");
    EXPECT_EQ(eSnow::handler(snow, &hide), 1);
    int draws = 0;
    // Ten steps of 0.1 in single precision need not end at exactly 0, hence the small threshold.
    // The limit of 100 ends the loop if the fade never moves.
    while (snow->visibility > 0.0001f && draws < 100) {
        snow->innerDraw(dc.get());
        ++draws;
    }
    EXPECT_EQ(draws, 10);
    EXPECT_TRUE(snow->flags & NODE_ENABLED);
    // The node is disabled by the draw that finds the fade finished, one after the tenth, so the
    // tenth still leaves it enabled.
    snow->innerDraw(dc.get());
    EXPECT_FALSE(snow->flags & NODE_ENABLED);
    // Drawn while fading, the flakes carry the fade.
    for (int k = 0; k < snow->activeCount; ++k)
        EXPECT_EQ(snow->colors[k].w, 0.0f);

    EXPECT_EQ(eSnow::handler(snow, &show), 1);
    EXPECT_TRUE(snow->flags & NODE_ENABLED);
    // Fifty steps of 0.02 in single precision: at 1 to the last bits.
    for (draws = 0; draws < 49; ++draws)
        snow->innerDraw(dc.get());
    EXPECT_NEAR(snow->visibility, 0.98f, 1e-5f);
    snow->innerDraw(dc.get());
    EXPECT_NEAR(snow->visibility, 1.0f, 1e-5f);
    // One more draw takes the rounding left by the fifty steps and sets visibility to exactly 1.
    snow->innerDraw(dc.get());
    EXPECT_EQ(snow->visibility, 1.0f);

    // The step is the scene's: a paused scene's zero step holds the fade.
    EXPECT_EQ(eSnow::handler(snow, &hide), 1);
    scene->lastStep = 0.0f;
    snow->innerDraw(dc.get());
    EXPECT_EQ(snow->visibility, 1.0f);
    // The step scales the rate: 5 * 0.1 takes visibility from 1 to 0.5 in a single draw.
    scene->lastStep = 5.0f;
    snow->innerDraw(dc.get());
    EXPECT_NEAR(snow->visibility, 0.5f, 1e-6f);
}

TEST_F(SnowSystemTest, MessagesOptionAndEnumeration)
{
    struct Names : eEnumMsg {
        std::vector<std::string> msgs;
        void enumMsg(const char* name, const eTypeInfo*) override { msgs.push_back(name); }
    } names;
    // No object is needed to list the messages, nor to parse an option below, because the switch
    // belongs to the class.
    eSnow::handler(nullptr, &names);
    // Its own two first, then the node's.
    ASSERT_GE(names.msgs.size(), 3u);
    EXPECT_EQ(names.msgs[0], "showSystem");
    EXPECT_EQ(names.msgs[1], "hideSystem");
    EXPECT_EQ(names.msgs[2], "show");

    const struct {
        const char* option;
        bool claimed;
    } rows[] = {{"-lqae", true}, {"-nofss", false}, {"-lqaex", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.option);
        // Cleared for each row, or the first row's true would carry over into the rows that must
        // not claim their option.
        eSnow::particleLowDetail = false;
        eRefMsg msg("parseOption", new eString2(eString(row.option)));
        // "-lqaex" shows that the whole word has to match, not just its beginning. An option that
        // is not claimed must leave the switch alone.
        EXPECT_EQ(eSnow::handler(nullptr, &msg) == 1, row.claimed);
        EXPECT_EQ(eSnow::particleLowDetail, row.claimed);
    }
}

TEST_F(SnowSystemTest, CopyIsAnEmptyParticleGeometry)
{
    eRef<eSnow> snow(new eSnow);
    snow->create(true);
    eCloner cloner(eCloner::CopyAll);
    eRef<eParticleGeometry> copy = static_cast<eParticleGeometry*>(cloner.cloneObject(snow));
    ASSERT_TRUE(copy);
    // Checks the exact type: the copy is a plain eParticleGeometry, not an eSnow, and it has no
    // slots although the source has 2000.
    EXPECT_EQ(copy->getType(), &eParticleGeometry::_TypeInfo);
    EXPECT_EQ(copy->getTotalCount(), 0);
}

TEST_F(SnowSystemTest, NoObserverDrawsNoFlake)
{
    eRef<eSnow> snow(new eSnow);
    snow->create(true);
    dc->observer = nullptr;
    // The result is dropped; the call is made so that the check below sees what the draw itself
    // issues.
    calls();
    snow->innerDraw(dc.get());
    // create had left all 2000 slots active, so the zero shows that the draw emptied the count
    // itself.
    EXPECT_EQ(snow->activeCount, 0);
    EXPECT_TRUE(calls({"GXBegin"}).empty());
}

} // namespace
