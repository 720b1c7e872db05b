// The camera collision query's gathering and pull-in: the polygon clipper on
// hand-made polygons, the clip volume, what the visit of a scene's colliders
// stores (no-collide mask, near-only meshes, water, "heroResponse", spheres
// and cylinders, the full store), the swept-sphere distances against a
// brute-force marcher, and the pull-in's rules.
#include "collision/PhysicProp.h"
#include "game/camera/cameraCDR.h"
#include "probeScene.h"
#include "render/Material.h"
#include "script/Actor.h"
#include "script/collision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using probescene::P;
using Poly = ecameraCDR::PolyInfo;
using Action = ecameraCDR::CameraIsectAction;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kNone = ecameraCDR::kNoContact;

// A polygon of these points at the top slots, each with its mask.
Poly polygon(const std::vector<ePoint3>& pts, const std::vector<int>& masks = {})
{
    Poly p;
    p.count = int(pts.size());
    p.first = Poly::kSlots - p.count;
    for (int i = 0; i < p.count; ++i)
        p.points[p.first + i].set(pts[i], masks.empty() ? 0 : masks[i]);
    ePlane_create(p.plane, pts[0], pts[1], pts[2]);
    p.clipMask = 0;
    return p;
}

std::vector<ePoint3> pointsOf(const Poly& p)
{
    std::vector<ePoint3> v;
    for (int i = 0; i < p.count; ++i)
        v.push_back(p.point(i).pos());
    return v;
}

std::vector<int> masksOf(const Poly& p)
{
    std::vector<int> v;
    for (int i = 0; i < p.count; ++i)
        v.push_back(p.point(i).clipMask);
    return v;
}

void expectNear(const ePoint3& a, const ePoint3& b, float tol, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

} // namespace

// ---- clipping

TEST(CameraCDRClip, HandMadePolygons)
{
    // x >= 5.
    const ePlane half(P(1, 0, 0), -5);
    struct Row {
        const char* name;
        std::vector<ePoint3> in;
        std::vector<int> masks;
        std::vector<ePoint3> out; // empty: dropped
        std::vector<int> outMasks;
    } rows[] = {
        {"square cut in two: crossings get the bit and the bits both ends share",
         {P(0, 0, 0), P(10, 0, 0), P(10, 10, 0), P(0, 10, 0)},
         {1 | 8, 1 | 2, 2, 8 | 2},
         {P(5, 0, 0), P(10, 0, 0), P(10, 10, 0), P(5, 10, 0)},
         {4 | 1, 1 | 2, 2, 4 | 2}},
        {"wholly inside: the same points, starting with the last",
         {P(6, 0, 0), P(9, 0, 0), P(9, 9, 0)},
         {1, 2, 0},
         {P(9, 9, 0), P(6, 0, 0), P(9, 0, 0)},
         {0, 1, 2}},
        {"wholly outside", {P(0, 0, 0), P(4, 0, 0), P(4, 4, 0)}, {}, {}, {}},
        {"triangle with one corner cut off becomes a quad",
         {P(0, 0, 0), P(10, 0, 0), P(10, 10, 0)},
         {16, 16, 16},
         {P(10, 10, 0), P(5, 5, 0), P(5, 0, 0), P(10, 0, 0)},
         {16, 4 | 16, 4 | 16, 16}},
        {"a corner on the plane is inside",
         {P(5, 0, 0), P(10, 0, 0), P(10, 10, 0)},
         {},
         {P(10, 10, 0), P(5, 0, 0), P(10, 0, 0)},
         {0, 0, 0}},
        {"two points left is too few", {P(6, 0, 0), P(9, 0, 0)}, {}, {}, {}},
    };
    for (const Row& row : rows) {
        Poly p = polygon(row.in.size() >= 3 ? row.in : std::vector<ePoint3>{row.in[0], row.in[1], row.in[1]},
                         row.masks);
        if (row.in.size() < 3) {
            // A two-point polygon as a clip would leave it.
            p.count = 2;
            p.first = Poly::kSlots - 2;
            p.points[p.first].set(row.in[0], 0);
            p.points[p.first + 1].set(row.in[1], 0);
        }
        const int first = p.first;
        p.clipTo(half, 4);
        if (row.out.empty()) {
            EXPECT_EQ(p.count, 0) << row.name;
            continue;
        }
        EXPECT_EQ(p.first, first - 1) << row.name << ": output starts one slot below the input";
        ASSERT_EQ(p.count, int(row.out.size())) << row.name;
        const std::vector<ePoint3> got = pointsOf(p);
        for (size_t i = 0; i < got.size(); ++i)
            expectNear(got[i], row.out[i], 1e-5f, std::string(row.name) + " point " + std::to_string(i));
        if (!row.outMasks.empty()) {
            EXPECT_EQ(masksOf(p), row.outMasks) << row.name;
        }
    }
}

