// The hero query against collision cylinders: the visit of a cylinder node
// (contact edges in two or three directions, the vertical trace, the
// material and attack rules), the visit of an actor's cylinder gadget
// ("heroResponse", "canStandOn"), and the segment trace of a node checked
// against Bullet's ray test of the same cylinder.
#include "collision/QueryShapes.h"
#include "game/combat/combat.h"
#include "game/hero/hshape_cyl.h"
#include "shapeRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#if PIM2_HAVE_BULLET
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>
#endif

using probescene::P;

namespace {

constexpr uint32_t kDestroyable = 0x80000000;

using DestroyableCyl = herotest::Destroyable<eCylNode>;

// A rotation that turns local z onto a world axis exactly: a third of a
// turn about a cube diagonal, whose quaternion's halves leave no rounding.
eQuat zOnto(const ePoint3& axis)
{
    for (int signs = 0; signs < 16; ++signs) {
        const auto half = [&](int bit) { return signs & (1 << bit) ? -0.5f : 0.5f; };
        const eQuat q(half(0), half(1), half(2), half(3));
        ePoint3 z;
        q.xform(z, P(0, 0, 1));
        if (z.x == axis.x && z.y == axis.y && z.z == axis.z)
            return q;
    }
    ADD_FAILURE() << "no third of a turn gives that axis";
    return eQuat(0, 0, 0, 1);
}

// Cylinder nodes and gadgets in the rig.
struct CylRig : herotest::ShapeRig {
    // A node of radius r and height h standing on the placement's origin
    // along its z axis.
    DestroyableCyl* node(const eSRP& placement, float r, float h, uint32_t type = 0)
    {
        auto* c = new DestroyableCyl;
        c->radius = r;
        c->height = h;
        return place(c, placement, type);
    }
    DestroyableCyl* upright(const ePoint3& base, float r, float h, uint32_t type = 0)
    {
        return node(eSRP(eQuat(0, 0, 0, 1), base, 1), r, h, type);
    }
    // An actor's upright cylinder gadget centred at c.
    eCollisionCylinder* gadget(const ePoint3& c, float r, float h, bool heroResponse, bool canStandOn)
    {
        auto* s = new eCollisionCylinder;
        s->r = r;
        s->h = h;
        return actorWith(s, c, heroResponse, canStandOn);
    }
};

int countFlags(const std::vector<eEdge>& edges, uint32_t flags)
{
    return int(std::count_if(edges.begin(), edges.end(), [&](const eEdge& e) { return e.flags == flags; }));
}

// The base point of an edge: the middle of its segment.
ePoint3 baseOf(const eEdge& e)
{
    return (e.p0 + e.p1) * 0.5f;
}

} // namespace

// ---- cylinder nodes

TEST(HullCylinderNode, UprightNodeGivesItsEdgesTwice)
{
    CylRig r;
    // Radius 20 at x 40, from z -50 to 150: its side at x 20 is inside the
    // hull's radius of 30 at every height.
    r.upright(P(40, 0, -50), 20, 200);
    const unsigned visits = eMurokIA_isectCylNode;
    r.run();
    EXPECT_EQ(eMurokIA_isectCylNode, visits + 1);
    const std::vector<eEdge> edges = r.edges();
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_EQ(countFlags(edges, eEdge::ACTIVE | eEdge::CYLINDER), 2);
    EXPECT_EQ(countFlags(edges, eEdge::ACTIVE | eEdge::LOWER_CONE), 2);
    for (const eEdge& e : edges) {
        EXPECT_FLOAT_EQ(baseOf(e).x, 20);
        EXPECT_FLOAT_EQ(e.normal.x, -1);
        EXPECT_FLOAT_EQ(e.radius, 30);
        // The cylinder slice keeps its first crossing (the top ray, 95);
        // the cone's ray runs at its top, 40.
        EXPECT_FLOAT_EQ(baseOf(e).z, e.flags & eEdge::CYLINDER ? 95 : 40);
    }
    EXPECT_TRUE(r.q.resultFlag);
    EXPECT_TRUE(r.q.materials.ifTouchMaterial(0));
    EXPECT_EQ(r.q.groundState + r.q.middleState + r.q.ceilState, 0) << "the trace passes beside it";
}

