// The sphere response query: triangle faces, edges and corners, the ordered
// resolution (dead band, opposing pushes), the item limit, sphere and
// cylinder items, the material gate, the actors' shapes, the debug toggle,
// and contact existence against FCL on random triangles.
#include "collision/QueryShapes.h"
#include "core/debugKeys.h"
#include "game/hero/sphereResponseIA.h"
#include "shapeRig.h"

#include <fcl/fcl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using probescene::P;

namespace {

constexpr uint32_t kKillWater = 0x30000009, kSwampSlow = 0x4000000c;

// The query over one broad-phase box listing what a test places.
struct Rig : herotest::ShapeScene {
    eSphereResponseIA q;

    eGroup* frame(const eSRP& at)
    {
        if (at == eSRP(eQuat(0, 0, 0, 1), P(0, 0, 0), 1))
            return scene;
        return probescene::transform(scene, at);
    }
    eTriMesh* tris(const std::vector<ePoint3>& corners, uint32_t type = 0,
                   const eSRP& at = eSRP(eQuat(0, 0, 0, 1), P(0, 0, 0), 1))
    {
        materials.emplace_back(probescene::material(type));
        eTriMesh* m = probescene::mesh(frame(at), tracescene::geoSet(corners), materials.back());
        box->colliders.add(m);
        return m;
    }
    ePoint3 run(float r, const ePoint3& c)
    {
        q.initialize(r, c);
        q.iterateColliders(box);
        q.computeResponse();
        return q.getResponse();
    }
};

// A right-angled triangle facing +z at height z, big enough that a test near
// the origin sees only its face.
std::vector<ePoint3> floorTri(float z, float half = 1000)
{
    return {P(-half, -half, z), P(half, -half, z), P(-half, half, z)};
}

std::string text(const ePoint3& p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

void expectNear(const ePoint3& a, const ePoint3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-3) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3) << what;
}

} // namespace

TEST(PlaneFromNormal, KeepsTheNormalAsGiven)
{
    ePlane p;
    ePlane_create(p, P(0, 0, 2), P(5, 5, 3));
    EXPECT_EQ(p.n.z, 2.0f);
    EXPECT_EQ(p.d, -6.0f);
}

TEST(SphereResponse, FloorPushes)
{
    struct Case {
        const char* what;
        float z; // the centre's height over the floor
        int items;
        eRIType type;
        float push; // along +z
    };
    const float r = 20;
    const Case cases[] = {
        {"r - 0.5 above", r - 0.5f, 1, RI_FACE, 0.5f},
        {"within the dead band", r - 0.005f, 1, RI_FACE, 0},
        {"just out of reach", r + 0.01f, 0, RI_NONE, 0},
        {"behind, 5 under", -5, 1, RI_FACE, r + 5},
        {"behind, out of reach", -r - 1, 0, RI_NONE, 0},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.tris(floorTri(0));
        const ePoint3 push = rig.run(r, P(-3, -4, c.z));
        ASSERT_EQ(rig.q.itemCount, c.items) << c.what;
        expectNear(push, P(0, 0, c.push), c.what);
        EXPECT_EQ(rig.q.resultFlag, c.items > 0) << c.what;
        if (c.items) {
            EXPECT_EQ(rig.q.items[0].type, c.type) << c.what;
            EXPECT_FLOAT_EQ(rig.q.items[0].touchDist, r) << c.what;
            EXPECT_FLOAT_EQ(rig.q.items[0].planeDist, c.z) << c.what;
        }
    }
}

