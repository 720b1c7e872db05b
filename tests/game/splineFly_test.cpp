// The flyer: constant-speed laps, the height and side aiming with their gains
// and rate limits, the cosine fade of switched-off offsets, and the four aim
// switches, which the base answers.
#include "gadgets/splineFly.h"

#include "splineMoverRig.h"

#include <gtest/gtest.h>

using splinerig::Mover;

namespace {

// A flyer on a path along +x from the origin, 100,000 long.
struct Flyer : Mover {
    Flyer() : Mover(&eSplineFly::_TypeInfo, ePoint3(0, 0, 0), ePoint3(100000, 0, 0)) {}
    eSplineFly* fly() { return get<eSplineFly>(); }
};

} // namespace

// The height aims at the hero by 1 % of the difference a unit of time, at
// most 60; beyond 12,000 units away horizontally the gain falls with the
// distance. The offset shows in the position from the next update on.
TEST(SplineMoverFly, HeightAimsAtTheHeroWithinItsRateAndDistanceGain)
{
    const struct {
        float side, above, gain;
    } cases[] = {
        {0, 1000, 10},      // 1 % of the difference
        {0, 10000, 60},     // the rate limit
        {12000, 1000, 10},  // full gain up to 12,000 away
        {24000, 1000, 5},   // half the gain at twice that
        {24000, 20000, 60}, // the limit holds whatever the distance
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << " aside, " << c.above << " above");
        Flyer f;
        // Where the first update takes the flyer: 32 along the path.
        f.heroAt(ePoint3(32, c.side, c.above));
        f.step();
        EXPECT_NEAR(f.fly()->heightOffset, c.gain, 2e-3f);
        EXPECT_EQ(f.at().z, 0.0f) << "the offset shows one update late";
        f.step();
        EXPECT_NEAR(f.at().z, c.gain, 2e-3f);
    }
}

// With both side limits set the side offset follows the hero across the
// path, by at most 20 an update, and stays within the limits.
TEST(SplineMoverFly, SideAimingRunsOnlyWithBothLimitsAndIsClamped)
{
    Flyer f;
    f.fly()->minSideOffset = -50;
    f.fly()->maxSideOffset = 0;
    f.heroAt(ePoint3(32, -3000, 0)); // right of the way along +x
    f.step();
    EXPECT_EQ(f.fly()->sideOffset, 0.0f) << "a limit of 0 switches side aiming off";

    f.fly()->maxSideOffset = 50;
    f.step();
    EXPECT_EQ(f.fly()->sideOffset, 20.0f);
    f.step();
    f.step();
    EXPECT_EQ(f.fly()->sideOffset, 50.0f);
    f.step();
    EXPECT_NEAR(f.at().y, -50.0f, 1e-3f) << "positive offsets lie right of the way";
}

// "disableAim" fades the offsets along half a cosine over 180 degrees of
// phase, 4 a unit of time: zero weight after 45 updates of 1, the offset
// itself unchanged; "enableAim" keeps the faded value as the new full one.
TEST(SplineMoverFly, SwitchedOffAimingFadesAndEnableAimKeepsTheFadedValue)
{
    Flyer f;
    f.heroAt(ePoint3(0, 0, 0));
    f.fly()->heightOffset = 300;
    EXPECT_EQ(f.tell("disableAim"), -1) << "the base answers the switch";
    for (int i = 0; i < 45; ++i)
        f.step();
    EXPECT_EQ(f.fly()->aimBlend, 0.0f);
    EXPECT_EQ(f.fly()->heightOffset, 300.0f);
    EXPECT_GT(f.at().z, 0.0f);
    f.step();
    EXPECT_EQ(f.at().z, 0.0f);

    f.fly()->aimBlend = 0.5f;
    EXPECT_EQ(f.tell("enableAim"), -1);
    EXPECT_EQ(f.fly()->heightOffset, 150.0f);
    EXPECT_EQ(f.fly()->aimBlend, 1.0f);
    EXPECT_TRUE(f.fly()->aim && f.fly()->aimX && f.fly()->aimZ);
}

TEST(SplineMoverFly, EachSwitchSetsItsAxes)
{
    const struct {
        const char* message;
        bool aim, aimX, aimZ;
    } cases[] = {
        {"disableAim", false, false, false},
        {"disableAimX", false, false, true},
        {"disableAimZ", false, true, false},
        {"enableAim", true, true, true},
    };
    Flyer f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        f.fly()->aimPhase = 77;
        f.fly()->aimBlend = 0.25f;
        EXPECT_EQ(f.tell(c.message), -1);
        EXPECT_EQ(f.fly()->aim, c.aim);
        EXPECT_EQ(f.fly()->aimX, c.aimX);
        EXPECT_EQ(f.fly()->aimZ, c.aimZ);
        EXPECT_EQ(f.fly()->aimPhase, 0.0f);
        EXPECT_EQ(f.fly()->aimBlend, 1.0f);
    }
}

// A hero far below drives the tendency down ("flyingDown") until the height
// sits at its limit, where the tendency decays by 0.6 an update.
TEST(SplineMoverFly, TheTendencyPitchesDownAndDecaysAtTheLimit)
{
    Flyer f;
    f.fly()->minZOffset = -100;
    f.heroAt(ePoint3(32, 0, -10000));
    f.step();
    EXPECT_EQ(f.fly()->heightOffset, -60.0f);
    EXPECT_NEAR(f.fly()->verticalSpeed, 0.05f * 0.04f * -60.0f, 1e-7f);
    EXPECT_TRUE(f.fly()->getStatus(eString("flyingDown"), nullptr));
    f.step();
    EXPECT_EQ(f.fly()->heightOffset, -100.0f);
    const float before = f.fly()->verticalSpeed;
    f.step();
    EXPECT_EQ(f.fly()->verticalSpeed, before * 0.6f);
}

// The path is run as a loop: the parameter never rests at the end.
TEST(SplineMoverFly, LapsWrapAtTheEnd)
{
    Mover m(&eSplineFly::_TypeInfo, ePoint3(0, 0, 0), ePoint3(100, 0, 0));
    m.heroAt(ePoint3(0, 0, 0));
    m.get<eSplineFly>()->speed = 40;
    for (int i = 0; i < 3; ++i)
        m.step();
    EXPECT_LT(m.get<eSplineFly>()->t, 0.5f);
    EXPECT_FALSE(m.get<eSplineFly>()->getStatus(eString("isAtEnd"), nullptr));
}

// Waiting for its path ("useDefaultSpline" off), the flyer stays put.
TEST(SplineMoverFly, WithoutAPathAnUpdateDoesNothing)
{
    Mover m(&eSplineFly::_TypeInfo, ePoint3(0, 0, 0), ePoint3(100, 0, 0),
            [](herotest::ScriptedHero& h, int i) { h.setProp(i, "useDefaultSpline", false); });
    m.h.actor->local.position = ePoint3(5, 6, 7);
    m.step();
    EXPECT_EQ(m.at().x, 5.0f);
    EXPECT_EQ(m.at().y, 6.0f);
    EXPECT_EQ(m.at().z, 7.0f);
    EXPECT_EQ(m.get<eSplineFly>()->t, 0.0f);
}
