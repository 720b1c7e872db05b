// The hero's queries keep what one triangle in one frame gives (its planes,
// its corners carried into world space) and the local sphere of a frame, for
// the next visit; the reference is the same queries working everything out
// afresh at every visit. Over random levels whose objects move (to frames of
// zero scale and unnormalised rotations too) and whose corners are edited in
// place between rounds, a sphere sliding in sub-steps as the swimmer's does
// gives the same items, response, flags and walk counts bit for bit, and the
// hero's query walking about the level the same traced points, states and
// contact edges.
#include "collision/TriCorners.h"
#include "game/hero/sphereResponseIA.h"
#include "heroHull.h"
#include "render/TriMesh.h"
#include "tracescene/traceScene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Outcome {
    int itemCount;
    eResponseItem items[eSphereResponseIA::MaxItems + 1];
    ePoint3 response;
    bool hit;
    unsigned entered, boxesMet, boxesMissed;
};

// One run of the query from the scene's root, the memos on or off.
Outcome run(eSphereResponseIA& q, eNode* root, float radius, const ePoint3& centre, bool memo)
{
    setTriMemoEnabled(memo);
    const ABStat before = abstat;
    q.initialize(radius, centre);
    q.hitFlag = false;
    q.action(root);
    q.computeResponse();
    Outcome o;
    o.itemCount = q.itemCount;
    // The work slot after the stored items too: a test that stops early
    // leaves in it what it wrote.
    for (int i = 0; i <= q.itemCount && i <= eSphereResponseIA::MaxItems; ++i)
        o.items[i] = q.items[i];
    o.response = q.response;
    o.hit = q.hitFlag;
    o.entered = abstat.isectABBox - before.isectABBox;
    o.boxesMet = abstat.triBoxCountS - before.triBoxCountS;
    o.boxesMissed = abstat.triBoxCountF - before.triBoxCountF;
    setTriMemoEnabled(true);
    return o;
}