TEST(HullCylinderNode, LowNodeMeetsTheLowerCone)
{
    CylRig r;
    // Its top at 25 is below the hull's cylinder; the cone is 12 wide there
    // and the node's side 10 from the hull's axis.
    r.upright(P(25, 0, -50), 15, 75);
    r.run();
    const std::vector<eEdge> edges = r.edges();
    ASSERT_EQ(edges.size(), 2u);
    for (const eEdge& e : edges) {
        EXPECT_EQ(e.flags, eEdge::ACTIVE | eEdge::LOWER_CONE);
        EXPECT_FLOAT_EQ(baseOf(e).x, 10);
        EXPECT_FLOAT_EQ(baseOf(e).z, 25);
        EXPECT_FLOAT_EQ(e.radius, 12);
    }
}

TEST(HullCylinderNode, TiltedNodeIsProbedAlongItsAxis)
{
    CylRig r;
    // Lying along -x with its top cap at x 20, its axis 10 to the side of the
    // hull's: the ray along the axis meets the cap at y 0, the ray towards
    // the node's centre a little aside; the third, across, meets nothing.
    r.node(eSRP(zOnto(P(-1, 0, 0)), P(120, -10, 67.5f), 1), 20, 100);
    r.run();
    const std::vector<eEdge> edges = r.edges();
    ASSERT_EQ(edges.size(), 2u);
    std::vector<float> ys;
    for (const eEdge& e : edges) {
        EXPECT_EQ(e.flags, eEdge::ACTIVE | eEdge::CYLINDER);
        EXPECT_NEAR(e.normal.x, -1, 1e-6);
        EXPECT_NEAR(baseOf(e).x, 20, 1e-4);
        EXPECT_FLOAT_EQ(baseOf(e).z, 67.5f) << "from the rays at the rim heights";
        ys.push_back(baseOf(e).y);
    }
    std::sort(ys.begin(), ys.end());
    EXPECT_NEAR(ys[0], -20.0f / 7.0f, 1e-4);
    EXPECT_NEAR(ys[1], 0, 1e-4);
}

TEST(HullCylinderNode, TiltedNodeStraightAheadIsProbedOnceAcross)
{
    CylRig r;
    // Tipped 60 degrees about x towards the hero: seen from the hull, the
    // direction to its centre is its axis' own horizontal direction, so there
    // is no sideways direction left to probe, only a rounding residue.
    r.node(eSRP(eQuat(0.5f, 0, 0, 0.8660254f), P(0, 10, 20), 1), 15, 100);
    r.run();
    EXPECT_EQ(r.edges().size(), 2u);
    EXPECT_EQ(r.q.actorEdgeCount, 2);
}

TEST(HullCylinderNode, HullOnTheAxisUsesTheAxisEnds)
{
    CylRig r;
    // The node's axis runs through the hull's centre: the rim points are the
    // ends of the axis, and only rays at their height meet the cap.
    r.node(eSRP(zOnto(P(-1, 0, 0)), P(120, 0, 67.5f), 1), 20, 100);
    r.run();
    const std::vector<eEdge> edges = r.edges();
    ASSERT_EQ(edges.size(), 2u);
    for (const eEdge& e : edges) {
        EXPECT_NEAR(baseOf(e).x, 20, 1e-4);
        EXPECT_NEAR(baseOf(e).y, 0, 1e-4);
        EXPECT_FLOAT_EQ(baseOf(e).z, 67.5f);
    }
}

