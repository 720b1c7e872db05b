// The segment trace's own tests: planes of three points, the clip against a
// tree node's box, and the crossings of a segment with a triangle, a sphere
// and a cylinder, in their reporting order.
#include "collision/Plane.h"
#include "collision/Tracer.h"
#include "core/mathsTestUtil.h"
#include "tracescene/traceScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

ePoint3 P(float x, float y, float z)
{
    return ePoint3(x, y, z);
}

testing::AssertionResult planeNear(const ePlane& a, const ePlane& b, float tol)
{
    if (pointNear(a.n, b.n, tol) && std::fabs(a.d - b.d) <= tol)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.n.x << ", " << a.n.y << ", " << a.n.z << "; " << a.d << ") vs ("
                                       << b.n.x << ", " << b.n.y << ", " << b.n.z << "; " << b.d << ")";
}

// The coordinates shifted cyclically by shift places (a rotation), so that
// one case is tried with each dominant axis.
ePoint3 rotateAxes(const ePoint3& p, int shift)
{
    const float c[3] = {p.x, p.y, p.z};
    return P(c[(3 - shift) % 3], c[(4 - shift) % 3], c[(5 - shift) % 3]);
}

} // namespace

TEST(Plane, ThreePoints)
{
    struct Case {
        ePoint3 a, b, c;
        bool made;
        ePlane plane; // for a degenerate triangle: the unnormalised normal, d kept at 7
    } cases[] = {
        {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), true, {P(0, 0, 1), 0}},
        {P(0, 0, 5), P(2, 0, 5), P(0, 3, 5), true, {P(0, 0, 1), -5}},
        // The other winding turns the normal round.
        {P(0, 0, 5), P(0, 3, 5), P(2, 0, 5), true, {P(0, 0, -1), 5}},
        {P(1, 0, 0), P(1, 4, 0), P(1, 0, 4), true, {P(1, 0, 0), -1}},
        // Collinear and coincident: no plane.
        {P(0, 0, 0), P(1, 1, 1), P(2, 2, 2), false, {P(0, 0, 0), 7}},
        {P(3, 3, 3), P(3, 3, 3), P(1, 0, 0), false, {P(0, 0, 0), 7}},
        // A true triangle whose cross product underflows to zero.
        {P(0, 0, 0), P(1e-25f, 0, 0), P(0, 1e-25f, 0), false, {P(0, 0, 0), 7}},
    };
    for (const Case& c : cases) {
        ePlane made(P(9, 9, 9), 7.0f);
        EXPECT_EQ(ePlane_create(made, c.a, c.b, c.c), c.made);
        EXPECT_TRUE(planeNear(made, c.plane, 1e-6f));

        // The constructor gives the same normal, and d 0 without one.
        const ePlane built(c.a, c.b, c.c);
        EXPECT_TRUE(planeNear(built, c.made ? c.plane : ePlane(P(0, 0, 0), 0.0f), 1e-6f));
    }
}