TEST(CameraCDRClip, NotANumberCountsAsOutside)
{
    // A corner that is not a number is outside: the two others and the two
    // crossings next to it remain.
    Poly p = polygon({P(6, 0, 0), P(kNaN, 0, 0), P(9, 9, 0)}, {1, 3, 2});
    p.clipTo(ePlane(P(1, 0, 0), -5), 4);
    ASSERT_EQ(p.count, 4);
    EXPECT_EQ(masksOf(p), (std::vector<int>{2, 1, 4 | 1, 4 | 2}));
    EXPECT_FLOAT_EQ(p.point(0).x, 9);
    EXPECT_FLOAT_EQ(p.point(1).x, 6);

    // A plane that is not a number puts every point outside.
    Poly q = polygon({P(6, 0, 0), P(9, 0, 0), P(9, 9, 0)});
    q.clipTo(ePlane(P(kNaN, 0, 0), 0), 1);
    EXPECT_EQ(q.count, 0);
}

TEST(CameraCDRClip, NineClipsFitATenthIsDropped)
{
    const ePlane all(P(0, 0, 1), 100); // everything here is inside
    Poly p = polygon({P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)});
    ASSERT_EQ(p.first, 9);
    for (int k = 0; k < 9; ++k) {
        p.clipTo(all, 0);
        ASSERT_EQ(p.count, 3) << "clip " << k + 1;
        EXPECT_EQ(p.first, 8 - k);
    }
    // No slot is left below slot 0: the polygon goes rather than a point
    // landing before the store.
    p.clipTo(all, 0);
    EXPECT_EQ(p.count, 0);
    EXPECT_GE(p.first, 0);
}

TEST(CameraCDRClip, PolygonSetToPlane)
{
    Action& a = ecameraCDR::cameraIsectAction;
    a.beginQuery(nullptr, false, false, false, 0);
    a.polys[0] = polygon({P(0, 0, 0), P(10, 0, 0), P(10, 10, 0)});
    a.polys[1] = polygon({P(0, 0, 0), P(2, 0, 0), P(2, 2, 0)});
    a.polys[2] = polygon({P(0, 0, 0), P(10, 0, 0), P(10, 10, 0)});
    const ePlane half(P(1, 0, 0), -5);
    Poly* list[] = {&a.polys[1], &a.polys[2]};
    a.clipPolySetToPlane(list, 2, half);
    EXPECT_EQ(a.polys[0].count, 3) << "not in the list";
    EXPECT_EQ(a.polys[1].count, 0);
    EXPECT_EQ(a.polys[2].count, 4);
    a.clipPolySetToPlane(nullptr, 1, half);
    EXPECT_EQ(a.polys[0].count, 4) << "null list: the store's first polygons";
}

// ---- the volume

