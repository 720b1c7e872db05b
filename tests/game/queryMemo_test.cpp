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
#include "collision/isectAction.h"
#include "game/hero/sphereResponseIA.h"
#include "heroHull.h"
#include "render/TriMesh.h"
#include "tracescene/traceScene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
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

// What differs between two outcomes, empty when nothing does.
std::string difference(const Outcome& got, const Outcome& want)
{
    if (got.itemCount != want.itemCount)
        return "item count";
    for (int i = 0; i <= want.itemCount && i <= eSphereResponseIA::MaxItems; ++i)
        if (std::memcmp(&got.items[i], &want.items[i], sizeof(eResponseItem)) != 0)
            return "item " + std::to_string(i);
    if (!same(got.response, want.response))
        return "response";
    if (got.hit != want.hit)
        return "hit flag";
    if (got.entered != want.entered || got.boxesMet != want.boxesMet || got.boxesMissed != want.boxesMissed)
        return "walk counts";
    return "";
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

// Spheres sliding over a random level as the swimmer's does, five sub-steps
// to a move, each pushed out by the response check returns for it; half the
// places of each round are those of the last round again, where things have
// moved since (objects, inner frames, corners edited in place), and half new
// ones.
template <class Check>
void slideSpheres(const tracescene::Scene& scene, tracescene::Random& rng, int rounds, Check check)
{
    std::vector<Spot> spots(40);
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < spots.size(); ++i)
            if (round == 0 || i % 2)
                spots[i] = {nearSurface(scene, rng), rng.uniform(5, 60),
                            ePoint3(rng.uniform(-6, 6), rng.uniform(-6, 6), rng.uniform(-3, 3))};
        for (int sphere = 0; sphere < int(spots.size()); ++sphere) {
            ePoint3 centre = spots[size_t(sphere)].at;
            const float radius = spots[size_t(sphere)].radius;
            const ePoint3 step = spots[size_t(sphere)].step;
            for (int sub = 0; sub < 5; ++sub) {
                const std::string where = "round " + std::to_string(round) + ", sphere " + std::to_string(sphere) +
                                          ", sub-step " + std::to_string(sub);
                const ePoint3 response = check(where, radius, centre);
                if (::testing::Test::HasFailure())
                    return;
                centre = centre + step + response;
            }
        }
        if (round % 2)
            tracescene::moveInnerFrames(scene, rng);
        else
            tracescene::moveThings(scene, rng);
    }
}

TEST(QueryMemo, SphereResponseAsWorkedOutAfreshWhileThingsMove)
{
    const tracescene::Scene scene = tracescene::build(4000, false, 7);
    tracescene::Random rng(17);
    // Kept for the whole test, so that what the memos keep lives across moves.
    eSphereResponseIA memo, fresh;
    long long items = 0;
    slideSpheres(scene, rng, 40, [&](const std::string& where, float radius, const ePoint3& centre) {
        const Outcome want = run(fresh, scene.root, radius, centre, false);
        const Outcome got = run(memo, scene.root, radius, centre, true);
        EXPECT_EQ(difference(got, want), "") << where;
        items += want.itemCount;
        return want.response;
    });
    EXPECT_GT(items, 2000);
}

// The sphere query that notes every triangle handed to its test, in order.
class RecordingSphere : public eSphereResponseIA {
public:
    std::vector<std::pair<const eTriMesh*, int>> tested;

    int processTri(eTriMesh* mesh, int t, int t1, int t2) override
    {
        tested.emplace_back(mesh, t);
        return eSphereResponseIA::processTri(mesh, t, t1, t2);
    }
};

// A query with a node test of its own, which enters no node: the walk must
// ask it, never make the plain test in its place.
class NodeRefusingSphere : public RecordingSphere {
public:
    int asked = 0;

    bool isectABBox(eABB&) override
    {
        ++asked;
        return false;
    }
};

// Turns the walk's shortcuts back on whatever a test does.
struct ShortcutsScope {
    ~ShortcutsScope() { eIsectAction_setWalkShortcuts(true); }
};

// The mesh walk's shortcuts (the node test made inline, the corners handed on
// to the triangle test) against the walk without them, over a random level
// whose objects move and whose corners are edited between rounds: the same
// triangles tested in the same order, the same items, response, flags and
// walk counts, bit for bit. A query with its own node test keeps it.
TEST(QueryMemo, SphereResponseAsWithoutTheWalkShortcutsWhileThingsMove)
{
    ShortcutsScope restore;
    const tracescene::Scene scene = tracescene::build(4000, false, 11);
    tracescene::Random rng(23);
    RecordingSphere with, without;
    NodeRefusingSphere refusing;
    long long tested = 0;
    slideSpheres(scene, rng, 30, [&](const std::string& where, float radius, const ePoint3& centre) {
        without.tested.clear();
        with.tested.clear();
        eIsectAction_setWalkShortcuts(false);
        const Outcome want = run(without, scene.root, radius, centre, false);
        eIsectAction_setWalkShortcuts(true);
        const Outcome got = run(with, scene.root, radius, centre, false);
        EXPECT_EQ(difference(got, want), "") << where;
        EXPECT_EQ(with.tested, without.tested) << where;
        tested += static_cast<long long>(without.tested.size());
        // Only a mesh without a tree reaches a triangle without a node.
        refusing.asked = 0;
        const Outcome refused = run(refusing, scene.root, radius, centre, false);
        EXPECT_EQ(refused.entered, 0u) << where;
        EXPECT_GT(refusing.asked, 0) << where;
        return want.response;
    });
    EXPECT_GT(tested, 5000);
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