TEST(SphereResponse, WallsResolveInOrder)
{
    // Two walls at a right angle, both penetrated: the pushes add.
    {
        Rig rig;
        rig.tris({P(-5, -100, -100), P(-5, 100, -100), P(-5, 0, 100)});  // x = -5 facing +x
        rig.tris({P(-100, -7, -100), P(0, -7, 100), P(100, -7, -100)}); // y = -7 facing +y
        const ePoint3 push = rig.run(10, P(0, 0, 0));
        EXPECT_EQ(rig.q.itemCount, 2);
        expectNear(push, P(5, 3, 0), "corner");
        // Sorted larger planeDist first.
        EXPECT_FLOAT_EQ(rig.q.items[0].planeDist, 7);
    }
    // Facing walls: the deeper push, taken second, points against the first
    // and loses that component altogether.
    {
        Rig rig;
        rig.tris({P(-4, -100, -100), P(-4, 100, -100), P(-4, 0, 100)}); // facing +x, 4 away
        rig.tris({P(7, -100, -100), P(7, 0, 100), P(7, 100, -100)});   // facing -x, 7 away
        const ePoint3 push = rig.run(10, P(0, 0, 0));
        EXPECT_EQ(rig.q.itemCount, 2);
        expectNear(push, P(-3, 0, 0), "slot");
    }
}

TEST(SphereResponse, EdgesAndCorners)
{
    // The triangle (0,0) (40,0) (0,40) at z = 0, sphere radius 10.
    struct Case {
        const char* what;
        ePoint3 c;
        int items;
        eRIType type;
        float touch;
    };
    const float r = 10;
    const Case cases[] = {
        // Beyond edge T0-T1 (y = 0) by 6, the segment crossing the sphere.
        {"edge, both cuts on the segment", P(20, -6, 0), 1, RI_EDGE, 8},
        {"edge, out of reach", P(20, -10.5f, 0), 0, RI_NONE, 0},
        // Beyond the edge near T1: the segment ends inside the sphere and the
        // foot of the perpendicular lies beyond T1: the corner decides.
        {"edge, one end inside", P(42, -3, 0), 1, RI_VERTEX, std::sqrt(100.0f - 13)},
        // Beyond two edge lines at T0: only the corner is tried.
        {"corner region", P(-3, -4, 2), 1, RI_VERTEX, std::sqrt(100.0f - 25)},
        {"corner region, corner out of reach", P(-7, -7, 2), 0, RI_NONE, 0},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.tris({P(0, 0, 0), P(40, 0, 0), P(0, 40, 0)});
        rig.run(r, c.c);
        ASSERT_EQ(rig.q.itemCount, c.items) << c.what;
        if (c.items) {
            EXPECT_EQ(rig.q.items[0].type, c.type) << c.what;
            EXPECT_NEAR(rig.q.items[0].touchDist, c.touch, 1e-4) << c.what;
        }
    }
}

TEST(SphereResponse, TriangleWhollyInsideTouchesAtACorner)
{
    Rig rig;
    rig.tris({P(5, 0, 1), P(8, 0, 1), P(5, 3, 1)});
    rig.run(20, P(0, 0, 0));
    EXPECT_EQ(rig.q.edgeSphere(P(5, 0, 1), P(8, 0, 1), P(0, 0, 0)), 0);
    ASSERT_EQ(rig.q.itemCount, 1);
    EXPECT_EQ(rig.q.items[0].type, RI_VERTEX);
    // The corner 5 off the projection in the plane.
    EXPECT_NEAR(rig.q.items[0].touchDist, std::sqrt(400.0f - 25), 1e-4);
}

TEST(SphereResponse, EdgeSphereCounts)
{
    eSphereResponseIA q;
    q.initialize(10, P(0, 0, 0));
    struct Case {
        ePoint3 a, b;
        int count;
    } cases[] = {
        {P(-20, 5, 0), P(20, 5, 0), 2},   // through, both cuts
        {P(0, 5, 0), P(20, 5, 0), 1},     // starts inside
        {P(-20, 5, 0), P(0, 5, 0), 1},    // ends inside
        {P(-2, 1, 0), P(2, 1, 0), 0},     // wholly inside
        {P(-20, 11, 0), P(20, 11, 0), 0}, // passes by
        {P(-20, 10, 0), P(20, 10, 0), 1}, // tangent
        {P(12, 0, 0), P(20, 0, 0), 0},    // beyond the sphere
        {P(3, 3, 3), P(3, 3, 3), 0},      // no length
    };
    for (const Case& c : cases)
        EXPECT_EQ(q.edgeSphere(c.a, c.b, P(0, 0, 0)), c.count) << text(c.a) << " " << text(c.b);
}