TEST(CameraCDRVolume, EveryNormalPointsInward)
{
    struct Row {
        ePoint3 eye, target;
        bool tuning;
    } rows[] = {
        {P(0, -300, 100), P(0, 0, 100), false},
        {P(0, -300, 100), P(0, 0, 100), true},
        {P(200, 150, 400), P(10, 20, 90), false},
        {P(-50, 80, -200), P(30, -40, 60), true},
    };
    Action& a = ecameraCDR::cameraIsectAction;
    for (const Row& row : rows) {
        a.beginQuery(nullptr, row.tuning, false, false, 0);
        a.recomputeClipPlanes(row.eye, row.target);
        const ePoint3 f = a.fwd, s = a.side, v = a.up;
        EXPECT_NEAR(f * s, 0, 1e-5f);
        EXPECT_NEAR(f * v, 0, 1e-5f);
        EXPECT_NEAR(s.z, 0, 1e-6f) << "the side is horizontal";
        const float depth = row.tuning ? 36.0f : 30.0f;
        EXPECT_EQ(a.depthR, depth);
        EXPECT_NEAR(a.eyeDistance, (row.eye - row.target).length(), 1e-3f);
        // Points inside: on the line of sight between eye and target, and
        // around the eye within the wedge's cross-section.
        const ePoint3 inside[] = {row.eye, (row.eye + row.target) * 0.5f, row.eye + s * 20.0f,
                                  row.eye - s * 20.0f, row.eye + v * 20.0f, row.eye - f * 25.0f};
        for (const ePoint3& p : inside)
            for (int k = 0; k < ecameraCDR::CLIP_PLANES; ++k) {
                EXPECT_NEAR(a.clipPlanes[k].n * a.clipPlanes[k].n, 1, 1e-5f);
                EXPECT_GT(a.clipPlanes[k].distance(p), 0) << "plane " << ecameraCDR::_NamesOfClipPlanes[k];
            }
        // And one point outside each face.
        const ePoint3 outside[] = {row.eye - v * 40.0f, row.eye + v * 40.0f, row.eye + s * 40.0f,
                                   row.eye - s * 40.0f, row.eye - f * (depth + 1), row.target + f * 5.0f};
        for (int k = 0; k < ecameraCDR::CLIP_PLANES; ++k)
            EXPECT_LT(a.clipPlanes[k].distance(outside[k]), 0) << "plane " << ecameraCDR::_NamesOfClipPlanes[k];
        // The split plane: positive on the +S side; the near slab up to 60
        // in front of the back face.
        EXPECT_GT(a.splitPlane.distance(row.target + s), 0);
        EXPECT_NEAR(a.nearSlabPlane.distance(row.eye - f * depth), 60, 1e-3f);
        EXPECT_NEAR(a.nearSlabPlane.distance(row.eye + f * (60 - depth)), 0, 1e-3f);
        EXPECT_NEAR(a.eyePlane.distance(row.eye + f * 7.0f), 7, 1e-3f);
    }
}

// ---- gathering from a scene

namespace {

constexpr uint32_t kKillWater = 0x30000009, kGiraffeWater = 0x1000000a, kSwampFloor = 0x40000004;

// Eye and target of the scene tests: the line of sight runs along +y at
// height 100, so the side S is -x and up V is +z.
const ePoint3 kEye = P(0, -300, 100), kTarget = P(0, 0, 100);

struct Scene {
    eRef<TestScene> root{new TestScene};
    probescene::ProbeBox probe{root};
    ecameraCDR::ResponseContext rc;
    Action& a = ecameraCDR::cameraIsectAction;

    // A mesh of these triangles under the root, with its broad-phase box.
    eTriMesh* mesh(const std::vector<ePoint3>& corners, unsigned noCollision = 0, eMaterial* mat = nullptr,
                   eGroup* parent = nullptr)
    {
        eTriMesh* m = probescene::mesh(parent ? parent : static_cast<TestScene*>(root), tracescene::geoSet(corners), mat);
        m->setNoCollisionFlags(noCollision);
        probescene::boxAround(m);
        return m;
    }
    // A wall across the line of sight at y, wider and taller than the wedge.
    eTriMesh* wallAcross(float y, unsigned noCollision = 0, eMaterial* mat = nullptr)
    {
        return mesh({P(-100, y, 0), P(100, y, 0), P(100, y, 200), P(-100, y, 0), P(100, y, 200), P(-100, y, 200)},
                    noCollision, mat);
    }
    // A wall along the line of sight at x, from behind the eye to past the
    // target.
    eTriMesh* wallAlong(float x, unsigned noCollision = 0)
    {
        return mesh({P(x, -400, 0), P(x, 50, 0), P(x, 50, 200), P(x, -400, 0), P(x, 50, 200), P(x, -400, 200)},
                    noCollision);
    }
    void run(bool skipWater = false, const ePoint3& eye = kEye, const ePoint3& target = kTarget)
    {
        a.beginQuery(&rc, false, skipWater, false, 1);
        const eBox3 around(P(std::min(eye.x, target.x) - 58, std::min(eye.y, target.y) - 58,
                             std::min(eye.z, target.z) - 58),
                           P(std::max(eye.x, target.x) + 58, std::max(eye.y, target.y) + 58,
                             std::max(eye.z, target.z) + 58));
        a.gather(eye, target, probe.around(around));
    }
};

} // namespace