bool same(const ePoint3& a, const ePoint3& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Where a query runs, with the sphere's radius and the step of each run.
struct Spot {
    ePoint3 at;
    float radius;
    ePoint3 step;
};

// Where to put a sphere: by a random corner of a random mesh, in the world.
ePoint3 nearSurface(const tracescene::Scene& scene, tracescene::Random& rng)
{
    eTriMesh* mesh = scene.meshes[rng.next() % scene.meshes.size()];
    const eGeoSet* set = mesh->getGeoSet();
    const e3fXArray* positions = set->positions[set->currentBuffer];
    ePoint3 at;
    tracescene::frameOf(mesh).toMatrix4().xform43(at, positions->data[rng.next() % unsigned(positions->count)]);
    return at + ePoint3(rng.uniform(-20, 20), rng.uniform(-20, 20), rng.uniform(-20, 20));
}

TEST(QueryMemo, SphereResponseAsWorkedOutAfreshWhileThingsMove)
{
    const tracescene::Scene scene = tracescene::build(4000, false, 7);
    tracescene::Random rng(17);
    // Kept for the whole test, so that what the memos keep lives across moves.
    eSphereResponseIA memo, fresh;
    std::vector<Spot> spots(40);
    long long items = 0;
    for (int round = 0; round < 40; ++round) {
        // Half the places of the last round again, where things have moved
        // since, and half new ones.
        for (size_t i = 0; i < spots.size(); ++i)
            if (round == 0 || i % 2)
                spots[i] = {nearSurface(scene, rng), rng.uniform(5, 60),
                                    ePoint3(rng.uniform(-6, 6), rng.uniform(-6, 6), rng.uniform(-3, 3))};
        for (int sphere = 0; sphere < int(spots.size()); ++sphere) {
            ePoint3 centre = spots[size_t(sphere)].at;
            const float radius = spots[size_t(sphere)].radius;
            const ePoint3 step = spots[size_t(sphere)].step;
            // Five sub-steps of one move, each pushed out as the swimmer is.
            for (int sub = 0; sub < 5; ++sub) {
                const Outcome want = run(fresh, scene.root, radius, centre, false);
                const Outcome got = run(memo, scene.root, radius, centre, true);
                const std::string where = "round " + std::to_string(round) + ", sphere " + std::to_string(sphere) +
                                          ", sub-step " + std::to_string(sub);
                ASSERT_EQ(got.itemCount, want.itemCount) << where;
                for (int i = 0; i <= want.itemCount && i <= eSphereResponseIA::MaxItems; ++i)
                    ASSERT_EQ(std::memcmp(&got.items[i], &want.items[i], sizeof(eResponseItem)), 0)
                        << where << ", item " << i;
                ASSERT_TRUE(same(got.response, want.response)) << where;
                ASSERT_EQ(got.hit, want.hit) << where;
                ASSERT_EQ(got.entered, want.entered) << where;
                ASSERT_EQ(got.boxesMet, want.boxesMet) << where;
                ASSERT_EQ(got.boxesMissed, want.boxesMissed) << where;
                items += want.itemCount;
                centre = centre + step + want.response;
            }
        }
        if (round % 2)
            tracescene::moveInnerFrames(scene, rng);
        else
            tracescene::moveThings(scene, rng);
    }
    EXPECT_GT(items, 2000);
}

// What the hero's query leaves after closeIsect.
struct HeroOutcome {
    ePoint3 traced[3];
    int states[3];
    ePoint3 groundNormal, ceilNormal;
    int groundType, ceilType;
    int edgeCount;
    eEdge edges[eMurokIA::MERGED_POOL];
    bool hit;
};

HeroOutcome runHero(eMurokIA& q, eNode* root, const ePoint3& at, bool memo)
{
    setTriMemoEnabled(memo);
    q.setPosition(at);
    q.beginIsect();
    q.hitFlag = false;
    q.action(root);
    q.closeIsect(0);
    setTriMemoEnabled(true);
    HeroOutcome o;
    for (int i = 0; i < 3; ++i)
        o.traced[i] = q.tracedPoints[i];
    o.states[0] = q.ceilState, o.states[1] = q.middleState, o.states[2] = q.groundState;
    o.groundNormal = q.groundNormal;
    o.ceilNormal = q.ceilNormal;
    o.groundType = q.groundType;
    o.ceilType = q.ceilType;
    o.edgeCount = q.edgeCount;
    for (int i = 0; i < q.edgeCount; ++i)
        o.edges[i] = eMurokIA::_wallEdge[i];
    o.hit = q.hitFlag;
    return o;
}

TEST(QueryMemo, HeroQueryAsWorkedOutAfreshWhileThingsMove)
{
    const tracescene::Scene scene = tracescene::build(4000, false, 9);
    tracescene::Random rng(19);
    eRef<eHShape> hull(herotest::defaultHull());
    eMurokIA memo, fresh;
    herotest::bindQuery(memo, hull);
    herotest::bindQuery(fresh, hull);
    std::vector<Spot> spots(30);
    long long edges = 0;
    for (int round = 0; round < 40; ++round) {
        for (size_t i = 0; i < spots.size(); ++i)
            if (round == 0 || i % 2)
                spots[i] = {nearSurface(scene, rng) - ePoint3(0, 0, 40), 0,
                                    ePoint3(rng.uniform(-8, 8), rng.uniform(-8, 8), rng.uniform(-2, 2))};
        for (int walk = 0; walk < int(spots.size()); ++walk) {
            ePoint3 at = spots[size_t(walk)].at;
            const ePoint3 step = spots[size_t(walk)].step;
            // The queries of a few frames of a walk.
            for (int frame = 0; frame < 4; ++frame) {
                const HeroOutcome want = runHero(fresh, scene.root, at, false);
                const HeroOutcome got = runHero(memo, scene.root, at, true);
                const std::string where = "round " + std::to_string(round) + ", walk " + std::to_string(walk) +
                                          ", frame " + std::to_string(frame);
                for (int i = 0; i < 3; ++i) {
                    ASSERT_TRUE(same(got.traced[i], want.traced[i])) << where << ", traced point " << i;
                    ASSERT_EQ(got.states[i], want.states[i]) << where << ", state " << i;
                }
                ASSERT_TRUE(same(got.groundNormal, want.groundNormal)) << where;
                ASSERT_TRUE(same(got.ceilNormal, want.ceilNormal)) << where;
                ASSERT_EQ(got.groundType, want.groundType) << where;
                ASSERT_EQ(got.ceilType, want.ceilType) << where;
                ASSERT_EQ(got.edgeCount, want.edgeCount) << where;
                for (int i = 0; i < want.edgeCount; ++i) {
                    const eEdge &a = got.edges[i], &b = want.edges[i];
                    ASSERT_TRUE(same(a.p0, b.p0) && same(a.p1, b.p1) && same(a.normal, b.normal) &&
                                a.flags == b.flags && std::memcmp(&a.radius, &b.radius, sizeof a.radius) == 0 &&
                                a.projX == b.projX && a.projY == b.projY && a.projT == b.projT &&
                                a.projInside == b.projInside)
                        << where << ", edge " << i;
                }
                ASSERT_EQ(got.hit, want.hit) << where;
                edges += want.edgeCount;
                at = at + step;
            }
        }
        if (round % 2)
            tracescene::moveInnerFrames(scene, rng);
        else
            tracescene::moveThings(scene, rng);
    }
    EXPECT_GT(edges, 500);
}

} // namespace
