// Gravitation: the fall growing by G × s × s onto the floor the probe finds
// (0, 5, 15 …), at half steps, a negative factor rising through the ground,
// the message overrides whose sign tests still read the property, walk-map
// mode easing onto the cell and freezing off the map or without a map, and
// the blob shadow laid on the ground, fading over 20 units while it widens
// to 1.3 times its scale; a shadow that cannot be loaded is left out with a
// warning.
#include "game/combat/Gravity.h"

#include "core/discFolder.h"
#include "core/messages.h"
#include "enemyYard.h"
#include "game/hero/GroundTest.h"
#include "game/probeScene.h"
#include "meshbuild/meshBuild.h"
#include "render/TriMesh.h"
#include "scene/Factory.h"
#include "scene/Pivot.h"
#include "scene/Scene.h"
#include "scene/sceneTestUtil.h"

#include <gtest/gtest.h>

using namespace yard;

namespace {

ePoint3 P(float x, float y, float z)
{
    return ePoint3(x, y, z);
}

// A crate at (0, 0, startZ) under the scene root, over a floor at floorZ.
struct Fall {
    eRef<eScene> scene{new eScene};
    eRef<Actor> actor{new Actor("crate")};
    eRef<eGravitation> g{new eGravitation};

    explicit Fall(float startZ = 0.0f, float floorZ = -100.0f, bool floor = true)
    {
        scene->setNoCollisionFlags(0);
        if (floor)
            probescene::boxAround(probescene::floorAt(scene, floorZ, nullptr, 1000.0f));
        scene->attachChild(actor, -1);
        place(actor, P(0, 0, startZ));
        g->setName("gravity");
    }
    ~Fall() { g->end(actor, nullptr); }
    void begin()
    {
        g->begin(actor, nullptr);
        g->enter(nullptr);
    }
    void step(float s = 1.0f)
    {
        actor->lastStep = s;
        g->update(actor);
        settle(actor);
    }
    float z() const { return actor->getLocalSRP().position.z; }
    bool floor() { return g->getStatus(eString("isOnTheFloor"), nullptr) != 0; }
    int send(eMsg* m) { return actor->send(g, m); }
    int sendFloat(const char* name, float v)
    {
        eRefMsg m(name, new eFloat(v));
        return send(&m);
    }
};

} // namespace

TEST(PropGravitation, FallsByGrowingStepsOntoTheFloor)
{
    // Moves of 0, 5, 10, 15, 20, 25 and then onto the floor at -100.
    Fall f;
    f.begin();
    const float z[] = {0, -5, -15, -30, -50, -75, -100, -100};
    for (int t = 0; t < 8; ++t) {
        f.step();
        EXPECT_EQ(f.z(), z[t]) << "update " << t;
        EXPECT_EQ(f.floor(), t >= 6) << "update " << t;
    }
    EXPECT_EQ(f.g->fallSpeed, 0.0f);
    // A half step: the speed grows by 5 × 0.25.
    Fall h;
    h.begin();
    const float hz[] = {0.0f, -0.625f, -1.875f, -3.75f};
    for (int t = 0; t < 4; ++t) {
        h.step(0.5f);
        EXPECT_EQ(h.z(), hz[t]) << "update " << t;
    }
}

TEST(PropGravitation, NegativeFactorRisesThroughTheGround)
{
    // Resting on the floor, a factor of -2 lifts it by 0, 2, 4, 6 …
    Fall f(0.0f, 0.0f);
    f.g->gravityFactor = -2.0f;
    f.begin();
    const float z[] = {0, 2, 6, 12, 20};
    for (int t = 0; t < 5; ++t) {
        f.step();
        EXPECT_EQ(f.z(), z[t]) << "update " << t;
        EXPECT_FALSE(f.floor());
    }
}

