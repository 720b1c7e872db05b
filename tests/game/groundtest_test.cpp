// The ground test node: the floor under its cylinder's base through the
// colliders its deep box lists (never water, never its own character,
// never a node masked from others, never more than 100,000 below), its box
// following setPos and setRH, its own cylinder in a clone and in its record.
#include "game/hero/GroundTest.h"

#include "archiveBytes.h"
#include "core/Cloner.h"
#include "probeScene.h"
#include "script/Actor.h"
#include "script/collision.h"

#include <gtest/gtest.h>

using namespace probescene;

namespace {

struct GroundLevel {
    eRef<TestScene> scene{new TestScene};

    GroundLevel() { scene->setNoCollisionFlags(0); }

    // A square at height z with its own static box.
    eTriMesh* floor(float z, eMaterial* mat = nullptr, unsigned mask = 0)
    {
        eTriMesh* m = floorAt(scene, z, mat, 50);
        m->setNoCollisionFlags(mask);
        boxAround(m);
        return m;
    }
    // An actor with a collision set, a box and a square of its own at z.
    Actor* actorWithFloor(float z)
    {
        auto* a = new Actor("character");
        scene->attachChild(a, -1);
        a->setNoCollisionFlags(0);
        a->setCollision(new eActorCollision);
        floorAt(a, z, nullptr, 5);
        new eALBox(a, eBox3(P(-5, -5, z - 1), P(5, 5, z + 1)));
        return a;
    }
    // A ground test hung under parent (the scene when null), initialised,
    // sized and placed.
    eGroundTest* groundTest(const ePoint3& at, eGroup* parent = nullptr)
    {
        auto* g = new eGroundTest("gt", 2, 20);
        (parent ? parent : static_cast<eGroup*>(scene))->attachChild(g, -1);
        g->init();
        g->setRH(2, 20);
        g->setPos(at);
        return g;
    }
};

TEST(GroundTest, FloorTable)
{
    struct Case {
        const char* name;
        std::function<void(GroundLevel&)> build;
        bool found;
        float z;
    } cases[] = {
        {"nothing", [](GroundLevel&) {}, false, 0},
        {"the highest of two", [](GroundLevel& s) { s.floor(-50); s.floor(-10); }, true, -10},
        {"above the base: not under it", [](GroundLevel& s) { s.floor(-10); s.floor(5); }, true, -10},
        {"99,999 below", [](GroundLevel& s) { s.floor(-99999); }, true, -99999},
        {"100,000 below: the trace ends on it", [](GroundLevel& s) { s.floor(-100000); }, false, 0},
        {"100,001 below", [](GroundLevel& s) { s.floor(-100001); }, false, 0},
        {"under water", [](GroundLevel& s) { s.floor(-40); s.floor(-20, material(0x30000009)); }, true, -40},
        {"under a pond", [](GroundLevel& s) { s.floor(-40); s.floor(-20, material(0x1000000a)); }, true, -40},
        {"hurting ground is a floor", [](GroundLevel& s) { s.floor(-40); s.floor(-20, material(0x2000000d)); },
         true, -20},
        {"masked from others (64)", [](GroundLevel& s) { s.floor(-40); s.floor(-20, nullptr, 0x40); }, true, -40},
        {"masked only from the hero (32)", [](GroundLevel& s) { s.floor(-40); s.floor(-20, nullptr, 0x20); },
         true, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroundLevel s;
        c.build(s);
        eGroundTest* g = s.groundTest(P(1, 2, 0));
        float z = 12345;
        EXPECT_EQ(g->floor(z), c.found);
        EXPECT_EQ(z, c.found ? c.z : 12345);
    }
}

// The character a test hangs under is never its own floor; another one is.
TEST(GroundTest, OwnActorIgnored)
{
    GroundLevel level;
    level.floor(-40);
    Actor* self = level.actorWithFloor(-10);
    eGroundTest* g = level.groundTest(P(0, 0, 0), self);
    float z = 0;
    ASSERT_TRUE(g->floor(z));
    EXPECT_EQ(z, -40);

    Actor* other = level.actorWithFloor(-20);
    (void)other;
    ASSERT_TRUE(g->floor(z));
    EXPECT_EQ(z, -20);
}

// The box follows setPos and setRH; without init there is none, and floor
// answers false.
TEST(GroundTest, BoxFollowsCylinder)
{
    GroundLevel level;
    level.floor(-40);
    auto* g = new eGroundTest("gt", 2, 20);
    level.scene->attachChild(g, -1);
    g->setPos(P(1, 2, 3));
    EXPECT_EQ(static_cast<eALBox*>(g->alBox), nullptr);
    EXPECT_EQ(g->cylinder->center.z, 13);
    float z = 7;
    EXPECT_FALSE(g->floor(z));
    EXPECT_EQ(z, 7);

    g->init();
    ASSERT_NE(static_cast<eALBox*>(g->alBox), nullptr);
    EXPECT_EQ(g->alBox->getMin().z, 3 - 100000);
    EXPECT_EQ(g->alBox->getMax().z, 23);
    EXPECT_TRUE(g->floor(z));
    EXPECT_EQ(z, -40);

    g->setPos(P(-4, 5, 6));
    EXPECT_EQ(g->alBox->getMin().x, -6);
    EXPECT_EQ(g->alBox->getMax().y, 7);
    EXPECT_EQ(g->alBox->getMin().z, 6 - 100000);
    EXPECT_EQ(g->alBox->getMax().z, 26);

    // The centre stays: the base moves with the height.
    g->setRH(3, 40);
    EXPECT_EQ(g->alBox->getMin().x, -7);
    EXPECT_EQ(g->alBox->getMin().z, -4 - 100000);
    EXPECT_EQ(g->alBox->getMax().z, 36);
}

TEST(GroundTest, CloneAndRecordHaveTheirOwnCylinder)
{
    eRef<eGroundTest> g(new eGroundTest);
    EXPECT_EQ(g->getName(), eString("ground test"));
    EXPECT_EQ(g->cylinder->radius, 10);
    EXPECT_EQ(g->cylinder->height, 10);
    EXPECT_EQ(g->noCollisionFlags, 0);
    g->setRH(3, 8);
    g->setPos(P(1, 2, 3));

    eCloner cloner(eCloner::CopyAll);
    eRef<eGroundTest> copy(static_cast<eGroundTest*>(cloner.cloneObject(g)));
    auto sameCylinder = [&](const eGroundTest& c) {
        ASSERT_NE(static_cast<const eCylinderShape*>(c.cylinder), static_cast<eCylinderShape*>(g->cylinder));
        EXPECT_EQ(c.cylinder->radius, 3);
        EXPECT_EQ(c.cylinder->height, 8);
        EXPECT_EQ(c.cylinder->center.z, 7);
        EXPECT_EQ(c.cylinder->orientation.w, 1);
    };
    sameCylinder(*copy);
    copy->setPos(P(0, 0, 100));
    EXPECT_EQ(g->cylinder->center.z, 7);

    eRef<eGroundTest> loaded = loadAs<eGroundTest>(saveBytes(g));
    ASSERT_NE(static_cast<eGroundTest*>(loaded), nullptr);
    sameCylinder(*loaded);
}

// A record without its cylinder is refused when it is read.
TEST(GroundTestDeathTest, RecordWithoutCylinder)
{
    eRef<eGroundTest> g(new eGroundTest);
    g->cylinder = nullptr;
    const fixture::Bytes bytes = saveBytes(g);
    EXPECT_EXIT(loadBytes(bytes), testing::ExitedWithCode(1), "the record has no cylinder");
}

} // namespace