TEST(TracerLineBox, Clip)
{
    const eBox3 box(P(0, 0, 0), P(1, 1, 1));
    struct Case {
        ePoint3 from, to;
        bool meets;
        ePoint3 entry;
    } cases[] = {
        // Start inside (a face counts as inside): the start itself.
        {P(0.5f, 0.5f, 0.5f), P(5, 5, 5), true, P(0.5f, 0.5f, 0.5f)},
        {P(0, 0.5f, 1), P(-5, 0.5f, 1), true, P(0, 0.5f, 1)},
        // Both ends beyond one face.
        {P(-1, 0.5f, 0.5f), P(-2, 0.5f, 0.5f), false, {}},
        {P(-1, -0.5f, 0.5f), P(0.5f, -2, 0.5f), false, {}},
        // Moved to x = 0, the start lies at y = 1.5: beyond the end's face.
        {P(-1, 0.5f, 0.5f), P(1, 2.5f, 0.5f), false, {}},
        {P(-1, 0.5f, 0.5f), P(3, 0.5f, 0.5f), true, P(0, 0.5f, 0.5f)},
        // Onto z = max from above, then onto z = 0 from below.
        {P(0.5f, 0.5f, 3), P(0.5f, 0.5f, -3), true, P(0.5f, 0.5f, 1)},
        {P(0.25f, 0.5f, -1), P(0.75f, 0.5f, 3), true, P(0.375f, 0.5f, 0)},
        // Two steps: x first (the lower bit), then y.
        {P(-1, -2, 0.5f), P(3, 2, 0.5f), true, P(1, 0, 0.5f)},
        // The end inside, the start beyond two faces.
        {P(2, 2, 0.5f), P(0.5f, 0.5f, 0.5f), true, P(1, 1, 0.5f)},
    };
    for (const Case& c : cases) {
        ePoint3 entry(-9, -9, -9);
        EXPECT_EQ(eTracer::isectLineBox(entry, c.from, c.to, box), c.meets) << c.from.x << " " << c.from.y << " " << c.from.z;
        if (c.meets) {
            EXPECT_TRUE(pointNear(entry, c.entry, 1e-6f));
        }
    }
}

TEST(TracerLineBox, TopFaceIsExact)
{
    // A start far above: the clipped z is set to the face, not computed.
    const eBox3 box(P(0, 0, 0), P(1, 1, 0.3f));
    ePoint3 entry;
    ASSERT_TRUE(eTracer::isectLineBox(entry, P(0.1f, 0.2f, 1000.7f), P(0.9f, 0.7f, -3.3f), box));
    EXPECT_EQ(entry.z, 0.3f);
}

// A triangle of the plane z = 0 (normal +z, or -z when turned round) tried
// with each dominant axis: where a vertical segment through (x, y) crosses it.
TEST(TracerTriangle, InsideEdgesAndOutside)
{
    const ePoint3 corners[3] = {P(0, 0, 0), P(2, 0, 0), P(0, 2, 0)};
    struct Case {
        float x, y;
        bool crosses;
    } cases[] = {
        {0.5f, 0.5f, true},
        // Edges and corners are inclusive.
        {1, 0, true},
        {0, 1, true},
        {1, 1, true},
        {0, 0, true},
        {2, 0, true},
        {0, 2, true},
        // Just beyond each edge.
        {1, -0.001f, false},
        {-0.001f, 1, false},
        {1.001f, 1, false},
        {3, 3, false},
    };
    for (int shift = 0; shift < 3; ++shift)
        for (bool turned : {false, true})
            for (bool down : {false, true})
                for (const Case& c : cases) {
                    const ePoint3 a = rotateAxes(corners[0], shift);
                    const ePoint3 b = rotateAxes(corners[turned ? 2 : 1], shift);
                    const ePoint3 d = rotateAxes(corners[turned ? 1 : 2], shift);
                    const ePoint3 top = rotateAxes(P(c.x, c.y, down ? 1.0f : -1.0f), shift);
                    const ePoint3 bottom = rotateAxes(P(c.x, c.y, down ? -1.0f : 1.0f), shift);
                    ePoint3 point;
                    ePlane plane;
                    const bool crossed = segmentTriangle(top, bottom, a, b, d, point, plane);
                    SCOPED_TRACE(testing::Message() << "shift " << shift << " turned " << turned << " down " << down
                                                    << " at " << c.x << ", " << c.y);
                    ASSERT_EQ(crossed, c.crosses);
                    if (!crossed)
                        continue;
                    EXPECT_TRUE(pointNear(point, rotateAxes(P(c.x, c.y, 0), shift), 1e-6f));
                    // Whichever side the segment comes from, the plane is the
                    // triangle's own.
                    EXPECT_TRUE(planeNear(plane, ePlane(rotateAxes(P(0, 0, turned ? -1.0f : 1.0f), shift), 0), 0));
                }
}