TEST(PropGravitation, MessageFactorSignTestsReadTheProperty)
{
    // "useProps" off, factor -2 by message, property 5: in the air it rises
    // faster each update; on the ground it stays.
    Fall air(0.0f, -1000.0f);
    air.g->useProps = false;
    air.begin();
    EXPECT_EQ(air.sendFloat("setGravityFactor", -2.0f), 1);
    const float z[] = {0, 2, 6, 12};
    for (int t = 0; t < 4; ++t) {
        air.step();
        EXPECT_EQ(air.z(), z[t]) << "update " << t;
    }
    Fall ground(0.0f, 0.0f);
    ground.g->useProps = false;
    ground.begin();
    ground.sendFloat("setGravityFactor", -2.0f);
    for (int t = 0; t < 4; ++t) {
        ground.step();
        EXPECT_EQ(ground.z(), 0.0f) << "update " << t;
        EXPECT_TRUE(ground.floor());
    }
    // "setStartSpeed" starts a new fall from the message's speed.
    ground.g->fallSpeed = 3.0f;
    EXPECT_EQ(ground.sendFloat("setStartSpeed", 4.0f), 1);
    EXPECT_EQ(ground.g->msgStartSpeed, 4.0f);
    EXPECT_EQ(ground.g->fallSpeed, 0.0f);
    EXPECT_FALSE(ground.floor());
    // A value of another class is no value: answered, nothing changes.
    eRefMsg wrong("setStartSpeed", new eString2);
    EXPECT_EQ(ground.send(&wrong), 1);
    eRefMsg wrongFactor("setGravityFactor", new eString2);
    EXPECT_EQ(ground.send(&wrongFactor), 1);
    EXPECT_EQ(ground.g->msgStartSpeed, 4.0f);
    EXPECT_EQ(ground.g->msgGravityFactor, -2.0f);
}

TEST(PropGravitation, WalkMapModeEasesOntoTheCellAndFreezesOffIt)
{
    // Cells of 60 with their floor at the map's middle height, 0.
    struct Case {
        const char* row;
        ePoint3 start;
        bool withMap;
        float z[3];
    } cases[] = {
        // The ground is eased a tenth of the way to the cell each update:
        // 45 under 50; the first update gathers speed, the second reaches
        // 45 and lands, the third finds 40.5 below and gathers speed again.
        {"...", P(90, 90, 50), true, {50, 45, 45}},
        // A wall cell: no ground, a free fall.
        {".#.", P(90, 90, 50), true, {50, 45, 35}},
        // Off the map, or no map: frozen.
        {"...", P(-100, 90, 50), true, {50, 50, 50}},
        {"...", P(90, 90, 50), false, {50, 50, 50}},
    };
    for (const Case& c : cases) {
        AsciiMap m = makeMap({"...", c.row, "..."});
        eRef<ePathFinder> finder(new ePathFinder);
        if (c.withMap)
            finder->setMap(m.map, false);
        Fall f(0.0f, 0.0f, false);
        place(f.actor, c.start);
        f.g->useGT = false;
        f.begin();
        f.g->pathFinder = finder;
        for (int t = 0; t < 3; ++t) {
            f.step();
            EXPECT_EQ(f.z(), c.z[t]) << c.row << " x " << c.start.x << " map " << c.withMap << " update " << t;
        }
        if (c.z[2] == 50.0f) {
            EXPECT_EQ(f.g->fallSpeed, 0.0f);
        }
    }
}

TEST(PropGravitation, GroundTestMadeOrFoundUnderTheActor)
{
    Fall f;
    f.begin();
    auto* made = dynamic_cast<eGroundTest*>(f.actor->findNode(&eGroundTest::_TypeInfo));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getName(), eString("gravity ground test"));
    // A probe already there is used, not a second one.
    Fall g2;
    eRef<eGroundTest> own(new eGroundTest(eString("own"), 5.0f, 5.0f));
    g2.actor->attachChild(own, -1);
    g2.begin();
    EXPECT_EQ(g2.g->groundTest.get(), static_cast<eGroundTest*>(own));
    EXPECT_EQ(g2.actor->getNumChildren(), 1);
}

