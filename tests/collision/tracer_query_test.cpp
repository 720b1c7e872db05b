// The segment trace as a query through the scene: which crossings reach hit,
// in which order and frame, with which geometry, triangle code and plane;
// how hit's answer ends a test; the visitor entry; the statistics; and
// brute-force differentials over random meshes and random segments.
#include "collision/ALBox.h"
#include "collision/ShapeNodes.h"
#include "collision/Tracer.h"
#include "core/mathsTestUtil.h"
#include "render/TriMesh.h"
#include "scene/testScene.h"
#include "tracescene/traceCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tracescene::Crossing;

namespace {

ePoint3 P(float x, float y, float z)
{
    return ePoint3(x, y, z);
}

// Records every crossing; answers with the listed results in turn (0 after
// the list).
class Probe : public eTracer {
public:
    std::vector<Crossing> got;
    std::vector<int> answers;

    Probe() { continueAfterHit = 1; }
    int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane) override
    {
        got.push_back({geometry, triangle, point, plane});
        return got.size() <= answers.size() ? answers[got.size() - 1] : 0;
    }
    using eTracer::hit;
};

struct TraceScene : testing::Test {
    eRef<TestScene> scene{new TestScene};

    TraceScene() { scene->setNoCollisionFlags(0); }

    eTransform* transform(eGroup* parent, const eSRP& local)
    {
        auto* t = new eTransform("t", parent);
        t->setLocalSRP(local);
        t->setWorld(local + static_cast<eTransform*>(parent)->getWorldSRP());
        t->setNoCollisionFlags(0);
        return t;
    }
    eTriMesh* mesh(eGroup* parent, eGeoSet* set)
    {
        auto* m = new eTriMesh;
        m->setGeoSet(set);
        m->setNoCollisionFlags(0);
        parent->attachChild(m, -1);
        return m;
    }
    template <class Shape>
    Shape* shape(eGroup* parent, float radius, float height = 0)
    {
        auto* s = new Shape;
        s->radius = radius;
        if constexpr (requires { s->height; })
            s->height = height;
        s->setNoCollisionFlags(0);
        s->flags |= NODE_BOX_DIRTY;
        parent->attachChild(s, -1);
        return s;
    }
    // The square 0..2 × 0..2 of the plane z = 0 as two triangles facing +z,
    // codes 0 (below the diagonal x + y = 2) and 3 (above it).
    eTriMesh* pair(eGroup* parent)
    {
        return mesh(parent, tracescene::geoSet({P(0, 0, 0), P(2, 0, 0), P(0, 2, 0), P(2, 0, 0), P(2, 2, 0), P(0, 2, 0)}));
    }
};

eSRP placement(const eQuat& q, const ePoint3& p, float s)
{
    return eSRP(q, p, s);
}

const eQuat kIdentity(0, 0, 0, 1);

} // namespace

TEST_F(TraceScene, MeshTriangleFromEitherSide)
{
    eTriMesh* m = pair(scene);
    struct Case {
        ePoint3 from, to;
        int triangle; // -1: none
        ePoint3 at;
    } cases[] = {
        {P(0.5f, 0.5f, 1), P(0.5f, 0.5f, -1), 0, P(0.5f, 0.5f, 0)},
        {P(1.5f, 1.5f, -1), P(1.5f, 1.5f, 3), 3, P(1.5f, 1.5f, 0)},
        // On the shared edge: inclusive, so both triangles report it.
        {P(1, 1, -1), P(1, 1, 1), 0, P(1, 1, 0)},
        {P(0.5f, 0.5f, 1), P(0.5f, 0.5f, 0), -1, {}},
        {P(2.5f, 1.5f, 1), P(2.5f, 1.5f, -1), -1, {}},
    };
    for (const Case& c : cases) {
        Probe probe;
        probe.trace(scene, c.from, c.to);
        if (c.triangle < 0) {
            EXPECT_TRUE(probe.got.empty());
            continue;
        }
        ASSERT_FALSE(probe.got.empty());
        EXPECT_EQ(probe.got[0].geometry, m);
        EXPECT_EQ(probe.got[0].triangle, c.triangle);
        EXPECT_TRUE(pointNear(probe.got[0].point, c.at, 0));
        // The triangle's own plane, whichever side the segment came from.
        EXPECT_TRUE(pointNear(probe.got[0].plane.n, P(0, 0, 1), 0));
        EXPECT_EQ(probe.got[0].plane.d, 0.0f);
    }
    Probe edge;
    edge.trace(scene, P(1, 1, -1), P(1, 1, 1));
    EXPECT_EQ(edge.got.size(), 2u);
}

