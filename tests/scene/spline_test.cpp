// Bezier spline paths and the path constraint controller: curve ends and
// their extension, walking by arc length, the nearest-point bisection, navi
// points, bounds, records, and paths built from bad data.
#include "core/Cloner.h"
#include "scene/BezierSpline.h"
#include "scene/PathConstrainCtrl.h"
#include "scene/Pivot.h"
#include "sceneTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using fixture::ArchiveWriter;
using testing::ExitedWithCode;

namespace {

const eQuat kIdentity(0, 0, 0, 1);

void expectPoint(const ePoint3& got, const ePoint3& want, float tol = 0.0f)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Knots along x at the given positions, control points at the thirds of
// each segment: inside 0..1 the path runs straight at an even pace.
eRef<eSpline3D> straight(std::initializer_list<float> xs, float length, std::initializer_list<const char*> names = {})
{
    eRef<eSpline3D> s(new eSpline3D);
    std::vector<float> v(xs);
    std::vector<const char*> n(names);
    for (size_t i = 0; i < v.size(); ++i) {
        const float before = i > 0 ? (v[i] - v[i - 1]) / 3.0f : 0.0f;
        const float after = i + 1 < v.size() ? (v[i + 1] - v[i]) / 3.0f : 0.0f;
        s->addKnot(ePoint3(v[i], 0, 0), ePoint3(v[i] - before, 0, 0), ePoint3(v[i] + after, 0, 0),
                   i < n.size() ? eString(n[i]) : eString());
    }
    s->length = length;
    return s;
}

// One arc: (0, 0, 0) to (6, 0, 0), bulging towards +y.
eRef<eSpline3D> arc()
{
    eRef<eSpline3D> s(new eSpline3D);
    s->addKnot(ePoint3(0, 0, 0), ePoint3(0, -3, 0), ePoint3(0, 3, 0));
    s->addKnot(ePoint3(6, 0, 0), ePoint3(6, 3, 0), ePoint3(6, -3, 0));
    s->length = 8;
    return s;
}

eRef<eBezierSplineNode> pathOf(eSpline3D* s, eGroup* parent = nullptr)
{
    eRef<eBezierSplineNode> n(new eBezierSplineNode);
    n->setName("path");
    if (s)
        n->addSpline(s);
    if (parent)
        parent->attachChild(n, -1);
    return n;
}

// The 30-unit straight path with four named knots, 10 apart.
eRef<eBezierSplineNode> fourKnots(eGroup* parent = nullptr)
{
    return pathOf(straight({0, 10, 20, 30}, 30, {"a", "b", "c", "d"}), parent);
}

} // namespace

TEST(Spline, EndsExtensionAndTangents)
{
    eRef<eSpline3D> s = arc();
    struct Case {
        float t;
        ePoint3 value;
    } values[] = {
        {0, ePoint3(0, 0, 0)},
        {1, ePoint3(6, 0, 0)},
        {0.5f, ePoint3(3, 2.25f, 0)},  // (P0 + 3 P1 + 3 P2 + P3) / 8
        {-0.5f, ePoint3(0, -4.5f, 0)}, // P0 - 0.5 derivative(0)
        {1.5f, ePoint3(6, -4.5f, 0)},  // P3 + 0.5 derivative(1)
    };
    for (const Case& c : values)
        expectPoint(s->getValue(c.t), c.value);
    const struct {
        float t;
        ePoint3 tangent;
    } tangents[] = {{0, ePoint3(0, 9, 0)}, {1, ePoint3(0, -9, 0)}, {0.5f, ePoint3(9, 0, 0)}, {-3, ePoint3(0, 9, 0)},
                    {7, ePoint3(0, -9, 0)}};
    for (const auto& c : tangents)
        expectPoint(s->derivative(c.t), c.tangent);

    // Three knots: at 1 the last segment's end, 3 (P3 - P2); the tangent is
    // per segment, not scaled by the number of segments.
    eRef<eSpline3D> bend(new eSpline3D);
    bend->addKnot(ePoint3(0, 0, 0), ePoint3(-1, 0, 0), ePoint3(1, 0, 0));
    bend->addKnot(ePoint3(10, 0, 0), ePoint3(9, 0, 0), ePoint3(10, 5, 0));
    bend->addKnot(ePoint3(10, 10, 0), ePoint3(10, 8, 0), ePoint3(10, 12, 0));
    expectPoint(bend->derivative(1), ePoint3(0, 6, 0));
    expectPoint(bend->derivative(0.5f), ePoint3(0, 15, 0));
    expectPoint(bend->getValue(0.5f), ePoint3(10, 0, 0));
    expectPoint(bend->getValue(1), ePoint3(10, 10, 0));
    // A parameter just below 1 stays on the last segment.
    const ePoint3 nearEnd = bend->getValue(std::nextafter(1.0f, 0.0f));
    expectPoint(nearEnd, ePoint3(10, 10, 0), 1e-4f);
}