TEST(HullCylinderNode, MaterialExcludedFromBothIsIgnored)
{
    struct Case {
        bool noContacts, noTrace;
        size_t edges;
    };
    for (const Case& c : {Case{true, true, 0}, Case{true, false, 4}, Case{false, true, 4}}) {
        CylRig r;
        r.upright(P(40, 0, -50), 20, 200, 1);
        r.q.materials.setIfCheckMaterial(1, !c.noContacts);
        r.q.materials.setIfTraceMaterial(1, !c.noTrace);
        const unsigned visits = eMurokIA_isectCylNode;
        r.run();
        const bool ignored = c.edges == 0;
        EXPECT_EQ(r.edges().size(), c.edges);
        EXPECT_EQ(eMurokIA_isectCylNode, visits + (ignored ? 0 : 1));
        EXPECT_EQ(r.q.resultFlag, !ignored);
        EXPECT_EQ(r.q.materials.ifTouchMaterial(1), !ignored);
    }
}

TEST(HullCylinderNode, AttacksOnDestroyableNodes)
{
    struct Case {
        const char* what;
        int attack;
        uint32_t type;
        float x; // of the node's axis; its radius is 20
        size_t edges;
        int destroys;
    };
    const Case cases[] = {
        {"attack", 1, kDestroyable, 40, 0, 1},
        {"attack on a node met but not touched", 1, kDestroyable, 51, 0, 0},
        {"no attack", 0, kDestroyable, 40, 4, 0},
        {"attack on a plain node", 1, 0, 40, 4, 0},
        {"attack over", 7, kDestroyable, 40, 4, 0},
    };
    for (const Case& c : cases) {
        CylRig r;
        r.q.enemyKiller = new eEnemyKiller;
        r.q.enemyKiller->attackType = c.attack;
        DestroyableCyl* n = r.upright(P(c.x, 0, -50), 20, 200, c.type);
        r.run();
        EXPECT_EQ(r.edges().size(), c.edges) << c.what;
        EXPECT_EQ(n->destroys, c.destroys) << c.what;
        EXPECT_EQ(r.q.resultFlag, c.x == 40) << c.what;
        EXPECT_TRUE(r.q.edgeAccept) << c.what;
    }
}

TEST(HullCylinderNode, JumpAttackBreaksWhatIsUnderfoot)
{
    struct Case {
        const char* what;
        int attack;
        uint32_t type;
        int destroys;
        int groundState;
    };
    // A post whose top is 0.5 above the hero's position: both of its caps
    // are crossed below 1.0, yet it hears "destroy" once.
    const Case cases[] = {
        {"jump attack", 4, kDestroyable, 1, 0},
        {"standing on it", 0, kDestroyable, 0, 1},
        {"jump attack on a plain post", 4, 0, 0, 1},
    };
    for (const Case& c : cases) {
        CylRig r;
        r.q.enemyKiller = new eEnemyKiller;
        r.q.enemyKiller->attackType = c.attack;
        DestroyableCyl* n = r.upright(P(0, 0, -50), 20, 50.5f, c.type);
        r.run();
        EXPECT_EQ(n->destroys, c.destroys) << c.what;
        EXPECT_EQ(r.q.groundState, c.groundState) << c.what;
        if (c.groundState) {
            EXPECT_FLOAT_EQ(r.q.tracedPoints[eMurokIA::GROUND].z, 0.5f) << c.what;
            EXPECT_EQ(r.q.groundType, int(c.type)) << c.what;
        }
        EXPECT_TRUE(r.edges().empty()) << c.what;
    }
}

TEST(HullCylinderNode, ScaledNodeTracedForGround)
{
    CylRig r;
    // Radius 10 and height 20 scaled by 2, standing at z -60: its top is 20
    // below the hero, its bottom 60; the highest is the ground.
    r.node(eSRP(eQuat(0, 0, 0, 1), P(0, 0, -60), 2), 10, 20);
    r.run(P(0, 0, 0));
    ASSERT_EQ(r.q.groundState, 1);
    EXPECT_FLOAT_EQ(r.q.tracedPoints[eMurokIA::GROUND].z, -20);
    EXPECT_FLOAT_EQ(r.q.groundNormal.z, 1);
    EXPECT_EQ(r.q.getGroundOwner(), r.box->colliders[0]);
}

// ---- cylinder gadgets