TEST(TracerTriangle, EndsOnThePlaneOrOneSide)
{
    const ePoint3 a = P(0, 0, 1), b = P(4, 0, 1), c = P(0, 4, 1);
    struct Case {
        ePoint3 s, e;
    } cases[] = {
        {P(1, 1, 2), P(1, 1, 1)},   // ends on the plane
        {P(1, 1, 1), P(1, 1, 0)},   // starts on it
        {P(1, 1, 1), P(1, 1, 1)},   // zero length on it
        {P(1, 1, 3), P(1, 1, 1.5f)}, // stops short
        {P(1, 1, 3), P(1, 1, 3)},   // zero length off it
        {P(-1, 1, 1), P(5, 1, 1)},  // within the plane
    };
    for (const Case& k : cases) {
        ePoint3 point;
        ePlane plane;
        EXPECT_FALSE(segmentTriangle(k.s, k.e, a, b, c, point, plane)) << k.s.z << " " << k.e.z;
    }
    // A collinear triangle is no obstacle.
    ePoint3 point;
    ePlane plane;
    EXPECT_FALSE(segmentTriangle(P(1, 0, 1), P(1, 0, -1), P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), point, plane));
}

TEST(TracerTriangle, CrossingPointOnASlantedTriangle)
{
    // The plane x + y + z = 3 crossed from the origin along (1, 1, 1) meets
    // it at (1, 1, 1), at a third of the way to (3, 3, 3).
    ePoint3 point;
    ePlane plane;
    ASSERT_TRUE(segmentTriangle(P(0, 0, 0), P(3, 3, 3), P(3, 0, 0), P(0, 3, 0), P(0, 0, 3), point, plane));
    EXPECT_TRUE(pointNear(point, P(1, 1, 1), 1e-6f));
    const float k = 1.0f / std::sqrt(3.0f);
    EXPECT_TRUE(planeNear(plane, ePlane(P(k, k, k), -std::sqrt(3.0f)), 1e-6f));
}

namespace {

// The triangle test as first written, one edge at a time, leaving at the
// first edge the point lies outside: the reference for the test that
// tries every edge.
bool segmentTriangleByEdges(const ePoint3& s, const ePoint3& e, const ePoint3& p0, const ePoint3& p1,
                            const ePoint3& p2, ePoint3& point, ePlane& plane)
{
    if (!ePlane_create(plane, p0, p1, p2))
        return false;
    const float d0 = plane.distance(s), d1 = plane.distance(e);
    if (!((d0 > 0.0f && d1 < 0.0f) || (d0 < 0.0f && d1 > 0.0f)))
        return false;
    const float t = d0 / (d0 - d1);
    const ePoint3 p = s + (e - s) * t;
    const auto at = [](const ePoint3& q, int axis) { return axis == 0 ? q.x : axis == 1 ? q.y : q.z; };
    const float ax = std::fabs(plane.n.x), ay = std::fabs(plane.n.y), az = std::fabs(plane.n.z);
    const int k = ax >= ay && ax >= az ? 0 : ay >= az && ay >= ax ? 1 : 2;
    const int u = planeid[k][0], v = planeid[k][1];
    const bool up = at(plane.n, k) >= 0.0f;
    const ePoint3* corner[3] = {up ? &p2 : &p0, &p1, up ? &p0 : &p2};
    for (int i = 0; i < 3; ++i) {
        const ePoint3& x = *corner[i];
        const ePoint3& y = *corner[(i + 1) % 3];
        if (!((at(x, v) - at(y, v)) * (at(p, u) - at(x, u)) <= (at(x, u) - at(y, u)) * (at(p, v) - at(x, v))))
            return false;
    }
    point = p;
    return true;
}

} // namespace

