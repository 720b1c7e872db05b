// The hero query against single triangles: the corners a triangle code
// names, the vertical trace through its plane, the contact edges of the
// three hull slices (gating, the slab clip, the cylinder's margin, the two
// cone quadratics), the pools, and the cylinder slice test checked against
// an exact distance on random edges.
#include "collision/ABTree.h"
#include "game/hero/hshape_tri.h"
#include "game/hero/nodes.h"
#include "heroHull.h"
#include "heroScript.h"
#include "probeScene.h"
#include "render/GeoSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using probescene::P;

namespace {

constexpr uint32_t kHurtObject = 0x20000007, kKillWater = 0x30000009, kGiraffeWater = 0x1000000a;

// The default hull standing at a position, with the local boxes and the
// geometry matrix a visit of an untransformed mesh leaves; triangles go
// straight to processTri, mesh by mesh, with the mesh's material current.
struct TriRig {
    eRef<TestScene> scene{new TestScene};
    eRef<eHShape> hull{herotest::defaultHull()};
    eMurokIA q;
    std::vector<eRef<eMaterial>> materials;

    explicit TriRig(const ePoint3& at = P(0, 0, 0))
    {
        herotest::bindQuery(q, hull);
        q.flatEdgesOnly = false;
        start(at);
    }
    void start(const ePoint3& at)
    {
        q.setPosition(at);
        q.beginIsect();
        q.objectTransform = eSRP(eQuat(0, 0, 0, 1), P(0, 0, 0), 1);
        q.localizeShapeBound();
        q.geometryMatrix = q.objectTransform.toMatrix4();
    }
    eTriMesh* mesh(const std::vector<ePoint3>& positions, uint32_t type = 0,
                   const std::vector<unsigned short>& indices = {}, const std::vector<unsigned short>& strips = {})
    {
        materials.emplace_back(probescene::material(type));
        return probescene::mesh(scene, tracescene::geoSet(positions, indices, strips), materials.back());
    }
    // Every triangle of the mesh, in corner order.
    void visit(eTriMesh* m)
    {
        q.materials.setCurrentMaterial(m->getMaterial());
        for (unsigned code : triSourceOf(*m->getGeoSet()).triCodes())
            q.processTri(m, int(code), int(code + 1), int(code + 2));
    }
    void tri(const std::vector<ePoint3>& corners, uint32_t type = 0) { visit(mesh(corners, type)); }
    std::vector<eEdge> slice(int s) const
    {
        return std::vector<eEdge>(eMurokIA::_wallEdge + 32 * s, eMurokIA::_wallEdge + 32 * s + q.sliceEdgeCount[s]);
    }
    int edges() const { return q.sliceEdgeCount[0] + q.sliceEdgeCount[1] + q.sliceEdgeCount[2]; }
};

// A triangle of the plane through `at` with unit normal (-sqrt(1 - nz²), 0,
// nz), large enough to cross the whole hull.
std::vector<ePoint3> tilted(const ePoint3& at, float nz)
{
    const float s = std::sqrt(1 - nz * nz);
    const ePoint3 u = P(0, 1, 0), v = P(nz, 0, s);
    return {at - u * 300 - v * 300, at + u * 300 - v * 300, at + v * 300};
}

// The vertical wall x = 20 over the whole hull's height, one triangle.
const std::vector<ePoint3> kWall = {P(20, -300, -50), P(20, 300, -50), P(20, 0, 400)};

} // namespace

// ---- which corners, and the trace

TEST(HullTriangle, StripOddTrianglesWindLikeTheEvenOnes)
{
    // A strip of two triangles facing +z, the hero over the second (odd)
    // one, whose corners are taken 1, 3, 2.
    TriRig r(P(5, 5, 10));
    r.visit(r.mesh({P(-10, -10, 0), P(10, -10, 0), P(-10, 10, 0), P(10, 10, 0)}, 0, {}, {4}));
    ASSERT_EQ(r.q.groundState, 1);
    EXPECT_FLOAT_EQ(r.q.tracedPoints[eMurokIA::GROUND].z, -10);
    EXPECT_FLOAT_EQ(r.q.groundNormal.z, 1) << "the odd triangle is turned back to the strip's winding";

    // The same through a 16-bit index array: the corners are positions in it.
    TriRig i(P(5, 5, 10));
    i.visit(i.mesh({P(10, 10, 7), P(-10, -10, 0), P(10, -10, 0), P(-10, 10, 0), P(10, 10, 0)}, 0, {1, 2, 3, 4}, {4}));
    ASSERT_EQ(i.q.groundState, 1);
    EXPECT_FLOAT_EQ(i.q.tracedPoints[eMurokIA::GROUND].z, -10);
    EXPECT_FLOAT_EQ(i.q.groundNormal.z, 1);
}

