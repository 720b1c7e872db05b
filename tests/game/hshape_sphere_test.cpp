// The hero query against spheres: sphere nodes (the rims and sides of both
// cones, the cylinder band, the trace of the upper half, attacks on
// destroyable spheres, the warning and the diagnostic of an unknown case)
// and actors' sphere gadgets ("heroResponse", "canStandOn").
#include "collision/QueryShapes.h"
#include "core/Logf.h"
#include "game/combat/combat.h"
#include "game/hero/hshape_tri.h"
#include "shapeRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using probescene::P;

namespace {

constexpr uint32_t kDestroyable = 0x80000000, kHurtObject = 0x20000007;

using DestroyableSph = herotest::Destroyable<eSphNode>;

// Sphere nodes and gadgets in the rig.
struct SphRig : herotest::ShapeRig {
    DestroyableSph* node(const ePoint3& centre, float r, uint32_t type = 0, const char* name = "ball")
    {
        auto* s = new DestroyableSph;
        s->setName(name);
        s->radius = r;
        return place(s, eSRP(eQuat(0, 0, 0, 1), centre, 1), type);
    }
    eCollisionSphere* gadget(const ePoint3& c, float r, bool heroResponse, bool canStandOn)
    {
        auto* s = new eCollisionSphere;
        s->r = r;
        return actorWith(s, c, heroResponse, canStandOn);
    }
};

ePoint3 baseOf(const eEdge& e)
{
    return (e.p0 + e.p1) * 0.5f;
}

} // namespace

// ---- sphere nodes