TEST(SplineNode, WorldSpaceAndIntegrate)
{
    eRef<eTransform> place(new eTransform("place", nullptr));
    place->setWorld(eSRP(eQuat(ePoint3(0, 0, 1), 16384, true), ePoint3(100, 0, 0), 2.0f));
    eRef<eBezierSplineNode> path = fourKnots(place);
    // A quarter turn about z takes +x to -y; the tangent is not scaled.
    expectPoint(path->getWSPoint(0.5f), ePoint3(100, -30, 0), 1e-3f);
    expectPoint(path->getWSDeriv(0.5f), ePoint3(0, -10, 0), 1e-4f);
    eRef<eBezierSplineNode> loose = fourKnots();
    expectPoint(loose->getWSPoint(0.5f), ePoint3(15, 0, 0), 1e-4f);

    // Stored length below 100: steps of 0.1; inside the path x = 30 t,
    // before its start x = 10 t (the start tangent).
    struct Case {
        float t, distance;
        float wantT, wantX;
        float tol;
    } cases[] = {
        {0, 10, 1.0f / 3, 10, 0.02f},
        {0.5f, -4, 11.0f / 30, 11, 0.02f},
        {0, -6.3f, -0.63f, -6.3f, 0.02f}, // backwards there is no stop at 0
        {0, 100, 1, 30, 0},               // past the end: exactly 1 and the last knot
        {1, 5, 1, 30, 0},
    };
    // The walk stops once the length before its last step is within the
    // tolerance (0.01), so the point may lie up to twice that past the
    // distance.
    for (const Case& c : cases) {
        ePoint3 out(-1, -1, -1);
        const float t = path->integrate(c.t, c.distance, out, 0.01f);
        const float slope = c.wantT < 0 ? 10.0f : 30.0f;
        EXPECT_NEAR(t, c.wantT, c.tol / slope) << c.t << " by " << c.distance;
        EXPECT_NEAR(out.x, c.wantX, c.tol) << c.t << " by " << c.distance;
        EXPECT_EQ(out.y, 0.0f);
    }

    // A long path sizes its first step by the distance (or by 1 / length).
    eRef<eBezierSplineNode> longPath = pathOf(straight({0, 300}, 300));
    ePoint3 out;
    EXPECT_NEAR(longPath->integrate(0, 150, out, 0.01f), 0.5f, 0.02f / 300);
    EXPECT_NEAR(out.x, 150, 0.02f);
    EXPECT_NEAR(longPath->integrate(0, 0.5f, out, 0.001f), 0.5f / 300, 1e-5f);
}

