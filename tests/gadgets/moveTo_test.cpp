// The movers: eMoveTo's three ends (time, arrival, overshoot) with no move on
// the ending update, its speed profile and the shrinking of the time weight
// or the distance weight (-1, 0 and a set distance), a step of no length
// keeping the rotation, no hero; eGoUpAndDown's throw to its peak and its
// last write, and a second throw from where the actor is.
#include "gadgets/moveTo.h"

#include "actorGadgetRig.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace actorgadget;

namespace {

// A critter under the scene root, the hero at the origin.
template <class G>
struct Flight {
    HeroApp app;
    eRef<eScene> scene{new eScene};
    eRef<NotedActor> actor{new NotedActor("critter")};
    eRef<EventNotes> notes{new EventNotes};
    eRef<G> g{withDefaults(new G)};

    explicit Flight(const ePoint3& at)
    {
        app.hero = new eTransform("hero", scene);
        place(app.hero, P(0, 0, 0));
        scene->attachChild(actor, -1);
        place(actor, at);
        actor->notes = notes;
        g->setName("g");
        g->begin(actor, nullptr);
    }
    ~Flight() { g->end(actor, nullptr); }
    int say(const char* name)
    {
        eMsg m(name);
        return g->vhandler(&m);
    }
    void step(float s = 1.0f)
    {
        actor->lastStep = s;
        g->update(actor);
        settle(actor);
    }
    ePoint3 at() const { return actor->getWorldSRP().position; }
    float scale() const { return actor->getWorldSRP().scale; }
};

using MoveTo = Flight<eMoveTo>;
using Throw = Flight<eGoUpAndDown>;

TEST(ActorGadgetMovers, MoveToSlowsLinearlyAndShrinksByTheElapsedShare)
{
    MoveTo f(P(0, 100000, 50));
    EXPECT_EQ(f.say("start"), 1);
    f.step();
    // 100 falling to 0 over 50: 98 after one unit, toward (0, 0, 50).
    EXPECT_NEAR(f.at().y, 100000.0f - 98.0f, 1e-2f);
    EXPECT_NEAR(f.at().z, 50.0f, 1e-3f);
    f.step();
    f.step();
    EXPECT_NEAR(f.at().y, 100000.0f - 98.0f - 96.0f - 94.0f, 1e-2f);
    EXPECT_NEAR(f.scale(), (1.0f - 1 / 50.0f) * (1.0f - 2 / 50.0f) * (1.0f - 3 / 50.0f), 1e-6f);
    EXPECT_EQ(f.notes->take(), "");
    const float q = f.actor->getWorldSRP().rotation.x * f.actor->getWorldSRP().rotation.x +
                    f.actor->getWorldSRP().rotation.y * f.actor->getWorldSRP().rotation.y +
                    f.actor->getWorldSRP().rotation.z * f.actor->getWorldSRP().rotation.z +
                    f.actor->getWorldSRP().rotation.w * f.actor->getWorldSRP().rotation.w;
    EXPECT_NEAR(q, 1.0f, 1e-5f);
}

TEST(ActorGadgetMovers, MoveToEndsOnTimeArrivalOrOvershootWithoutMoving)
{
    const struct {
        ePoint3 start;
        int updates; // the update that ends the run
    } rows[] = {
        {P(0, 100000, 50), 51}, // elapsed 51 exceeds the budget of 50
        {P(0, 15, 50), 1},      // within 20 of the point above the hero
        {P(0, 50, 50), 1},      // a step of 98 would pass the point 50 away
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.updates);
        MoveTo f(r.start);
        f.say("start");
        for (int i = 1; i < r.updates; ++i)
            f.step();
        EXPECT_EQ(f.notes->take(), "");
        const eSRP before = f.actor->getWorldSRP();
        f.step();
        EXPECT_EQ(f.notes->take(), "targetReached");
        EXPECT_EQ(f.actor->getWorldSRP(), before);
        EXPECT_FALSE(f.g->active);
        f.step();
        EXPECT_EQ(f.notes->take(), "");
    }
}