TEST_F(TraceScene, StripParityIsClearedAndTheWindingKept)
{
    // One indexed strip of four triangles along x, every one facing -z.
    const std::vector<ePoint3> grid{P(0, 1, 0), P(0, 0, 0), P(1, 1, 0), P(1, 0, 0), P(2, 1, 0), P(2, 0, 0)};
    eTriMesh* m = mesh(scene, tracescene::geoSet(grid, {1, 0, 3, 2, 5, 4}, {6}));
    struct Case {
        float x, y;
        int triangle;
    } cases[] = {{0.2f, 0.2f, 0}, {0.8f, 0.8f, 1}, {1.2f, 0.2f, 2}, {1.8f, 0.8f, 3}};
    for (const Case& c : cases) {
        Probe probe;
        probe.trace(scene, P(c.x, c.y, 1), P(c.x, c.y, -1));
        ASSERT_EQ(probe.got.size(), 1u) << c.triangle;
        EXPECT_EQ(probe.got[0].geometry, m);
        EXPECT_EQ(probe.got[0].triangle, c.triangle);
        EXPECT_TRUE(pointNear(probe.got[0].plane.n, P(0, 0, -1), 0)) << c.triangle;
    }
}

TEST_F(TraceScene, PointsAndPlanesAreInTheObjectFrame)
{
    // Turned a quarter about z, scaled 2 and moved: the segment through the
    // pair's local (0.5, 0.5, 0) comes back in local terms.
    const float h = std::sqrt(0.5f);
    const eSRP at = placement(eQuat(0, 0, h, h), P(10, 0, 5), 2);
    pair(transform(scene, at));
    Probe probe;
    probe.trace(scene, at * P(0.5f, 0.5f, 1), at * P(0.5f, 0.5f, -1));
    ASSERT_EQ(probe.got.size(), 1u);
    EXPECT_TRUE(pointNear(probe.got[0].point, P(0.5f, 0.5f, 0), 1e-5f));
    EXPECT_TRUE(pointNear(probe.got[0].plane.n, P(0, 0, 1), 1e-6f));
    EXPECT_TRUE(pointNear(probe.localStart, P(0.5f, 0.5f, 1), 1e-5f));
    EXPECT_TRUE(pointNear(probe.localEnd, P(0.5f, 0.5f, -1), 1e-5f));
    // The world segment is 4 long, the local one 2: the scale is undone.
    EXPECT_TRUE(pointNear(probe.getBox().max - probe.getBox().min, P(0, 0, 4), 1e-5f));
}

TEST_F(TraceScene, ZeroScaleFrameMeetsNothing)
{
    eTransform* t = transform(scene, placement(kIdentity, P(0, 0, 0), 0));
    pair(t);
    shape<eSphNode>(t, 1);
    Probe probe;
    probe.trace(scene, P(0.5f, 0.5f, 1), P(0.5f, 0.5f, -1));
    EXPECT_TRUE(probe.got.empty());
}

TEST_F(TraceScene, SphereNodeExitThenEntry)
{
    eTransform* t = transform(scene, placement(kIdentity, P(5, 5, 5), 1));
    eSphNode* s = shape<eSphNode>(t, 1);
    struct Case {
        ePoint3 from, to;
        std::vector<ePoint3> points; // local
    } cases[] = {
        {P(2, 5.25f, 5), P(8, 5.25f, 5), {}}, // filled below: exit, entry
        {P(5, 5, 5), P(5, 5, 9), {P(0, 0, 1)}},
        {P(5, 5, 5), P(5, 5, 5), {}},
        // Tangent: the touching point twice.
        {P(3, 6, 5), P(7, 6, 5), {P(0, 1, 0), P(0, 1, 0)}},
    };
    const float x = std::sqrt(1 - 0.25f * 0.25f);
    cases[0].points = {P(x, 0.25f, 0), P(-x, 0.25f, 0)};
    for (const Case& c : cases) {
        Probe probe;
        probe.trace(scene, c.from, c.to);
        ASSERT_EQ(probe.got.size(), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(probe.got[i].geometry, s);
            EXPECT_EQ(probe.got[i].triangle, -1);
            EXPECT_TRUE(pointNear(probe.got[i].point, c.points[i], 1e-5f));
            EXPECT_TRUE(pointNear(probe.got[i].plane.n, c.points[i], 1e-5f));
        }
    }
}