// A level triangle at height z under and around the hero.
std::vector<ePoint3> levelAt(float z)
{
    return {P(-100, -100, z), P(100, -100, z), P(0, 100, z)};
}

TEST(HullTriangle, TracedThroughItsPlane)
{
    // Triangles visited in order; the point the query keeps.
    struct Case {
        const char* what;
        std::vector<std::vector<ePoint3>> triangles;
        uint32_t type;
        bool skipWater;
        int ground, middle, ceil;
        float at;
        bool water;
    };
    const Case cases[] = {
        // No range test: its box reaches into the trace box and the line
        // meets it 250 up, past the segment's top end.
        {"beyond the top", {{P(-100, -100, 150), P(100, -100, 150), P(0, 100, 350)}}, 0, false, 0, 0, 1, 250, false},
        {"beside the line", {{P(10, -100, -20), P(100, -100, -20), P(100, 100, -20)}}, 0, false, 0, 0, 0, 0, false},
        {"box wholly below", {{P(-100, -100, -120), P(100, -100, -120), P(0, 100, -101)}}, 0, false, 0, 0, 0, 0, false},
        {"30 is ground", {levelAt(30)}, 0, false, 1, 0, 0, 30, false},
        {"60 is ceiling", {levelAt(60)}, 0, false, 0, 0, 1, 60, false},
        {"highest ground wins", {levelAt(-20), levelAt(10), levelAt(-5)}, 0, false, 1, 0, 0, 10, false},
        {"lowest ceiling wins", {levelAt(150), levelAt(80), levelAt(120)}, 0, false, 0, 0, 1, 80, false},
        {"last middle wins, even lower", {levelAt(50), levelAt(40)}, 0, false, 0, 1, 0, 40, false},
        {"water 50 up: water point, no middle", {levelAt(50)}, kGiraffeWater, false, 0, 0, 0, 50, true},
        {"water 20 up: no ground", {levelAt(20)}, kGiraffeWater, false, 0, 0, 0, 20, true},
        {"killing water is ground", {levelAt(-10)}, kKillWater, false, 1, 0, 0, -10, false},
        {"killing water skipped", {levelAt(-10)}, kKillWater, true, 0, 0, 0, -10, false},
    };
    for (const Case& c : cases) {
        TriRig r;
        r.q.skipWater = c.skipWater;
        for (const std::vector<ePoint3>& t : c.triangles)
            r.tri(t, c.type);
        EXPECT_EQ(r.q.groundState, c.ground) << c.what;
        EXPECT_EQ(r.q.middleState, c.middle) << c.what;
        EXPECT_EQ(r.q.ceilState, c.ceil) << c.what;
        EXPECT_EQ(r.q.hitFlag, c.water) << c.what;
        EXPECT_EQ(r.edges(), 0) << c.what;
        const int slot = c.ground ? eMurokIA::GROUND : c.middle ? eMurokIA::MIDDLE : eMurokIA::CEIL;
        const float kept = c.water ? r.q.waterPoint.z : r.q.tracedPoints[slot].z;
        if (c.ground || c.middle || c.ceil || c.water) {
            EXPECT_FLOAT_EQ(kept, c.at) << c.what;
        }
        if (c.ground && c.type == kKillWater) {
            EXPECT_EQ(r.q.getGroundOwner(), nullptr) << c.what;
        }
    }
    // An equal height replaces the ground: the later triangle owns it.
    TriRig r;
    eTriMesh* a = r.mesh(levelAt(-5));
    eTriMesh* b = r.mesh(levelAt(-5));
    r.visit(a);
    r.visit(b);
    EXPECT_EQ(r.q.getGroundOwner(), static_cast<eGeometry*>(b));
}

