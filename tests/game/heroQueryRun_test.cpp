// One run of the hero's collision query as a whole: what beginIsect resets
// and keeps, the boxes it sets, the messages held back until closeIsect, the
// merge of both pools and its order, the visits of meshes and actors, and
// the registered plain cylinder node.
#include "collision/QueryShapes.h"
#include "core/messages.h"
#include "game/combat/combat.h"
#include "game/hero/hshape_tri.h"
#include "game/hero/nodes.h"
#include "heroHull.h"
#include "heroScript.h"
#include "probeScene.h"
#include "render/Material.h"
#include "scene/testScene.h"
#include "script/collision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using herotest::defaultHull;
using probescene::P;

namespace {

// A query standing the default hull at the origin.
struct Query {
    eRef<eHShape> hull{defaultHull()};
    eMurokIA q;
    Query() { herotest::bindQuery(q, hull); }
};

// Notes the hurt messages sent to it, with their points.
class Recorder : public eGroup {
public:
    std::vector<std::string> heard;
    int vhandler(eMsg* msg) override
    {
        std::string line = *msg->name;
        if (msg->instanceOf(&eRefMsg::_TypeInfo))
            if (auto* at = dynamic_cast<eFloatTriple*>(static_cast<eRefCounter*>(static_cast<eRefMsg*>(msg)->param)))
                line += " " + std::to_string(int(at->x)) + " " + std::to_string(int(at->y)) + " " +
                        std::to_string(int(at->z));
        heard.push_back(line);
        return 1;
    }
};

// A contact edge along x at height 50, the line y away from the origin.
eEdge edgeAt(float y, uint32_t flags = eEdge::ACTIVE | eEdge::CYLINDER, float radius = 30)
{
    eEdge e;
    e.p0 = P(-50, y, 50);
    e.p1 = P(50, y, 50);
    e.flags = flags;
    e.radius = radius;
    e.normal = P(0, 1, 0);
    return e;
}

} // namespace

TEST(HeroQueryRun, BeginIsectResetsTheRunAndKeepsThePoints)
{
    Query t;
    // What an earlier run left behind.
    t.q.ceilState = t.q.middleState = t.q.groundState = 1;
    t.q.groundType = t.q.ceilType = 3;
    t.q.acuteSet = t.q.acuteLowerCone = t.q.acuteUpperCone = t.q.locked = true;
    t.q.tracedPoints[eMurokIA::GROUND] = P(1, 2, 3);
    t.q.waterPoint = P(4, 5, 6);
    for (ePoint3& d : t.q.edgeDirection)
        d = P(0.6f, 0.8f, 0);
    t.q.sliceEdgeCount[1] = 5;
    t.q.actorEdgeCount = 7;
    eMurokIA::_wallEdge[111].flags = eEdge::ACTIVE;
    eMurokIA::_actorEdge[15].flags = eEdge::ACTIVE;
    t.q.responsive = false;

    t.q.setPosition(P(100, 200, 300));
    t.q.beginIsect();
    EXPECT_EQ(t.q.ceilState + t.q.middleState + t.q.groundState, 0);
    EXPECT_EQ(t.q.groundType, -1);
    EXPECT_EQ(t.q.ceilType, -1);
    EXPECT_FALSE(t.q.acuteSet || t.q.acuteLowerCone || t.q.acuteUpperCone || t.q.locked);
    EXPECT_EQ(t.q.sliceEdgeCount[1] + t.q.actorEdgeCount, 0);
    EXPECT_EQ(eMurokIA::_wallEdge[111].flags & eEdge::ACTIVE, 0u);
    EXPECT_EQ(eMurokIA::_actorEdge[15].flags & eEdge::ACTIVE, 0u);
    EXPECT_TRUE(t.q.responsive);
    // No direction of an earlier run is left for the acute test to read.
    for (int i = 0; i < eMurokIA::MERGED_POOL; ++i)
        ASSERT_EQ(t.q.edgeDirection[i].x * t.q.edgeDirection[i].x + t.q.edgeDirection[i].y * t.q.edgeDirection[i].y,
                  0.0f)
            << i;
    // Only the states tell whether the points belong to this run.
    EXPECT_FLOAT_EQ(t.q.tracedPoints[eMurokIA::GROUND].z, 3);
    EXPECT_FLOAT_EQ(t.q.waterPoint.z, 6);
}