TEST(HullCylinderGadget, HeroResponseGivesTheEdge)
{
    struct Case {
        float x; // of the gadget's axis; its radius is 20
        bool heroResponse;
        size_t edges;
        float baseX; // of the edge, on the gadget's surface seen from the hull
    };
    const Case cases[] = {{40, true, 1, 20}, {10, true, 1, 10}, {40, false, 0, 0}};
    for (const Case& c : cases) {
        CylRig r;
        eCollisionCylinder* s = r.gadget(P(c.x, 0, 67.5f), 20, 55, c.heroResponse, true);
        r.run();
        EXPECT_TRUE(r.q.resultFlag) << c.x;
        EXPECT_EQ(s->heroFlags & 1u, 1u) << c.x;
        EXPECT_EQ(r.q.groundState, 0) << "the hero is not above it";
        const std::vector<eEdge> edges = r.edges();
        ASSERT_EQ(edges.size(), c.edges) << c.x;
        if (c.edges) {
            EXPECT_FLOAT_EQ(baseOf(edges[0]).x, c.baseX);
            EXPECT_FLOAT_EQ(baseOf(edges[0]).z, 67.5f);
            EXPECT_FLOAT_EQ(edges[0].normal.x, -1);
            EXPECT_FLOAT_EQ(edges[0].radius, 30);
        }
    }
}

