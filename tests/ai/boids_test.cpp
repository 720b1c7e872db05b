// The shoal: the copies made from the owner's boid and its mesh's box, the
// scatter, the first 8 mates by index, the animation rate from the speed
// factor, the frame step held to 1.1, a boid on a wall of the box, a box too
// thin to swim in, and the boid file names level data may give.
#include "ai/Boids.h"

#include "core/random.h"
#include "enemyYard.h"
#include "render/TriMesh.h"
#include "script/Property.h"
#include "script/State.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace yard;
using testing::ExitedWithCode;

namespace {

// An owner at `at` holding one boid actor and a mesh whose box is `volume`,
// a hero far away, the gadget begun and entered.
struct Shoal {
    HeroApp app;
    eRef<Actor> owner{new Actor("shoal")};
    eRef<Actor> fish{new Actor("fish")};
    eRef<eTriMesh> pond;
    eRef<eBoids> boids{new eBoids};
    // The gadget's plain properties, under its name.
    eRef<State> state{new State};

    explicit Shoal(const eBox3& volume = eBox3(ePoint3(-400, -400, -100), ePoint3(400, 400, 100)),
                   const ePoint3& at = ePoint3(1000, 0, 0), int count = 8)
    {
        eRnd::randomSeed = 18;
        place(owner, at);
        owner->attachChild(fish, -1);
        pond = new eTriMesh("pond", owner, nullptr, volume);
        pond->setBoxBound(volume);
        boids->setName("fish");
        boids->numBoids = count;
        hero(ePoint3(100000, 0, 0));
        boids->begin(owner, state);
        boids->enter(state);
    }
    ~Shoal() { boids->end(owner, state); }
    // A plain property, then begin again.
    void rebegin(const char* key, const char* value)
    {
        state->addStringProp("fish", new StringProperty(key, value));
        boids->begin(owner, state);
    }
    void hero(const ePoint3& p)
    {
        app.hero = new Actor("hero");
        place(app.hero, p);
    }
    void step(float s = 1.0f)
    {
        owner->lastStep = s;
        boids->update(owner);
    }
    Actor* boid(int i) { return boids->boids[i].actor; }
    const ePoint3& at(int i) { return boid(i)->getLocalSRP().position; }
};

bool finite(const ePoint3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

TEST(CreatureBoids, EightCopiesAndTheBoidItHeldInTheMeshBox)
{
    Shoal s;
    // The boid held stays, the 8 copies follow it; the mesh is gone.
    ASSERT_EQ(s.boids->boids.length(), 9);
    EXPECT_EQ(s.owner->getNumChildren(), 9);
    EXPECT_EQ(s.pond->getParent(), nullptr);
    EXPECT_EQ(s.boid(0), static_cast<Actor*>(s.fish));
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.owner->getIthChild(i), s.boid(i));
        EXPECT_FALSE(s.boid(i)->isCollide());
        EXPECT_FALSE(s.boid(i)->flags & PIVOT_SRP_INHERIT);
        EXPECT_EQ(s.boids->boids[i].speed, 1.0f);
        EXPECT_EQ(s.boids->boids[i].direction.y, -1.0f);
        // Its place is its initial placement, within the box.
        const ePoint3& p = s.at(i);
        EXPECT_EQ(s.boid(i)->getInitialSRP().position.x, p.x);
        EXPECT_GE(p.x, 600.0f);
        EXPECT_LE(p.x, 1400.0f);
        EXPECT_GE(s.boid(i)->getLocalSRP().scale, 1.0f);
        EXPECT_LE(s.boid(i)->getLocalSRP().scale, 1.5f);
    }
    // The box is the mesh's, moved by the owner's place.
    EXPECT_EQ(s.boids->box.min.x, 600.0f);
    EXPECT_EQ(s.boids->box.max.x, 1400.0f);
    EXPECT_EQ(s.boids->box.max.z, 100.0f);

