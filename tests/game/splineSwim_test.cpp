// The swimmer: the height and side offsets drifting toward the hero within
// the radius, the side one update late, the advance by speed or by root
// motion, and the facing taken from the movement itself.
#include "gadgets/splineSwim.h"

#include "splineMoverRig.h"

#include <gtest/gtest.h>

#include <cmath>

using splinerig::Mover;

namespace {

struct Swimmer : Mover {
    explicit Swimmer(const std::function<void(herotest::ScriptedHero&, int)>& setup = {})
        : Mover(&eSplineSwim::_TypeInfo, ePoint3(0, 0, 0), ePoint3(10000, 0, 0), setup)
    {
    }
    eSplineSwim* swim() { return get<eSplineSwim>(); }
};

} // namespace

// A hero 300 above and 1,000 to the right (-y, along +x): the height moves
// 10 % of the way to its target, capped by the radius (12.8 from 0); the
// side moves by at most 12 an update up to the radius, and shows in the
// position one update after the height.
TEST(SplineMoverSwim, OffsetsDriftTowardTheHeroWithinTheRadius)
{
    Swimmer s([](herotest::ScriptedHero& h, int i) { h.setProp(i, "speed", 10.0f); });
    s.heroAt(ePoint3(0, -1000, 300));
    s.step();
    EXPECT_NEAR(s.swim()->heightOffset, 12.8f, 1e-5f);
    EXPECT_EQ(s.swim()->sideOffset, 12.0f);
    EXPECT_NEAR(s.at().z, 12.8f, 1e-5f);
    EXPECT_EQ(s.at().y, 0.0f) << "the side offset shows one update late";
    s.step();
    EXPECT_NEAR(s.at().y, -12.0f, 1e-4f);
    for (int i = 0; i < 20; ++i)
        s.step();
    EXPECT_EQ(s.swim()->sideOffset, 128.0f);
    EXPECT_NEAR(s.at().y, -128.0f, 1e-3f);
    EXPECT_NEAR(s.swim()->heightOffset, 128.0f, 15.0f);
    EXPECT_LE(s.swim()->heightOffset, 128.0f);
}

// The automatic properties reach the members; the advance is the speed
// times the step, the parameter wrapping on a loop and held at the end
// otherwise.
TEST(SplineMoverSwim, AdvancesBySpeedAndLoopsOrStops)
{
    for (bool looped : {true, false}) {
        SCOPED_TRACE(looped);
        Mover m(&eSplineSwim::_TypeInfo, ePoint3(0, 0, 0), ePoint3(100, 0, 0),
                [&](herotest::ScriptedHero& h, int i) {
                    h.setProp(i, "speed", 40.0f);
                    h.setProp(i, "isLooped", looped);
                    h.setProp(i, "maxRadius", 0.0f);
                });
        m.heroAt(ePoint3(0, 0, 0));
        m.step(0.5f);
        EXPECT_NEAR(m.at().x, 20.0f, 2.0f);
        m.step(2.0f);
        m.step(2.0f);
        if (looped)
            EXPECT_LT(m.get<eSplineSwim>()->t, 1.0f);
        else
            EXPECT_EQ(m.get<eSplineSwim>()->t, 1.0f);
    }
}

// The facing follows the movement: along +x the model's front (-Y) turns
// toward +x; a swimmer that did not move turns toward half a turn of yaw.
TEST(SplineMoverSwim, FacesTheWayItMoved)
{
    Swimmer s([](herotest::ScriptedHero& h, int i) {
        h.setProp(i, "speed", 10.0f);
        h.setProp(i, "maxRadius", 0.0f);
    });
    s.heroAt(ePoint3(0, 0, 0));
    for (int i = 0; i < 80; ++i)
        s.step();
    ePoint3 front;
    s.h.actor->local.rotation.xform(front, ePoint3(0, -1, 0));
    EXPECT_NEAR(front.x, 1.0f, 1e-2f);
    EXPECT_NEAR(front.y, 0.0f, 1e-2f);
    EXPECT_EQ(s.swim()->getStatus(eString("flyingDown"), nullptr), 0);
}

TEST(SplineMoverSwim, WithoutAPathAnUpdateDoesNothing)
{
    Mover m(&eSplineSwim::_TypeInfo, ePoint3(0, 0, 0), ePoint3(100, 0, 0),
            [](herotest::ScriptedHero& h, int i) { h.setProp(i, "useDefaultSpline", false); });
    m.heroAt(ePoint3(0, 0, 300));
    m.h.actor->local.position = ePoint3(5, 6, 7);
    m.step();
    EXPECT_EQ(m.at().z, 7.0f);
    EXPECT_EQ(m.get<eSplineSwim>()->heightOffset, 0.0f);
}