TEST(SplineNode, FindNearestPoint)
{
    eRef<eTransform> place(new eTransform("place", nullptr));
    place->setWorld(eSRP(kIdentity, ePoint3(100, 0, 0), 1.0f));
    eRef<eBezierSplineNode> path = fourKnots(place); // x from 100 to 130

    // Beside the middle: the first midpoint already lies in the plane.
    EXPECT_EQ(path->findNearestPoint(ePoint3(115, 3, 0), 0.01f, true), 0.5f);
    // Plane mode narrows towards 0.4 until the bracket's chord is below 1.
    EXPECT_NEAR(path->findNearestPoint(ePoint3(112, 5, 0), 0.01f, true), 0.4f, 1.0f / 30);
    // Distance mode: the distance never falls below 3, so the chord stops it.
    EXPECT_NEAR(path->findNearestPoint(ePoint3(115, 3, 0), 0.01f, false), 0.5f, 1.0f / 30);
    // Far behind the start: towards 0, the last midpoint when the chord
    // 0 .. 1/32 (0.94 long) ends the search.
    EXPECT_EQ(path->findNearestPoint(ePoint3(50, 0, 0), 0.01f, false), 1.0f / 32);
    EXPECT_EQ(path->findNearestPoint(ePoint3(500, 0, 0), 0.01f, true), 31.0f / 32);

    // A billion units long: neighbouring parameters lie far more than 1.0
    // apart, so only the bounded number of halvings ends the search.
    eRef<eBezierSplineNode> huge = pathOf(straight({0, 1e9f}, 1e9f));
    EXPECT_NEAR(huge->findNearestPoint(ePoint3(1e9f / 3, 0, 0), 0, true), 1.0f / 3, 1e-6f);
    const float nan = std::nanf("");
    const float t = path->findNearestPoint(ePoint3(nan, 0, 0), 0.01f, false);
    EXPECT_TRUE(t > 0 && t < 1);
}

