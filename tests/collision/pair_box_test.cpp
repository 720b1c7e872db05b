// The primitive pair tests (touching rules, the point each reports, the
// oriented cylinders' parallel and crossing paths, the free-standing cylinder
// trace) and the box-triangle test (box edges first then faces, the centred
// box, repeats in continue mode, the stop value, the box frame).
#include "collision/BoxTri.h"
#include "collision/ShapeNodes.h"
#include "collision/primitiveTests.h"
#include "contactLog.h"
#include "core/mathsTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using contactlog::Bare;
using contactlog::Contact;
using contactlog::kIdentity;
using contactlog::listMesh;
using contactlog::Logged;
using contactlog::P;

namespace {

eSRP at(const ePoint3& p, float scale = 1.0f, const eQuat& q = eQuat(0, 0, 0, 1))
{
    return eSRP(q, p, scale);
}

// A quarter turn about y: the local z axis lies horizontal.
const eQuat kLying(0, std::sin(0.7853982f), 0, std::cos(0.7853982f));

} // namespace

// One row per rule: the call, whether it reports, and the point it reports.
TEST(PrimitivePairs, Table)
{
    struct Row {
        const char* name;
        std::function<bool(eIsectAction&)> run;
        bool contact;
        ePoint3 point;
    };
    const float one = 1, two = 2, half = 0.5f;
    const std::vector<Row> rows = {
        {"spheres 2 apart only touch",
         [&](eIsectAction& a) { return sphere_sphere(a, one, P(0, 0, 0), one, P(2, 0, 0)); }, false, {}},
        {"spheres 1.9 apart: second surface facing the first",
         [&](eIsectAction& a) { return sphere_sphere(a, one, P(0, 0, 0), one, P(1.9f, 0, 0)); }, true, P(0.9f, 0, 0)},
        {"coincident spheres: the second centre",
         [&](eIsectAction& a) { return sphere_sphere(a, one, P(3, 0, 0), half, P(3, 0, 0)); }, true, P(3, 0, 0)},
        {"cylinder boxes touching at a face",
         [&](eIsectAction& a) { return cylinder_cylinder(a, one, two, P(0, 0, 0), one, two, P(0.5f, 0, 2)); }, false,
         {}},
        {"cylinder axes exactly r1 + r2 apart",
         [&](eIsectAction& a) { return cylinder_cylinder(a, one, two, P(0, 0, 0), one, two, P(1.2f, 1.6f, 0)); },
         false, {}},
        {"cylinders overlapping: the first centre",
         [&](eIsectAction& a) { return cylinder_cylinder(a, one, two, P(0, 0, 0), one, two, P(1.5f, 0, 0.5f)); },
         true, P(0, 0, 0)},
        {"sphere resting on the top cap",
         [&](eIsectAction& a) { return cylinder_sphere(a, one, two, P(0, 0, 0), one, P(0, 0, 2)); }, true, P(0, 0, 2)},
        {"sphere 1.01 above the top",
         [&](eIsectAction& a) { return cylinder_sphere(a, one, two, P(0, 0, 0), one, P(0, 0, 2.01f)); }, false, {}},
        {"sphere under the bottom",
         [&](eIsectAction& a) { return cylinder_sphere(a, one, two, P(0, 0, 0), one, P(0, 0, -2)); }, true,
         P(0, 0, -2)},
        {"sphere over the rim, within its cut",
         [&](eIsectAction& a) { return cylinder_sphere(a, one, two, P(0, 0, 0), one, P(1.8f, 0, 1.5f)); }, true,
         P(1.8f, 0, 1.5f)},
        {"sphere over the rim, beyond its cut",
         [&](eIsectAction& a) { return cylinder_sphere(a, one, two, P(0, 0, 0), one, P(1.9f, 0, 1.5f)); }, false, {}},
        {"sphere beside the side, touching",
         [&](eIsectAction& a) { return cylinder_sphere(a, one, two, P(0, 0, 0), one, P(2, 0, 0)); }, true, P(2, 0, 0)},
        {"sphere beside the side, apart",
         [&](eIsectAction& a) { return cylinder_sphere(a, one, two, P(0, 0, 0), one, P(2.01f, 0, 0)); }, false, {}},
        // Scale 2: world radius 2 is local radius 1 against the local height 1.
        {"oriented cylinder x2, sphere touching the top",
         [&](eIsectAction& a) { return ocylinder_sphere(a, at(P(0, 0, 0), 2), one, one, P(0, 0, 4), two); }, true,
         P(0, 0, 4)},
        {"oriented cylinder x2, sphere above",
         [&](eIsectAction& a) { return ocylinder_sphere(a, at(P(0, 0, 0), 2), one, one, P(0, 0, 6), two); }, false,
         {}},
        {"oriented cylinder of zero scale",
         [&](eIsectAction& a) { return ocylinder_sphere(a, at(P(0, 0, 0), 0), one, one, P(0, 0, 0), two); }, false,
         {}},
        {"lying oriented cylinder, sphere at its far end",
         [&](eIsectAction& a) {
             return ocylinder_sphere(a, at(P(5, 5, 5), 1, kLying), one, two, P(5, 5, 5) + kLying * P(0, 0, 2.5f), one);
         },
         true, P(5, 5, 5) + kLying * P(0, 0, 2.5f)},
        {"lying oriented cylinder, sphere where an upright one would be",
         [&](eIsectAction& a) { return ocylinder_sphere(a, at(P(5, 5, 5), 1, kLying), one, two, P(5, 5, 7.5f), one); },
         false, {}},
        // Parallel upright axes: the upright pair test on world sizes, its
        // point the first centre half the height above the base.
        {"upright oriented cylinders, second scaled into reach",
         [&](eIsectAction& a) {
             return ocylinder_ocylinder(a, at(P(0, 0, 0)), one, two, at(P(1.9f, 0, 0), 2), half, one, nullptr);
         },
         true, P(0, 0, 1)},
        {"upright oriented cylinders, apart",
         [&](eIsectAction& a) {
             return ocylinder_ocylinder(a, at(P(0, 0, 0)), one, two, at(P(2.1f, 0, 0)), one, two, nullptr);
         },
         false, {}},
    };
    for (const Row& row : rows) {
        Logged<Bare> q;
        EXPECT_EQ(row.run(q), row.contact) << row.name;
        ASSERT_EQ(q.got.size(), row.contact ? 1u : 0u) << row.name;
        EXPECT_EQ(q.hitFlag, row.contact) << row.name;
        if (row.contact) {
            EXPECT_FALSE(q.got[0].triangleForm) << row.name;
            EXPECT_TRUE(pointNear(q.got[0].point, row.point, 1e-5f)) << row.name;
        }
    }
}

