// The ground walker: the advance by speed (and the animation rate it may
// ignore) or by root motion, laps with the remainder lost or ends held with
// their events every update, the side offset the targeting steers one update
// late, gravity onto the floor the probe finds, and the turn with its pitch.
#include "gadgets/SplineWalk.h"

#include "game/hero/GroundTest.h"
#include "probeScene.h"
#include "splineMoverRig.h"

#include <gtest/gtest.h>

#include <cmath>

using splinerig::Mover;

namespace {

using Setup = std::function<void(herotest::ScriptedHero&, int)>;

// A walker along +x from a to b, moved by its speed without gravity unless
// the setup says otherwise.
struct Walker : Mover {
    Walker(const ePoint3& a, const ePoint3& b, const Setup& setup = {})
        : Mover(&eSplineWalk::_TypeInfo, a, b, [&](herotest::ScriptedHero& h, int i) {
              h.setProp(i, "useDummy", false);
              h.setProp(i, "useGravity", false);
              if (setup)
                  setup(h, i);
          })
    {
    }
    eSplineWalk* walk() { return get<eSplineWalk>(); }
};

Setup speedAndLoop(float speed, bool looped)
{
    return [=](herotest::ScriptedHero& h, int i) {
        h.setProp(i, "speed", speed);
        h.setProp(i, "isLooped", looped);
    };
}

} // namespace

TEST(SplineMoverWalk, PropertiesReachTheirMembers)
{
    Walker w(ePoint3(0, 0, 0), ePoint3(100, 0, 0), [](herotest::ScriptedHero& h, int i) {
        h.setProp(i, "speed", 20.0f);
        h.setProp(i, "zOffset", 3.0f);
        h.setProp(i, "turningInterpolation", 0.5f);
        h.setProp(i, "strafeMode", true);
        h.setProp(i, "speed.blendTime", 7.0f);
    });
    eSplineWalk* g = w.walk();
    EXPECT_EQ(g->speed.computeValue(), 20.0f);
    EXPECT_EQ(g->speed.blendTime, 7.0f);
    EXPECT_EQ(g->zOffset, 3.0f);
    EXPECT_EQ(g->turningInterpolation, 0.5f);
    EXPECT_TRUE(g->strafeMode);
    EXPECT_FALSE(g->useDummy);
    EXPECT_TRUE(g->isLooped);
    EXPECT_EQ(g->gravityFactor, 100.0f);
    EXPECT_EQ(std::string(g->getGadgetName()), "eSplineWalk");
    // The probe is made once, whatever the gravity setting.
    ASSERT_NE(static_cast<eGroundTest*>(g->groundTest), nullptr);
    EXPECT_EQ(g->groundTest->getName(), eString("npc ground test"));
    EXPECT_EQ(g->groundTest->getParent(), static_cast<eGroup*>(static_cast<Actor*>(w.h.actor)));
}