TEST(HullSphereNode, SlicesItMeets)
{
    // The hull: lower cone from its apex at 15 to its rim (radius 30) at 40,
    // cylinder to 95, upper cone from its rim at 95 to its apex at 115.
    struct Case {
        const char* what;
        ePoint3 c;
        float r;
        size_t edges;
        float baseX, baseZ, radius; // of the edge
    };
    // Across the apex: the foot of the centre on the cone's side is 9.8361
    // above the apex, where the cone is 11.803 wide.
    const float side = 20 - std::sqrt(225 - 9.8361f * 9.8361f);
    const Case cases[] = {
        // The band's edge stands where the line from the sphere's centre to the
        // cylinder's base centre leaves the sphere.
        {"within the cylinder's height, beside it", P(40, 0, 60), 10, 1, 34.72136f * 40 / 44.72136f,
         40 + 34.72136f * 20 / 44.72136f, 30},
        {"across the lower rim, near", P(35, 0, 40), 10, 1, 25, 40, 30},
        {"across the lower rim, beyond R + r", P(41.5f, 0, 40), 10, 0, 0, 0, 0},
        {"across the lower apex", P(20, 0, 15), 15, 1, side, 24.8361f, 11.8033f},
        {"wholly between the lower apex and rim", P(22, 0, 30), 6, 1, 0, 0, 0},
        // Left to us: the upper cone is tested in the same band.
        {"wholly between the upper rim and apex", P(22, 0, 105), 6, 1, 0, 0, 0},
        {"across the upper apex", P(10, 0, 115), 8, 1, 0, 0, 0},
        {"above the hull", P(0, 0, 130), 10, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SphRig r;
        r.node(c.c, c.r);
        const unsigned visits = eMurokIA_isectSphNode;
        r.run();
        EXPECT_EQ(eMurokIA_isectSphNode, visits + 1) << c.what;
        const std::vector<eEdge> edges = r.edges();
        ASSERT_EQ(edges.size(), c.edges) << c.what;
        EXPECT_EQ(r.q.resultFlag, c.edges > 0) << c.what;
        EXPECT_EQ(r.q.materials.ifTouchMaterial(0), c.edges > 0) << c.what;
        if (c.edges == 0)
            continue;
        EXPECT_EQ(edges[0].flags, 0x5u) << c.what;
        if (c.radius == 0)
            continue;
        EXPECT_NEAR(baseOf(edges[0]).x, c.baseX, 0.01) << c.what;
        EXPECT_NEAR(baseOf(edges[0]).z, c.baseZ, 0.01) << c.what;
        EXPECT_NEAR(edges[0].radius, c.radius, 0.01) << c.what;
    }
}

TEST(HullSphereNode, UnknownConeCaseIsLogged)
{
    // Its top exactly at the lower rim's level, its bottom above the apex:
    // none of the cases.
    std::ostringstream log;
    std::streambuf* old = logStream().rdbuf(log.rdbuf());
    SphRig r;
    r.node(P(20, 0, 35), 5);
    r.run();
    logStream().rdbuf(old);
    EXPECT_EQ(log.str(), " --- unknown sphere cone case ---\n"
                         " top Sphere : 40\n"
                         " bot Sphere : 30\n"
                         " center.z   : 15\n"
                         " H          : 25\n"
                         " sph center : (20, 0, 35)\n"
                         " sph R      : 5\n");
    EXPECT_TRUE(r.edges().empty());
}

TEST(HullSphereNode, TopTracedAndAttacks)
{
    struct Case {
        const char* what;
        ePoint3 c;
        uint32_t type;
        int attack;
        size_t edges;
        int destroys, ceil;
    };
    // A ball over the hero's head within the cylinder's height: an edge, and
    // its top 68.66 up is the ceiling.
    const Case cases[] = {
        {"plain", P(5, 0, 60), 0, 0, 1, 0, 1},
        {"destroyable, attacked", P(5, 0, 60), kDestroyable, 1, 0, 1, 0},
        {"destroyable, no attack", P(5, 0, 60), kDestroyable, 0, 1, 0, 1},
        {"plain, attacked", P(5, 0, 60), 0, 1, 1, 0, 1},
        {"hurting: no edge, traced", P(5, 0, 60), kHurtObject, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SphRig r;
        r.q.enemyKiller = new eEnemyKiller;
        r.q.enemyKiller->attackType = c.attack;
        DestroyableSph* s = r.node(c.c, 10, c.type);
        testing::internal::CaptureStdout();
        r.run();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(r.edges().size(), c.edges) << c.what;
        EXPECT_EQ(s->destroys, c.destroys) << c.what;
        EXPECT_EQ(r.q.ceilState, c.ceil) << c.what;
        EXPECT_TRUE(r.q.materials.ifTouchMaterial(c.type)) << c.what;
        EXPECT_TRUE(r.q.responsive) << c.what;
        if (c.ceil) {
            EXPECT_NEAR(r.q.tracedPoints[eMurokIA::CEIL].z, 60 + std::sqrt(75.0f), 1e-4) << c.what;
        }
    }
    // Centred under the hero: its top, with an upright normal, is the ground.
    SphRig u;
    eSphNode* s = u.node(P(0, 0, -20), 10);
    u.run();
    ASSERT_EQ(u.q.groundState, 1);
    EXPECT_FLOAT_EQ(u.q.tracedPoints[eMurokIA::GROUND].z, -10);
    EXPECT_FLOAT_EQ(u.q.groundNormal.z, 1);
    EXPECT_EQ(u.q.getGroundOwner(), static_cast<eGeometry*>(s));
}

TEST(HullSphereNodeDeathTest, DestroyableWarningOncePerRun)
{
    // In a fresh process: whatever other tests warned does not count.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            testing::internal::CaptureStdout();
            for (int i = 0; i < 3; ++i) {
                SphRig r;
                r.node(P(40, 0, 60), 10, kDestroyable, i ? "other" : "first");
                r.run();
            }
            const std::string out = testing::internal::GetCapturedStdout();
            std::cerr << out << "end" << std::endl;
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "^WARNING : destroyable material on eSphNode\\[first\\]\n          some artifacts may ocurre\\.\\.\\.\nend\n$");
}

// ---- sphere gadgets

TEST(HullSphereGadget, HeroResponseAndStandingOn)
{
    struct Case {
        const char* what;
        ePoint3 c;
        float r;
        bool heroResponse, canStandOn;
        size_t edges;
        bool collision; // setIsHeroCollision(1)
        int ground;
    };
    const Case cases[] = {
        {"beside the cylinder", P(45, 0, 60), 20, true, false, 1, true, 0},
        {"no hero response: no edge, still a collision", P(45, 0, 60), 20, false, false, 0, true, 0},
        {"out of reach", P(70, 0, 60), 20, true, false, 0, false, 0},
        {"under the hero, stood on", P(0, 0, -20), 25, true, true, 0, false, 1},
        {"under the hero, stood on without a response", P(0, 0, -20), 25, false, true, 0, false, 0},
    };
    for (const Case& c : cases) {
        SphRig r;
        eCollisionSphere* s = r.gadget(c.c, c.r, c.heroResponse, c.canStandOn);
        const unsigned visits = eMurokIA_isectSphNode;
        r.run();
        const std::vector<eEdge> edges = r.edges();
        ASSERT_EQ(edges.size(), c.edges) << c.what;
        if (c.edges) {
            EXPECT_EQ(edges[0].flags, 0x5u) << c.what;
            EXPECT_FLOAT_EQ(baseOf(edges[0]).x, 25) << c.what;
            EXPECT_FLOAT_EQ(baseOf(edges[0]).z, 67.5f) << c.what;
            EXPECT_FLOAT_EQ(edges[0].radius, 30) << c.what;
        }
        EXPECT_EQ(bool(s->heroFlags & 1), c.collision) << c.what;
        EXPECT_EQ(r.q.groundState, c.ground) << c.what;
        if (c.ground) {
            EXPECT_FLOAT_EQ(r.q.tracedPoints[eMurokIA::GROUND].z, 5) << c.what;
            EXPECT_EQ(r.q.getGroundOwner(), nullptr) << c.what;
        }
        EXPECT_EQ(eMurokIA_isectSphNode, visits) << c.what;
        EXPECT_FALSE(r.q.materials.ifTouchMaterial(0)) << c.what;
    }
}
