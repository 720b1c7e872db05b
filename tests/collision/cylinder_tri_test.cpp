// The cylinder queries' triangle test and its helpers: the side crossings of
// one edge, the footprint test, and the contacts of a triangle (corners of the
// clipped triangle, side crossings, the face) in their reporting order.
#include "collision/CylinderTri.h"
#include "collision/RollEdge.h"
#include "contactProbe.h"
#include "core/mathsTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

ePoint3 P(float x, float y, float z)
{
    return ePoint3(x, y, z);
}

// The upright cylinder of radius 1 and height 2 about this centre; cases are
// written in its test frame (the centre at the origin, spanning -1 to 1).
const ePoint3 kCentre = P(5, 5, 10);

// The contacts of the triangle a b c (test frame) with points back in the
// test frame; every one must carry the mesh, code 0 and the plane.
std::vector<Contact> upright(const ePoint3& a, const ePoint3& b, const ePoint3& c, float radius = 1,
                             float height = 2)
{
    eRef<eTriMesh> mesh = meshOf({a + kCentre, b + kCentre, c + kCentre});
    ContactProbe probe;
    probe.answer = 1;
    const bool reported = cylinder_vertices(probe, radius, height, kCentre, mesh, kNoPlacement, 0, 1, 2);
    EXPECT_EQ(reported, !probe.got.empty());
    for (Contact& k : probe.got) {
        EXPECT_EQ(k.geometry, static_cast<eGeometry*>(mesh));
        EXPECT_EQ(k.triangle, 0);
        k.point = k.point - kCentre;
    }
    return probe.got;
}

testing::AssertionResult pointsNear(const std::vector<Contact>& got, const std::vector<ePoint3>& want, float tol)
{
    if (got.size() != want.size())
        return testing::AssertionFailure() << got.size() << " contacts, " << want.size() << " expected";
    for (size_t i = 0; i < got.size(); ++i)
        if (auto r = pointNear(got[i].point, want[i], tol); !r)
            return r << " at contact " << i;
    return testing::AssertionSuccess();
}

} // namespace