// Crossing axes: the second cylinder's side line facing the first base point
// is traced against the first; the crossings reach the four-argument hit in
// the first cylinder's frame, and only a nonzero answer makes it true.
TEST(PrimitivePairs, CrossingCylindersTraceASideLine)
{
    const ePoint3 axis = kLying * P(0, 0, 1);
    // Upright, radius 1 from z 0 to 4; lying, radius 0.5, length 6 through (0, 0, 2).
    const eSRP upright = at(P(0, 0, 0));
    const eSRP lying = at(P(0, 0, 2) - axis * 3, 1, kLying);
    eRef<eCylNode> node(new eCylNode);
    Logged<Bare> q;
    EXPECT_FALSE(ocylinder_ocylinder(q, upright, 1, 4, lying, 0.5f, 6, node));
    ASSERT_EQ(q.got.size(), 2u);
    // The line runs on the lying cylinder's underside, from its far end back.
    EXPECT_TRUE(pointNear(q.got[0].point, P(0, 0, 1.5f) - axis, 1e-5f));
    EXPECT_TRUE(pointNear(q.got[1].point, P(0, 0, 1.5f) + axis, 1e-5f));
    for (const Contact& c : q.got) {
        EXPECT_TRUE(c.triangleForm);
        EXPECT_EQ(c.geometry, static_cast<eGeometry*>(node));
        EXPECT_EQ(c.triangle, -1);
    }
    Logged<Bare> stopping;
    stopping.answers = {1};
    EXPECT_TRUE(ocylinder_ocylinder(stopping, upright, 1, 4, lying, 0.5f, 6, node));
    EXPECT_EQ(stopping.got.size(), 1u);
}