// Over random triangles (on a coarse grid, so that points fall on edges and
// corners and normal components tie, and anywhere), segments through their
// corners, edge points and interiors or anywhere, with a few non-finite
// coordinates: the same answer, point and plane, bit for bit, as the test
// edge by edge.
TEST(TracerTriangle, EveryEdgeTestedAsEdgeByEdge)
{
    tracescene::Random rng(17);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const auto grid = [&rng] { return float(int(rng.next() % 7) - 3); };
    const auto corner = [&](bool onGrid) {
        return onGrid ? P(grid(), grid(), grid()) : P(rng.uniform(-50, 50), rng.uniform(-50, 50), rng.uniform(-50, 50));
    };
    int crossings = 0, misses = 0;
    for (int i = 0; i < 200000; ++i) {
        const bool onGrid = i % 2 == 0;
        ePoint3 c[3] = {corner(onGrid), corner(onGrid), corner(onGrid)};
        // A target on the triangle: a corner, an edge's midpoint or a mix.
        const float w0 = float(rng.next() % 3) * 0.5f, w1 = float(rng.next() % 3) * 0.5f;
        ePoint3 target = c[0] + (c[1] - c[0]) * w0 + (c[2] - c[0]) * (w1 * (1.0f - w0));
        if (i % 5 == 0)
            target = corner(onGrid);
        const ePoint3 through = onGrid ? P(grid(), grid(), grid()) : corner(false);
        ePoint3 s = target + through, e = target - through * rng.uniform(0.5f, 2.0f);
        if (i % 97 == 0)
            (&s.x)[rng.next() % 3] = rng.next() % 2 ? nan : inf;
        if (i % 89 == 0)
            c[rng.next() % 3].z = rng.next() % 2 ? nan : -inf;
        ePoint3 wantPoint(7, 7, 7), gotPoint(7, 7, 7);
        ePlane wantPlane(P(9, 9, 9), 9), gotPlane(P(9, 9, 9), 9);
        const bool want = segmentTriangleByEdges(s, e, c[0], c[1], c[2], wantPoint, wantPlane);
        const bool got = segmentTriangle(s, e, c[0], c[1], c[2], gotPoint, gotPlane);
        ASSERT_EQ(got, want) << "case " << i;
        ASSERT_TRUE(sameBits(&gotPoint, &wantPoint, sizeof gotPoint)) << "case " << i;
        ASSERT_TRUE(sameBits(&gotPlane, &wantPlane, sizeof gotPlane)) << "case " << i;
        (want ? crossings : misses) += 1;
    }
    // Both answers were given often.
    EXPECT_GT(crossings, 20000);
    EXPECT_GT(misses, 20000);
}

