// The raft: the path found under its parent or grandparent (fatal without
// one), registration as a commitable from begin to end, the commit and
// restart of its drifting state, the speed ramp with "start" and "stop",
// the spin of "explode" damped to 0.5, obstacles that push it back toward
// the path and raise "collision" (water passed over, none while aligning),
// knots by name, a sink by "deep" whatever the landing, "enableFloat" with
// and without a speed, and the end of the path.
#include "game/combat/floatCtrlObject.h"

#include "collision/ALBox.h"
#include "core/messages.h"
#include "enemyYard.h"
#include "game/hero/checkers.h"
#include "game/probeScene.h"
#include "scene/BezierSpline.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace yard;
using testing::ExitedWithCode;

namespace {

ePoint3 P(float x, float y, float z)
{
    return ePoint3(x, y, z);
}

// A straight path along +x from 0 to 1000 with knots "start", "mid" and
// "end", beside a raft at `at` under the dock (or under a pier on the dock).
struct River {
    HeroApp app;
    eRef<eScene> scene{new eScene};
    eRef<eTransform> dock{new eTransform("dock", nullptr)};
    eRef<eTransform> pier{new eTransform("pier", nullptr)};
    eRef<eBezierSplineNode> path{new eBezierSplineNode};
    eRef<Listening> actor{new Listening("raft")};
    eRef<eFloatCtrlObject> raft{new eFloatCtrlObject};

    explicit River(const ePoint3& at = P(0, 0, 0), bool underPier = false, bool withPath = true)
    {
        scene->setNoCollisionFlags(0);
        scene->attachChild(dock, -1);
        if (withPath) {
            auto* s = new eSpline3D;
            for (float x : {0.0f, 500.0f, 1000.0f})
                s->addKnot(P(x, 0, 0), P(x - 100, 0, 0), P(x + 100, 0, 0),
                           eString(x == 0 ? "start" : x == 500 ? "mid" : "end"));
            s->length = 1000.0f;
            path->addSpline(s);
            dock->attachChild(path, -1);
        }
        eGroup* parent = dock;
        if (underPier) {
            dock->attachChild(pier, -1);
            parent = pier;
        }
        parent->attachChild(actor, -1);
        place(actor, at);
        actor->setInitialSRP(actor->getLocalSRP());
        new eALBox(actor, eBox3(at - P(20, 20, 20), at + P(20, 20, 20)));
        raft->setName("raft");
        raft->begin(actor, nullptr);
        raft->enter(nullptr);
        raft->restart();
        hero(P(0, 0, 20));
    }
    ~River() { raft->end(actor, nullptr); }