TEST(ActorGadgetMovers, MoveToDistanceWeight)
{
    const struct {
        float minDistScale;
        float first, second; // the scale after one and two updates
    } rows[] = {
        // The target (zero offset) is as far as the hero was at "start":
        // unchanged until the actor comes closer, then (1 - 902 / 1000)^2.
        {-1.0f, 1.0f, 1.0f - 0.098f * 0.098f},
        {0.0f, 1.0f, 1.0f},
        // Over 950: nothing at 1000, (1 - 902 / 950)^2 at 902.
        {950.0f, 1.0f, 1.0f - (48.0f / 950.0f) * (48.0f / 950.0f)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.minDistScale);
        MoveTo f(P(0, 1000, 0));
        f.g->useDistanceScale = true;
        f.g->zOffset = 0.0f;
        f.g->minDistScale = r.minDistScale;
        f.say("start");
        EXPECT_FLOAT_EQ(f.g->initialDistance, 1000.0f);
        f.step();
        EXPECT_NEAR(f.scale(), r.first, 1e-5f);
        f.step();
        EXPECT_NEAR(f.scale(), r.second, 1e-4f);
    }
}

TEST(ActorGadgetMovers, MoveToWithoutAHeroOrAWayKeepsStill)
{
    {
        MoveTo f(P(0, 1000, 50));
        f.app.hero = nullptr;
        f.say("start");
        EXPECT_FALSE(f.g->active);
        f.step();
        EXPECT_EQ(f.notes->take(), "");
    }
    {
        // The hero goes while the critter flies: the run ends.
        MoveTo f(P(0, 1000, 50));
        f.say("start");
        f.app.hero = nullptr;
        f.step();
        EXPECT_EQ(f.notes->take(), "targetReached");
        EXPECT_FALSE(f.g->active);
    }
    {
        // No speed: the step has no direction, the rotation stays.
        MoveTo f(P(0, 1000, 50));
        const eQuat turned(P(0, 0, 1), 9000, false);
        place(f.actor, P(0, 1000, 50), turned);
        f.g->initialVelocity = 0.0f;
        f.say("start");
        f.step();
        EXPECT_EQ(f.actor->getWorldSRP().rotation.z, turned.z);
        EXPECT_EQ(f.actor->getWorldSRP().rotation.w, turned.w);
    }
}

TEST(ActorGadgetMovers, TheThrowPeaksAt450AndLastWrites400AtForty)
{
    Throw f(P(10, 20, 100));
    f.say("startActivity");
    for (int i = 0; i < 30; ++i)
        f.step();
    EXPECT_NEAR(f.at().z, 550.0f, 1e-3f);
    for (int i = 30; i < 40; ++i)
        f.step();
    EXPECT_NEAR(f.at().z, 500.0f, 1e-3f);
    EXPECT_EQ(f.at().x, 10.0f);
    EXPECT_EQ(f.notes->take(), "");
    f.step();
    EXPECT_EQ(f.notes->take(), "stopped");
    EXPECT_NEAR(f.at().z, 500.0f, 1e-3f);
    f.step();
    EXPECT_EQ(f.notes->take(), "");
}

TEST(ActorGadgetMovers, ASecondThrowStartsFromWhereTheActorIs)
{
    Throw f(P(0, 0, 0));
    f.say("startActivity");
    for (int i = 0; i < 10; ++i)
        f.step();
    EXPECT_NEAR(f.at().z, 250.0f, 1e-3f); // 300 - 50
    f.say("startActivity");
    f.step();
    EXPECT_NEAR(f.at().z, 250.0f + 29.5f, 1e-3f);
    f.g->restart();
    f.step();
    EXPECT_NEAR(f.at().z, 279.5f, 1e-3f);
}

} // namespace