TEST(HeroQueryRun, BoxesOfTheHullAndTheTrace)
{
    Query t;
    t.q.setPosition(P(100, 200, 300));
    t.q.beginIsect();
    // The hull box (a margin of 2 around radius 30 and heights 15 to 115),
    // stretched to the trace from 100 below to 200 above.
    const eBox3& b = t.q.queryBox;
    EXPECT_FLOAT_EQ(b.min.x, 68);
    EXPECT_FLOAT_EQ(b.max.y, 232);
    EXPECT_FLOAT_EQ(b.min.z, 200);
    EXPECT_FLOAT_EQ(b.max.z, 500);
    EXPECT_FLOAT_EQ(t.q.worldHullBox.min.z, 313);
    EXPECT_FLOAT_EQ(t.q.worldHullBox.max.z, 417);
    EXPECT_FLOAT_EQ(t.q.worldTraceBox.min.x, 99.9f);
    EXPECT_FLOAT_EQ(t.q.worldTraceBox.max.y, 200.1f);
    EXPECT_FLOAT_EQ(t.q.worldTraceBox.min.z, 200);
    EXPECT_FLOAT_EQ(t.q.worldTraceBox.max.z, 500);

    // A hull taller than the trace reaches: the box keeps its top. Its
    // dirty box is refreshed by the query, which clears the flag.
    t.hull->beginEdit();
    t.hull->setOffset(15, 0);
    t.hull->setRH(0, 30, 25);
    t.hull->setRH(1, 30, 255);
    t.hull->setRH(2, 0, 20);
    t.hull->endEdit();
    ASSERT_TRUE(t.hull->flags & NODE_BOX_DIRTY);
    t.q.beginIsect();
    EXPECT_FALSE(t.hull->flags & NODE_BOX_DIRTY);
    EXPECT_FLOAT_EQ(t.q.queryBox.max.z, 300 + 317);
    EXPECT_FLOAT_EQ(t.q.queryBox.min.z, 200);
}

TEST(HeroQueryRun, HurtMessagesWaitForTheEndOfTheWalk)
{
    Query t;
    eRef<Recorder> hero(new Recorder);
    t.q.setNotifier(hero);
    t.q.setPosition(P(0, 0, 7));
    t.q.beginIsect();
    eEdge a = edgeAt(10), b = edgeAt(-20);
    a.p0.x = 5; // its line's nearest point to the hero is still (0, 10)
    t.q.notifyHurtDirection(a);
    t.q.notifyHurtDirection(b);
    EXPECT_TRUE(hero->heard.empty()) << "no handler runs inside the walk";
    t.q.closeIsect(0);
    EXPECT_EQ(hero->heard, (std::vector<std::string>{"decrease_energy_position 0 10 7",
                                                     "decrease_energy_position 0 -20 7"}));
    hero->heard.clear();
    t.q.closeIsect(0);
    EXPECT_TRUE(hero->heard.empty()) << "each is sent once";

    // A run abandoned before closeIsect sends nothing later.
    t.q.beginIsect();
    t.q.notifyHurtDirection(a);
    t.q.beginIsect();
    t.q.closeIsect(0);
    EXPECT_TRUE(hero->heard.empty());
}

TEST(HeroQueryRun, MergeOrderFarthestLineFirstWithoutDependingOnTies)
{
    // Lines at these distances from the position, in the wall pool (slot 32 s
    // + i) and the actor pool; the merged list by distance, ties in the
    // order actor edge i, wall edge i.
    struct Edge {
        bool actor;
        int slot;
        float y;
    };
    const Edge edges[] = {{false, 0, 10}, {false, 1, -10}, {true, 0, 10}, {true, 1, 20},
                          {false, 32, 20}, {false, 64, -5}, {true, 2, -10}, {false, 2, 30}};
    // By index into edges.
    const int expected[] = {7, 3, 4, 2, 0, 1, 6, 5};
    Query t;
    t.q.beginIsect();
    for (int i = 0; i < int(std::size(edges)); ++i) {
        eEdge e = edgeAt(edges[i].y);
        e.radius = float(i); // marks the edge
        if (edges[i].actor)
            eMurokIA::_actorEdge[edges[i].slot] = e;
        else
            eMurokIA::_wallEdge[edges[i].slot] = e;
    }
    t.q.closeIsect(0);
    ASSERT_EQ(t.q.edgeCount, int(std::size(edges)));
    for (int i = 0; i < t.q.edgeCount; ++i)
        EXPECT_EQ(int(eMurokIA::_wallEdge[i].radius), expected[i]) << i;
}

TEST(HeroQueryRun, ClassData)
{
    EXPECT_EQ(eMurokIA::LOCK_ANGLE_THRESHOLD, -0.86602539f);
    EXPECT_EQ(std::size(eMurokIA::_wallEdge), 112u);
    EXPECT_EQ(std::size(eMurokIA::_actorEdge), 16u);
    const int live = eMurokIA::_InstanceCount;
    {
        eMurokIA a, b;
        EXPECT_EQ(eMurokIA::_InstanceCount, live + 2);
    }
    EXPECT_EQ(eMurokIA::_InstanceCount, live);
    eMurokIA q;
    q.setSlopeLimit(45);
    EXPECT_FLOAT_EQ(q.slopeLimit, 0.70710677f);
    q.setPosition(P(1, 2, 3));
    EXPECT_FLOAT_EQ(eEdge::centerCompare.y, 2);
}

// ---- the visits