// Parallel cylinders that do not stand upright are not placed upright: two
// lying side by side 1.5 apart with radius 0.5 do not meet, either way round.
TEST(PrimitivePairs, ParallelLyingCylindersAreNotTakenUpright)
{
    const eSRP a = at(P(0, 0, 0), 1, kLying), b = at(P(0, 1.5f, 0), 1, kLying);
    Logged<Bare> q;
    EXPECT_FALSE(ocylinder_ocylinder(q, a, 0.5f, 4, b, 0.5f, 4, nullptr));
    EXPECT_FALSE(ocylinder_ocylinder(q, b, 0.5f, 4, a, 0.5f, 4, nullptr));
    EXPECT_TRUE(q.got.empty());
    // Overlapping ones still meet through the trace.
    const eSRP c = at(P(0, 0.6f, 0), 1, kLying);
    EXPECT_FALSE(ocylinder_ocylinder(q, a, 0.5f, 4, c, 0.5f, 4, nullptr));
    EXPECT_TRUE(q.hitFlag);
}

TEST(PrimitivePairs, TraceCylinder)
{
    eRef<eCylNode> node(new eCylNode);
    // Straight down through both caps inside the rim: top, then bottom, no side.
    Logged<Bare> q;
    EXPECT_FALSE(traceCylinder(q, P(0.5f, 0, 5), P(0.5f, 0, -5), at(P(0, 0, 0)), 1, 2, node));
    ASSERT_EQ(q.got.size(), 2u);
    EXPECT_TRUE(pointNear(q.got[0].point, P(0.5f, 0, 2), 0));
    EXPECT_TRUE(pointNear(q.got[0].plane.n, P(0, 0, 1), 0));
    EXPECT_EQ(q.got[0].plane.d, -2.0f);
    EXPECT_TRUE(pointNear(q.got[1].point, P(0.5f, 0, 0), 0));
    EXPECT_TRUE(pointNear(q.got[1].plane.n, P(0, 0, -1), 0));
    EXPECT_EQ(q.got[1].plane.d, 0.0f);
    // Points in the cylinder's own frame: a placement moved by (10, 0, 0)
    // and scaled by 2 gives local points.
    Logged<Bare> local;
    EXPECT_FALSE(traceCylinder(local, P(7, 0, 1), P(13, 0, 1), at(P(10, 0, 0), 2), 1, 2, node));
    ASSERT_EQ(local.got.size(), 2u);
    EXPECT_TRUE(pointNear(local.got[0].point, P(1, 0, 0.5f), 0));
    EXPECT_TRUE(pointNear(local.got[1].point, P(-1, 0, 0.5f), 0));
    // A nonzero answer ends the trace with true.
    Logged<Bare> stopping;
    stopping.answers = {3};
    EXPECT_TRUE(traceCylinder(stopping, P(0.5f, 0, 5), P(0.5f, 0, -5), at(P(0, 0, 0)), 1, 2, node));
    EXPECT_EQ(stopping.got.size(), 1u);
}

// ---- box_tri

namespace {

const eBox3 kUnitBox(P(-1, -1, -1), P(1, 1, 1));
const eQuat kNoTurn(0, 0, 0, 1);

std::vector<ePoint3> points(const std::vector<Contact>& got)
{
    std::vector<ePoint3> out;
    for (const Contact& c : got)
        out.push_back(c.point);
    return out;
}

void expectPoints(const std::vector<Contact>& got, const std::vector<ePoint3>& want, const char* name)
{
    ASSERT_EQ(got.size(), want.size()) << name;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE(pointNear(got[i].point, want[i], 1e-6f)) << name << " contact " << i;
}

} // namespace