TEST(CameraCDRGather, NoCollideMaskAndNearOnlyMeshes)
{
    struct Row {
        unsigned flags;
        bool stored;
    } rows[] = {{0x00, true}, {0x08, false}, {0x20, false}, {0x28, false}, {0x04, true}, {0x40, true}};
    for (const Row& row : rows) {
        Scene s;
        s.wallAcross(-150, row.flags);
        s.run();
        EXPECT_EQ(s.a.polyCount > 0, row.stored) << std::hex << row.flags;
    }

    // A near-only wall along the line of sight keeps only what lies within 60
    // of the back face; the same wall without the bit reaches the target.
    for (unsigned flags : {0x00u, 0x10u}) {
        Scene s;
        s.wallAlong(-20, flags);
        s.run();
        ASSERT_GT(s.a.polyCount, 0) << flags;
        float nearest = 1e9f, farthest = -1e9f;
        for (int i = 0; i < s.a.polyCount; ++i)
            for (const ePoint3& p : pointsOf(s.a.polys[i])) {
                const float fromBack = s.a.clipPlanes[ecameraCDR::PLANE_B].distance(p);
                nearest = std::min(nearest, fromBack);
                farthest = std::max(farthest, fromBack);
            }
        EXPECT_NEAR(nearest, 0, 0.01f) << flags;
        EXPECT_NEAR(farthest, flags ? 60.0f : 330.0f, 0.05f) << flags;
        EXPECT_EQ(s.a.clipMask & ecameraCDR::CLIP_T, flags ? 0 : ecameraCDR::CLIP_T) << flags;
    }

    // A near-only mesh 200 in front of the eye is not even walked: its
    // search box ends 60 + 58 in front of the eye.
    for (unsigned flags : {0x00u, 0x10u}) {
        Scene s;
        s.wallAcross(-100, flags);
        s.run();
        EXPECT_EQ(s.a.trianglesTested, flags ? 0 : 2) << flags;
    }
}

TEST(CameraCDRGather, Water)
{
    struct Row {
        uint32_t surface;
        bool skipWater, stored;
    } rows[] = {
        {kKillWater, false, true},  {kKillWater, true, false},  {kGiraffeWater, false, true},
        {kGiraffeWater, true, false}, {kSwampFloor, true, true}, {0, true, true},
    };
    for (const Row& row : rows) {
        Scene s;
        eRef<eMaterial> mat = probescene::material(row.surface);
        s.wallAcross(-150, 0, mat);
        s.run(row.skipWater);
        EXPECT_EQ(s.a.polyCount > 0, row.stored) << std::hex << row.surface << " " << row.skipWater;
    }
}

TEST(CameraCDRGather, CollisionMeshGadgetNeedsHeroResponse)
{
    for (bool heroResponse : {false, true})
        for (unsigned flags : {0x00u, 0x10u}) {
            Scene s;
            Actor* actor = new Actor("wall");
            s.root->attachChild(actor, -1);
            actor->setNoCollisionFlags(0);
            actor->setCollision(new eActorCollision);
            eTriMesh* m = s.mesh({P(5, -290, 95), P(5, -150, 100), P(5, -290, 105)}, flags, nullptr, actor);
            auto* shape = new eCollisionMesh;
            shape->begin(actor, nullptr);
            shape->active = true;
            shape->heroResponse = heroResponse;
            ASSERT_EQ(shape->getMesh(), m);
            s.run();
            EXPECT_EQ(s.a.polyCount, heroResponse ? 1 : 0) << heroResponse << " " << flags;
            if (heroResponse) {
                // The gadget's mesh is near-only too: it reaches 180 in front
                // of the back face.
                float farthest = 0;
                for (const ePoint3& p : pointsOf(s.a.polys[0]))
                    farthest = std::max(farthest, s.a.clipPlanes[ecameraCDR::PLANE_B].distance(p));
                EXPECT_NEAR(farthest, flags ? 60.0f : 180.0f, 0.01f) << flags;
            }
            actor->setCollision(nullptr);
        }
}

TEST(CameraCDRGather, MasksListsAndBadTriangles)
{
    Scene s;
    // Wholly inside the wedge, on the -S side (+x) of the split plane.
    s.mesh({P(5, -200, 95), P(10, -200, 95), P(10, -200, 100)});
    // Across the split plane and through the upper face.
    s.mesh({P(-10, -150, 90), P(10, -150, 90), P(0, -150, 200)});
    // No area; a corner not a number.
    s.mesh({P(0, -100, 96), P(2, -100, 98), P(4, -100, 100)});
    s.mesh({P(0, -120, 90), P(kNaN, -120, 95), P(10, -120, 100)});
    s.run();
    ASSERT_EQ(s.a.polyCount, 2);
    EXPECT_EQ(s.a.insideCount, 1);
    EXPECT_EQ(s.a.listACount, 2);
    EXPECT_EQ(s.a.listBCount, 1);
    EXPECT_EQ(s.a.clipMask, ecameraCDR::CLIP_F);
    int points = 0;
    for (int i = 0; i < s.a.polyCount; ++i)
        points += s.a.polys[i].count;
    EXPECT_EQ(s.a.pointCount, points);
}