// 32 units an update on a path 100 long: the update that reaches the end
// holds there (not looped, "reachedEnd" from then on) or wraps to the start
// with a lap and the 28 units it still had lost (looped, "reachedEnd" once).
TEST(SplineMoverWalk, EndsAreHeldOrLoopedWithTheirEvents)
{
    const struct {
        bool looped;
        float t[6];
        int laps;
        const char* heard;
    } cases[] = {
        {false, {0.32f, 0.64f, 0.96f, 1.0f, 1.0f, 1.0f}, 0, "reachedEnd reachedEnd reachedEnd"},
        {true, {0.32f, 0.64f, 0.96f, 0.0f, 0.32f, 0.64f}, 1, "reachedEnd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.looped);
        Walker w(ePoint3(0, 0, 0), ePoint3(100, 0, 0), speedAndLoop(32.0f, c.looped));
        w.h.heard();
        for (float t : c.t) {
            w.step();
            // Each arc-length walk may overshoot by its tolerance (0.1).
            EXPECT_NEAR(w.walk()->t, t, 0.005f);
        }
        EXPECT_EQ(w.walk()->laps, c.laps);
        EXPECT_EQ(w.h.heard(), c.heard);
        EXPECT_EQ(w.walk()->getStatus(eString("isAtEnd"), nullptr) != 0, !c.looped);
    }
}

// Backward on a loop: the wrap from just above 0 to just below 1 counts no
// lap and is the one update without "reachedEnd".
TEST(SplineMoverWalk, NegativeSpeedWrapsWithoutALap)
{
    Walker w(ePoint3(0, 0, 0), ePoint3(100, 0, 0), speedAndLoop(-32.0f, true));
    w.walk()->t = 0.5f;
    const char* heard[] = {"reachedEnd", "", "reachedEnd", "reachedEnd"};
    const float t[] = {0.18f, 0.86f, 0.54f, 0.22f};
    w.h.heard();
    for (int i = 0; i < 4; ++i) {
        w.step();
        EXPECT_NEAR(w.walk()->t, t[i], 0.005f);
        EXPECT_EQ(w.h.heard(), heard[i]);
    }
    EXPECT_EQ(w.walk()->laps, 0);
    // It faces the way it goes: its front (-Y) turns toward -x.
    w.walk()->turningInterpolation = 1.0f;
    w.step();
    ePoint3 front;
    w.h.actor->local.rotation.xform(front, ePoint3(0, -1, 0));
    EXPECT_NEAR(front.x, -1.0f, 1e-4f);
}

// Root motion is the default advance: without a controller applied as
// motion the walker stands at 0 and hears "reachedBegin" every update.
TEST(SplineMoverWalk, WithoutRootMotionANotLoopedWalkerStaysAtTheBeginning)
{
    Mover m(&eSplineWalk::_TypeInfo, ePoint3(0, 0, 0), ePoint3(100, 0, 0), [](herotest::ScriptedHero& h, int i) {
        h.setProp(i, "isLooped", false);
        h.setProp(i, "useGravity", false);
    });
    m.h.heard();
    for (int i = 0; i < 3; ++i)
        m.step();
    EXPECT_EQ(m.get<eSplineWalk>()->t, 0.0f);
    EXPECT_EQ(m.h.heard(), "reachedBegin reachedBegin reachedBegin");
}

// The step of an animation playing at rate r is already r times the scene's;
// "ignoreAnimRate" divides it out again, and at rate 0 the walker stands.
TEST(SplineMoverWalk, IgnoreAnimRateUndoesThePlaybackRate)
{
    const struct {
        bool ignore;
        float rate, step, advance;
    } cases[] = {
        {true, 2.0f, 2.0f, 32.0f},
        {false, 2.0f, 2.0f, 64.0f},
        {true, 1.0f, 1.0f, 32.0f},
        {true, 0.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ignore << " at rate " << c.rate);
        Walker w(ePoint3(0, 0, 0), ePoint3(1000, 0, 0), [&](herotest::ScriptedHero& h, int i) {
            h.setProp(i, "speed", 32.0f);
            h.setProp(i, "ignoreAnimRate", c.ignore);
        });
        ePivot* anim = w.h.actor;
        anim->addTrack(new eTrack("walk", 0, 100, LOOP_REPEAT));
        anim->play(0, 0.0f, 0.0f);
        anim->setRate(c.rate, 0.0f);
        w.step(c.step);
        EXPECT_NEAR(w.at().x, c.advance, 0.3f);
    }
}

// The side offset moves toward the hero (right of +x is -y) by
// targetingSpeed / 1000 of the distance, at most twice the gain an update
// and the range in all; it shows in the position one update late. A range
// of 1 is no targeting.
TEST(SplineMoverWalk, TargetingSteersTheSideOffsetOneUpdateLate)
{
    for (float range : {50.0f, 1.0f}) {
        SCOPED_TRACE(range);
        Walker w(ePoint3(0, 0, 0), ePoint3(10000, 0, 0), [&](herotest::ScriptedHero& h, int i) {
            h.setProp(i, "speed", 0.0f);
            h.setProp(i, "targetingRange", range);
            h.setProp(i, "targetingSpeed", 8.0f);
        });
        w.heroAt(ePoint3(0, -1000, 0));
        w.step();
        if (range == 1.0f) {
            EXPECT_EQ(w.walk()->sideOffset, 0.0f);
            continue;
        }
        EXPECT_EQ(w.walk()->sideOffset, 8.0f);
        EXPECT_EQ(w.at().y, 0.0f);
        w.step();
        EXPECT_EQ(w.at().y, -8.0f);
        EXPECT_NEAR(w.walk()->sideOffset, 16.0f - 8.0f * 0.008f, 1e-4f);
        for (int i = 0; i < 10; ++i)
            w.step();
        EXPECT_EQ(w.walk()->sideOffset, 50.0f);
        w.walk()->restart();
        EXPECT_EQ(w.walk()->sideOffset, 0.0f);
    }
}

// 50 above the floor with a gravity of 100 and steps of 1: the first update
// only gathers fall speed, the second falls 100, past the floor, and lands.
// Without a floor the height stays.
TEST(SplineMoverWalk, GravityFallsOneUpdateLateAndLands)
{
    for (bool withFloor : {true, false}) {
        SCOPED_TRACE(withFloor);
        Walker w(ePoint3(0, 0, 50), ePoint3(100, 0, 50), [&](herotest::ScriptedHero& h, int i) {
            h.setProp(i, "speed", 0.0f);
            h.setProp(i, "useGravity", true);
        });
        // In the current scene, where the probe's box is.
        if (withFloor)
            probescene::boxAround(probescene::floorAt(w.app.getScene(), 0.0f, nullptr, 500.0f));
        // The actor's restart put it back where it was loaded.
        w.h.actor->local.position = ePoint3(0, 0, 50);
        w.h.actor->setWorld(w.h.actor->local);
        w.step();
        EXPECT_EQ(w.at().z, 50.0f);
        EXPECT_EQ(w.walk()->fallSpeed, withFloor ? 100.0f : 0.0f);
        EXPECT_EQ(w.walk()->getStatus(eString("isOnTheFloor"), nullptr), 0);
        w.step();
        EXPECT_EQ(w.at().z, withFloor ? 0.0f : 50.0f);
        EXPECT_EQ(w.walk()->fallSpeed, 0.0f);
        EXPECT_EQ(w.walk()->getStatus(eString("isOnTheFloor"), nullptr) != 0, withFloor);
    }
}

// "follow" on a path rising at 45 degrees pitches the front up the slope;
// without it the front stays level. The turn is a fixed fraction of what
// is left each update, whatever the step.
TEST(SplineMoverWalk, TurnsTowardThePathWithFollowPitch)
{
    for (bool follow : {true, false}) {
        SCOPED_TRACE(follow);
        Walker w(ePoint3(0, 0, 0), ePoint3(100, 0, 100), [&](herotest::ScriptedHero& h, int i) {
            h.setProp(i, "speed", 0.0f);
            h.setProp(i, "follow", follow);
            h.setProp(i, "turningInterpolation", 1.0f);
        });
        w.step();
        ePoint3 front;
        w.h.actor->local.rotation.xform(front, ePoint3(0, -1, 0));
        EXPECT_NEAR(front.x, follow ? std::sqrt(0.5f) : 1.0f, 1e-3f);
        EXPECT_NEAR(front.z, follow ? std::sqrt(0.5f) : 0.0f, 1e-3f);
    }
    eQuat turned[2];
    for (int k = 0; k < 2; ++k) {
        Walker w(ePoint3(0, 0, 0), ePoint3(100, 0, 0), [](herotest::ScriptedHero& h, int i) {
            h.setProp(i, "speed", 0.0f);
        });
        w.step(k == 0 ? 1.0f : 5.0f);
        turned[k] = w.h.actor->local.rotation;
    }
    EXPECT_EQ(turned[0].z, turned[1].z);
    eQuat fifth;
    fifth.slerp(eQuat(0, 0, 0, 1), eSplineBase::yawRotation(eSplineBase::yawOf(ePoint3(1, 0, 0))), 0.2f);
    EXPECT_EQ(turned[0].z, fifth.z);
}

TEST(SplineMoverWalk, SetAtBeginPlacesWithoutTurning)
{
    Walker w(ePoint3(0, 0, 0), ePoint3(100, 0, 0), speedAndLoop(32.0f, false));
    w.step();
    w.step();
    const eQuat before = w.h.actor->local.rotation;
    EXPECT_EQ(w.tell("setAtBegin"), 1);
    EXPECT_EQ(w.walk()->t, 0.0f);
    EXPECT_EQ(w.at().x, 0.0f);
    EXPECT_EQ(w.h.actor->local.rotation.z, before.z);
}

TEST(SplineMoverWalk, AnUpdateWithoutAPathIsFatal)
{
    Walker w(ePoint3(0, 0, 0), ePoint3(100, 0, 0), [](herotest::ScriptedHero& h, int i) {
        h.setProp(i, "useDefaultSpline", false);
    });
    EXPECT_EXIT(w.step(), testing::ExitedWithCode(1), "Spline not set !!! ");
}