TEST(PropGravitation, ShadowFadesOverTwentyUnitsAndWidens)
{
    ensureArena();
    DiscFolder disc("gravity_shadow");
    {
        eRef<eGroup> root(new eGroup);
        auto* blob = new eTriMesh;
        blob->setGeoSet(meshbuild::floor(16.0f, 16.0f, 1));
        root->attachChild(blob, -1);
        disc.write("build/gcn/blob.ar", archiveBytes(root));
    }
    theFactory.purge();
    Fall f;
    f.g->castShadow = true;
    f.g->shadowMesh = "blob.ar";
    f.g->shadowScale = 2.0f;
    f.actor->setALBox(nullptr);
    new eALBox(f.actor, eBox3(P(-10, -10, -2000), P(10, 10, 10)));
    f.begin();
    ePivot* pivot = f.g->shadowPivot;
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(pivot->getName(), eString("shadowPivot"));
    EXPECT_EQ(pivot->getParent(), static_cast<eGroup*>(f.actor));
    // On the floor at -100, raised by 5, flat.
    EXPECT_EQ(pivot->local.position.z, -95.0f);
    EXPECT_EQ(pivot->local.scale, 2.0f);
    EXPECT_EQ(pivot->local.rotation.w, 1.0f);
    f.g->restart();
    EXPECT_EQ(f.g->shadowOpacity, 1.0f);
    for (int t = 1; t <= 20; ++t) {
        f.step();
        EXPECT_NEAR(f.g->shadowOpacity, std::max(0.0f, 1.0f - 0.05f * float(t)), 1e-5f) << t;
    }
    EXPECT_EQ(f.g->shadowOpacity, 0.0f);
    EXPECT_EQ(f.g->shadow.get()->alpha, 0.0f);
    EXPECT_NEAR(pivot->local.scale, 2.6f, 1e-6f);
    // From the first update on it stays in the world.
    EXPECT_FALSE(pivot->flags & PIVOT_SRP_INHERIT);
    // Crates sharing the file each get a shadow of their own, whether the
    // cache hands out its tree or a copy of it.
    Fall second, third;
    for (Fall* other : {&second, &third}) {
        other->g->castShadow = true;
        other->g->shadowMesh = "blob.ar";
        other->begin();
        ASSERT_NE(static_cast<ePivot*>(other->g->shadowPivot), nullptr);
        EXPECT_NE(other->g->shadow.get(), f.g->shadow.get());
        EXPECT_EQ(other->g->shadow.get()->getGeoSet(), f.g->shadow.get()->getGeoSet());
    }
    theFactory.purge();
}

TEST(PropGravitation, MissingShadowWarnsAndFallsWithout)
{
    ensureArena();
    DiscFolder disc("gravity_noshadow");
    theFactory.purge();
    for (const char* name : {"none.ar", ""}) {
        Fall f;
        f.g->castShadow = true;
        f.g->shadowMesh = name;
        testing::internal::CaptureStdout();
        f.begin();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("WARNING: ", 0), 0u) << out;
        EXPECT_EQ(static_cast<ePivot*>(f.g->shadowPivot), nullptr);
        f.g->restart();
        f.step();
        f.step();
        EXPECT_EQ(f.z(), -5.0f);
    }
}

TEST(PropGravitation, WorldModeWritesBackThroughTheParent)
{
    // Under a parent raised by 50 and turned a quarter: the fall is found
    // and taken in world space and written back relative to the parent.
    Fall f(0.0f, -100.0f);
    eRef<eTransform> parent(new eTransform("pallet", nullptr));
    f.scene->attachChild(parent, -1);
    place(parent, P(0, 0, 50), yaw(16384));
    f.actor->detach();
    parent->attachChild(f.actor, -1);
    place(f.actor, P(0, 0, 0));
    f.actor->setWorld(f.actor->getLocalSRP() + parent->getWorldSRP());
    f.g->useWorldSRP = true;
    f.begin();
    const float world[] = {50, 45, 35, 20, 0, -25, -55, -90, -100};
    for (int t = 0; t < 9; ++t) {
        f.actor->lastStep = 1.0f;
        f.g->update(f.actor);
        f.actor->setWorld(f.actor->getLocalSRP() + parent->getWorldSRP());
        EXPECT_NEAR(f.actor->getWorldSRP().position.z, world[t], 1e-4) << t;
        EXPECT_NEAR(f.z(), world[t] - 50.0f, 1e-4) << t;
        EXPECT_NEAR(f.actor->getWorldSRP().position.x, 0.0f, 1e-4) << t;
    }
    EXPECT_TRUE(f.floor());
}