TEST_F(TraceScene, CylinderNodeCapsAndSide)
{
    eTransform* t = transform(scene, placement(kIdentity, P(0, 0, 10), 1));
    eCylNode* c = shape<eCylNode>(t, 1, 2);
    struct Case {
        ePoint3 from, to;
        std::vector<ePoint3> normals;
    } cases[] = {
        {P(0.5f, 0, 13), P(0.5f, 0, 9), {P(0, 0, 1), P(0, 0, -1)}},
        {P(0.5f, 0, 9), P(0.5f, 0, 13), {P(0, 0, 1), P(0, 0, -1)}},
        {P(2, 0, 13), P(2, 0, 9), {}},
        {P(-3, 0, 11), P(3, 0, 11), {P(1, 0, 0), P(-1, 0, 0)}},
        // Tangent to the side.
        {P(-3, 1, 11), P(3, 1, 11), {P(0, 1, 0), P(0, 1, 0)}},
    };
    for (const Case& k : cases) {
        Probe probe;
        probe.trace(scene, k.from, k.to);
        ASSERT_EQ(probe.got.size(), k.normals.size()) << k.from.x << " " << k.from.y;
        for (size_t i = 0; i < k.normals.size(); ++i) {
            EXPECT_EQ(probe.got[i].geometry, c);
            EXPECT_EQ(probe.got[i].triangle, -1);
            EXPECT_TRUE(pointNear(probe.got[i].plane.n, k.normals[i], 1e-6f));
        }
    }
}

TEST_F(TraceScene, HitAnswersEndTheTest)
{
    // In order: a sphere, the pair of triangles (both crossed on their shared
    // edge), then a second pair behind a transform, all on one segment.
    eSphNode* s = shape<eSphNode>(transform(scene, placement(kIdentity, P(1, 1, 3), 1)), 1);
    eTriMesh* first = pair(scene);
    eTriMesh* second = pair(transform(scene, placement(kIdentity, P(0, 0, -3), 1)));
    const ePoint3 from = P(1, 1, 5), to = P(1, 1, -5);
    struct Case {
        std::vector<int> answers;
        std::vector<const eGeometry*> reached;
    } cases[] = {
        {{}, {s, s, first, first, second, second}},
        // 1 ends the sphere's test and a mesh's walk; the group goes on.
        {{1, 1, 1}, {s, first, second}},
        {{0, 0, 1}, {s, s, first, second, second}},
        // 2 also ends the visit of every enclosing group.
        {{2}, {s}},
        {{0, 0, 0, 2}, {s, s, first, first}},
    };
    for (const Case& c : cases) {
        Probe probe;
        probe.answers = c.answers;
        probe.trace(scene, from, to);
        std::vector<const eGeometry*> reached;
        for (const Crossing& x : probe.got)
            reached.push_back(x.geometry);
        EXPECT_EQ(reached, c.reached);
        // The tracer's hit leaves the hit flag alone.
        EXPECT_FALSE(probe.hitFlag);
    }
}

TEST_F(TraceScene, VisitorTracesCollidableMeshesOnly)
{
    eTriMesh* a = pair(scene);
    eTriMesh* b = pair(transform(scene, placement(kIdentity, P(0, 0, -3), 1)));
    eTriMesh* off = pair(scene);
    off->setNoCollisionFlags(0x00FF);
    shape<eSphNode>(scene, 1); // not a mesh: not traced by the visitor
    Probe probe;
    probe.start = P(0.5f, 0.5f, 5);
    probe.end = P(0.5f, 0.5f, -5);
    EXPECT_EQ(probe.action(off), 0);
    EXPECT_EQ(probe.numObjects, 0);
    scene->traverse(probe);
    ASSERT_EQ(probe.got.size(), 2u);
    EXPECT_EQ(probe.got[0].geometry, a);
    EXPECT_EQ(probe.got[1].geometry, b);
    EXPECT_EQ(probe.numObjects, 2);
    EXPECT_EQ(probe.numTraces, 0);

    // 2 from a mesh stops the traversal.
    Probe stop;
    stop.answers = {2};
    stop.start = probe.start;
    stop.end = probe.end;
    scene->traverse(stop);
    EXPECT_EQ(stop.got.size(), 1u);
    EXPECT_EQ(stop.numObjects, 1);
}

TEST_F(TraceScene, StatisticsLine)
{
    pair(scene);
    Probe probe;
    EXPECT_EQ(probe.statisticsLine(), "no traces");
    probe.trace(scene, P(0.5f, 0.5f, 1), P(0.5f, 0.5f, -1));
    probe.trace(scene, P(9, 9, 1), P(9, 9, -1));
    probe.action(scene->children[0]);
    probe.numTris = 3;
    probe.numABNodes = 5;
    EXPECT_EQ(probe.statisticsLine(),
              "2 traces, 1 objects [  0.50 o/t], 3 tris [  1.50 t/t], 5 abb nodes [  2.50 n/t]");
    probe.drawStatistics(10, 20);
    probe.resetStatistics();
    EXPECT_EQ(probe.statisticsLine(), "no traces");
}

