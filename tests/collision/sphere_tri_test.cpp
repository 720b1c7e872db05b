// The sphere query's triangle test: which of the vertex-stage rows and
// region-stage cases gives the one contact, the boundaries of the plane and
// vertex tests, rejected triangles, the strip parity and a placed mesh.
#include "collision/SphereTri.h"
#include "contactProbe.h"
#include "core/mathsTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

ePoint3 P(float x, float y, float z)
{
    return ePoint3(x, y, z);
}

// The contact of the sphere of radius 1 about centre with the triangle
// p0 p1 p2 of an unplaced mesh, if any; the plane too.
std::optional<Contact> touch(const ePoint3& centre, const ePoint3& p0, const ePoint3& p1, const ePoint3& p2,
                             float radius = 1.0f)
{
    eRef<eTriMesh> mesh = meshOf({p0, p1, p2});
    ContactProbe probe;
    const bool reported = sphere_vertices(probe, radius, centre, mesh, kNoPlacement, 0, 1, 2);
    EXPECT_EQ(reported, !probe.got.empty());
    EXPECT_LE(probe.got.size(), 1u);
    if (probe.got.empty())
        return std::nullopt;
    EXPECT_EQ(probe.got[0].geometry, static_cast<eGeometry*>(mesh));
    EXPECT_EQ(probe.got[0].triangle, 0);
    return probe.got[0];
}

} // namespace

TEST(SphereTri, VertexStageRows)
{
    // Sphere of radius 1 at the origin, skin radius 1.01, triangles in z = 0.
    // Inside corners lie 0.5 to 0.71 from the centre, outside ones 2 or more:
    // a lone outside corner sits at (2, 0, 0) facing the midpoint (-0.5, 0, 0)
    // of the inside two, so the line enters the skin at (1.01, 0, 0); a lone
    // inside corner sits at (0.5, 0, 0) facing the midpoint (-2, 0, 0) of the
    // outside two, entering at (-1.01, 0, 0).
    const ePoint3 out1 = P(2, 0, 0), inA = P(-0.5f, 0.5f, 0), inB = P(-0.5f, -0.5f, 0);
    const ePoint3 in1 = P(0.5f, 0, 0), outA = P(-2, 1, 0), outB = P(-2, -1, 0);
    struct Case {
        ePoint3 p0, p1, p2;
        ePoint3 contact;
    } cases[] = {
        {inA, inB, out1, P(1.01f, 0, 0)},  // inside, inside, outside
        {inA, out1, inB, P(1.01f, 0, 0)},  // inside, outside, inside
        {in1, outA, outB, P(-1.01f, 0, 0)}, // inside, outside, outside
        {out1, inA, inB, P(1.01f, 0, 0)},  // outside, inside, inside
        {outA, in1, outB, P(-1.01f, 0, 0)}, // outside, inside, outside
        {outA, outB, in1, P(-1.01f, 0, 0)}, // outside, outside, inside
    };
    for (const Case& c : cases) {
        auto got = touch(P(0, 0, 0), c.p0, c.p1, c.p2);
        ASSERT_TRUE(got);
        EXPECT_TRUE(pointNear(got->point, c.contact, 1e-6f));
        EXPECT_EQ(std::fabs(got->plane.n.z), 1.0f);
    }

    // All three inside: the centre itself, not its projection.
    auto all = touch(P(0, 0, 0.2f), in1, inA, inB);
    ASSERT_TRUE(all);
    EXPECT_TRUE(pointNear(all->point, P(0, 0, 0.2f), 0));
}