// ---- contact gating

TEST(HullTriangle, ContactGating)
{
    struct Case {
        const char* what;
        std::vector<ePoint3> corners;
        bool flatOnly;
        int edges;
    };
    const Case cases[] = {
        // Planes cutting the top of the hull's cylinder (and the bottom of
        // its upper cone) 20 from its axis.
        {"|n.z| just under 0.95 is tested", tilted(P(20, 0, 95), 0.9499f), false, 2},
        {"|n.z| just over 0.95 is left to the trace", tilted(P(20, 0, 95), 0.9501f), false, 0},
        {"|n.z| 0.96", tilted(P(20, 0, 95), 0.96f), false, 0},
        // Inside the cylinder's slab: a level edge at z 50, a sloped one
        // (40 up over 120) and a vertical one, all 20 from the axis.
        {"sloped edges tested", {P(20, -60, 50), P(20, 60, 90), P(20, 60, 50)}, false, 2},
        {"flat edges only", {P(20, -60, 50), P(20, 60, 90), P(20, 60, 50)}, true, 1},
        // An edge rising 2.1 or 1.9 per unit (the other two far steeper):
        // steeper than 63.4 degrees is skipped.
        {"steeper than 63.4 degrees", {P(20, -10, 42), P(20, 10, 42 + 2.1f * 20), P(20, 9.5f, 94)}, false, 0},
        {"a little less steep", {P(20, -10, 42), P(20, 10, 42 + 1.9f * 20), P(20, 9.5f, 94)}, false, 1},
        // Two corners within 1e-6: its one side in the slab is no contact.
        {"degenerate", {P(20, -300, 50), P(20, 300, 50), P(20, 300, 50.0000005f)}, false, 0},
    };
    for (const Case& c : cases) {
        TriRig r;
        r.q.flatEdgesOnly = c.flatOnly;
        r.tri(c.corners);
        EXPECT_EQ(r.edges(), c.edges) << c.what;
        EXPECT_EQ(r.q.hitFlag, c.edges > 0) << c.what;
    }
    // The contact switch, and a kind excluded from contacts.
    TriRig off;
    off.q.contactsEnabled = false;
    off.tri(kWall);
    EXPECT_EQ(off.edges(), 0);
    TriRig excluded;
    excluded.q.materials.setIfCheckMaterial(3, false);
    excluded.tri(kWall, 3);
    EXPECT_EQ(excluded.edges(), 0);
    EXPECT_FALSE(excluded.q.hitFlag);
}

TEST(HullTriangle, WallEdgesOfEachSlice)
{
    TriRig r;
    r.tri(kWall);
    // Lower cone: the cut at its top (40), where it is 30 wide; the cut at
    // its bottom is at the apex. Cylinder: both cuts. Upper cone: the cut at
    // its bottom (95).
    const std::vector<eEdge> s0 = r.slice(0), s1 = r.slice(1), s2 = r.slice(2);
    ASSERT_EQ(s0.size(), 1u);
    ASSERT_EQ(s1.size(), 2u);
    ASSERT_EQ(s2.size(), 1u);
    EXPECT_EQ(s0[0].flags, eEdge::ACTIVE | eEdge::LOWER_CONE);
    EXPECT_FLOAT_EQ(s0[0].p0.z, 40);
    EXPECT_FLOAT_EQ(s0[0].radius, 30);
    for (const eEdge& e : s1) {
        EXPECT_EQ(e.flags, eEdge::ACTIVE | eEdge::CYLINDER);
        EXPECT_FLOAT_EQ(e.radius, 30);
        EXPECT_FLOAT_EQ(e.p0.x, 20);
        EXPECT_FLOAT_EQ(e.p0.z, e.p1.z);
        EXPECT_NEAR(e.normal.x * e.normal.x, 1, 1e-6);
    }
    EXPECT_EQ(s2[0].flags, eEdge::ACTIVE | eEdge::UPPER_CONE);
    EXPECT_FLOAT_EQ(s2[0].p0.z, 95);
    EXPECT_FLOAT_EQ(s2[0].radius, 30);

    // The cylinder's margin: a wall leaning back over the hull, its cut at
    // the cylinder's top 34 from the axis, touches it; 36 off does not.
    for (float x : {34.0f, 36.0f}) {
        TriRig m;
        m.tri({P(x + 14.5f, -300, -50), P(x + 14.5f, 300, -50), P(x - 20.5f, 0, 300)});
        EXPECT_EQ(m.q.sliceEdgeCount[1], x < 35 ? 1 : 0) << x;
        EXPECT_EQ(m.q.sliceEdgeCount[0] + m.q.sliceEdgeCount[2], 0) << x;
    }
    // A clipped edge wholly inside the cylinder's circle is a contact; one
    // wholly inside a cone's circle is not.
    TriRig in;
    in.tri({P(5, -5, 60), P(5, 5, 60), P(5, 0, 61)});
    EXPECT_EQ(in.q.sliceEdgeCount[1], 3);
    TriRig cone;
    cone.tri({P(5, -5, 35), P(5, 5, 35), P(5, 0, 36)});
    EXPECT_EQ(cone.q.sliceEdgeCount[0], 0);
}