TEST(HeroQueryRun, DestroyableGeometryIsIgnoredWhileJumpingOrRolling)
{
    // A floor 5 below and a wall 10 beside, both of one material.
    struct Case {
        uint32_t type;
        int attack;
        bool ignored;
    };
    const Case cases[] = {
        {0, eEnemyKiller::JUMP, false},
        {0x80000000, eEnemyKiller::NONE, false},
        {0x80000000, eEnemyKiller::JUMP, true},
        {0x80000000, eEnemyKiller::ROLL, true},
        {0x80000000, 1, false}, // attacking, but neither jumping nor rolling
    };
    for (const Case& c : cases) {
        eRef<TestScene> scene(new TestScene);
        eRef<eMaterial> m(probescene::material(c.type));
        eRef<eALBox> box(new eALBox);
        box->colliders.add(probescene::floorAt(scene, -5, m, 100));
        box->colliders.add(probescene::wallAt(scene, 10, -50, 200, m, 100));
        Query t;
        t.q.enemyKiller = new eEnemyKiller;
        t.q.enemyKiller->attackType = c.attack;
        t.q.flatEdgesOnly = false;
        t.q.continueAfterHit = 1;
        t.q.beginIsect();
        t.q.iterateColliders(box);
        t.q.closeIsect(0);
        EXPECT_EQ(t.q.groundState == 0, c.ignored) << std::hex << c.type << " " << c.attack;
        EXPECT_EQ(t.q.edgeCount == 0, c.ignored) << std::hex << c.type << " " << c.attack;
        EXPECT_TRUE(t.q.materials.ifTouchMaterial(0)) << "the wall's contact still counts";
        EXPECT_TRUE(t.q.responsive);
    }
}

TEST(HeroQueryRun, AnActorsLaterGeometriesCountAsTouchedAfterOneHit)
{
    constexpr uint32_t kIce = 1, kClimb = 2;
    herotest::ScriptedHero crate("crate");
    crate.start();
    crate.actor->setNoCollisionFlags(0);
    crate.actor->setCollision(new eActorCollision);
    eRef<eMaterial> ice(probescene::material(kIce)), climb(probescene::material(kClimb));
    // First a wall beside the hero, then a floor below it, which the hull
    // does not touch.
    probescene::wallAt(crate.actor, 10, -50, 200, ice, 100);
    probescene::floorAt(crate.actor, -20, climb, 100);
    eRef<eALBox> box(new eALBox);
    box->colliders.add(crate.actor);
    box->colliders.add(crate.actor);
    Query t;
    t.q.enemyKiller = new eEnemyKiller;
    t.q.continueAfterHit = 1;
    t.q.beginIsect();
    t.q.iterateColliders(box);
    t.q.closeIsect(0);
    EXPECT_EQ(t.q.groundState, 1);
    EXPECT_TRUE(t.q.materials.ifTouchMaterial(int(kIce)));
    EXPECT_TRUE(t.q.materials.ifTouchMaterial(int(kClimb)));
    // Every actor reached is listed, as often as it is reached.
    ASSERT_EQ(t.q.enemyKiller->enemies.count, 2);
    EXPECT_EQ(t.q.enemyKiller->enemies[0].get(), static_cast<Actor*>(crate.actor));

    // The same floor alone is traced without counting as touched.
    herotest::ScriptedHero alone("alone");
    alone.start();
    alone.actor->setNoCollisionFlags(0);
    alone.actor->setCollision(new eActorCollision);
    probescene::floorAt(alone.actor, -20, climb, 100);
    eRef<eALBox> only(new eALBox);
    only->colliders.add(alone.actor);
    t.q.beginIsect();
    t.q.iterateColliders(only);
    t.q.closeIsect(0);
    EXPECT_EQ(t.q.groundState, 1);
    EXPECT_FALSE(t.q.materials.ifTouchMaterial(int(kClimb)));
}

// ---- the plain cylinder node

TEST(PlainCylinderNode, RegisteredBoxedAndNeverHit)
{
    EXPECT_EQ(eSCylinder_ClassID, 0xCCCCC0u);
    eObject* made = eSCylinder::_TypeInfo.newObject();
    ASSERT_TRUE(made && made->instanceOf(&eSCylinder::_TypeInfo));
    eRef<eSCylinder> c(static_cast<eSCylinder*>(made));
    EXPECT_EQ(c->flags & NODE_PASS1, unsigned(NODE_PASS1));
    c->radius = 5;
    c->height = 20;
    c->recomputeBoxBound();
    EXPECT_FLOAT_EQ(c->getBoxBound().min.x, -5);
    EXPECT_FLOAT_EQ(c->getBoxBound().min.z, 0);
    EXPECT_FLOAT_EQ(c->getBoxBound().max.z, 20);
    Query t;
    EXPECT_EQ(c->isect(t.q), 0);
    EXPECT_FALSE(t.q.hitFlag);
}