TEST(CameraCDRGather, StripTrianglesKeepTheirWinding)
{
    // A strip of two triangles across the line of sight, inside the wedge:
    // the second is taken as t, t + 2, t + 1, so both face the same way.
    Scene s;
    eTriMesh* m = probescene::mesh(s.root,
                                   tracescene::geoSet({P(-10, -200, 90), P(-10, -200, 110), P(10, -200, 90),
                                                       P(10, -200, 110)},
                                                      {}, {4}));
    probescene::boxAround(m);
    s.run();
    ASSERT_EQ(s.a.polyCount, 2);
    EXPECT_NEAR(s.a.polys[0].plane.n * s.a.polys[1].plane.n, 1, 1e-5f);
}

TEST(CameraCDRGather, ZeroOrVerticalLineOfSightGathersNothing)
{
    // A triangle at the origin, first gathered by a query whose wedge holds
    // the origin (every face's distance of the origin, its w, positive);
    // the faces a zero or vertical line of sight cannot build must not keep
    // those distances.
    Scene s;
    s.mesh({P(-10, 0, -10), P(10, 0, -10), P(0, 0, 10)});
    for (const ePoint3& eye : {P(0, 0, 0), P(0, 0, 150)}) {
        s.run(false, P(0, -150, 0), P(0, 150, 0));
        ASSERT_EQ(s.a.polyCount, 1);
        s.run(false, eye, eye.z == 0 ? eye : P(0, 0, -150));
        EXPECT_EQ(s.a.polyCount, 0) << eye.z;
    }
}

TEST(CameraCDRGather, PlacementNotFiniteSkipsItsTriangles)
{
    Scene s;
    eTransform* t = probescene::transform(s.root, eSRP(eQuat(0, 0, 0, 1), P(0, 0, 0), 1));
    eTriMesh* m = s.mesh({P(5, -200, 95), P(10, -200, 95), P(10, -200, 100)}, 0, nullptr, t);
    s.run();
    ASSERT_EQ(s.a.polyCount, 1);
    t->setWorld(eSRP(eQuat(0, 0, 0, 1), P(kNaN, 0, 0), 1));
    (void)m;
    s.run();
    EXPECT_EQ(s.a.polyCount, 0);
}

TEST(CameraCDRGather, FullStoreDropsTheRestAndSaysSoOnce)
{
    Scene s;
    std::vector<ePoint3> corners;
    for (int i = 0; i < ecameraCDR::kMaxPolys + 1; ++i) {
        const float y = -250.0f + 2.0f * float(i);
        corners.insert(corners.end(), {P(-5, y, 95), P(5, y, 95), P(0, y, 105)});
    }
    s.mesh(corners);
    Action::overflowReported = false;
    testing::internal::CaptureStdout();
    s.run();
    s.run();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(s.a.polyCount, ecameraCDR::kMaxPolys);
    EXPECT_EQ(s.a.trianglesTested, ecameraCDR::kMaxPolys + 1);
    EXPECT_EQ(out, "WARNING: eCameraIsectAction::processTri: overflow\n");
}

