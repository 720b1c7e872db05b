// The hero query's resolution of its merged contact edges into the wall
// push-out (the passes, the acute-corner escape, unlock and lock), the
// combined wall normal, and the ground and ceiling responses by mode.
#include "game/hero/hshape_tri.h"
#include "game/hero/nodes.h"
#include "heroHull.h"
#include "probeScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using probescene::P;

namespace {

// A query at the origin whose merged list is exactly the edges given, in
// that order (the order closeIsect's sort would give: farthest line first).
struct Resolve {
    eRef<eHShape> hull{herotest::defaultHull()};
    eMurokIA q;
    explicit Resolve(const std::vector<eEdge>& edges, const ePoint3& at = P(0, 0, 0))
    {
        herotest::bindQuery(q, hull);
        q.setPosition(at);
        q.beginIsect();
        q.closeIsect(0);
        for (size_t i = 0; i < edges.size(); ++i)
            eMurokIA::_wallEdge[i] = edges[i];
        q.edgeCount = int(edges.size());
    }
    const eEdge& edge(int i) const { return eMurokIA::_wallEdge[i]; }
    // A traced point of this state, z above the position.
    void traced(int slot, int state, float z)
    {
        (slot == eMurokIA::GROUND ? q.groundState : slot == eMurokIA::MIDDLE ? q.middleState : q.ceilState) = state;
        q.tracedPoints[slot] = q.position + P(0, 0, z);
    }
};

// A wall edge from a to b (z 50) with the hull radius 30.
eEdge edge(float ax, float ay, float bx, float by, uint32_t slice = eEdge::CYLINDER)
{
    eEdge e;
    e.p0 = P(ax, ay, 50);
    e.p1 = P(bx, by, 50);
    e.flags = eEdge::ACTIVE | slice;
    e.radius = 30;
    return e;
}

} // namespace

// ---- the wall

TEST(HullWall, OneEdgePushes)
{
    struct Case {
        const char* what;
        eEdge e;
        ePoint3 start;
        ePoint3 push; // the response
    };
    const float corner = std::sqrt(900.0f - 100.0f) - 20.0f;
    const Case cases[] = {
        {"on the segment, 10 away: 20 back", edge(10, -50, 10, 50), P(0, 0, 0), P(-20, 0, 0)},
        {"the other way round", edge(10, 50, 10, -50), P(0, 0, 0), P(-20, 0, 0)},
        // The projection falls beyond the segment's end (20, 10): the
        // corner is put on the hull's circle.
        {"at an end", edge(20, 10, 20, 100), P(0, 0, 0), P(-corner, 0, 0)},
        {"an end beyond the radius", edge(20, 25, 20, 100), P(0, 0, 0), P(0, 0, 0)},
        {"the start vector is kept, without z", edge(10, -50, 10, 50), P(0, 3, 7), P(-20, 3, 0)},
        {"a centre already past the line", edge(10, -50, 10, 50), P(25, 0, 0), P(25, 0, 0)},
        {"a line 30 away", edge(30, -50, 30, 50), P(0, 0, 0), P(0, 0, 0)},
    };
    for (const Case& c : cases) {
        Resolve r({c.e});
        r.q.computeWallResponse(P(0, 0, 0), c.start);
        EXPECT_NEAR(r.q.getResponse().x, c.push.x, 1e-5) << c.what;
        EXPECT_NEAR(r.q.getResponse().y, c.push.y, 1e-5) << c.what;
        EXPECT_EQ(r.q.getResponse().z, c.push.z) << c.what;
        // A push resolves the edge: later passes add nothing.
        const bool pushed = c.push.x != c.start.x;
        EXPECT_EQ(bool(r.edge(0).flags & eEdge::ACTIVE), !pushed) << c.what;
        EXPECT_FALSE(r.q.isAcuteEdgesSet()) << c.what;
    }
    // After the push the corner lies on the circle.
    Resolve r({edge(20, 10, 20, 100)});
    r.q.computeWallResponse(P(0, 0, 0), P(0, 0, 0));
    const ePoint3 pc = r.q.getResponse();
    EXPECT_NEAR(std::hypot(20 - pc.x, 10 - pc.y), 30, 1e-4);
    // No edges: the start vector.
    Resolve none({});
    none.q.computeWallResponse(P(0, 0, 0), P(1, 2, 3));
    EXPECT_FLOAT_EQ(none.q.getResponse().y, 2);
    EXPECT_FLOAT_EQ(none.q.getResponse().z, 0);
}