    void hero(const ePoint3& p)
    {
        app.hero = new Actor("hero");
        place(app.hero, p);
    }
    int say(const char* name)
    {
        eMsg m(name);
        return actor->send(raft, &m);
    }
    int land(float v)
    {
        eFloatMsg m("murok_stepped_onto", v);
        return actor->send(raft, &m);
    }
    void step(float s = 1.0f)
    {
        actor->lastStep = s;
        raft->update(actor);
        settle(actor);
    }
    const ePoint3& at() const { return actor->getLocalSRP().position; }
    bool atNavi(const char* knot)
    {
        eRef<eString2> name(new eString2);
        name->text = knot;
        return raft->getStatus(eString("isAtNavi"), name) != 0;
    }
};

bool same(const eFloatCtrlObject::Drift& a, const eFloatCtrlObject::Drift& b)
{
    auto eq = [](const ePoint3& p, const ePoint3& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
    return eq(a.direction, b.direction) && eq(a.velocity, b.velocity) && eq(a.tangent, b.tangent) &&
           eq(a.push, b.push) && a.parameter == b.parameter && a.previousParameter == b.previousParameter &&
           a.aligning == b.aligning && a.moving == b.moving && a.slowing == b.slowing && a.spinAngle == b.spinAngle &&
           a.spinRate == b.spinRate && a.spinDamping == b.spinDamping && a.floatEnabled == b.floatEnabled &&
           a.forceFloat == b.forceFloat;
}

} // namespace

TEST(PropRaftDeathTest, PathUnderParentOrGrandparentElseFatal)
{
    {
        River r(P(0, 0, 0), true);
        EXPECT_EQ(r.raft->path.get(), static_cast<eBezierSplineNode*>(r.path));
        // Registered with the scene from begin to end; rafts let queries of
        // bit 0x10 through.
        EXPECT_GE(r.scene->commitables.find(static_cast<eCommitable*>(r.raft)), 0);
        EXPECT_TRUE(r.actor->noCollisionFlags & 0x10);
        r.raft->end(r.actor, nullptr);
        EXPECT_LT(r.scene->commitables.find(static_cast<eCommitable*>(r.raft)), 0);
    }
    EXPECT_EXIT(River r(P(0, 0, 0), false, false), ExitedWithCode(1), "Cannot find spline attached to actor raft");
}

TEST(PropRaft, SpeedRampStartAndStop)
{
    River r;
    EXPECT_EQ(r.say("forceFloat"), 1);
    EXPECT_EQ(r.say("start"), 1);
    float want = 0.0f;
    for (int t = 1; t <= 70; ++t) {
        r.step();
        want = std::min(want + 0.3f, 20.0f);
        EXPECT_EQ(r.raft->speed, want) << t;
    }
    EXPECT_EQ(r.raft->speed, 20.0f);
    EXPECT_GT(r.at().x, 0.0f);
    // "stop" keeps the speed and clears the direction; with no hero on
    // board and no wave the raft then stays where it is.
    EXPECT_EQ(r.say("stop"), 1);
    EXPECT_EQ(r.raft->speed, 20.0f);
    EXPECT_EQ(r.raft->drift.direction.x, 0.0f);
    const ePoint3 held = r.at();
    r.step();
    EXPECT_EQ(r.at().x, held.x);
    r.say("forceFloat");
    r.say("start");
    EXPECT_EQ(r.raft->speed, 0.0f);
    r.step();
    EXPECT_EQ(r.raft->speed, 0.3f);
}

TEST(PropRaft, ExplodeSpinDampsDownToHalfADegree)
{
    River r;
    r.say("forceFloat");
    EXPECT_EQ(r.say("explode"), 1);
    float rate = -15.0f;
    while (std::fabs(rate) > 0.5f)
        rate *= 0.98f;
    for (int t = 0; t < 300; ++t)
        r.step();
    EXPECT_EQ(r.raft->drift.spinRate, rate);
    EXPECT_GT(rate, -0.5f);
    EXPECT_LT(r.raft->drift.spinAngle, -500.0f);
}

TEST(PropRaft, CommitAndRestartRoundTrip)
{
    River r(P(0, -10, 0));
    // Before any commit a restart gives a moving raft at its first place.
    EXPECT_TRUE(r.raft->drift.moving);
    EXPECT_EQ(r.raft->drift.spinDamping, 0.995f);
    EXPECT_NEAR(r.raft->drift.push.y, -1.0f, 1e-6);
    r.say("forceFloat");
    r.say("start");
    for (int t = 0; t < 30; ++t)
        r.step();
    r.scene->commit();
    const eFloatCtrlObject::Drift kept = r.raft->drift;
    const eSRP placed = r.actor->getLocalSRP();
    r.say("explode");
    r.say("startAlign");
    for (int t = 0; t < 30; ++t)
        r.step();
    ASSERT_FALSE(same(r.raft->drift, kept));
    r.raft->restart();
    EXPECT_TRUE(same(r.raft->drift, kept));
    EXPECT_EQ(r.actor->getLocalSRP().position.x, placed.position.x);
    EXPECT_EQ(r.actor->getLocalSRP().position.y, placed.position.y);
    EXPECT_EQ(r.actor->getLocalSRP().rotation.w, placed.rotation.w);
    EXPECT_GT(r.raft->drift.parameter, 0.0f);
}

TEST(PropRaft, ObstaclesPushBackTowardThePath)
{
    // A wall 60 to the +y side of a raft 50 off the path: pushed back
    // toward the path, spinning one way, "collision" raised; a water wall
    // is no obstacle, and while aligning none is tested.
    for (int kind = 0; kind < 3; ++kind) {
        River r(P(0, -50, 0));
        eMaterial* water = kind == 1 ? probescene::material(SURFACE_WATER) : nullptr;
        probescene::boxAround(probescene::wallAt(r.scene, 10.0f, -50.0f, 50.0f, water));
        r.actor->setALBox(nullptr);
        new eALBox(r.actor, eBox3(P(-30, -80, -30), P(30, 30, 30)));
        r.say("forceFloat");
        if (kind == 2)
            r.say("startAlign");
        r.step();
        const bool hit = kind == 0;
        EXPECT_EQ(std::count(r.actor->heard.begin(), r.actor->heard.end(), "collision"), hit ? 1 : 0) << kind;
        if (hit) {
            EXPECT_EQ(r.raft->drift.direction.y, 1.0f);
            EXPECT_EQ(r.raft->drift.push.x, 2.0f);
            // Damped once in the same update.
            EXPECT_EQ(r.raft->drift.spinRate, -4.0f * 0.995f);
        }
    }
}

TEST(PropRaft, KnotsByName)
{
    River r;
    r.say("forceFloat");
    r.say("start");
    std::vector<std::string> seen;
    for (int t = 0; t < 200; ++t) {
        r.step();
        for (const char* k : {"start", "mid", "end", ""})
            if (r.atNavi(k))
                seen.push_back(std::string(k) + "@" + std::to_string(t));
    }
    // Each knot once, in the update that reached it; "" never matches.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "start@0");
    EXPECT_EQ(seen[1], "mid@57");
    EXPECT_EQ(seen[2], "end@82");
}

TEST(PropRaft, StopsAtThePathEnd)
{
    // Driven past the end, the walk stops at 1; a raft beyond the end and
    // a zero step end their updates too.
    River r;
    r.say("forceFloat");
    r.say("start");
    for (int t = 0; t < 150; ++t)
        r.step();
    EXPECT_EQ(r.raft->drift.parameter, 1.0f);
    EXPECT_GT(r.at().x, 1000.0f);
    River beyond(P(2000, 0, 0));
    beyond.say("forceFloat");
    beyond.step(0.0f);
    beyond.step();
    EXPECT_LE(beyond.raft->drift.parameter, 1.0f);
    EXPECT_GT(beyond.raft->drift.parameter, 0.0f);
}

TEST(PropRaft, AnyLandingSinksByDeep)
{
    River r;
    r.land(0.0f);
    EXPECT_EQ(r.raft->landingFactor, 0.5f);
    EXPECT_TRUE(r.raft->getStatus(eString("isOnRaft"), nullptr));
    r.step();
    EXPECT_TRUE(r.raft->sinking);
    EXPECT_EQ(r.raft->waveAmplitude, 18.0f);
    // "enableFloat" without a speed keeps the landing; with one it lands anew.
    r.actor->heard.clear();
    eMsg bare("enableFloat");
    EXPECT_EQ(r.actor->send(r.raft, &bare), 1);
    EXPECT_EQ(r.raft->landingFactor, 0.5f);
    eFloatMsg hard("enableFloat", 150.0f);
    EXPECT_EQ(r.actor->send(r.raft, &hard), 1);
    EXPECT_EQ(r.raft->landingFactor, 1.5f);
    EXPECT_EQ(r.actor->heard,
              (std::vector<std::string>{"fallDown", "startFloat", "fallDown", "startFloat"}));
    // Drifting off: a floating object again, where a soft landing sinks
    // nothing.
    River off;
    EXPECT_EQ(off.say("disableFloat"), 1);
    EXPECT_FALSE(off.raft->getStatus(eString("floatIsEnable"), nullptr));
    off.land(0.0f);
    off.step();
    EXPECT_FALSE(off.raft->sinking);
}

TEST(PropRaft, WithoutAHeroItDriftsUntilted)
{
    River r;
    r.app.hero = nullptr;
    r.land(40.0f);
    r.say("start");
    for (int t = 0; t < 20; ++t)
        r.step();
    EXPECT_TRUE(r.raft->sinking);
    EXPECT_GT(r.at().x, 0.0f);
}