TEST(CameraCDRGather, SpheresAndCylinders)
{
    // The wedge's eye distance is 300; a sphere pushes between 0 and 271 in
    // front of the eye.
    auto sphere = [](Scene& s, const ePoint3& at, float radius, unsigned flags = 0) {
        eTransform* t = probescene::transform(s.root, eSRP(eQuat(0, 0, 0, 1), at, 1));
        auto* n = new eSphNode;
        n->radius = radius;
        n->setNoCollisionFlags(flags);
        t->attachChild(n, -1);
        n->recomputeBoxBound();
        new eALBox(t, eBox3(at - P(radius, radius, radius), at + P(radius, radius, radius)));
    };
    auto cylinder = [](Scene& s, const ePoint3& base, float radius, float height) {
        eTransform* t = probescene::transform(s.root, eSRP(eQuat(0, 0, 0, 1), base, 1));
        auto* n = new eCylNode;
        n->radius = radius;
        n->height = height;
        n->setNoCollisionFlags(0);
        t->attachChild(n, -1);
        n->recomputeBoxBound();
        new eALBox(t, eBox3(base - P(radius, radius, 0), base + P(radius, radius, height)));
    };
    // The push the rule gives for a sphere at c of radius r.
    auto expected = [](const ePoint3& c, float r, float& yaw, float& pitch) {
        const float s = c.y - kEye.y;
        const ePoint3 q = P(c.x, 0, c.z - kEye.z);
        const float k = 0.5f * (1 - s / 300);
        const ePoint3 push = q * (r * std::sqrt(k) / (q * q));
        yaw = -push.x;
        pitch = push.z;
    };

    struct Row {
        const char* name;
        bool isSphere;
        ePoint3 at;
        float radius, height;
        unsigned flags;
        bool pushes;
        ePoint3 pushFrom; // the sphere that pushes
    } rows[] = {
        {"sphere right of the line, low", true, P(10, -200, 95), 20, 0, 0, true, P(10, -200, 95)},
        {"sphere behind the eye", true, P(10, -310, 95), 40, 0, 0, false, {}},
        {"sphere within 29 of the target's end", true, P(10, -28, 95), 20, 0, 0, false, {}},
        {"sphere just outside that", true, P(10, -30, 95), 20, 0, 0, true, P(10, -30, 95)},
        {"sphere farther than its radius", true, P(25, -200, 100), 20, 0, 0, false, {}},
        {"sphere on the line", true, P(0, -200, 100), 20, 0, 0, false, {}},
        {"near-only sphere", true, P(10, -200, 95), 20, 0, 0x10, false, {}},
        {"cylinder across the line", false, P(-10, -200, 50), 15, 100, 0, true, P(-10, -200, 100)},
        {"cylinder top below the line by less than its radius", false, P(5, -200, 0), 15, 90, 0, true,
         P(5, -200, 90)},
        {"cylinder top below the line by more than its radius", false, P(5, -200, 0), 15, 80, 0, false, {}},
        {"cylinder base above the line by less than its radius", false, P(5, -200, 110), 15, 50, 0, true,
         P(5, -200, 110)},
    };
    for (const Row& row : rows) {
        Scene s;
        if (row.isSphere)
            sphere(s, row.at, row.radius, row.flags);
        else
            cylinder(s, row.at, row.radius, row.height);
        s.run();
        if (!row.pushes) {
            EXPECT_EQ(s.a.yawPush, 0) << row.name;
            EXPECT_EQ(s.a.pitchPush, 0) << row.name;
            continue;
        }
        float yaw, pitch;
        expected(row.pushFrom, row.radius, yaw, pitch);
        EXPECT_NEAR(s.a.yawPush, yaw, 1e-4f * std::fabs(yaw) + 1e-6f) << row.name;
        EXPECT_NEAR(s.a.pitchPush, pitch, 1e-4f * std::fabs(pitch) + 1e-6f) << row.name;
        EXPECT_NE(s.a.yawPush, 0) << row.name;
    }
}

// ---- the swept sphere

namespace {

// Distance from x to a convex polygon, and which feature is nearest: 0 a
// vertex, 1 an edge, 2 the face.
float polygonDistance(const std::vector<ePoint3>& pts, const ePoint3& n, const ePoint3& x, int& feature)
{
    // Inside every edge: the face.
    const int count = int(pts.size());
    bool inside = true;
    for (int i = 0; i < count; ++i) {
        const ePoint3 a = pts[i], b = pts[(i + 1) % count];
        if ((((b - a) ^ n) * (x - a)) > 0)
            inside = false;
    }
    if (inside) {
        feature = 2;
        return std::fabs(n * (x - pts[0]));
    }
    float best = 1e30f;
    for (int i = 0; i < count; ++i) {
        const ePoint3 a = pts[i], b = pts[(i + 1) % count];
        const ePoint3 e = b - a;
        float t = ((x - a) * e) / (e * e);
        int f = 1;
        if (t <= 0.0f || t >= 1.0f) {
            t = std::clamp(t, 0.0f, 1.0f);
            f = 0;
        }
        const float d = (a + e * t - x).length();
        if (d < best) {
            best = d;
            feature = f;
        }
    }
    return best;
}

// The first distance along u at which the sphere of radius 29 about o + t u
// meets the polygon: marched in steps of 0.25, then halved down.
float march(const std::vector<ePoint3>& pts, const ePoint3& n, const ePoint3& o, const ePoint3& u, int& feature)
{
    const double step = 0.25;
    double t = 0;
    int f;
    for (; t < 1500; t += step)
        if (polygonDistance(pts, n, o + u * float(t), f) <= 29.0f)
            break;
    if (t >= 1500)
        return kNone;
    double lo = t - step, hi = t;
    for (int i = 0; i < 40; ++i) {
        const double mid = 0.5 * (lo + hi);
        (polygonDistance(pts, n, o + u * float(mid), f) <= 29.0f ? hi : lo) = mid;
    }
    polygonDistance(pts, n, o + u * float(hi), feature);
    return float(hi);
}

} // namespace