TEST(HullWall, AcuteWedgeGivesTheBisector)
{
    // Two walls meeting 80 ahead at 40 degrees, their lines 27.4 from the
    // hero: the second still presses after the first has pushed.
    const float c = 100 * std::cos(0.34906585f), s = 100 * std::sin(0.34906585f);
    struct Case {
        const char* what;
        eEdge a, b;
    };
    const Case cases[] = {
        {"both drawn from the tip", edge(80, 0, 80 - c, s, eEdge::LOWER_CONE), edge(80, 0, 80 - c, -s)},
        {"the first drawn towards it", edge(80 - c, s, 80, 0, eEdge::LOWER_CONE), edge(80, 0, 80 - c, -s)},
        {"both drawn towards it", edge(80 - c, s, 80, 0, eEdge::LOWER_CONE), edge(80 - c, -s, 80, 0)},
    };
    for (const Case& k : cases) {
        Resolve r({k.a, k.b});
        r.q.computeWallResponse(P(0, 0, 0), P(0, 0, 0));
        EXPECT_TRUE(r.q.isAcuteEdgesSet()) << k.what;
        EXPECT_FALSE(r.q.isLocked()) << k.what;
        EXPECT_NEAR(r.q.getResponse().x, -1, 1e-6) << k.what;
        EXPECT_NEAR(r.q.getResponse().y, 0, 1e-6) << k.what;
        EXPECT_TRUE(r.q.acuteLowerCone) << k.what;
        EXPECT_FALSE(r.q.acuteUpperCone) << k.what;
        // A swap is written back to the pool: both now run from the tip.
        EXPECT_FLOAT_EQ(r.edge(0).p0.x, 80) << k.what;
        EXPECT_FLOAT_EQ(r.edge(1).p0.x, 80) << k.what;
    }
}

TEST(HullWall, UnlockInTheFirstPassLockInTheSecond)
{
    // Walls 25 to either side (the second pushes back against the first:
    // an acute pair escaping along -x), then a wall 5 behind the hero that
    // pushes along +x, against the escape. Farthest lines first; a short
    // edge 40 behind comes first and lies wholly behind the third wall.
    const eEdge behind = edge(-40, -10, -40, 10);
    const eEdge left = edge(100, -25, -100, -25), right = edge(100, 25, -100, 25);
    const eEdge back = edge(-5, -50, -5, 50);
    Resolve r({behind, left, right, back});
    r.q.unlockEnabled = true;
    r.q.computeResponse();
    EXPECT_EQ(r.q.unlockIndex, 3) << "the first pass unlocks";
    EXPECT_FALSE(r.q.isAcuteEdgesSet());
    EXPECT_FLOAT_EQ(r.q.getResponse().x, 0);
    EXPECT_FALSE(r.edge(0).flags & eEdge::ACTIVE) << "the edge behind is dropped";
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(r.edge(i).flags & eEdge::ACTIVE) << i;

    // The whole resolution: the second pass meets the same and locks.
    Resolve whole({behind, left, right, back});
    whole.q.computeWallResponse(P(0, 0, 0), P(0, 0, 0));
    EXPECT_TRUE(whole.q.isLocked());
    EXPECT_TRUE(whole.q.isAcuteEdgesSet());
    EXPECT_FLOAT_EQ(whole.q.getResponse().x, 0);
    EXPECT_FLOAT_EQ(whole.q.getResponse().y, 0);
    EXPECT_FALSE(whole.edge(0).flags & eEdge::ACTIVE);

    // A third wall whose push runs along the escape neither locks nor
    // moves the hero.
    Resolve ahead({left, right, edge(5, -50, 5, 50)});
    ahead.q.computeWallResponse(P(0, 0, 0), P(0, 0, 0));
    EXPECT_FALSE(ahead.q.isLocked());
    EXPECT_FLOAT_EQ(ahead.q.getResponse().x, -1);
}