TEST(BoxTri, EdgePlane)
{
    ePoint3 out(9, 9, 9);
    const ePoint3 z(0, 0, 1);
    EXPECT_TRUE(edge_plane(out, z, -1, P(0, 0, 0), P(0, 0, 4), 4));
    EXPECT_TRUE(pointNear(out, P(0, 0, 1), 0));
    // An end on the plane crosses; both ends strictly on one side do not.
    EXPECT_TRUE(edge_plane(out, z, -1, P(3, 0, 1), P(3, 0, 4), 3));
    EXPECT_TRUE(pointNear(out, P(3, 0, 1), 0));
    EXPECT_FALSE(edge_plane(out, z, -1, P(0, 0, 2), P(0, 0, 4), 2));
    // Zero length: the end point; lying in the plane: no single point.
    EXPECT_TRUE(edge_plane(out, z, -1, P(5, 5, 1), P(5, 5, 1), 0));
    EXPECT_TRUE(pointNear(out, P(5, 5, 1), 0));
    EXPECT_FALSE(edge_plane(out, z, -1, P(0, 0, 1), P(4, 0, 1), 4));
}

// A triangle with a corner inside the box: the box edge through it first,
// then the triangle's edges through the faces; all in continue mode.
TEST(BoxTri, BoxEdgesBeforeFaces)
{
    eRef<eTriMesh> mesh = listMesh({P(0, 0, 0), P(3, 0, 0), P(0, 3, 0)});
    Logged<Bare> q;
    EXPECT_EQ(box_tri(q, kNoTurn, P(0, 0, 0), kUnitBox, mesh, kIdentity, 0, 1, 2), 0);
    expectPoints(q.got, {P(1, 1, 0), P(1, 0, 0), P(0, 1, 0)}, "corner inside");
    for (const Contact& c : q.got) {
        EXPECT_TRUE(c.triangleForm);
        EXPECT_EQ(c.geometry, static_cast<eGeometry*>(mesh));
        EXPECT_TRUE(pointNear(c.plane.n, P(0, 0, 1), 0));
    }
    // A large triangle cutting through: the four vertical edges in table order.
    eRef<eTriMesh> big = listMesh({P(-10, -10, 0.5f), P(10, -10, 0.5f), P(0, 10, 0.5f)});
    Logged<Bare> b;
    box_tri(b, kNoTurn, P(0, 0, 0), kUnitBox, big, kIdentity, 0, 1, 2);
    expectPoints(b.got, {P(1, 1, 0.5f), P(1, -1, 0.5f), P(-1, 1, 0.5f), P(-1, -1, 0.5f)}, "cutting through");
}

// The first nonzero answer of hit is returned at once.
TEST(BoxTri, StopValue)
{
    eRef<eTriMesh> mesh = listMesh({P(0, 0, 0), P(3, 0, 0), P(0, 3, 0)});
    for (int answer : {1, 2, 7}) {
        Logged<Bare> q;
        q.answers = {answer};
        EXPECT_EQ(box_tri(q, kNoTurn, P(0, 0, 0), kUnitBox, mesh, kIdentity, 0, 1, 2), answer);
        EXPECT_EQ(q.got.size(), 1u);
    }
    Logged<Bare> q;
    q.answers = {0, 0, 5};
    EXPECT_EQ(box_tri(q, kNoTurn, P(0, 0, 0), kUnitBox, mesh, kIdentity, 0, 1, 2), 5);
    EXPECT_EQ(q.got.size(), 3u);
}

// A corner lying on a face is found by both edges leaving it.
TEST(BoxTri, ContinueModeRepeatsAPoint)
{
    eRef<eTriMesh> mesh = listMesh({P(1, 0, 0), P(3, 1, 0), P(3, -1, 0)});
    Logged<Bare> q;
    box_tri(q, kNoTurn, P(0, 0, 0), kUnitBox, mesh, kIdentity, 0, 1, 2);
    expectPoints(q.got, {P(1, 0, 0), P(1, 0, 0)}, "corner on a face");
}