TEST(HullTriangle, HurtingWallSendsOneMessagePerSliceAndBlocksNot)
{
    herotest::ScriptedHero h;
    h.start();
    TriRig r;
    r.q.setNotifier(h.actor);
    r.tri(kWall, kHurtObject);
    EXPECT_EQ(r.edges(), 0);
    EXPECT_TRUE(r.q.hitFlag) << "the material counts as touched";
    EXPECT_EQ(h.heard(), "") << "nothing is sent while the scene is walked";
    r.q.closeIsect(0);
    EXPECT_EQ(h.heard(), "decrease_energy_position decrease_energy_position decrease_energy_position");
}

TEST(HullTriangle, BadMeshDataSkipsTheTriangle)
{
    // A set whose index names a vertex past its positions: the three after
    // them would make a wall if they were read.
    TriRig r;
    eTriMesh* m = r.mesh({P(500, 0, 0), P(501, 0, 0), P(500, 1, 0), P(20, -300, -50), P(20, 300, -50), P(20, 0, 400)},
                         0, {0, 1, 2});
    eGeoSet* set = m->getGeoSet();
    set->indices->data[0] = 3;
    set->indices->data[1] = 4;
    set->indices->data[2] = 5;
    set->positions[set->currentBuffer]->count = 3;
    r.visit(m);
    EXPECT_EQ(r.edges(), 0);

    // A corner that is not a number.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TriRig n;
    n.tri({P(20, -300, -50), P(20, 300, -50), P(nan, 0, 400)});
    EXPECT_EQ(n.edges(), 0);
    EXPECT_FALSE(n.q.hitFlag);
}

// ---- the cone quadratics

TEST(HullTriangle, ConeQuadratics)
{
    // Cones of radius 20 at height 10 (k = 2, exact in floats).
    struct Case {
        const char* what;
        bool upper;
        ePoint3 p, q;
        bool contact;
        float r;
    };
    const Case cases[] = {
        // A = 0: parallel to a generator, meeting the cone once at t 0.5.
        {"linear", false, P(30, 0, 5), P(10, 0, 15), true, 20},
        {"linear, apex", false, P(0, 0, 0), P(20, 0, 10), false, 0},
        // Two roots: the radius at the edge point nearest the axis (t 0.5),
        // not at a root (t 1/3 or 0.75).
        {"two roots, level", false, P(-50, 5, 10), P(50, 5, 10), true, 20},
        {"two roots, sloped", false, P(-50, 0, 5), P(50, 0, 15), true, 20},
        {"two roots, no horizontal extent: the higher end", false, P(5, 0, -5), P(5, 0, 5), true, 10},
        // One root: the radius at the end nearer the axis.
        {"one root, P inside", false, P(0, 0, 10), P(50, 0, 12), true, 20},
        {"one root, Q inside", false, P(50, 0, 12), P(0, 0, 10), true, 20},
        {"none: wholly inside", false, P(-1, 0, 10), P(1, 0, 10), false, 0},
        {"none: wholly outside", false, P(40, 0, 10), P(50, 0, 10), false, 0},
        {"none: missing the circle", false, P(-50, 30, 10), P(50, 30, 10), false, 0},
        // The upper cone: radius 20 at z 0, closing at z 10.
        {"upper, two roots", true, P(-50, 0, 5), P(50, 0, 5), true, 10},
        {"upper, one root", true, P(0, 0, 2), P(50, 0, 4), true, 16},
        {"upper, linear", true, P(30, 0, 5), P(10, 0, -5), true, 20},
        {"upper, none", true, P(-50, 30, 5), P(50, 30, 5), false, 0},
    };
    for (const Case& c : cases) {
        float r = -1;
        const float R = 20, H = 10;
        const bool contact = c.upper ? eMurokIA::edgeUpperCone(r, c.p, c.q, R, H)
                                     : eMurokIA::edgeLowerCone(r, c.p, c.q, R, H);
        EXPECT_EQ(contact, c.contact) << c.what;
        if (c.contact) {
            EXPECT_FLOAT_EQ(r, c.r) << c.what;
        }
    }
}