TEST(HullWall, CombinedNormalPointsIntoTheObstacles)
{
    eEdge a = edge(10, -50, 10, 50), b = edge(-50, 10, 50, 10);
    a.normal = P(-1, 0, 0); // facing the hero
    b.normal = P(0, 1, 0);  // facing away
    Resolve r({a, b});
    r.q.computeWallResponse(P(0, 0, 0), P(0, 0, 0));
    const ePoint3 n = r.q.computeCombinedNormal();
    EXPECT_NEAR(n.x, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(n.y, std::sqrt(0.5f), 1e-6);
    EXPECT_FLOAT_EQ(n.z, 0);
    Resolve none({});
    EXPECT_FLOAT_EQ(none.q.computeCombinedNormal().x, 0);
}

// ---- ground and ceiling

TEST(HullGround, ResponseByMode)
{
    const float slope = std::sqrt(1 - 0.5f * 0.5f); // 60 degrees from level
    struct Case {
        const char* what;
        int mode;
        float stepLimit, dz;
        int middle; // state of a middle point at middleZ
        float middleZ;
        int ground; // state of a ground point at groundZ, normal (slope, 0, 0.5) when steep
        float groundZ;
        int groundType; // before; -1 untouched
        ePoint3 response;
        int type;
    };
    const Case cases[] = {
        {"walkable 12 below", 0, 0.1f, 0, 0, 0, 1, -12, 3, P(0, 0, -12), 3},
        {"walkable 16 below", 0, 0.1f, 0, 0, 0, 1, -16, 3, P(0, 0, 0), -1},
        {"walkable 12 above", 0, 0.1f, 0, 0, 0, 1, 12, 3, P(0, 0, 12), 3},
        {"mode -1: the step limit", -1, 20, 0, 0, 0, 1, -18, 3, P(0, 0, -18), 3},
        {"mode -1: beyond it", -1, 0.1f, 0, 0, 0, 1, -1, 3, P(0, 0, 0), -1},
        {"steep, mode -1, a fall of 20: slide 15", -1, 0.1f, -20, 0, 0, 2, -5, 3,
         P(15 * 0.5f * slope / slope, 0, -15 * slope), -5},
        {"steep, mode -1, rising: slide back", -1, 0.1f, 4, 0, 0, 2, -5, 3, P(-4 * 0.5f, 0, 4 * slope), -5},
        {"steep, mode -1, 11 below", -1, 0.1f, -20, 0, 0, 2, -11, 3, P(0, 0, 0), -1},
        {"steep, mode 1, above", 1, 0.1f, 0, 0, 0, 2, 2, 3, P(0, 0, 0), -5},
        {"steep, mode 1, below", 1, 0.1f, 0, 0, 0, 2, -2, 3, P(0, 0, 0), -1},
        {"steep, mode 0, 15 below", 0, 0.1f, 0, 0, 0, 2, -15, 3, P(0, 0, -15), -5},
        {"steep, mode 0, 16 below", 0, 0.1f, 0, 0, 0, 2, -16, 3, P(0, 0, 0), -1},
        {"walkable middle 29 up", 0, 0.1f, 0, 1, 29, 1, -5, 3, P(0, 0, 29), 3},
        {"steep middle 29 up", 0, 0.1f, 0, 2, 29, 1, -5, 3, P(0, 0, 0), -5},
        {"a middle 30 up falls through", 0, 0.1f, 0, 1, 30, 1, -5, 3, P(0, 0, -5), 3},
        {"no ground", 0, 0.1f, 0, 0, 0, 0, 0, 3, P(0, 0, 0), -1},
        {"no ground, a hurting type stays", 0, 0.1f, 0, 0, 0, 0, 0, 0x20000006, P(0, 0, 0), 0x20000006},
    };
    for (const Case& c : cases) {
        Resolve r({}, P(0, 0, 100));
        r.traced(eMurokIA::MIDDLE, c.middle, c.middleZ);
        r.traced(eMurokIA::GROUND, c.ground, c.groundZ);
        r.q.groundNormal = c.ground == 2 ? P(slope, 0, 0.5f) : P(0, 0, 1);
        r.q.groundType = c.groundType;
        r.q.computeGroundResponse(P(0, 0, 100), c.dz, c.mode, c.stepLimit);
        EXPECT_NEAR(r.q.getGroundResponse().x, c.response.x, 1e-5) << c.what;
        EXPECT_NEAR(r.q.getGroundResponse().y, c.response.y, 1e-5) << c.what;
        EXPECT_NEAR(r.q.getGroundResponse().z, c.response.z, 1e-5) << c.what;
        EXPECT_EQ(r.q.getGroundType(), c.type) << c.what;
    }
}

TEST(HullCeiling, ResponseBothForms)
{
    struct Case {
        const char* what;
        int middle;
        float middleZ;
        int ceil;
        float ceilZ;
        float h; // 0: the hull's own height (115)
        float response;
        int type;
    };
    const Case cases[] = {
        {"100 above a hull 115 high", 0, 0, 1, 100, 0, -15, 7},
        {"120 above", 0, 0, 1, 120, 0, 0, -1},
        {"exactly the hull's height", 0, 0, 1, 115, 0, 0, 7},
        {"a given height", 0, 0, 1, 100, 110, -10, 7},
        {"above a given height", 0, 0, 1, 100, 90, 0, -1},
        {"a walkable middle point over 60 up", 1, 61, 1, 100, 0, -54, 7},
        {"a middle point 60 up is no ceiling", 1, 60, 1, 100, 0, -15, 7},
        {"no ceiling", 0, 0, 0, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        Resolve r({}, P(0, 0, 100));
        r.traced(eMurokIA::MIDDLE, c.middle, c.middleZ);
        r.traced(eMurokIA::CEIL, c.ceil, c.ceilZ);
        r.q.ceilType = 7;
        if (c.h)
            r.q.computeCeilResponse(P(0, 0, 100), c.h);
        else
            r.q.computeCeilResponse(P(0, 0, 100));
        EXPECT_FLOAT_EQ(r.q.getCeilResponse().z, c.response) << c.what;
        EXPECT_EQ(r.q.getCeilType(), c.type) << c.what;
    }
}