// The corner test without its root where the squared distance settles it
// agrees with the root drawn every time: at the sphere's surface (one float
// either side of the radius, the square rounding either way), for radii of
// every size, zero, negative, infinite and not a number.
TEST(SphereResponse, CornerNearerAsWithTheRoot)
{
    const auto withRoot = [](const ePoint3& a, const ePoint3& b, float r) {
        const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
        return std::sqrt(x * x + y * y + z * z) < r;
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float odd[] = {0.0f, -0.0f, -5.0f, inf, -inf, nan, 1e-30f, 3e19f, 1e-45f};
    for (float r : odd)
        for (const ePoint3& b : {P(0, 0, 0), P(1e-30f, 0, 0), P(3e19f, 0, 0), P(inf, 0, 0), P(nan, 1, 1)})
            EXPECT_EQ(eSphereResponse_nearer(P(0, 0, 0), b, r), withRoot(P(0, 0, 0), b, r)) << r << " " << text(b);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-20, 20);
    int nearer = 0;
    for (int i = 0; i < 2000000; ++i) {
        const float r = std::ldexp(1.0f + unit(rng) * 0.5f, exponent(rng));
        ePoint3 d(unit(rng), unit(rng), unit(rng));
        const float len = d.length();
        if (!(len > 0.01f))
            continue;
        // On the surface, then nudged by a few units in the last place.
        d = d * (r / len);
        const ePoint3 a(unit(rng) * r * 4, unit(rng) * r * 4, unit(rng) * r * 4);
        ePoint3 b = a + d;
        for (int k = int(rng() % 4); k > 0; --k)
            b.x = std::nextafter(b.x, rng() % 2 ? inf : -inf);
        const float rr = rng() % 3 ? r : std::nextafter(r, rng() % 2 ? inf : -inf);
        const bool want = withRoot(a, b, rr);
        ASSERT_EQ(eSphereResponse_nearer(a, b, rr), want) << "case " << i;
        nearer += want;
    }
    // Both answers are met often at the boundary.
    EXPECT_GT(nearer, 300000);
    EXPECT_LT(nearer, 1700000);
}

TEST(SphereResponse, SixteenItemsAtMost)
{
    Rig rig;
    for (int i = 0; i < 20; ++i)
        rig.tris(floorTri(-float(i) * 0.5f));
    rig.run(20, P(0, 0, 0));
    EXPECT_EQ(rig.q.itemCount, 16);
    EXPECT_TRUE(rig.q.resultFlag);
}

TEST(SphereResponse, ToggleSilencesTheResponseOnly)
{
    Rig rig;
    rig.tris(floorTri(0));
    esetKeyToggleCount(93, 1);
    const ePoint3 push = rig.run(20, P(0, 0, 19));
    esetKeyToggleCount(93, 0);
    expectNear(push, P(0, 0, 0), "toggled");
    EXPECT_EQ(rig.q.itemCount, 1);
    EXPECT_TRUE(rig.q.materials.ifTouchMaterial(0));
    expectNear(rig.q.response, P(0, 0, 1), "kept");
}

TEST(SphereResponse, MaterialGate)
{
    struct Case {
        const char* what;
        uint32_t type;
        bool excluded;
        int items;
        bool touched;
    } cases[] = {
        {"ordinary", kSwampSlow, false, 1, true},
        {"killing water: felt, never pushes", kKillWater, false, 0, true},
        {"kind left out of contact tests", kSwampSlow, true, 0, false},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.tris(floorTri(0), c.type);
        if (c.excluded)
            rig.q.materials.setIfCheckMaterial(int(c.type), false);
        const ePoint3 push = rig.run(20, P(0, 0, 10));
        EXPECT_EQ(rig.q.itemCount, c.items) << c.what;
        EXPECT_EQ(rig.q.materials.ifTouchMaterial(int(c.type)), c.touched) << c.what;
        EXPECT_EQ(push.z, c.items ? 10.0f : 0.0f) << c.what;
        // The next node collects again.
        EXPECT_TRUE(rig.q.collecting) << c.what;
    }
}