TEST(TracerSphere, Crossings)
{
    struct Case {
        const char* what;
        ePoint3 s, e;
        std::vector<ePoint3> points; // in reporting order
    } cases[] = {
        {"through: exit first", P(-2, 0, 0), P(2, 0, 0), {P(1, 0, 0), P(-1, 0, 0)}},
        {"through, the other way", P(0, 0, -3), P(0, 0, 3), {P(0, 0, 1), P(0, 0, -1)}},
        {"from the centre out", P(0, 0, 0), P(0, 0, 3), {P(0, 0, 1)}},
        {"from inside out", P(0, 0.5f, 0), P(0, -3, 0), {P(0, -1, 0)}},
        {"from outside in", P(3, 0, 0), P(0.5f, 0, 0), {P(1, 0, 0)}},
        {"tangent: the touching point twice", P(-2, 1, 0), P(2, 1, 0), {P(0, 1, 0), P(0, 1, 0)}},
        {"wholly inside", P(-0.5f, 0, 0), P(0.5f, 0, 0), {}},
        {"short of it", P(-3, 0, 0), P(-1.5f, 0, 0), {}},
        {"passing by", P(-2, 1.5f, 0), P(2, 1.5f, 0), {}},
        {"zero length on the surface", P(0, 0, 1), P(0, 0, 1), {}},
        {"zero length inside", P(0.2f, 0, 0), P(0.2f, 0, 0), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eTraceCrossing out[2];
        const int n = segmentSphere(c.s, c.e, 1.0f, out);
        ASSERT_EQ(n, int(c.points.size()));
        for (int i = 0; i < n; ++i) {
            EXPECT_TRUE(pointNear(out[i].point, c.points[i], 1e-6f));
            // The outward normal at the point, through the point.
            EXPECT_TRUE(planeNear(out[i].plane, ePlane(c.points[i], -1.0f), 1e-6f));
        }
    }
}

TEST(TracerCylinder, Crossings)
{
    // Radius 1, height 2: x² + y² <= 1, 0 <= z <= 2.
    const ePlane top(P(0, 0, 1), -2), bottom(P(0, 0, -1), 0);
    const ePlane east(P(1, 0, 0), -1), west(P(-1, 0, 0), -1), north(P(0, 1, 0), -1);
    struct Case {
        const char* what;
        ePoint3 s, e;
        std::vector<eTraceCrossing> out; // in reporting order
    } cases[] = {
        {"down through both caps", P(0.5f, 0, 3), P(0.5f, 0, -1), {{P(0.5f, 0, 2), top}, {P(0.5f, 0, 0), bottom}}},
        {"up through both caps: still top first", P(0.5f, 0, -1), P(0.5f, 0, 3),
         {{P(0.5f, 0, 2), top}, {P(0.5f, 0, 0), bottom}}},
        {"down outside the rim", P(2, 0, 3), P(2, 0, -1), {}},
        {"down along the rim", P(1, 0, 3), P(1, 0, -1), {}},
        {"across the side: exit, then entry", P(-2, 0, 1), P(2, 0, 1), {{P(1, 0, 1), east}, {P(-1, 0, 1), west}}},
        {"across at the top height: the side takes the rim", P(-2, 0, 2), P(2, 0, 2),
         {{P(1, 0, 2), east}, {P(-1, 0, 2), west}}},
        {"across at the base height", P(2, 0, 0), P(-2, 0, 0), {{P(-1, 0, 0), west}, {P(1, 0, 0), east}}},
        {"across above it", P(-2, 0, 2.01f), P(2, 0, 2.01f), {}},
        {"tangent to the side: twice", P(-2, 1, 1), P(2, 1, 1), {{P(0, 1, 1), north}, {P(0, 1, 1), north}}},
        {"down through the top, out of the side: the side first", P(0, 0, 2.5f), P(2, 0, 0.5f),
         {{P(1, 0, 1.5f), east}, {P(0.5f, 0, 2), top}}},
        {"zero length", P(0.5f, 0, 1), P(0.5f, 0, 1), {}},
        {"wholly inside", P(0, 0, 0.5f), P(0.5f, 0.5f, 1.5f), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eTraceCrossing out[4];
        const int n = segmentCylinder(c.s, c.e, 1.0f, 2.0f, out);
        ASSERT_EQ(n, int(c.out.size()));
        for (int i = 0; i < n; ++i) {
            EXPECT_TRUE(pointNear(out[i].point, c.out[i].point, 1e-6f));
            EXPECT_TRUE(planeNear(out[i].plane, c.out[i].plane, 1e-6f));
        }
    }
}

TEST(TracerCylinder, NearlyUprightSegmentTakesTheLinearRoot)
{
    // The horizontal part squared is below 1e-6: one side crossing from the
    // linear term, where the segment leaves the side going outwards.
    eTraceCrossing out[4];
    ASSERT_EQ(segmentCylinder(P(0.9996f, 0, 1.5f), P(1.0005f, 0, 0.5f), 1.0f, 2.0f, out), 1);
    EXPECT_TRUE(pointNear(out[0].point, P(1, 0, 1.0556f), 1e-3f));
    EXPECT_TRUE(planeNear(out[0].plane, ePlane(P(1, 0, 0), -1), 1e-3f));
}