TEST(RollEdge, Crossings)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float r, h, m;
        ePoint3 a, b;
        int count;
        ePoint3 first, second;
    } cases[] = {
        {2, 1, 0, P(3, 0, 0), P(-3, 0, 0), 2, P(-2, 0, 0), P(2, 0, 0)},
        {2, 1, 0, P(-3, 0, 0), P(3, 0, 0), 2, P(-2, 0, 0), P(2, 0, 0)},
        {2, 1, 0, P(-3, -3, 0), P(3, 3, 0), 2, P(-1.414214f, -1.414214f, 0), P(1.414214f, 1.414214f, 0)},
        // Heights follow the edge (z = 0.1 x, or 0.1 y along y).
        {2, 1, 0, P(-3, -3, -0.3f), P(3, 3, 0.3f), 2, P(-1.414214f, -1.414214f, -0.1414214f),
         P(1.414214f, 1.414214f, 0.1414214f)},
        {2, 1, 0, P(-3, 1, -0.3f), P(3, 1, 0.3f), 2, P(-1.732051f, 1, -0.1732051f), P(1.732051f, 1, 0.1732051f)},
        {2, 1, 0, P(0.5f, 3, 0.3f), P(0.5f, -3, -0.3f), 2, P(0.5f, -1.936492f, -0.1936492f),
         P(0.5f, 1.936492f, 0.1936492f)},
        // The line passes more than r from the axis.
        {2, 1, 0, P(-3, 2.5f, 0), P(3, 2.5f, 0), 0, {}, {}},
        {2, 1, 0, P(2.5f, -3, 0), P(2.5f, 3, 0), 0, {}, {}},
        {2, 1, 0, P(-3, 0, 0), P(0, 3, 0), 0, {}, {}},
        // Tangent: the foot of the perpendicular, once.
        {2, 1, 0, P(-3, 2, 0), P(3, 2, 0), 1, P(0, 2, 0), {}},
        {5, 10, 0, P(7, 1, 0), P(-1, 7, 0), 1, P(3, 4, 0), {}},
        // From inside out: the crossing passed, in first whichever it is.
        {2, 1, 0, P(0, 0, 0), P(3, 0, 0), 1, P(2, 0, 0), {}},
        {2, 1, 0, P(3, 0, 0), P(0, 0, 0), 1, P(2, 0, 0), {}},
        {2, 1, 0, P(0, 0, 0), P(3, 1, 0), 1, P(1.897367f, 0.6324555f, 0), {}},
        {2, 1, 0, P(3, 1, 0), P(0, 0, 0), 1, P(1.897367f, 0.6324555f, 0), {}},
        // Wholly inside: both crossings lie beyond the ends.
        {2, 1, 0, P(-1, 0, 0), P(1, 0.5f, 0), 0, {}, {}},
        // Beyond an end by less than 0.01 still counts, by more does not.
        {2, 1, 0, P(2.005f, 0, 0), P(5, 0, 0), 1, P(2, 0, 0), {}},
        {2, 1, 0, P(2.02f, 0, 0), P(5, 0, 0), 0, {}, {}},
        // No line seen from above.
        {2, 1, 0, P(1, 1, -1), P(1, 1, 1), 0, {}, {}},
        {2, 1, 0, P(1, 1, 0), P(1, 1, 0), 0, {}, {}},
        // The height window: mid-height +- (h/2 + 0.02), exclusive.
        {2, 1, 0, P(-3, 0, 0.5f + 0.02f), P(3, 0, 0.5f + 0.02f), 0, {}, {}},
        {2, 1, 0, P(-3, 0, std::nextafter(0.5f + 0.02f, 0.0f)), P(3, 0, std::nextafter(0.5f + 0.02f, 0.0f)), 2,
         P(-2, 0, std::nextafter(0.5f + 0.02f, 0.0f)), P(2, 0, std::nextafter(0.5f + 0.02f, 0.0f))},
        {2, 1, 5, P(-3, 0, 5.51f), P(3, 0, 5.51f), 2, P(-2, 0, 5.51f), P(2, 0, 5.51f)},
        {2, 1, 5, P(-3, 0, 4.45f), P(3, 0, 4.45f), 0, {}, {}},
        // A sloping edge leaving the window between its two crossings: only
        // the second is kept, moved to first.
        {2, 1, 0, P(-3, 0, -1.5f), P(3, 0, 0.3f), 1, P(2, 0, 0.0f), {}},
        {2, inf, 0, P(-3, 0, -1.5f), P(3, 0, 0.3f), 2, P(-2, 0, -1.2f), P(2, 0, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "edge " << c.a.x << "," << c.a.y << "," << c.a.z << " to " << c.b.x << ","
                                        << c.b.y << "," << c.b.z);
        ePoint3 first = P(9, 9, 9), second = P(9, 9, 9);
        ASSERT_EQ(roll_edge_(first, second, c.a, c.b, c.r, c.h, c.m), c.count);
        if (c.count >= 1) {
            EXPECT_TRUE(pointNear(first, c.first, 1e-5f));
        }
        if (c.count == 2) {
            EXPECT_TRUE(pointNear(second, c.second, 1e-5f));
        }
    }
}