TEST(CameraCDRSweep, AgainstABruteForceMarcher)
{
    tracescene::Random rng(61);
    Action& a = ecameraCDR::cameraIsectAction;
    int checked[3] = {0, 0, 0}, misses = 0;
    const char* names[3] = {"vertex", "edge", "face"};
    for (int trial = 0; trial < 6000 && (checked[0] < 150 || checked[1] < 150 || checked[2] < 150); ++trial) {
        // A convex polygon of 3 to 8 points on an ellipse in a random plane,
        // counter-clockwise about its normal, ahead of the origin.
        const int count = 3 + int(rng.next() % 6);
        ePoint3 n = P(rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 1)).normalize();
        const ePoint3 helper = std::fabs(n.z) < 0.9f ? P(0, 0, 1) : P(1, 0, 0);
        const ePoint3 e1 = (helper ^ n).normalize(), e2 = n ^ e1;
        const ePoint3 centre = P(rng.uniform(-60, 60), rng.uniform(60, 300), rng.uniform(-60, 60));
        const float rx = rng.uniform(5, 80), ry = rng.uniform(5, 80);
        std::vector<float> angles;
        for (int i = 0; i < count; ++i)
            angles.push_back(rng.uniform(0, 6.2831853f));
        std::sort(angles.begin(), angles.end());
        std::vector<ePoint3> pts;
        for (float t : angles)
            pts.push_back(centre + e1 * (rx * std::cos(t)) + e2 * (ry * std::sin(t)));
        const Poly poly = polygon(pts);
        if (poly.plane.n * n < 0.999f)
            continue; // nearly collinear first three points
        const ePoint3 o = P(0, 0, 0);
        const ePoint3 u = (P(rng.uniform(-40, 40), 200, rng.uniform(-40, 40)) - o).normalize();
        int feature0;
        if (polygonDistance(pts, n, o, feature0) <= 31.0f)
            continue; // starts touching: not a sweep
        int feature = -1;
        const float want = march(pts, n, o, u, feature);
        float got = kNone;
        a.responseSpherePoly(got, o, u, poly);
        if (want == kNone) {
            EXPECT_EQ(got, kNone) << "trial " << trial;
            ++misses;
            continue;
        }
        ++checked[feature];
        EXPECT_NEAR(got, want, 0.02f + 1e-4f * want) << names[feature] << " contact, trial " << trial;
    }
    for (int f = 0; f < 3; ++f)
        EXPECT_GE(checked[f], 150) << names[f];
    EXPECT_GE(misses, 50);
}

TEST(CameraCDRSweep, FeatureSolvers)
{
    const ePoint3 o = P(0, 0, 0), u = P(0, 1, 0);
    // A point 20 off the line, 100 ahead: touched at 100 - sqrt(841 - 400).
    EXPECT_NEAR(Action::solveRDVertexResponse(o, u, P(20, 100, 0)), 100 - std::sqrt(441.0f), 1e-4f);
    EXPECT_EQ(Action::solveRDVertexResponse(o, u, P(29, 100, 0)), kNone);
    EXPECT_EQ(Action::solveRDVertexResponse(o, u, P(10, 10, 0)), 0) << "already touching";
    // A segment across the line 100 ahead, 10 below it: touched at 100 -
    // sqrt(841 - 100).
    EXPECT_NEAR(Action::solveRDEdgeResponse(o, u, P(-50, 100, -10), P(50, 100, -10)), 100 - std::sqrt(741.0f),
                1e-3f);
    EXPECT_EQ(Action::solveRDEdgeResponse(o, u, P(-50, 100, -30), P(50, 100, -30)), kNone) << "too far";
    EXPECT_EQ(Action::solveRDEdgeResponse(o, u, P(0, 50, -10), P(0, 150, -10)), kNone) << "parallel";
    EXPECT_EQ(Action::solveRDEdgeResponse(o, u, P(40, 100, -10), P(80, 100, -10)), kNone) << "beside the segment";
    EXPECT_EQ(Action::solveRDEdgeResponse(o, u, P(5, 100, -10), P(5, 100, -10)), kNone) << "zero length";
}