TEST(SplineNode, NaviPoints)
{
    eRef<eBezierSplineNode> path = fourKnots();
    struct Case {
        float t1, t2;
        const char* want;
    } cases[] = {
        {0, 0.5f, "a"},     {0, 0, "a"},        {0.2f, 0.1f, "d"}, // wrapped past the end
        {0.2f, 0.4f, "b"},  {0.4f, 0.5f, ""},   {0.5f, 0.7f, "c"},
        {0.5f, 1.0f, "d"},  {0.9f, 5.0f, "d"},  {-2, -1, ""},
        {0.1f, std::nanf(""), ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(*path->getNaviPoint(c.t1, c.t2), c.want) << c.t1 << " to " << c.t2;
    EXPECT_STREQ(*pathOf(nullptr)->getNaviPoint(0, 1), "");
}

TEST(SplineNode, BoundsAndTheMissingSplineWarning)
{
    eRef<eSpline3D> a(new eSpline3D), b(new eSpline3D);
    a->addKnot(ePoint3(0, 0, 0), ePoint3(0, 0, 0), ePoint3(5, 50, 0)); // control points do not count
    a->addKnot(ePoint3(10, 0, 0), ePoint3(5, -50, 0), ePoint3(0, 0, 0));
    b->addKnot(ePoint3(-5, 2, 3), ePoint3(0, 0, 0), ePoint3(0, 0, 0));
    eRef<eBezierSplineNode> both = pathOf(a);
    both->addSpline(b);
    eBox3 box;
    both->computeBoxBound(box);
    expectPoint(box.min, ePoint3(-5, 0, 0));
    expectPoint(box.max, ePoint3(10, 2, 3));
    both->recomputeSphBound();
    expectPoint(both->sphBound.centre, ePoint3(2.5f, 1, 1.5f));
    EXPECT_FLOAT_EQ(both->sphBound.radius, (ePoint3(10, 2, 3) - ePoint3(2.5f, 1, 1.5f)).length());

    // Knotless splines leave the box empty, without a warning.
    eBezierSplineNode::_WarnedNoSplines = false;
    testing::internal::CaptureStdout();
    eRef<eBezierSplineNode> knotless = pathOf(new eSpline3D);
    knotless->recomputeSphBound();
    EXPECT_EQ(knotless->sphBound.radius, -1.0f);
    // No splines: the warning once per run, with the node's full name.
    eRef<eGroup> level(new eGroup("level", nullptr));
    eRef<eBezierSplineNode> bare = pathOf(nullptr, level);
    bare->recomputeSphBound();
    bare->recomputeSphBound();
    pathOf(nullptr)->recomputeSphBound();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: eBezierSplineNode: level::path has no splines.\n");
    EXPECT_EQ(bare->sphBound.radius, -1.0f);
}

TEST(SplineNode, RecordsCloneAndDump)
{
    eRef<eSpline3D> s = straight({0, 10, 20}, 20.5f, {"start", "", "end"});
    eRef<eBezierSplineNode> path = pathOf(s);
    EXPECT_EQ(path->flags & NODE_PASS_MASK, unsigned(NODE_PASS3));
    path->addSpline(s); // the same spline twice stays one object
    eRef<eBezierSplineNode> back = loadRoot<eBezierSplineNode>(archiveBytes(path));
    ASSERT_EQ(back->splines.count, 2);
    EXPECT_EQ(static_cast<eSpline3D*>(back->splines[0]), static_cast<eSpline3D*>(back->splines[1]));
    const eSpline3D* t = back->getPath();
    ASSERT_EQ(t->knots.count, 3);
    EXPECT_EQ(t->length, 20.5f);
    EXPECT_STREQ(*t->knots[2].name, "end");
    EXPECT_EQ(t->knots[1].inControl.x, s->knots[1].inControl.x);
    EXPECT_EQ(t->knots[1].outControl.x, s->knots[1].outControl.x);
    EXPECT_EQ(back->getName(), path->getName());

    // The record: position, incoming, outgoing control point, then the name.
    ArchiveWriter w(137);
    w.newObject(0x64716e01);
    w.i32(1);
    for (float f : {1, 2, 3, 4, 5, 6, 7, 8, 9})
        w.f32(f);
    w.string("k");
    w.f32(42);
    eRef<eSpline3D> one = loadRoot<eSpline3D>(w.bytes());
    expectPoint(one->knots[0].inControl, ePoint3(4, 5, 6));
    expectPoint(one->knots[0].outControl, ePoint3(7, 8, 9));
    EXPECT_EQ(one->length, 42.0f);
    ArchiveWriter big(137);
    big.newObject(0x64716e01);
    big.i32(100000).f32(0);
    const fixture::Bytes bad = big.bytes();
    EXPECT_EXIT(loadRoot<eSpline3D>(bad), ExitedWithCode(1), "exceeds");

    // A clone shares the splines; the live count follows.
    const int live = eBezierSplineNode::_InstanceCount;
    const int held = s->getRefCount();
    {
        eCloner cloner(eCloner::CopyAll);
        eRef<eBezierSplineNode> copy(static_cast<eBezierSplineNode*>(path->clone(cloner)));
        EXPECT_EQ(eBezierSplineNode::_InstanceCount, live + 1);
        EXPECT_EQ(copy->getPath(), static_cast<eSpline3D*>(s));
        EXPECT_EQ(s->getRefCount(), held + 2);
    }
    EXPECT_EQ(eBezierSplineNode::_InstanceCount, live);
    EXPECT_EQ(s->getRefCount(), held);

    std::ostringstream os;
    path->dump(os, 2);
    std::ostringstream want;
    want << "  [eBezierSplineNode]: \"path\" " << static_cast<const void*>(path) << " / rc: 1\n  + Node";
    EXPECT_EQ(os.str().rfind(want.str(), 0), 0u) << os.str();
}

// Data a level could hold: no curve at all, a single knot, stored lengths
// that are not usable, coordinates that are not numbers. Every operation
// answers and ends.
TEST(SplineNode, BadDataNeitherCrashesNorHangs)
{
    eRef<eSpline3D> single(new eSpline3D);
    single->addKnot(ePoint3(4, 5, 6), ePoint3(0, 0, 0), ePoint3(9, 9, 9), "only");
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        eRef<eBezierSplineNode> node;
        bool finite;
    } cases[] = {
        {"no splines", pathOf(nullptr), true},
        {"no knots", pathOf(new eSpline3D), true},
        {"one knot", pathOf(single), true},
        {"length 0", pathOf(straight({0, 10, 20, 30}, 0)), true},
        {"length NaN", pathOf(straight({0, 10, 20, 30}, nan)), true},
        {"length infinite", pathOf(straight({0, 10, 20, 30}, INFINITY)), true},
        {"negative length", pathOf(straight({0, 10, 20, 30}, -5)), true},
        {"NaN knots", pathOf(straight({0, nan, 20}, 300)), false},
        {"null spline", pathOf(nullptr), true},
    };
    cases[8].node->splines.add(eRef<eSpline3D>()); // a record may name none
    for (const Case& c : cases) {
        eBezierSplineNode* n = c.node;
        for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f}) {
            const ePoint3 v = n->getValue(t), d = n->derivative(t);
            if (c.finite) {
                EXPECT_TRUE(std::isfinite(v.x + v.y + v.z + d.x + d.y + d.z)) << c.what << " at " << t;
            }
        }
        n->getValue(nan);
        n->derivative(nan);
        for (float distance : {10.0f, -10.0f, 1e6f, nan}) {
            ePoint3 out;
            n->integrate(0.25f, distance, out, 0.01f);
        }
        const float t = n->findNearestPoint(ePoint3(3, 4, 5), 0.01f, false);
        EXPECT_TRUE(t > 0 && t < 1) << c.what;
        n->getNaviPoint(0.1f, 0.9f);
        n->recomputeSphBound();
    }
    // The path of no curve stands at the origin, of one knot at that knot.
    expectPoint(cases[0].node->getValue(0.7f), ePoint3(0, 0, 0));
    expectPoint(cases[1].node->getValue(0.7f), ePoint3(0, 0, 0));
    expectPoint(cases[2].node->getValue(0.7f), ePoint3(4, 5, 6));
    EXPECT_STREQ(*cases[2].node->getNaviPoint(0, 1), "only");
    // Stored lengths that cannot size a step walk as a short path does.
    for (int i : {3, 4, 6}) {
        ePoint3 out;
        EXPECT_NEAR(cases[i].node->integrate(0, 10, out, 0.01f), 1.0f / 3, 1e-3f) << cases[i].what;
    }
}