    // The first scatter from seed 18: draws 1 to 4 place boid 0.
    eRnd::randomSeed = 18;
    const float u1 = eRnd::draw(), u2 = eRnd::draw(), u3 = eRnd::draw();
    EXPECT_EQ(s.at(0).x, 1000.0f + 400.0f * u3);
    EXPECT_EQ(s.at(0).y, 400.0f * u2 > 368.0f ? 200.0f : 400.0f * u2);
    EXPECT_EQ(s.at(0).z, 200.0f * u1 > 84.0f ? 0.0f : 200.0f * u1);

    // A second begin copies nothing more and scatters them again.
    const ePoint3 before = s.at(5);
    s.boids->begin(s.owner, s.state);
    EXPECT_EQ(s.boids->boids.length(), 9);
    EXPECT_EQ(s.owner->getNumChildren(), 9);
    EXPECT_NE(s.at(5).x, before.x);
}

TEST(CreatureBoids, BeginAgainReleasesTheBoidsItHeld)
{
    const int before = eGroup::_InstanceCount;
    {
        Shoal s;
        s.boids->begin(s.owner, s.state);
        EXPECT_EQ(s.boids->boids.length(), 9);
    }
    EXPECT_EQ(eGroup::_InstanceCount, before);
}

TEST(CreatureBoids, MatesAreTheFirstEightByIndex)
{
    Shoal s(eBox3(ePoint3(-4000, -4000, -4000), ePoint3(4000, 4000, 4000)), ePoint3(0, 0, 0), 10);
    ASSERT_EQ(s.boids->boids.length(), 11);
    // All in a row 10 apart, boid 10 in the middle: the nearest are 6..9
    // and 1, but the first 8 by index win.
    for (int i = 0; i < 11; ++i)
        s.boid(i)->local.position = ePoint3(float(i) * 10.0f, 0, 0);
    s.boids->getNearestMate(10);
    ASSERT_EQ(s.boids->mateCount, 8);
    for (int m = 0; m < 8; ++m)
        EXPECT_EQ(s.boids->mates[m], m);
    // 513 away is no mate at the default reach; 511 is.
    for (int i = 0; i < 11; ++i)
        s.boid(i)->local.position = ePoint3(10000, float(i) * 1000.0f, 0);
    s.boid(2)->local.position = ePoint3(0, 0, 0);
    s.boid(0)->local.position = ePoint3(513, 0, 0);
    s.boid(1)->local.position = ePoint3(0, 511, 0);
    s.boids->getNearestMate(2);
    ASSERT_EQ(s.boids->mateCount, 1);
    EXPECT_EQ(s.boids->mates[0], 1);
}

TEST(CreatureBoids, SpeedFactorDrivesTheRateKeptOutOfStepByIndex)
{
    Shoal s;
    // Speed factors held at 1: the rate is 1 + index / 100.
    s.boids->minVelocityFactor = s.boids->maxVelocityFactor = 1.0f;
    s.step();
    EXPECT_FLOAT_EQ(s.boid(7)->computeRate(), 1.07f);
    EXPECT_FLOAT_EQ(s.boid(0)->computeRate(), 1.0f);
    // A hero 100 away lifts the factor by 32 / 100 (turns left out).
    Shoal near;
    near.boids->maxVelocityFactor = 10.0f;
    near.boids->hardTurnSpeedIncrease = near.boids->easyTurnSpeedDecrease = 0.0f;
    near.hero(near.at(3) + ePoint3(100, 0, 0));
    near.step();
    EXPECT_NEAR(near.boids->boids[3].speed, 1.32f, 1e-5);
    // A hero right on a boid pushes it finitely.
    Shoal on;
    on.hero(on.at(3));
    on.step();
    EXPECT_TRUE(finite(on.at(3)));
}

TEST(CreatureBoids, FrameStepIsHeldToOnePointOne)
{
    Shoal a, b;
    a.step(3.0f);
    b.step(1.1f);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(a.at(i).x, b.at(i).x) << i;
        EXPECT_EQ(a.at(i).z, b.at(i).z) << i;
    }
}