// ---- pull-in

TEST(CameraCDRPullIn, Rules)
{
    // Line of sight along -y from the target at the origin to the eye at
    // y = -300; a wall square across it at y = -w is met by the face at
    // w - 29.
    struct Row {
        const char* name;
        float contact; // 0: no wall
        bool allowClose, skipShapes;
        float maximum, dt;
        bool ok;
        float at; // distance of the answered eye from the target
    } rows[] = {
        {"contact at 60 fails", 60, false, false, 0, 1, false, 0},
        {"contact at 61 pulls in", 61, false, false, 0, 1, true, 61},
        {"allowClose takes 60", 60, true, false, 0, 1, true, 60},
        {"skip shapes takes 60", 60, false, true, 0, 1, true, 60},
        {"contact beyond the eye keeps it", 321, false, false, 0, 1, true, 300},
        {"free, no maximum", 0, false, false, 0, 2, true, 300},
        {"free, growth at dt 0", 0, false, false, 400, 0, true, 300},
        {"free, growth at dt 1", 0, false, false, 400, 1, true, 304},
        {"free, growth at dt 2 is at most 6", 0, false, false, 400, 2, true, 306},
        {"free, growth held to the maximum", 0, false, false, 302, 2, true, 302},
        {"free, eye beyond the maximum stays", 0, false, false, 250, 2, true, 300},
        {"in by more than 30 dt fails", 200, false, false, 400, 2, false, 0},
        {"in by just 30 dt", 240, false, false, 400, 2, true, 240},
        {"dt 0 has no such limit", 200, false, false, 400, 0, true, 200},
        {"contact beyond the eye with a maximum grows", 320, false, false, 400, 2, true, 306},
        {"negative maximum: the contact", 200, false, false, -1, 2, true, 200},
        {"negative maximum, contact beyond the eye", 320, false, false, -1, 2, true, 300},
    };
    Action& a = ecameraCDR::cameraIsectAction;
    const ePoint3 t = P(0, 0, 0), e = P(0, -300, 0);
    for (const Row& row : rows) {
        a.beginQuery(nullptr, false, false, row.skipShapes, row.dt);
        if (row.contact > 0) {
            const float y = -(row.contact + 29);
            a.polys[0] = polygon({P(-100, y, -100), P(-100, y, 100), P(100, y, 100), P(100, y, -100)});
        }
        const ePoint3 untouched = P(7, 7, 7);
        ePoint3 out = untouched;
        const bool ok = a.radiusDecreasing(out, e, t, nullptr, row.contact > 0 ? 1 : 0, row.allowClose, row.maximum);
        EXPECT_EQ(ok, row.ok) << row.name;
        if (!row.ok) {
            expectNear(out, untouched, 0, row.name);
            continue;
        }
        expectNear(out, P(0, -row.at, 0), 1e-3f, row.name);
    }
}

TEST(CameraCDRPullIn, DegenerateInput)
{
    Action& a = ecameraCDR::cameraIsectAction;
    a.beginQuery(nullptr, false, false, false, 1);
    a.polys[0] = polygon({P(-10, -5, -10), P(-10, -5, 10), P(10, -5, 10), P(10, -5, -10)});
    // Eye on the target: nothing is swept, the eye stays.
    ePoint3 out = P(1, 1, 1);
    EXPECT_TRUE(a.radiusDecreasing(out, P(0, 0, 0), P(0, 0, 0), nullptr, 1, false, 0));
    expectNear(out, P(0, 0, 0), 0, "zero line of sight");
    // A polygon with no points left adds nothing.
    a.polys[0].count = 0;
    out = P(1, 1, 1);
    EXPECT_TRUE(a.radiusDecreasing(out, P(0, -300, 0), P(0, 0, 0), nullptr, 1, false, 0));
    expectNear(out, P(0, -300, 0), 0, "empty polygon");
}