TEST(HullCylinderGadget, StandingOnItByHeight)
{
    struct Case {
        float top;
        bool heroResponse;
        int ground, middle, ceil;
        float groundZ;
    };
    // A gadget 20 high and 20 wide right under the hero, its top this high
    // above the hero's position.
    const Case cases[] = {
        {30, true, 1, 0, 0, 30},     {-5, true, 1, 0, 0, -5},    {45, true, 1, 1, 0, 25},
        {60, true, 0, 1, 1, 0},      {30, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CylRig r;
        eCollisionCylinder* s = r.gadget(P(5, 0, c.top - 10), 20, 20, c.heroResponse, true);
        r.run();
        EXPECT_EQ(r.q.groundState, c.ground) << c.top;
        EXPECT_EQ(r.q.middleState, c.middle) << c.top;
        EXPECT_EQ(r.q.ceilState, c.ceil) << c.top;
        if (c.ground) {
            EXPECT_FLOAT_EQ(r.q.tracedPoints[eMurokIA::GROUND].z, c.groundZ) << c.top;
        }
        if (c.top == 30) {
            EXPECT_EQ(s->heroFlags, 0u) << "ground without touching";
        }
    }
}

// ---- the segment trace of a node

namespace {

// Notes every crossing instead of keeping the nearest.
struct AllCrossings : eTraceCylinderAndGetClosest {
    std::vector<ePoint3> local;
    std::vector<ePoint3> normals;
    void hit(const ePoint3& point, const ePlane& plane) override
    {
        local.push_back(point);
        normals.push_back(plane.n);
        eTraceCylinderAndGetClosest::hit(point, plane);
    }
};

} // namespace

TEST(TraceCylinder, LimitsOfSidesAndCaps)
{
    struct Case {
        const char* what;
        ePoint3 from, to;
        int crossings;
    };
    // Radius 10, height 20, in the node's own frame.
    const Case cases[] = {
        {"across the side", P(-20, 0, 10), P(20, 0, 10), 2},
        {"along the bottom face", P(-20, 0, 0), P(20, 0, 0), 2},
        {"along the top face", P(-20, 0, 20), P(20, 0, 20), 2},
        {"down through both caps", P(3, 0, 30), P(3, 0, -10), 2},
        {"down the cap's rim", P(10, 0, 30), P(0 + 10, 0, -10), 0},
        {"stopping on the top cap", P(3, 0, 30), P(3, 0, 20), 1},
        {"short of the side", P(-20, 0, 10), P(-10.5f, 0, 10), 0},
        {"above it", P(-20, 0, 20.5f), P(20, 0, 20.5f), 0},
    };
    for (const Case& c : cases) {
        AllCrossings t;
        t.setPlacement(eSRP(eQuat(0, 0, 0, 1), P(0, 0, 0), 1));
        EXPECT_EQ(t.traceCylinder(c.from, c.to, 10, 20), 0);
        EXPECT_EQ(int(t.local.size()), c.crossings) << c.what;
    }
}

TEST(TraceCylinder, KeepsTheCrossingNearestTheAxis)
{
    eTraceCylinderAndGetClosest t;
    // Scaled by 2 and shifted: radius 20, from z 0 to 40 about (100, 0).
    t.setPlacement(eSRP(eQuat(0, 0, 0, 1), P(100, 0, 0), 2));
    t.referencePoint = P(60, 0, 0);
    t.traceCylinder(P(60, 0, 10), P(140, 0, 10), 10, 20);
    ASSERT_TRUE(t.found);
    EXPECT_NEAR(t.closestPoint.x, 80, 1e-4);
    EXPECT_NEAR(t.bestDistance, 20, 1e-4);
    EXPECT_NEAR(t.closestNormal.x, -1, 1e-6);
    // A later crossing as near is not taken.
    t.traceCylinder(P(60, 40, 10), P(60, -40, 10), 10, 20);
    EXPECT_NEAR(t.closestPoint.x, 80, 1e-4);
}

#if PIM2_HAVE_BULLET

namespace {

// The node as Bullet sees it: a cylinder about z centred half-way up, at the
// placement's world size, without a collision margin.
struct BulletCylinder {
    btCylinderShapeZ shape;
    btCollisionObject object;

    BulletCylinder(const eSRP& placement, float r, float h) : shape(btVector3(r, r, h / 2) * std::fabs(placement.scale))
    {
        shape.setMargin(0);
        const eMatrix4 m = placement.toMatrix4();
        const float s = placement.scale;
        // Rows of the engine's matrix are the images of the axes: Bullet's
        // basis holds them as columns.
        btMatrix3x3 basis(m.m[0] / s, m.m[4] / s, m.m[8] / s, m.m[1] / s, m.m[5] / s, m.m[9] / s, m.m[2] / s,
                          m.m[6] / s, m.m[10] / s);
        const ePoint3 c = placement * P(0, 0, h / 2);
        object.setCollisionShape(&shape);
        object.setWorldTransform(btTransform(basis, btVector3(c.x, c.y, c.z)));
    }
    // The fraction of the first crossing along from-to, or -1.
    float ray(const ePoint3& from, const ePoint3& to)
    {
        const btVector3 f(from.x, from.y, from.z), t(to.x, to.y, to.z);
        btCollisionWorld::ClosestRayResultCallback cb(f, t);
        btCollisionWorld::rayTestSingle(btTransform(btMatrix3x3::getIdentity(), f),
                                        btTransform(btMatrix3x3::getIdentity(), t), &object, &shape,
                                        object.getWorldTransform(), cb);
        return cb.hasHit() ? float(cb.m_closestHitFraction) : -1.0f;
    }
};

// How far a local point is from the cylinder's surface, and from its rims.
float surfaceDistance(const ePoint3& p, float r, float h)
{
    const float rho = std::sqrt(p.x * p.x + p.y * p.y);
    const float side = rho - r, cap = std::max(-p.z, p.z - h);
    if (side <= 0 && cap <= 0)
        return std::max(side, cap);
    return std::sqrt(std::max(side, 0.0f) * std::max(side, 0.0f) + std::max(cap, 0.0f) * std::max(cap, 0.0f));
}

// The segment's nearest approach to the axis lies on the side, within tol.
bool grazesSide(const ePoint3& f, const ePoint3& t, float r, float h, float tol)
{
    const ePoint3 d = t - f;
    const float dd = d.x * d.x + d.y * d.y;
    const float k = dd > 0 ? std::clamp(-(f.x * d.x + f.y * d.y) / dd, 0.0f, 1.0f) : 0.0f;
    const ePoint3 c = f + d * k;
    return std::fabs(std::sqrt(c.x * c.x + c.y * c.y) - r) < tol && c.z > -tol && c.z < h + tol;
}

float rimDistance(const ePoint3& p, float r, float h)
{
    const float rho = std::sqrt(p.x * p.x + p.y * p.y);
    return std::min(std::hypot(rho - r, p.z), std::hypot(rho - r, p.z - h));
}

} // namespace

TEST(TraceCylinder, AgreesWithBulletsRayTest)
{
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> u(-1, 1);
    int compared = 0, hits = 0, bulletOff = 0;
    for (int i = 0; i < 4000; ++i) {
        ePoint3 axis(u(rng), u(rng), u(rng));
        const float angle = 3.0f * u(rng);
        axis = axis.normalize();
        const eQuat turn(axis.x * std::sin(angle / 2), axis.y * std::sin(angle / 2), axis.z * std::sin(angle / 2),
                         std::cos(angle / 2));
        const eSRP placement(turn, P(20 * u(rng), 20 * u(rng), 20 * u(rng)), 1.25f + u(rng));
        const float r = 6 + 4 * u(rng), h = 20 + 10 * u(rng);
        // From anywhere around, aimed near the node's middle and beyond it.
        const ePoint3 from(60 * u(rng), 60 * u(rng), 60 * u(rng));
        const ePoint3 aim = placement * P(0, 0, h / 2) + P(15 * u(rng), 15 * u(rng), 15 * u(rng));
        const ePoint3 to = from + (aim - from) * 1.5f;

        AllCrossings ours;
        ours.setPlacement(placement);
        ours.traceCylinder(from, to, r, h);
        // Leave out what a margin of rounding could decide either way: ends
        // on or in the solid, crossings at a rim, and rays that graze.
        const ePoint3 lf = placement.inverse() * from, lt = placement.inverse() * to;
        const float tol = 0.01f;
        if (surfaceDistance(lf, r, h) < tol || surfaceDistance(lt, r, h) < tol)
            continue;
        bool ambiguous = false;
        for (const ePoint3& c : ours.local)
            ambiguous |= rimDistance(c, r, h) < tol;
        if (grazesSide(lf, lt, r, h, tol))
            ambiguous = true;
        if (ambiguous)
            continue;

        // The first crossing along the segment, and the cosine of its
        // incidence.
        float first = -1, incidence = 0;
        const ePoint3 d = to - from, ld = lt - lf;
        for (size_t k = 0; k < ours.local.size(); ++k) {
            ePoint3 w;
            ours.placement.xform43(w, ours.local[k]);
            const float t = ((w - from) * d) / (d * d);
            if (first < 0 || t < first) {
                first = t;
                incidence = std::fabs(ours.normals[k] * ld.normalize());
            }
        }
        BulletCylinder bullet(placement, r, h);
        const float theirs = bullet.ray(from, to);
        ++compared;
        if (first < 0 && theirs >= 0) {
            // Bullet's ray test of a convex shape is an iterative cast; now
            // and then it stops short of the surface. Such a point must lie
            // off the cylinder, or the miss is ours.
            const ePoint3 at = placement.inverse() * (from + d * theirs);
            EXPECT_GT(surfaceDistance(at, r, h), tol) << "case " << i << ": Bullet's crossing at " << theirs;
            ++bulletOff;
            continue;
        }
        ASSERT_EQ(first >= 0, theirs >= 0) << "case " << i << ": ours " << first << ", Bullet's " << theirs;
        if (first >= 0) {
            ++hits;
            // Bullet's cast stops within a tolerance of the surface (up to
            // about 0.03 here): compare the two crossings across it.
            EXPECT_LT(std::fabs(first - theirs) * d.length() * incidence, 0.05f)
                << "case " << i << ": ours " << first << ", Bullet's " << theirs;
        }
    }
    EXPECT_LE(bulletOff, 2);
    EXPECT_GT(compared, 3000);
    EXPECT_GT(hits, 1000);
}

#else

TEST(TraceCylinder, AgreesWithBulletsRayTest)
{
    GTEST_SKIP() << "Bullet not found: the cylinder trace is not cross-checked";
}

#endif