TEST(SphereResponse, SphereNodes)
{
    struct Case {
        const char* what;
        ePoint3 at;
        float radius, scale;
        bool hit;
        int items;
        float push; // along +x
    } cases[] = {
        {"overlapping by 3", P(-15, 0, 0), 8, 1, true, 1, 3},
        {"scaled node", P(-15, 0, 0), 4, 2, true, 1, 3},
        {"apart", P(-19, 0, 0), 8, 1, false, 0, 0},
        {"coincident centres: a hit, no item", P(0, 0, 0), 8, 1, true, 0, 0},
    };
    for (const Case& c : cases) {
        Rig rig;
        auto* s = new eSphNode;
        s->radius = c.radius;
        rig.place(s, eSRP(eQuat(0, 0, 0, 1), c.at, c.scale), 0);
        const ePoint3 push = rig.run(10, P(0, 0, 0));
        EXPECT_EQ(rig.q.resultFlag, c.hit) << c.what;
        EXPECT_EQ(rig.q.itemCount, c.items) << c.what;
        expectNear(push, P(c.push, 0, 0), c.what);
        if (c.items) {
            EXPECT_EQ(rig.q.items[0].type, RI_SPHERE) << c.what;
        }
    }
}

TEST(SphereResponse, CylinderNodes)
{
    // Radius 10, height 40, standing at the origin of its frame.
    struct Case {
        const char* what;
        ePoint3 c;
        float scale;
        bool hit;
        float touch, planeDist;
        ePoint3 normal;
    };
    const float r = 6;
    const Case cases[] = {
        {"above the cap", P(3, 0, 44), 1, true, r, 4, P(0, 0, 1)},
        {"above the rim", P(13, 0, 44), 1, true, std::sqrt(36.0f - 9), 4, P(0, 0, 1)},
        {"below", P(0, 0, -5), 1, true, r, 5, P(0, 0, -1)},
        {"beside", P(0, 14, 20), 1, true, r, 4, P(0, 1, 0)},
        {"beside, out of reach", P(0, 17, 20), 1, false, 0, 0, P(0, 0, 0)},
        // Doubled: planeDist stays in the cylinder's own units.
        {"beside, scaled", P(0, 26, 40), 2, true, r, 3, P(0, 1, 0)},
    };
    for (const Case& c : cases) {
        Rig rig;
        auto* n = new eCylNode;
        n->radius = 10;
        n->height = 40;
        rig.place(n, eSRP(eQuat(0, 0, 0, 1), P(0, 0, 0), c.scale), 0);
        rig.run(r, c.c);
        EXPECT_EQ(rig.q.resultFlag, c.hit) << c.what;
        ASSERT_EQ(rig.q.itemCount, c.hit ? 1 : 0) << c.what;
        if (!c.hit)
            continue;
        const eResponseItem& it = rig.q.items[0];
        EXPECT_EQ(it.type, RI_CYLINDER) << c.what;
        EXPECT_NEAR(it.touchDist, c.touch, 1e-4) << c.what;
        EXPECT_NEAR(it.planeDist, c.planeDist, 1e-4) << c.what;
        expectNear(it.plane.n, c.normal, c.what);
    }
}

TEST(SphereResponse, ActorShapes)
{
    struct Case {
        const char* what;
        bool heroResponse;
        int items;
    } cases[] = {{"responsive", true, 1}, {"not responsive: told, never pushes", false, 0}};
    for (const Case& c : cases) {
        Rig rig;
        auto* s = new eCollisionSphere;
        s->r = 8;
        rig.actorWith(s, P(-15, 0, 0), c.heroResponse, false);
        const ePoint3 push = rig.run(10, P(0, 0, 0));
        EXPECT_EQ(rig.q.itemCount, c.items) << c.what;
        EXPECT_EQ(s->heroFlags & 1u, 1u) << c.what;
        EXPECT_FLOAT_EQ(push.x, c.items ? 3.0f : 0.0f) << c.what;
    }
}