namespace {

// A curve from 0 at frame 0 to 1 at frame 100, straight.
eRef<eFloatLeafCtrl> percentRamp()
{
    eRef<eFloatLeafCtrl> c(new eFloatLeafCtrl);
    c->addKey(eKey<float>(0, 0, 1, 1));
    c->addKey(eKey<float>(100, 1, 1, 1));
    return c;
}

eRef<eFloatLeafCtrl> constant(float v)
{
    eRef<eFloatLeafCtrl> c(new eFloatLeafCtrl);
    c->constValue = v;
    return c;
}

} // namespace

TEST(PathConstrainCtrl, MovesAlongThePath)
{
    eRef<eBezierSplineNode> path = pathOf(arc());
    eRef<ePathConstrainCtrl> c(new ePathConstrainCtrl(path, percentRamp()));
    expectPoint(c->getValue(0.0f), ePoint3(0, 0, 0));
    expectPoint(c->getValue(100.0f), ePoint3(6, 0, 0));
    expectPoint(c->getValue(50.0f), ePoint3(3, 2.25f, 0), 1e-5f);
    EXPECT_TRUE(c->isAnimated());
    EXPECT_EQ(c->getPath(), static_cast<eBezierSplineNode*>(path));

    // Outside 0..1 along the end tangents; the path's placement is not applied.
    eRef<eTransform> place(new eTransform("place", nullptr));
    place->setWorld(eSRP(kIdentity, ePoint3(100, 0, 0), 1.0f));
    place->attachChild(path, -1);
    c->percentCtrl = constant(-0.5f);
    expectPoint(c->getValue(0.0f), ePoint3(0, -4.5f, 0));
    c->percentCtrl = constant(1.5f);
    expectPoint(c->getValue(0.0f), ePoint3(6, -4.5f, 0));

    // The inherited members read the animate's newest state.
    eRef<ePivot> owner(new ePivot("owner", nullptr));
    owner->addTrack(new eTrack("ride", 0, 100, LOOP_SINGLE));
    c->percentCtrl = percentRamp();
    owner->play(0, 0, 0);
    owner->eAnimate::update(50, 0, nullptr);
    expectPoint(c->getValue(static_cast<eAnimate*>(owner)), c->getValue(50.0f));
    owner->eAnimate::update(10, 0, nullptr);
    expectPoint(c->getDelta(static_cast<eAnimate*>(owner)), c->getValue(60.0f) - c->getValue(50.0f));
}