TEST(CreatureBoids, FaceOfTheBoxPushesFinitely)
{
    // No scatter distance in a box narrower than 64: every boid starts on
    // the walls' minimum faces, where the bound force would be 1 / 0.
    Shoal s(eBox3(ePoint3(0, 0, 0), ePoint3(40, 40, 40)), ePoint3(0, 0, 0));
    s.rebegin("separation", "0");
    EXPECT_EQ(s.boids->separation, 0.0f);
    EXPECT_EQ(s.at(2).x, 0.0f);
    s.step();
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(finite(s.at(i)));
        EXPECT_GE(s.at(i).x, 1.0f);
        EXPECT_LE(s.at(i).x, 39.0f);
    }
}

TEST(CreatureBoids, BoxUnderTwoUnitsThickKeepsThemStill)
{
    testing::internal::CaptureStdout();
    Shoal s(eBox3(ePoint3(0, 0, 0), ePoint3(400, 400, 1.5f)), ePoint3(0, 0, 0));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("WARNING: eBoids 'fish': the box is under 2 units thick"),
              std::string::npos);
    const ePoint3 before = s.at(4);
    s.step();
    EXPECT_EQ(s.at(4).x, before.x);
    EXPECT_EQ(s.at(4).z, before.z);
    EXPECT_TRUE(finite(s.at(4)));
}

TEST(CreatureBoids, NoHeroOrOneBoidMovesNothing)
{
    Shoal s;
    s.app.hero = nullptr;
    const ePoint3 before = s.at(1);
    s.step();
    EXPECT_EQ(s.at(1).x, before.x);
    Shoal one(eBox3(ePoint3(-400, -400, -100), ePoint3(400, 400, 100)), ePoint3(0, 0, 0), 0);
    ASSERT_EQ(one.boids->boids.length(), 1);
    const ePoint3 alone = one.at(0);
    one.step();
    EXPECT_EQ(one.at(0).y, alone.y);
}

TEST(CreatureBoids, FacesItsWayPitchedWithIt)
{
    // Straight up: the yaw alone. Level: no pitch either. Rising at 45°:
    // pitched about the side axis.
    struct Case {
        ePoint3 direction;
        bool pitched;
    } cases[] = {{ePoint3(0, 0, 1), false}, {ePoint3(0, -1, 0), false}, {ePoint3(0, -0.70710678f, 0.70710678f), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction.z);
        Shoal s;
        // The direction is kept as it is: no blending, no vertical damping,
        // no hero, no walls near.
        s.state->addStringProp("fish", new StringProperty("dirInterpolation", "0"));
        s.state->addStringProp("fish", new StringProperty("zDirectionDumper", "1"));
        s.boids->begin(s.owner, s.state);
        s.boids->boids[0].direction = c.direction;
        s.step();
        const eQuat& q = s.boid(0)->getLocalSRP().rotation;
        EXPECT_FLOAT_EQ(s.boids->boids[0].direction.z, c.direction.z);
        if (c.pitched) {
            EXPECT_GT(std::fabs(q.x) + std::fabs(q.y), 0.1f);
        } else {
            EXPECT_EQ(q.x, 0.0f);
            EXPECT_EQ(q.y, 0.0f);
        }
    }
}

TEST(CreatureBoids, InlineScriptDrawsTheMeshAsASharedScene)
{
    EXPECT_STREQ(*eBoids::inlineBoidScript("fish/ryba.ar"),
                 "?actor rybeczka { prop misc.mesh = fish/ryba prop misc.xref = true }");
}

TEST(CreatureBoidsDeath, BoidNameMustBeAFileName)
{
    const char* bad[] = {"ab", "fish}prop x.ar", "fish ar", "../fish.ar"};
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        EXPECT_EXIT(
            {
                HeroApp app;
                eRef<Actor> owner(new Actor("shoal"));
                eRef<eBoids> b(new eBoids);
                b->boidName = name;
                b->begin(owner, nullptr);
            },
            ExitedWithCode(1), "is not a file name");
    }
}