TEST(Tracer, PointFormOfProcessTriOnlyWarns)
{
    Probe probe;
    testing::internal::CaptureStdout();
    EXPECT_EQ(probe.processTri(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "WARNING : eTracer::processTri(ePoint3,ePoint3,ePoint3) - nie powiniens tu byc....\n");
    EXPECT_TRUE(probe.got.empty());
}

TEST(Tracer, BoxOfTheSegment)
{
    Probe probe;
    probe.start = P(3, -1, 2);
    probe.end = P(-2, 4, 2);
    const eBox3 b = probe.getBox();
    EXPECT_TRUE(pointNear(b.min, P(-2, -1, 2), 0));
    EXPECT_TRUE(pointNear(b.max, P(3, 4, 2), 0));
}

// Random meshes (soups of separate triangles, indexed lists with shared
// corners, indexed and plain strips) under random placements, crossed by
// random segments: the tree walk reports exactly what the triangle test finds
// over every triangle in leaf order, and agrees with Möller-Trumbore.
TEST_F(TraceScene, RandomMeshesAgainstBruteForce)
{
    tracescene::Random rng(77);
    std::vector<eTriMesh*> meshes;
    std::vector<eGeometry*> parts;
    for (int m = 0; m < 12; ++m) {
        const float q[4] = {rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(0.2f, 1)};
        const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        eTransform* t = transform(scene, placement(eQuat(q[0] / n, q[1] / n, q[2] / n, q[3] / n),
                                                   P(rng.uniform(-20, 20), rng.uniform(-20, 20), rng.uniform(-5, 5)),
                                                   rng.uniform(0.5f, 2)));
        std::vector<ePoint3> pos;
        std::vector<unsigned short> idx, strips;
        const int kind = m % 4, count = 40 + int(rng.next() % 200);
        const auto near = [&](float spread) {
            return P(rng.uniform(-spread, spread), rng.uniform(-spread, spread), rng.uniform(-spread, spread));
        };
        if (kind == 0) {
            for (int i = 0; i < count; ++i) {
                const ePoint3 c = near(10);
                for (int k = 0; k < 3; ++k)
                    pos.push_back(c + near(2));
            }
        } else if (kind == 1) {
            for (int i = 0; i < count; ++i)
                pos.push_back(near(8));
            for (int i = 0; i < 3 * count; ++i)
                idx.push_back((unsigned short)(rng.next() % unsigned(count)));
        } else {
            // Strips of varied length (some too short to hold a triangle)
            // over a wavy sheet.
            int base = 0;
            while (base < count) {
                const int len = std::min(count - base, 1 + int(rng.next() % 30));
                for (int i = 0; i < len; ++i) {
                    const float x = float(i / 2) * 1.5f, y = float(i % 2) * 1.5f + float(base) * 0.1f;
                    pos.push_back(P(x, y, 0.5f * std::sin(x + y) + rng.uniform(-0.2f, 0.2f)));
                }
                strips.push_back((unsigned short)len);
                base += len;
            }
            if (kind == 3)
                for (int i = 0; i < count; ++i)
                    idx.push_back((unsigned short)i);
        }
        meshes.push_back(mesh(t, tracescene::geoSet(pos, idx, strips)));
        parts.push_back(meshes.back());
    }
    const tracescene::MollerTrumbore brute(meshes);
    Probe probe;
    std::vector<Crossing> want;
    long long crossings = 0;
    for (int i = 0; i < 3000; ++i) {
        const tracescene::Segment s{P(rng.uniform(-35, 35), rng.uniform(-35, 35), rng.uniform(-15, 15)),
                                    P(rng.uniform(-35, 35), rng.uniform(-35, 35), rng.uniform(-15, 15))};
        want.clear();
        tracescene::exhaustive(parts, s, want);
        probe.got.clear();
        probe.trace(scene, s.from, s.to);
        crossings += static_cast<long long>(probe.got.size());
        ASSERT_EQ(tracescene::differences(want, probe.got), std::vector<std::string>()) << "segment " << i;
        ASSERT_EQ(brute.disagreements(s, probe.got), std::vector<std::string>()) << "segment " << i;
    }
    // The segments do cross the meshes, many times.
    EXPECT_GT(crossings, 3000);
}