// Only the size of the box counts; it is centred on the position, and the
// points and plane are in the box's frame.
TEST(BoxTri, CentredBoxInItsOwnFrame)
{
    eRef<eTriMesh> mesh = listMesh({P(0, 0, 0), P(3, 0, 0), P(0, 3, 0)});
    Logged<Bare> centred, offCentre;
    box_tri(centred, kNoTurn, P(0, 0, 0), kUnitBox, mesh, kIdentity, 0, 1, 2);
    box_tri(offCentre, kNoTurn, P(0, 0, 0), eBox3(P(4, 4, 4), P(6, 6, 6)), mesh, kIdentity, 0, 1, 2);
    expectPoints(offCentre.got, points(centred.got), "off-centre box");

    // The same scene moved by (10, 20, 30), turned a quarter about z, the
    // mesh scaled by 2: the same contacts, in the box's frame.
    const eQuat quarter(0, 0, std::sin(0.7853982f), std::cos(0.7853982f));
    const eSRP meshAt(kNoTurn, P(10, 20, 30), 2);
    eRef<eTriMesh> half = listMesh({P(0, 0, 0), P(1.5f, 0, 0), P(0, 1.5f, 0)});
    Logged<Bare> moved;
    box_tri(moved, quarter, P(10, 20, 30), kUnitBox, half, meshAt, 0, 1, 2);
    ASSERT_EQ(moved.got.size(), 3u);
    for (const Contact& c : moved.got) {
        EXPECT_NEAR(c.point.z, 0.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(c.plane.n.z), 1.0f, 1e-5f);
        EXPECT_NEAR(c.plane.d, 0.0f, 1e-5f);
        const ePoint3 world = P(10, 20, 30) + quarter * c.point;
        EXPECT_TRUE(world.x >= 10 - 1e-4f && world.y >= 20 - 1e-4f) << "on the triangle";
    }
}

// A triangle vertical in the box's frame gets no box-edge contact; the same
// triangle tilted does.
TEST(BoxTri, VerticalTriangleHasNoBoxEdgeContacts)
{
    eRef<eTriMesh> wall = listMesh({P(0, -10, -10), P(0, 10, -10), P(0, 0, 10)});
    Logged<Bare> q;
    box_tri(q, kNoTurn, P(0, 0, 0), kUnitBox, wall, kIdentity, 0, 1, 2);
    EXPECT_TRUE(q.got.empty());
    eRef<eTriMesh> tilted = listMesh({P(-10, -10, -4.75f), P(-10, 10, -4.75f), P(10, 0, 5.25f)});
    Logged<Bare> t;
    box_tri(t, kNoTurn, P(0, 0, 0), kUnitBox, tilted, kIdentity, 0, 1, 2);
    EXPECT_EQ(t.got.size(), 4u);
}

TEST(BoxTri, DegenerateTrianglesAndTheParityFlag)
{
    Logged<Bare> q;
    // Two corners within 1e-6; three distinct corners on one line.
    eRef<eTriMesh> coincident = listMesh({P(0, 0, 0), P(0, 0, 5e-7f), P(0, 3, 0)});
    eRef<eTriMesh> sliver = listMesh({P(-3, 0, 0), P(0, 0, 0), P(3, 0, 0)});
    EXPECT_EQ(box_tri(q, kNoTurn, P(0, 0, 0), kUnitBox, coincident, kIdentity, 0, 1, 2), 0);
    EXPECT_EQ(box_tri(q, kNoTurn, P(0, 0, 0), kUnitBox, sliver, kIdentity, 0, 1, 2), 0);
    EXPECT_TRUE(q.got.empty());
    // A strip triangle with the parity flag: the code reaches hit without it,
    // the plane faces the other way.
    eRef<eTriMesh> strip(new eTriMesh);
    strip->setGeoSet(tracescene::geoSet({P(-3, -3, 0), P(3, -3, 0), P(-3, 3, 0), P(3, 3, 0)}, {}, {4}));
    Logged<Bare> even, odd, unflagged;
    box_tri(even, kNoTurn, P(0, 0, 0), kUnitBox, strip, kIdentity, 0, 1, 2);
    box_tri(odd, kNoTurn, P(0, 0, 0), kUnitBox, strip, kIdentity, int(0x40000001), 0, 0);
    box_tri(unflagged, kNoTurn, P(0, 0, 0), kUnitBox, strip, kIdentity, 1, 2, 3);
    ASSERT_FALSE(even.got.empty());
    ASSERT_FALSE(odd.got.empty());
    ASSERT_FALSE(unflagged.got.empty());
    EXPECT_EQ(odd.got[0].triangle, 1);
    EXPECT_EQ(even.got[0].plane.n.z, 1.0f);
    EXPECT_EQ(odd.got[0].plane.n.z, 1.0f) << "the odd strip triangle keeps the winding";
    EXPECT_EQ(unflagged.got[0].plane.n.z, -1.0f);
}