TEST(PathConstrainCtrl, NotANumberAndMissingParts)
{
    eRef<eBezierSplineNode> path = pathOf(arc());
    path->getPath()->knots[0].position = ePoint3(1, 2, 3);
    eRef<ePathConstrainCtrl> c(new ePathConstrainCtrl(path, constant(std::nanf(""))));
    ePathConstrainCtrl::_NanReportsLeft = 3;
    testing::internal::CaptureStdout();
    for (int i = 0; i < 5; ++i)
        expectPoint(c->getValue(float(i)), ePoint3(1, 2, 3));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "life suxx... percentVal is NAN = nan\n"
                       "life suxx... percentVal is NAN = nan\n"
                       "life suxx... percentVal is NAN = nan\n");

    // The factory's controller has neither a path nor a curve.
    eRef<ePathConstrainCtrl> bare(static_cast<ePathConstrainCtrl*>(
        eTypeInfo::getTypeInfoByName("ePathConstrainCtrl")->newObject()));
    expectPoint(bare->getValue(7.0f), ePoint3(0, 0, 0));
    bare->path = path;
    expectPoint(bare->getValue(7.0f), ePoint3(1, 2, 3));
}

TEST(PathConstrainCtrl, RecordRegistryAndDump)
{
    eRef<eBezierSplineNode> path = pathOf(arc());
    path->setName("track");
    eRef<ePathConstrainCtrl> c(new ePathConstrainCtrl(path, percentRamp()));
    eRef<ePathConstrainCtrl> back = loadRoot<ePathConstrainCtrl>(archiveBytes(c));
    ASSERT_NE(back->getPath(), nullptr);
    EXPECT_EQ(back->getPath()->getName(), "track");
    for (float t : {0.0f, 37.0f, 100.0f})
        expectPoint(back->getValue(t), c->getValue(t));

    // A path field holding another class is refused.
    ArchiveWriter w(137);
    w.newObject(0x9001fff0);
    w.newObject(0xa001);
    w.i32(0).i32(0).i32(0).f32(0);
    w.null();
    const fixture::Bytes bad = w.bytes();
    EXPECT_EXIT(loadRoot<ePathConstrainCtrl>(bad), ExitedWithCode(1), "");

    const eTypeInfo* t = eTypeInfo::getTypeInfoByName("ePathConstrainCtrl");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->uid, 0x9001fff0u);
    EXPECT_STREQ(t->parent->name, "eCtrl<ePoint3>");
    // The base's comparison and hash: the same object, the class id.
    EXPECT_EQ(c->hashcode(), 0x9001fff0u);
    EXPECT_FALSE(c->equals(back));
    eCloner cloner(eCloner::CopyAll);
    EXPECT_EQ(c->clone(cloner), nullptr);

    std::ostringstream os;
    c->dump(os, 1);
    std::ostringstream want;
    want << " [ePathConstrainCtrl]: path: \"track\" " << static_cast<const void*>(path) << " / rc: 2\n";
    EXPECT_EQ(os.str(), want.str());
}