// ---- the pools

TEST(HullTriangle, PoolsOf32PerSlice16ActorEdgesAnd112Merged)
{
    TriRig r;
    // 40 short level triangles in the cylinder's slab, each giving the
    // cylinder three edges: its pool stops at 32.
    for (int i = 0; i < 40; ++i) {
        const float z = 50 + float(i);
        r.tri({P(20, -10, z), P(20, 10, z), P(20, 0, z + 0.5f)});
    }
    EXPECT_EQ(r.q.sliceEdgeCount[1], 32);
    EXPECT_EQ(r.q.sliceEdgeCount[0] + r.q.sliceEdgeCount[2], 0);
    // The other slices are not affected.
    for (int i = 0; i < 40; ++i)
        r.tri(kWall);
    EXPECT_EQ(r.q.sliceEdgeCount[0], 32);
    EXPECT_EQ(r.q.sliceEdgeCount[1], 32);
    EXPECT_EQ(r.q.sliceEdgeCount[2], 32);
    for (int i = 0; i < 96; ++i)
        EXPECT_TRUE(eMurokIA::_wallEdge[i].flags & eEdge::ACTIVE) << i;

    // The 17th actor edge is dropped with "overrun".
    eEdge e = r.q.createEdge(P(1, 0, 0), P(40, 0, 60), 0, 30);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 17; ++i)
        r.q.addEdge(e);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "overrun\n");
    r.q.closeIsect(0);
    EXPECT_EQ(r.q.edgeCount, 112);
}

// ---- the cylinder slice test against an exact distance

TEST(HullTriangle, CylinderSliceAgreesWithExactDistance)
{
    // Contact exactly when the edge comes nearer than R1 + 5 to the axis,
    // for random edges whose distance is not within rounding of that.
    const float R1 = 30;
    std::mt19937 rng(51);
    std::uniform_real_distribution<float> u(-90, 90);
    int contacts = 0, tested = 0;
    for (int i = 0; i < 20000; ++i) {
        const ePoint3 p = P(u(rng), u(rng), 0), q = P(u(rng), u(rng), 0);
        if (std::fabs(q.x - p.x) < 0.001f && std::fabs(q.y - p.y) < 0.001f)
            continue;
        const double dx = double(q.x) - p.x, dy = double(q.y) - p.y;
        double t = -(double(p.x) * dx + double(p.y) * dy) / (dx * dx + dy * dy);
        t = std::clamp(t, 0.0, 1.0);
        const double distance = std::hypot(p.x + t * dx, p.y + t * dy);
        if (std::fabs(distance - (R1 + 5)) < 1e-3)
            continue;
        ++tested;
        const bool exact = distance < R1 + 5;
        contacts += exact;
        EXPECT_EQ(eMurokIA::cylinderSliceContact(p, q, R1), exact)
            << "(" << p.x << ", " << p.y << ") - (" << q.x << ", " << q.y << ") at " << distance;
    }
    EXPECT_GT(contacts, tested / 10) << "both outcomes are exercised";
    EXPECT_LT(contacts, tested * 9 / 10);
}