TEST(PointOnTriangle, Footprint)
{
    const ePoint3 a = P(0, 0, 5), b = P(4, 0, -3), c = P(0, 4, 0);
    const ePoint3 up = P(0.1f, 0, 1), down = P(0, 0.1f, -1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        ePoint3 p;
        ePoint3 normal;
        bool on;
    } cases[] = {
        {P(1, 1, 100), up, true},
        {P(2, 0, 0), up, true},  // on an edge
        {P(2, 2, 0), up, true},  // on the slanted edge
        {P(0, 4, 0), up, true},  // at a corner
        {P(3, 3, 0), up, false},
        {P(-0.1f, 1, 0), up, false},
        {P(1, 1, 0), down, false}, // the other winding: nothing inside
        {P(1, 1, 0), P(1, 0, 0.9e-6f), false},
        {P(1, 1, 0), P(1, 0, 1e-6f), true},
        {P(nan, 1, 0), up, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(point_on_triangle(k.p, a, b, c, k.normal), k.on) << k.p.x << ", " << k.p.y;
    // The same triangle wound the other way needs the downward normal.
    EXPECT_TRUE(point_on_triangle(P(1, 1, 0), a, c, b, down));
    EXPECT_FALSE(point_on_triangle(P(1, 1, 0), a, c, b, up));
}

TEST(CylinderTri, HeightSpan)
{
    // Wholly above the top (1) or below the bottom (-1): nothing.
    EXPECT_TRUE(upright(P(0, 0, 1.001f), P(3, 0, 2), P(0, 3, 2)).empty());
    EXPECT_TRUE(upright(P(0, 0, -1.001f), P(3, 0, -2), P(0, 3, -2)).empty());
    // One corner exactly at the top over the axis, the others above: the
    // corner itself and the two cuts of its edges at the top, all three
    // reported as corners (the cut edges have no length).
    EXPECT_TRUE(pointsNear(upright(P(0, 0, 1), P(3, 0, 2), P(0, 3, 2)), {P(0, 0, 1), P(0, 0, 1), P(0, 0, 1)}, 0));

    // A corner less than 0.01 above the top stays in the clipped polygon at
    // its own height, then the cuts of its edges and their side crossings
    // (0, 1) and (1, 0) at z = 0.67.
    EXPECT_TRUE(pointsNear(upright(P(0, 0, 1.005f), P(3, 0, 0), P(0, 3, 0)),
                           {P(0, 0, 1.005f), P(0, 1, 0.67f), P(1, 0, 0.67f)}, 1e-5f));
    // At 0.01 above it is cut at the top: two corners at z = 1, about 0.0297
    // from the axis, then the same side crossings (z = 0.6733).
    const float z = 1.0f + 0.01f;
    const float k = 0.01f / 1.01f * 3;
    EXPECT_TRUE(pointsNear(upright(P(0, 0, z), P(3, 0, 0), P(0, 3, 0)),
                           {P(0, k, 1), P(k, 0, 1), P(0, 1, 0.67333f), P(1, 0, 0.67333f)}, 1e-5f));
    // The same below the bottom.
    EXPECT_TRUE(pointsNear(upright(P(0, 0, -1.005f), P(3, 0, 0), P(0, 3, 0)),
                           {P(0, 0, -1.005f), P(0, 1, -0.67f), P(1, 0, -0.67f)}, 1e-5f));
    // Such a corner on a shallow edge: the cut at the bottom stays on the
    // edge (at the corner) instead of running along the edge's line to the
    // axis; the triangle is 4 units away and touches nothing.
    EXPECT_TRUE(upright(P(5, 0, -1.005f), P(500, 0, -1.5f), P(5, 3, 0)).empty());
    EXPECT_TRUE(upright(P(5, 0, 1.005f), P(500, 0, 1.5f), P(5, 3, 0)).empty());
    // A steep triangle through the whole span, near the axis: each edge from
    // below to above is cut at its start's side first (a-c: bottom, then
    // top; c-b: top, then bottom); b-a lies below. All four cuts are corners.
    EXPECT_TRUE(pointsNear(upright(P(-0.6f, -0.3f, -3), P(0.6f, -0.3f, -3), P(0, 0.6f, 3)),
                           {P(-0.4f, 0, -1), P(-0.2f, 0.3f, 1), P(0.2f, 0.3f, 1), P(0.4f, 0, -1)}, 1e-5f));
}

TEST(CylinderTri, CornerOrder)
{
    // All corners inside: reported in the clipping loop's order a, c, b.
    EXPECT_TRUE(pointsNear(upright(P(0.5f, 0, 0), P(0, 0.5f, 0), P(-0.5f, -0.5f, 0.2f)),
                           {P(0.5f, 0, 0), P(-0.5f, -0.5f, 0.2f), P(0, 0.5f, 0)}, 1e-6f));
    // The corner bound is x² + y² < r² + 0.01 (radius 1: 1.01), not the
    // skin's (r + 0.01)²: a corner at 1.0025 from the axis counts, one at
    // 1.0075 does not, and their edges pass wide of the side.
    for (float x : {1.0025f, 1.0075f}) {
        const auto got = upright(P(x, 0, 0), P(x + 0.05f, 5, 0), P(x + 0.05f, -5, 0));
        EXPECT_TRUE(pointsNear(got, x < 1.005f ? std::vector<ePoint3>{P(x, 0, 0)} : std::vector<ePoint3>{}, 0));
    }
}

TEST(CylinderTri, SideAfterCorners)
{
    // c inside the footprint; a-b runs through the axis with both ends
    // outside. Corners first, then the side crossings edge by edge: a-c, c-b
    // and b-a (two). hit's answer does not stop the test.
    EXPECT_TRUE(pointsNear(upright(P(-3, 0, 0), P(3, 0, 0), P(0, 0.5f, 0)),
                           {P(0, 0.5f, 0), P(-0.9391626f, 0.3434729f, 0), P(0.9391626f, 0.3434729f, 0),
                            P(-1, 0, 0), P(1, 0, 0)},
                           1e-5f));
}

TEST(CylinderTri, Face)
{
    // A large level floor between bottom and top: one contact, on the axis
    // at the floor's height, bottom included; 0.001 below, nothing.
    for (float z : {0.3f, -1.0f, 1.0f}) {
        const auto got = upright(P(-50, -50, z), P(50, -50, z), P(0, 50, z));
        EXPECT_TRUE(pointsNear(got, {P(0, 0, z)}, 1e-6f));
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(pointNear(got[0].plane.n, P(0, 0, 1), 0));
        EXPECT_NEAR(got[0].plane.d, -z, 1e-6f); // relative to the centre
    }
    EXPECT_TRUE(upright(P(-50, -50, -1.001f), P(50, -50, -1.001f), P(0, 50, -1.001f)).empty());
    // The gentle slope z = -0.5 + 0.02 x: the point r up the slope from
    // where the axis pierces it; the same with the other winding.
    EXPECT_TRUE(pointsNear(upright(P(-50, -50, -1.5f), P(50, -50, 0.5f), P(0, 50, -0.5f)),
                           {P(0.9998f, 0, -0.48f)}, 2e-5f));
    EXPECT_TRUE(pointsNear(upright(P(-50, -50, -1.5f), P(0, 50, -0.5f), P(50, -50, 0.5f)),
                           {P(0.9998f, 0, -0.48f)}, 2e-5f));
    // A floor whose edge crosses the footprint gives side contacts and no
    // face contact.
    EXPECT_TRUE(pointsNear(upright(P(-0.5f, -50, 0), P(50, 0, 0), P(-0.5f, 50, 0)),
                           {P(-0.5f, -0.866025f, 0), P(-0.5f, 0.866025f, 0)}, 1e-5f));
}

TEST(CylinderTri, Rejected)
{
    // These cross the cylinder, but two corners lie within 1e-6 of each
    // other, or all three on one line.
    EXPECT_TRUE(upright(P(-3, 0, 0), P(3, 0, 0), P(-3, 1e-6f, -1e-6f)).empty());
    EXPECT_TRUE(upright(P(-3, 0, 0), P(3, 0, 0), P(0, 0, 0)).empty());
    EXPECT_FALSE(upright(P(-3, 0, 0), P(3, 0, 0), P(-3, 2e-6f, 0)).empty());
    // Corners that are not numbers report nothing and do not fault.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(upright(P(nan, nan, nan), P(3, 0, 0), P(0, 3, 0)).empty());
    EXPECT_TRUE(upright(P(0, 0, nan), P(0, 0, nan), P(1, 1, nan)).empty());
}

TEST(CylinderTri, ParityTurnsThePlaneOnly)
{
    // A strip of two triangles; code 1 (odd) crosses the cylinder's side.
    eRef<eTriMesh> mesh = meshOf({P(-3, -1, 10), P(-3, 0, 10), P(3, 0.2f, 10.5f), P(3, 1, 9)}, {4});
    std::vector<Contact> got[2];
    for (int flag : {0, 1}) {
        ContactProbe probe;
        EXPECT_TRUE(cylinder_vertices(probe, 1, 2, P(0, 0, 10), mesh, kNoPlacement, 1 | (flag << 30), 2, 3));
        got[flag] = probe.got;
    }
    ASSERT_EQ(got[0].size(), got[1].size());
    ASSERT_FALSE(got[0].empty());
    auto byPlace = [](const Contact& a, const Contact& b) {
        return std::tie(a.point.x, a.point.y, a.point.z) < std::tie(b.point.x, b.point.y, b.point.z);
    };
    for (auto& g : got)
        std::sort(g.begin(), g.end(), byPlace);
    for (size_t i = 0; i < got[0].size(); ++i) {
        EXPECT_TRUE(pointNear(got[0][i].point, got[1][i].point, 1e-6f));
        EXPECT_EQ(got[0][i].triangle, 1);
        EXPECT_EQ(got[1][i].triangle, 1);
        EXPECT_TRUE(pointNear(got[0][i].plane.n, -got[1][i].plane.n, 0));
    }
}

TEST(CylinderTri, OrientedEqualsUprightShifted)
{
    // An unturned oriented cylinder with its base at the upright one's
    // centre lowered by h/2: the same contacts in the same order, each moved
    // by minus the base.
    const float r = 1.5f, h = 3;
    const ePoint3 base = kCentre - P(0, 0, h / 2);
    const eSRP placement(eQuat(0, 0, 0, 1), base, 1);
    MathsRandom rnd;
    int compared = 0;
    for (int i = 0; i < 400; ++i) {
        eRef<eTriMesh> mesh = meshOf({kCentre + rnd.point(3), kCentre + rnd.point(3), kCentre + rnd.point(3)});
        ContactProbe up, oriented;
        const bool a = cylinder_vertices(up, r, h, kCentre, mesh, kNoPlacement, 0, 1, 2);
        const bool b = ocylinder_vertices(oriented, r, h, placement, mesh, kNoPlacement, 0, 1, 2);
        EXPECT_EQ(a, b);
        ASSERT_EQ(up.got.size(), oriented.got.size()) << "triangle " << i;
        for (size_t k = 0; k < up.got.size(); ++k) {
            EXPECT_TRUE(pointNear(up.got[k].point - base, oriented.got[k].point, 2e-5f));
            EXPECT_TRUE(pointNear(up.got[k].plane.n, oriented.got[k].plane.n, 1e-6f));
        }
        compared += int(up.got.size());
    }
    EXPECT_GT(compared, 100);
}

TEST(CylinderTri, TurnedCylinderOnAFloor)
{
    // A cylinder lying along world x (local z), its base centre 0.5 above the
    // floor z = 0: in its own frame the floor is the wall x = 0.5. A wall has
    // no face contact; the cuts of the floor at the cylinder's two ends cross
    // its side, reported in the local frame.
    const float h = std::sqrt(0.5f);
    const eSRP placement(eQuat(0, -h, 0, h), P(0, 0, 0.5f), 1);
    ASSERT_TRUE(pointNear(placement * P(0, 0, 1), P(1, 0, 0.5f), 1e-6f));
    eRef<eTriMesh> mesh = meshOf({P(-50, -50, 0), P(50, -50, 0), P(0, 50, 0)});
    ContactProbe probe;
    EXPECT_TRUE(ocylinder_vertices(probe, 1, 2, placement, mesh, kNoPlacement, 0, 1, 2));
    EXPECT_TRUE(pointsNear(probe.got,
                           {P(0.5f, -0.866025f, 2), P(0.5f, 0.866025f, 2), P(0.5f, -0.866025f, 0),
                            P(0.5f, 0.866025f, 0)},
                           1e-5f));
    for (const Contact& c : probe.got)
        EXPECT_TRUE(pointNear(c.plane.n, P(-1, 0, 0), 1e-6f));
}
