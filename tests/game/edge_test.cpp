// The ledge finder: which edge of the edge lists passes in front of the
// detector point, what it reports in which space, and that the run ends at
// the first; and the climb-wall checker: the nearest (climbable) wall and
// the rotation that faces it.
#include "game/hero/edge.h"

#include "probeScene.h"
#include "script/Actor.h"
#include "script/collision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace probescene;

namespace {

testing::AssertionResult near(const ePoint3& a, const ePoint3& b, float tol = 1e-3f)
{
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

const eQuat kIdentity(0, 0, 0, 1);
// A quarter turn about z: +x to -y, +y to +x.
const eQuat kQuarter(ePoint3(0, 0, 1), 16384, true);

// The hero at the origin, the detector 30 ahead and 40 up, reach 15: an
// edge straight across at y = -30, z = 40 passes through it.
struct Ledge {
    eRef<TestScene> scene{new TestScene};
    eEdgeIsectAction probe;

    Ledge()
    {
        scene->setNoCollisionFlags(0);
        probe.detectorRadius = 15;
        probe.detectorOffset = P(0, -30, 40);
    }
    eGeoEdge* edge(const ePoint3& a, const ePoint3& b, eGroup* parent = nullptr)
    {
        return edges(parent ? parent : static_cast<eGroup*>(scene), {a, b});
    }
    void run() { scene->isect(probe); }
};

struct Expect {
    int node; // which node made (0, 1, ...), -1 none
    ePoint3 start, end, grab, normal;
};

TEST(EdgeIsect, AcceptanceTable)
{
    struct Case {
        const char* name;
        std::function<std::vector<eGeoEdge*>(Ledge&)> build;
        Expect expect;
    } cases[] = {
        {"straight across",
         [](Ledge& l) { return std::vector{l.edge(P(-50, -30, 40), P(50, -30, 40))}; },
         {0, P(-50, -30, 40), P(50, -30, 40), P(0, -30, 40), P(0, 1, 0)}},
        {"stored the other way: the ends swap with the normal",
         [](Ledge& l) { return std::vector{l.edge(P(50, -30, 40), P(-50, -30, 40))}; },
         {0, P(-50, -30, 40), P(50, -30, 40), P(0, -30, 40), P(0, 1, 0)}},
        {"behind the hero's side the normal still points at it",
         [](Ledge& l) {
             l.probe.detectorOffset = P(0, 30, 40);
             return std::vector{l.edge(P(-50, 30, 40), P(50, 30, 40))};
         },
         {0, P(50, 30, 40), P(-50, 30, 40), P(0, 30, 40), P(0, -1, 0)}},
        {"exactly 10 each side",
         [](Ledge& l) { return std::vector{l.edge(P(-10, -30, 40), P(10, -30, 40))}; },
         {0, P(-10, -30, 40), P(10, -30, 40), P(0, -30, 40), P(0, 1, 0)}},
        {"short on the left", [](Ledge& l) { return std::vector{l.edge(P(-9.99f, -30, 40), P(50, -30, 40))}; },
         {-1, {}, {}, {}, {}}},
        {"short on the right", [](Ledge& l) { return std::vector{l.edge(P(-50, -30, 40), P(9.99f, -30, 40))}; },
         {-1, {}, {}, {}, {}}},
        {"both ends on one side", [](Ledge& l) { return std::vector{l.edge(P(10, -30, 40), P(60, -30, 40))}; },
         {-1, {}, {}, {}, {}}},
        {"slanted across",
         [](Ledge& l) { return std::vector{l.edge(P(-20, -40, 40), P(20, -20, 40))}; },
         {0, P(-20, -40, 40), P(20, -20, 40), P(0, -30, 40), P(0.4472136f, -0.8944272f, 0) * -1.0f}},
        {"nearly along the view (tiny u.x)",
         [](Ledge& l) {
             l.probe.detectorRadius = 1e9f;
             return std::vector{l.edge(P(-10, -30, 40 - 1e8f), P(10, -30, 40 + 1e8f))};
         },
         {-1, {}, {}, {}, {}}},
        {"14 above the detector: in reach",
         [](Ledge& l) { return std::vector{l.edge(P(-50, -30, 54), P(50, -30, 54))}; },
         {0, P(-50, -30, 54), P(50, -30, 54), P(0, -30, 54), P(0, 1, 0)}},
        {"16 above: out of reach", [](Ledge& l) { return std::vector{l.edge(P(-50, -30, 56), P(50, -30, 56))}; },
         {-1, {}, {}, {}, {}}},
        {"the first acceptable edge wins",
         [](Ledge& l) {
             return std::vector{l.edge(P(-50, -30, 90), P(50, -30, 90)), l.edge(P(-50, -30, 45), P(50, -30, 45)),
                                l.edge(P(-50, -30, 40), P(50, -30, 40))};
         },
         {1, P(-50, -30, 45), P(50, -30, 45), P(0, -30, 45), P(0, 1, 0)}},
        {"first in the list wins",
         [](Ledge& l) {
             return std::vector{edges(l.scene, {P(-50, -30, 90), P(50, -30, 90), P(-50, -30, 45), P(50, -30, 45),
                                                P(-50, -30, 40), P(50, -30, 40)})};
         },
         {0, P(-50, -30, 45), P(50, -30, 45), P(0, -30, 45), P(0, 1, 0)}},
        {"turned hero",
         [](Ledge& l) {
             l.probe.heroRotation = kQuarter;
             return std::vector{l.edge(P(-30, -50, 40), P(-30, 50, 40))};
         },
         {0, P(-30, 50, 40), P(-30, -50, 40), P(-30, 0, 40), P(1, 0, 0)}},
        {"under a moved and scaled transform: points in its space",
         [](Ledge& l) {
             l.probe.heroPosition = P(100, 0, 0);
             eTransform* t = transform(l.scene, eSRP(kIdentity, P(100, 0, 0), 2));
             return std::vector{l.edge(P(25, -15, 20), P(-25, -15, 20), t)};
         },
         {0, P(-25, -15, 20), P(25, -15, 20), P(0, -15, 20), P(0, 1, 0)}},
        {"masked and disabled edge nodes are still searched",
         [](Ledge& l) {
             eGeoEdge* e = l.edge(P(-50, -30, 40), P(50, -30, 40));
             // A colliding sibling keeps the root in the queries.
             floorAt(l.scene, -1000);
             e->setNoCollisionFlags(0xFF);
             e->flags &= ~NODE_ENABLED;
             l.probe.setNoCollideMask(0xFFFF);
             return std::vector{e};
         },
         {0, P(-50, -30, 40), P(50, -30, 40), P(0, -30, 40), P(0, 1, 0)}},
        {"nothing inside an actor",
         [](Ledge& l) {
             auto* a = new Actor("a");
             l.scene->attachChild(a, -1);
             a->setNoCollisionFlags(0);
             a->setCollision(new eActorCollision);
             return std::vector{l.edge(P(-50, -30, 40), P(50, -30, 40), a)};
         },
         {-1, {}, {}, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ledge l;
        const std::vector<eGeoEdge*> nodes = c.build(l);
        l.run();
        EXPECT_FALSE(l.probe.isCollision());
        ASSERT_EQ(l.probe.found, c.expect.node >= 0);
        if (c.expect.node < 0) {
            EXPECT_EQ(l.probe.edgeNode, nullptr);
            continue;
        }
        EXPECT_EQ(l.probe.edgeNode, nodes[size_t(c.expect.node)]);
        EXPECT_TRUE(near(l.probe.edgeStart, c.expect.start));
        EXPECT_TRUE(near(l.probe.edgeEnd, c.expect.end));
        EXPECT_TRUE(near(l.probe.grabPoint, c.expect.grab));
        EXPECT_TRUE(near(l.probe.outwardNormal, c.expect.normal, 1e-6f));
    }
}

// Over the broad phase: the run stops at the first collider that yields an
// edge, so a later one is not even visited.
TEST(EdgeIsect, RunOverCollidersStopsAtFirstEdge)
{
    Ledge l;
    eGeoEdge* first = l.edge(P(-50, -30, 41), P(50, -30, 41));
    new eALBox(first, eBox3(P(-50, -31, 40), P(50, -29, 42)));
    auto* later = new Actor("later");
    l.scene->attachChild(later, -1);
    later->setNoCollisionFlags(0);
    new eALBox(later, eBox3(P(-5, -5, -5), P(5, 5, 5)));
    ProbeBox hero(l.scene);
    struct Spy : eEdgeIsectAction {
        int actors = 0;
        int isectActor(Actor* a) override { return ++actors, eEdgeIsectAction::isectActor(a); }
    } probe;
    probe.detectorRadius = 15;
    probe.detectorOffset = P(0, -30, 40);
    probe.iterateColliders(hero.around(eBox3(P(-60, -60, -60), P(60, 60, 60))));
    EXPECT_TRUE(probe.found);
    EXPECT_EQ(probe.edgeNode, first);
    EXPECT_EQ(probe.grabPoint.z, 41);
    EXPECT_EQ(probe.actors, 0);
}

// A list of an odd number of points: the last point has no partner, and the
// memory after it is never read as one.
TEST(EdgeIsect, OddListEndsAtItsCount)
{
    Ledge l;
    eGeoEdge* e = edges(l.scene, {P(0, 0, 0), P(1, 0, 0), P(-50, -30, 40), P(50, -30, 40)});
    // Three points listed; the fourth stays in memory behind the count.
    e->edges->count = 3;
    l.run();
    EXPECT_FALSE(l.probe.found);
    e->edges->count = 4;
}

// An edge whose parent matrix cannot be inverted is skipped: the grab point
// could not be carried into its space. A flattened placement (a non-unit
// rotation of rank one) keeps the edge's world ends those of an acceptable
// edge.
TEST(EdgeIsect, SingularParentSkipped)
{
    const eSRP flat(eQuat(0.5f, 0.5f, 0, 0), P(0, -30, 40), 1);
    const eMatrix4 m = flat.toMatrix4();
    ASSERT_EQ(m.det(), 0.0f);
    ePoint3 w0, w1;
    m.xform43(w0, P(-50, -50, 0));
    m.xform43(w1, P(50, 50, 0));

    Ledge control;
    control.edge(w0, w1);
    control.run();
    ASSERT_TRUE(control.probe.found) << "the same world edge is acceptable";

    Ledge l;
    eTransform* t = transform(l.scene, flat);
    l.edge(P(-50, -50, 0), P(50, 50, 0), t);
    l.run();
    EXPECT_FALSE(l.probe.found);
    EXPECT_EQ(l.probe.edgeNode, nullptr);
}

// ---- climb wall

struct Climb {
    eRef<TestScene> scene{new TestScene};
    eClimbWallChecker checker;

    Climb() { scene->setNoCollisionFlags(0); }
    void trace(const ePoint3& from, const ePoint3& to) { checker.trace(scene, from, to); }
};

constexpr uint32_t kClimbable = 2, kNormal = 0;

TEST(ClimbWall, NearestClimbable)
{
    struct Case {
        const char* name;
        bool climbableOnly;
        std::vector<std::pair<float, int>> walls; // y, type (-1: no material)
        bool found;
        float y;
    } cases[] = {
        {"nearest of two, far one first", true, {{-60, kClimbable}, {-30, kClimbable}}, true, -30},
        {"plain wall in front ignored", true, {{-30, kNormal}, {-60, kClimbable}}, true, -60},
        {"plain wall counts when any will do", false, {{-60, kClimbable}, {-30, kNormal}}, true, -30},
        {"no material never counts", false, {{-30, -1}, {-60, kNormal}}, true, -60},
        {"only plain walls", true, {{-30, kNormal}}, false, 0},
        {"beyond the segment", true, {{-120, kClimbable}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Climb s;
        for (auto [y, type] : c.walls)
            wallAt(s.scene, y, 0, 100, type < 0 ? nullptr : material(uint32_t(type)));
        s.checker.climbableOnly = c.climbableOnly;
        s.trace(P(0.5f, 0, 50), P(0.5f, -100, 50));
        EXPECT_FALSE(s.checker.isCollision());
        ASSERT_EQ(s.checker.found, c.found);
        if (c.found) {
            EXPECT_TRUE(near(s.checker.point, P(0.5f, c.y, 50), 1e-4f));
        }
    }
}

// The rotation turns the hero's forward axis (-y) towards the wall, to the
// 16-bit angle's precision, whichever way the wall's triangles face.
TEST(ClimbWall, RotationFacesTheWall)
{
    for (int deg = -180; deg < 180; deg += 30) {
        for (bool flipped : {false, true}) {
            SCOPED_TRACE(std::to_string(deg) + (flipped ? " flipped" : ""));
            Climb s;
            const float a = float(deg) * 3.14159265f / 180.0f;
            const ePoint3 toWall(std::sin(a), std::cos(a), 0);
            // A wall 30 away across the direction toWall, under a transform
            // that turns the plane y = 0 to face it.
            const eQuat turn = eQuat(ePoint3(0, 0, 1), int(float(deg) * 65536.0f / 360.0f) - (flipped ? 32768 : 0),
                                     true);
            eTransform* t = transform(s.scene, eSRP(turn, toWall * 30.0f, 1));
            wallAt(t, 0, -50, 50, material(kClimbable));
            s.checker.climbableOnly = true;
            s.trace(P(0, 0, 0), toWall * 100.0f);
            ASSERT_TRUE(s.checker.found);
            EXPECT_TRUE(near(s.checker.point, toWall * 30.0f, 1e-3f));
            EXPECT_TRUE(near(s.checker.rotation * P(0, -1, 0), toWall, 1e-3f));
        }
    }
}

// A horizontal surface is found but gives no facing: the rotation keeps
// its value, the identity for a new checker.
TEST(ClimbWall, HorizontalSurfaceKeepsRotation)
{
    Climb s;
    floorAt(s.scene, 0, material(kClimbable));
    s.checker.climbableOnly = true;
    s.trace(P(0.5f, 0.25f, 50), P(0.5f, 0.25f, -50));
    ASSERT_TRUE(s.checker.found);
    EXPECT_EQ(s.checker.point.z, 0);
    EXPECT_EQ(s.checker.rotation.x, 0);
    EXPECT_EQ(s.checker.rotation.y, 0);
    EXPECT_EQ(s.checker.rotation.z, 0);
    EXPECT_EQ(s.checker.rotation.w, 1);
}

} // namespace