TEST(SphereResponse, CylinderShapeOfADisabledActorIsStillTested)
{
    Rig rig;
    auto* s = new eCollisionCylinder;
    s->r = 10;
    s->h = 40;
    rig.actorWith(s, P(0, 0, 0), true, false);
    Actor* owner = s->getOwner();
    owner->flags &= ~NODE_ENABLED;
    // The broad phase still lists it; the shape is visited directly.
    rig.q.initialize(6, P(0, 14, 20));
    testing::internal::CaptureStdout();
    rig.q.isectCylinderChecker(s);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "isecting disabled actor\n");
    ASSERT_EQ(rig.q.itemCount, 1);
    EXPECT_EQ(s->heroFlags & 1u, 1u);
    expectNear(rig.q.items[0].plane.n, P(0, 1, 0), "side");
    // The query's own frame is back.
    EXPECT_EQ(rig.q.objectTransform, eSRP(eQuat(0, 0, 0, 1), P(0, 0, 0), 1));
}

// Contact existence on one triangle against FCL's sphere-mesh collision, on
// random cases away from the two bands where ours knowingly differs from
// exact geometry: touching within rounding, and a centre projecting beyond
// two edge lines (where only the corners are tried, so an obtuse corner's
// neighbouring edges are missed).
TEST(SphereResponse, ContactAgreesWithFcl)
{
    std::mt19937 rng(20561);
    std::uniform_real_distribution<float> coord(-30, 30), rad(2, 25);
    int compared = 0;
    for (int i = 0; i < 4000; ++i) {
        const ePoint3 T[3] = {P(coord(rng), coord(rng), coord(rng)), P(coord(rng), coord(rng), coord(rng)),
                              P(coord(rng), coord(rng), coord(rng))};
        const ePoint3 c(coord(rng) * 0.5f, coord(rng) * 0.5f, coord(rng) * 0.5f);
        const float r = rad(rng);
        ePlane plane;
        if (!ePlane_create(plane, T[0], T[1], T[2]) || ((T[1] - T[0]) ^ (T[2] - T[0])).length() < 1)
            continue;
        // Bands.
        const ePoint3 q = c - plane.n * plane.distance(c);
        int outside = 0;
        for (int k = 0; k < 3; ++k) {
            const ePoint3 a = T[k], b = T[(k + 1) % 3];
            outside += ((b - a) ^ plane.n) * (q - a) > 0;
        }
        auto model = std::make_shared<fcl::BVHModel<fcl::OBBRSSd>>();
        model->beginModel();
        model->addTriangle(fcl::Vector3d(T[0].x, T[0].y, T[0].z), fcl::Vector3d(T[1].x, T[1].y, T[1].z),
                           fcl::Vector3d(T[2].x, T[2].y, T[2].z));
        model->endModel();
        fcl::CollisionObjectd mesh(model, fcl::Transform3d::Identity());
        fcl::Transform3d at = fcl::Transform3d::Identity();
        at.translation() = fcl::Vector3d(c.x, c.y, c.z);
        fcl::CollisionObjectd ball(std::make_shared<fcl::Sphered>(r), at);
        fcl::CollisionRequestd request;
        fcl::CollisionResultd result;
        fcl::collide(&ball, &mesh, request, result);
        const bool exact = result.isCollision();
        // The centre's distance from the triangle, through a point-sized ball.
        fcl::CollisionObjectd point(std::make_shared<fcl::Sphered>(1e-6), at);
        fcl::DistanceRequestd dreq;
        fcl::DistanceResultd dres;
        fcl::distance(&point, &mesh, dreq, dres);
        if (outside >= 2 || std::fabs(dres.min_distance - r) < 1e-3 * r)
            continue;
        Rig rig;
        rig.tris({T[0], T[1], T[2]});
        rig.run(r, c);
        const bool ours = rig.q.resultFlag;
        EXPECT_EQ(ours, exact) << "case " << i << " r " << r << " c " << text(c) << " T " << text(T[0]) << text(T[1])
                               << text(T[2]);
        ++compared;
    }
    EXPECT_GT(compared, 1000);
}
