// The trace gadget: the vertical segment and what its hits mean (ground,
// ceiling, water, geometry without a material), the axis codes and the start
// node's rotation, the aiming at the hero and the cut, the start bone and its
// fatal absence, and the hero left out only while the flag is on.
#include "gadgets/TraceGadget.h"

#include "actorGadgetRig.h"
#include "collision/ALBox.h"
#include "game/probeScene.h"
#include "script/Namespace.h"
#include "script/Property.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace actorgadget;

namespace {

struct Probe {
    HeroApp app;
    eRef<eScene> scene{new eScene};
    eRef<Actor> actor{new Actor("prober")};
    eRef<eTraceGadget> g{withDefaults(new eTraceGadget)};
    eRef<Namespace> ns{new Namespace};

    explicit Probe(const char* startPoint = nullptr, const eQuat& turn = eQuat(0, 0, 0, 1))
    {
        scene->setNoCollisionFlags(0);
        scene->attachChild(actor, -1);
        place(actor, P(0, 0, 0), turn);
        auto* bone = new eTransform("head", actor);
        bone->setLocalSRP(eSRP(eQuat(0, 0, 0, 1), P(0, 0, 100), 1.0f));
        settle(bone);
        new eALBox(actor, eBox3(P(-2000, -2000, -2000), P(2000, 2000, 2000)));
        g->setName("g");
        if (startPoint)
            ns->addStringProp("g", new StringProperty("startPoint", startPoint));
        g->begin(actor, ns);
        g->enter(ns);
    }
    ~Probe() { g->end(actor, nullptr); }
    void floor(float z, eMaterial* m = nullptr)
    {
        probescene::boxAround(probescene::floorAt(scene, z, m, 1000));
    }
    int trace(float length)
    {
        eRefMsg msg("trace", new eFloat(length));
        return g->vhandler(&msg);
    }
    std::string statuses()
    {
        std::string s;
        for (const char* n : {"isCollision", "isAnyPoint", "isWaterPoint"})
            s += g->getStatus(n, nullptr) ? "1" : "0";
        return s;
    }
};

TEST(ActorGadgetTrace, AVerticalTraceSortsItsHitsIntoGroundAndCeiling)
{
    const struct {
        float floorZ;
        uint32_t material; // ~0: no material
        float length;
        const char* statuses; // collision, any point, water
    } rows[] = {
        {200, ~0u, 300, "110"},            // no material: word 0
        {200, 0x10000000u, 300, "111"},    // water
        {200, 0x20000000u, 300, "110"},    // hurting counts as a point
        {-200, ~0u, -300, "100"},          // falling: only a ceiling
        {400, ~0u, 300, "000"},            // out of reach
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.floorZ);
        Probe p;
        EXPECT_EQ(p.statuses(), "000");
        p.floor(r.floorZ, r.material == ~0u ? nullptr : probescene::material(r.material));
        EXPECT_EQ(p.trace(r.length), 1);
        EXPECT_EQ(p.statuses(), r.statuses);
        EXPECT_EQ(p.g->probe.end.z, r.length);
    }
}

TEST(ActorGadgetTrace, AxisCodesTruncateTowardZero)
{
    const struct {
        float code;
        ePoint3 axis;
    } rows[] = {
        {2.9f, P(0, 1, 0)}, {-0.5f, P(1, 0, 0)}, {5.0f, P(0, 0, -1)}, {6.0f, P(0, 0, 0)}, {-2.0f, P(0, 0, 0)},
        {1e30f, P(0, 0, 0)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        const ePoint3 a = eTraceGadget::axisOf(r.code);
        EXPECT_EQ(a.x, r.axis.x);
        EXPECT_EQ(a.y, r.axis.y);
        EXPECT_EQ(a.z, r.axis.z);
    }
}

TEST(ActorGadgetTrace, AnAxisFollowsTheStartNodesRotation)
{
    // A quarter turn about z takes the actor's +x to -y.
    Probe p(nullptr, eQuat(P(0, 0, 1), 16384, true));
    p.g->traceAxis = 0.0f;
    p.g->targetZOffset = 10.0f; // the end rises a little: hits lie below it
    probescene::boxAround(probescene::wallAt(p.scene, -200, -100, 100, nullptr, 1000));
    p.trace(300);
    EXPECT_NEAR(p.g->probe.end.y, -300.0f, 1e-3f);
    EXPECT_NEAR(p.g->probe.end.z, 10.0f, 1e-3f);
    EXPECT_EQ(p.statuses(), "110");
}

TEST(ActorGadgetTrace, AimingAtTheHeroAndTheCut)
{
    Probe p;
    p.g->traceAxis = 0.0f; // +x
    p.g->targetZOffset = 100.0f;
    // Without a hero nothing aims: only the offset raises the end.
    p.g->autotargetingZ = true;
    p.trace(100);
    EXPECT_NEAR(p.g->probe.end.x, 100.0f, 1e-3f);
    EXPECT_NEAR(p.g->probe.end.z, 0.0f, 1e-3f);

    p.app.hero = new eTransform("hero", p.scene);
    place(p.app.hero, P(300, 0, 200)); // H = (300, 0, 300)
    p.trace(100);
    EXPECT_NEAR(p.g->probe.end.x, 100.0f, 1e-3f);
    EXPECT_NEAR(p.g->probe.end.z, 100.0f * std::sqrt(0.5f), 1e-3f);

    p.g->autotargetingZ = false;
    p.g->interpolationFactorAtStart = 0.5f;
    p.trace(5);
    EXPECT_NEAR(p.g->probe.end.x, 300.0f, 1e-3f);
    EXPECT_NEAR(p.g->probe.end.z, 300.0f, 1e-3f);

    // The cut keeps the direction and takes the hero's distance, 100.
    p.g->interpolationFactorAtStart = 0.0f;
    p.g->clampToTargetDistance = true;
    p.g->targetZOffset = 0.0f;
    place(p.app.hero, P(0, 0, 100));
    p.g->traceAxis = 2.0f; // +y
    p.trace(300);
    EXPECT_NEAR(p.g->probe.end.y, 100.0f, 1e-3f);
    EXPECT_NEAR(p.g->probe.end.x, 0.0f, 1e-3f);
}

TEST(ActorGadgetTrace, AStartBoneTracesFromItself)
{
    Probe p("head");
    p.trace(50);
    EXPECT_EQ(p.g->probe.start.z, 100.0f);
    EXPECT_EQ(p.g->probe.end.z, 150.0f);
}

TEST(ActorGadgetTraceDeathTest, AMissingStartBoneIsFatal)
{
    EXPECT_EXIT(Probe("neck"), testing::ExitedWithCode(1), "Cannot find bone neck in actor ");
}

TEST(ActorGadgetTrace, TheHeroIsLeftOutOnlyWhileTheFlagIsOn)
{
    Probe p;
    eTransform* hero = probescene::transform(p.scene, eSRP(eQuat(0, 0, 0, 1), P(0, 0, 0), 1.0f));
    probescene::floorAt(hero, 200, nullptr, 100);
    new eALBox(hero, eBox3(P(-100, -100, 199), P(100, 100, 201)));
    p.app.hero = hero;
    p.g->excludeHero = true;
    p.trace(300);
    EXPECT_EQ(p.statuses(), "000");
    p.g->excludeHero = false;
    p.trace(300);
    EXPECT_EQ(p.statuses(), "110");
}

} // namespace