TEST(SphereTri, RegionStage)
{
    // Corners (0, 0), (10, 0), (-5, 5) in z = 0, facing +z; the angle at the
    // first corner is 135 degrees. Centres 0.1 above the plane: the skin
    // sphere cuts it in a circle of radius about 1.005 about (x, y, 0).
    const ePoint3 p0 = P(0, 0, 0), p1 = P(10, 0, 0), p2 = P(-5, 5, 0);
    struct Case {
        float x, y;
        bool touches;
        ePoint3 contact;
    } cases[] = {
        {1, 1, true, P(1, 1, 0)},             // face
        {5, -0.5f, true, P(5, 0, 0)},         // beyond edge 01
        {5, -1.2f, false, {}},                // beyond edge 01, out of reach
        {-2.5f, 2, true, P(-2.25f, 2.25f, 0)}, // beyond edge 20
        {4.1f, 2.3f, true, P(4, 2, 0)},        // beyond edge 12
        // Beyond edge 01 only, but the foot lies past the end at p1.
        {11, -0.5f, false, {}},
        // Beyond both edges at the obtuse corner: the circle reaches edge 01
        // at (0.3, 0) but not the corner, so nothing; a little farther along
        // it is past edge 01 only and touches it.
        {0.3f, -0.97f, false, {}},
        {1, -0.97f, true, P(1, 0, 0)},
        // Beyond both edges at the other corners, out of the corners' reach
        // though within reach of the edge lines.
        {11.5f, -0.3f, false, {}},
        {-6.2f, 5.9f, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        auto got = touch(P(c.x, c.y, 0.1f), p0, p1, p2);
        ASSERT_EQ(bool(got), c.touches);
        if (!got)
            continue;
        EXPECT_TRUE(pointNear(got->point, c.contact, 2e-6f));
        EXPECT_TRUE(pointNear(got->plane.n, P(0, 0, 1), 0));
        EXPECT_EQ(got->plane.d, 0.0f);
    }
}

TEST(SphereTri, Boundaries)
{
    const float R = 1.0f + 0.01f;
    const ePoint3 a = P(-10, -10, 0), b = P(10, -10, 0), c = P(0, 10, 0);
    // The centre exactly R from the plane, on either side, still rests on
    // the face (the circle has radius 0); a hair farther, nothing.
    for (float z : {R, -R}) {
        auto got = touch(P(1, 2, z), a, b, c);
        ASSERT_TRUE(got);
        EXPECT_TRUE(pointNear(got->point, P(1, 2, 0), 0));
        EXPECT_FALSE(touch(P(1, 2, std::nextafter(z, 2 * z)), a, b, c));
    }
    // A corner exactly R from the centre is outside, and the circle of
    // radius R about the centre only meets its edge's line at the corner:
    // nothing. A hair nearer, it is inside.
    EXPECT_FALSE(touch(P(0, 0, 0), P(R, 0, 0), P(R + 5, 0, 0), P(R, 5, 0)));
    const float nearer = std::nextafter(R, 0.0f);
    auto got = touch(P(0, 0, 0), P(nearer, 0, 0), P(R + 5, 0, 0), P(R, 5, 0));
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->point.x, R, 1e-6f);
}

TEST(SphereTri, RejectedTriangles)
{
    // The sphere holds every corner, so each of these would report its centre.
    const ePoint3 o = P(0, 0, 0);
    const float eps = 1e-6f;
    struct Case {
        ePoint3 p0, p1, p2;
        bool touches;
    } cases[] = {
        {o, P(eps, -eps, eps), P(0, 0.5f, 0), false},   // p0 and p1 within 1e-6
        {P(0.5f, 0, 0), o, P(eps, eps, 0), false},      // p1 and p2
        {o, P(0, 0.5f, 0), P(-eps, 0, eps), false},     // p0 and p2
        {o, P(2 * eps, 0, 0), P(0, 0.5f, 0), true},     // 2e-6 apart: a triangle
        {o, P(eps, 2 * eps, 0), P(0.5f, 0, 0), true},   // within 1e-6 on one axis only
        // Distinct but exactly collinear corners: no plane, no contact.
        {P(-0.5f, 0, 0), o, P(0.5f, 0, 0), false},
        {P(-0.5f, -0.25f, 0.25f), o, P(0.5f, 0.25f, -0.25f), false},
    };
    for (const Case& c : cases) {
        auto got = touch(P(0, 0, 0.1f), c.p0, c.p1, c.p2);
        EXPECT_EQ(bool(got), c.touches);
        if (got) {
            EXPECT_TRUE(pointNear(got->point, P(0, 0, 0.1f), 0));
        }
    }
}

TEST(SphereTri, ParityFlipsThePlane)
{
    // A strip of two triangles; the second (code 1) is odd.
    eRef<eTriMesh> mesh = meshOf({P(0, 0, 0), P(4, 0, 0), P(0, 4, 0), P(4, 4, 0)}, {4});
    ContactProbe probe;
    probe.answer = 1;
    EXPECT_TRUE(sphere_vertices(probe, 1, P(2.5f, 2.5f, 0.5f), mesh, kNoPlacement, 1, 2, 3));
    EXPECT_TRUE(sphere_vertices(probe, 1, P(2.5f, 2.5f, 0.5f), mesh, kNoPlacement, 1 | 0x40000000, 2, 3));
    ASSERT_EQ(probe.got.size(), 2u);
    for (const Contact& c : probe.got) {
        EXPECT_EQ(c.triangle, 1);
        EXPECT_TRUE(pointNear(c.point, P(2.5f, 2.5f, 0), 0));
    }
    EXPECT_TRUE(pointNear(probe.got[0].plane.n, P(0, 0, -1), 0));
    EXPECT_TRUE(pointNear(probe.got[1].plane.n, P(0, 0, 1), 0));
}

TEST(SphereTri, PlacedMesh)
{
    // Turned a quarter about z, doubled and moved: the world corners are
    // (10, 20, 3), (10, 30, 3), (0, 20, 3). The query radius is not scaled.
    eRef<eTriMesh> mesh = meshOf({P(0, 0, 0), P(5, 0, 0), P(0, 5, 0)});
    const float h = std::sqrt(0.5f);
    const eSRP placement(eQuat(0, 0, -h, h), P(10, 20, 3), 2);
    ASSERT_TRUE(pointNear(placement * P(5, 0, 0), P(10, 30, 3), 1e-5f));
    struct Case {
        ePoint3 centre;
        bool touches;
    } cases[] = {
        {P(2, 21, 3.9f), true},  // inside the placed triangle only
        {P(2, 21, 4.5f), false}, // within a doubled radius, not the radius
        {P(8, 22, 2.1f), true},
    };
    for (const Case& c : cases) {
        ContactProbe probe;
        EXPECT_EQ(sphere_vertices(probe, 1, c.centre, mesh, placement, 0, 1, 2), c.touches);
        ASSERT_EQ(probe.got.size(), c.touches ? 1u : 0u);
        if (!c.touches)
            continue;
        EXPECT_TRUE(pointNear(probe.got[0].point, P(c.centre.x, c.centre.y, 3), 1e-5f));
        EXPECT_TRUE(pointNear(probe.got[0].plane.n, P(0, 0, 1), 1e-6f));
        EXPECT_NEAR(probe.got[0].plane.d, -3, 1e-5f);
    }
}

TEST(SphereTri, Helpers)
{
    // circle_edge: the foot when it lies on the segment, ends included.
    struct Foot {
        ePoint3 p;
        bool on;
        ePoint3 foot;
    } feet[] = {
        {P(1, 1, 0), true, P(1, 0, 0)},
        {P(0, -3, 0), true, P(0, 0, 0)},
        {P(4, 2, 0), true, P(4, 0, 0)},
        {P(4.5f, 2, 0), false, {}},
        {P(-0.5f, 2, 0), false, {}},
    };
    for (const Foot& f : feet) {
        ePoint3 out = P(9, 9, 9);
        EXPECT_EQ(circle_edge(out, f.p, P(0, 0, 0), P(4, 0, 0)), f.on);
        EXPECT_TRUE(pointNear(out, f.on ? f.foot : P(9, 9, 9), 0));
    }

    // sphere_edge: where the line from a towards b enters the sphere.
    EXPECT_TRUE(pointNear(sphere_edge(P(0, 0, 0), 2, P(5, 0, 0), P(1, 0, 0)), P(2, 0, 0), 0));
    EXPECT_TRUE(pointNear(sphere_edge(P(1, 1, 1), 1, P(1, 1, -4), P(1, 1, 1.5f)), P(1, 1, 0), 0));
    // A far start and a line grazing the sphere: rounding takes the margin
    // under the root below zero, which must not become NaN. The true entry
    // is (0.99985, -0.0175, 0).
    const ePoint3 grazing = sphere_edge(P(0, 0, 0), 1, P(0.8479f, -50, 0), P(0.9999f, 0, 0));
    EXPECT_TRUE(pointNear(grazing, P(0.99985f, -0.0175f, 0), 0.02f));
}
