// The vertical and free-direction probes: which crossings become the ceiling
// and the ground record, in world space; reset; which colliders the height
// pruning visits; and, over a random level, that the identity shortcut and
// the pruning change no record.
#include "game/hero/checkers.h"

#include "probeScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace probescene;

namespace {

constexpr uint32_t kIce = 1, kGiraffeWater = 0x1000000a, kKillWater = 0x30000009, kHurtGround = 0x20000006,
                   kDestroyable = 0x80000000;
constexpr int kNone = -1;

// One surface the vertical line x = 0.5, y = 0.25 crosses at height z.
struct Surface {
    enum Kind { Floor, Bare, Sphere, Cylinder } kind;
    float z;
    uint32_t type = 0;
    uint16_t sound = 0;
};

struct ClassCase {
    const char* name;
    std::vector<Surface> surfaces;
    float ceilingThreshold, groundThreshold;
    bool skipWater, skipHurting;
    int ground, ceiling; // index into surfaces, or kNone
    int groundType, ceilingType;
};

// The geometry made for a surface: floors (with or without material) and
// shape nodes under a transform that puts their crossing at z.
eGeometry* build(eTransform* root, const Surface& s)
{
    switch (s.kind) {
    case Surface::Floor:
        return floorAt(root, s.z, material(s.type, s.sound));
    case Surface::Bare:
        return floorAt(root, s.z);
    case Surface::Sphere:
        // Radius 1 about (0.5, 0.25, z - 1): the top crossing is at z.
        return tracescene::sphereUnder(transform(root, eSRP(eQuat(0, 0, 0, 1), P(0.5f, 0.25f, s.z - 1), 1)), 1);
    case Surface::Cylinder:
        // The top cap at z.
        return tracescene::cylinderUnder(transform(root, eSRP(eQuat(0, 0, 0, 1), P(0.5f, 0.25f, s.z - 4), 1)), 2, 4);
    }
    return nullptr;
}

TEST(FreeDirTrace, ClassificationTable)
{
    using S = Surface;
    const ClassCase cases[] = {
        {"nothing crossed", {}, 100, 100, false, false, kNone, kNone, -1, -1},
        {"two floors: the higher is ground", {{S::Floor, 0}, {S::Floor, 50}}, 100, 100, false, false, 1, kNone, 0, -1},
        {"same, other order", {{S::Floor, 50}, {S::Floor, 0}}, 100, 100, false, false, 0, kNone, 0, -1},
        {"two ceilings: the lower", {{S::Floor, 300, kIce}, {S::Floor, 200}}, 100, 100, false, false, kNone, 1, -1, 0},
        {"one each side", {{S::Floor, 300, kIce}, {S::Floor, 20, kIce, 0x1000}}, 100, 100, false, false, 1, 0, 1, 1},
        {"equal thresholds: at h is neither", {{S::Floor, 50}}, 50, 50, false, false, kNone, kNone, -1, -1},
        {"at the ground threshold: not ground", {{S::Floor, 50}}, 100, 50, false, false, kNone, kNone, -1, -1},
        {"at the ceiling threshold: not ceiling", {{S::Floor, 100}}, 100, 50, false, false, kNone, kNone, -1, -1},
        {"between the thresholds: neither", {{S::Floor, 70}}, 100, 50, false, false, kNone, kNone, -1, -1},
        {"ground threshold above the ceiling one: ceiling first", {{S::Floor, 70}}, 50, 100, false, false, kNone, 0,
         -1, 0},
        {"water kept without skip", {{S::Floor, 0}, {S::Floor, 80, kGiraffeWater}}, 100, 100, false, false, 1, kNone,
         int(kGiraffeWater), -1},
        {"water skipped: the ground under it", {{S::Floor, 0}, {S::Floor, 80, kGiraffeWater}}, 100, 100, true, false,
         0, kNone, 0, -1},
        {"skipped water first: does not block", {{S::Floor, 80, kGiraffeWater}, {S::Floor, 0}}, 100, 100, true, false,
         1, kNone, 0, -1},
        {"kill water is hurting too", {{S::Floor, 0}, {S::Floor, 80, kKillWater}}, 100, 100, false, true, 0, kNone, 0,
         -1},
        {"hurting kept without skip", {{S::Floor, 0}, {S::Floor, 40, kHurtGround}}, 100, 100, true, false, 1, kNone,
         int(kHurtGround), -1},
        {"hurting skipped", {{S::Floor, 0}, {S::Floor, 40, kHurtGround}}, 100, 100, false, true, 0, kNone, 0, -1},
        {"water above the ceiling threshold stays a ceiling", {{S::Floor, 200, kGiraffeWater}}, 100, 100, true, true,
         kNone, 0, -1, int(kGiraffeWater)},
        {"equal heights: the first stays", {{S::Floor, 30, kIce}, {S::Floor, 30}}, 100, 100, false, false, 0, kNone, 1,
         -1},
        {"equal ceilings: the first stays", {{S::Floor, 130}, {S::Floor, 130, kIce}}, 100, 100, false, false, kNone, 0,
         -1, 0},
        {"destroyable word kept whole", {{S::Floor, 10, kDestroyable}}, 100, 100, false, false, 0, kNone,
         int(kDestroyable), -1},
        {"no material: type 0", {{S::Bare, 10}}, 100, 100, false, false, 0, kNone, 0, -1},
        {"sphere node", {{S::Floor, 0}, {S::Sphere, 60}}, 100, 100, false, false, 1, kNone, 0, -1},
        {"cylinder node", {{S::Floor, 0}, {S::Cylinder, 60}}, 100, 100, false, false, 1, kNone, 0, -1},
        {"cylinder above: its bottom cap is the ceiling", {{S::Cylinder, 160}}, 100, 100, false, false, kNone, 0, -1,
         0},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.name);
        eRef<TestScene> scene(new TestScene);
        scene->setNoCollisionFlags(0);
        std::vector<eGeometry*> geo;
        for (const Surface& s : c.surfaces)
            geo.push_back(build(scene, s));
        eVerticalTrace probe;
        probe.ceilingThreshold = c.ceilingThreshold;
        probe.groundThreshold = c.groundThreshold;
        probe.skipWater = c.skipWater;
        probe.skipHurting = c.skipHurting;
        probe.trace(scene, P(0.5f, 0.25f, 1000), P(0.5f, 0.25f, -1000));
        EXPECT_FALSE(probe.hitFlag);

        EXPECT_EQ(probe.groundType, c.groundType);
        EXPECT_EQ(probe.ceilingType, c.ceilingType);
        EXPECT_EQ(probe.groundGeometry, c.ground == kNone ? nullptr : geo[size_t(c.ground)]);
        EXPECT_EQ(probe.ceilingGeometry, c.ceiling == kNone ? nullptr : geo[size_t(c.ceiling)]);
        auto triangleOf = [&](int i) {
            if (i == kNone)
                return -1;
            const Surface::Kind k = c.surfaces[size_t(i)].kind;
            // The line passes below the diagonal: the first triangle.
            return k == Surface::Floor || k == Surface::Bare ? 0 : -1;
        };
        EXPECT_EQ(probe.groundTriangle, triangleOf(c.ground));
        EXPECT_EQ(probe.ceilingTriangle, triangleOf(c.ceiling));
        if (c.ground != kNone) {
            const Surface& s = c.surfaces[size_t(c.ground)];
            // The sphere's roots are rounded over the long segment.
            EXPECT_NEAR(probe.groundPoint.z, s.z, s.kind == Surface::Sphere ? 0.02f : 0.0f);
            EXPECT_EQ(probe.groundSoundMaterial, s.sound);
        }
        if (c.ceiling != kNone) {
            const Surface& s = c.surfaces[size_t(c.ceiling)];
            // A cylinder above is met at its bottom cap.
            EXPECT_EQ(probe.ceilingPoint.z, s.kind == Surface::Cylinder ? s.z - 4 : s.z);
        }
    }
}

// The crossing's point goes through the whole placement, its normal through
// the rotation alone: a half turn about x with scale 2 turns the square's
// +z normal to -z and keeps it of length 1.
TEST(FreeDirTrace, WorldPointAndRotatedNormal)
{
    eRef<TestScene> scene(new TestScene);
    scene->setNoCollisionFlags(0);
    eTransform* t = transform(scene, eSRP(eQuat(1, 0, 0, 0), P(3, 4, 100), 2));
    eTriMesh* m = floorAt(t, 10, nullptr, 4);
    eFreeDirTrace probe;
    probe.ceilingThreshold = probe.groundThreshold = 500;
    // Local (1, -0.5, 10) is world (3 + 2, 4 + 1, 100 - 20).
    probe.trace(scene, P(5, 5, 200), P(5, 5, 0));
    ASSERT_EQ(probe.groundGeometry, m);
    EXPECT_FLOAT_EQ(probe.groundPoint.x, 5.0f);
    EXPECT_FLOAT_EQ(probe.groundPoint.y, 5.0f);
    EXPECT_FLOAT_EQ(probe.groundPoint.z, 80.0f);
    EXPECT_EQ(probe.groundNormal.x, 0.0f);
    EXPECT_EQ(probe.groundNormal.y, 0.0f);
    EXPECT_EQ(probe.groundNormal.z, -1.0f);

    // The same mesh at a quarter turn about z and scale 3 as a ceiling: the
    // normal stays unit.
    t->setWorld(eSRP(eQuat(0, 0, std::sqrt(0.5f), std::sqrt(0.5f)), P(0, 0, 100), 3));
    eFreeDirTrace up;
    up.ceilingThreshold = up.groundThreshold = 0;
    up.trace(scene, P(1, 1, 0), P(1, 1, 300));
    ASSERT_EQ(up.ceilingGeometry, m);
    EXPECT_FLOAT_EQ(up.ceilingPoint.z, 130.0f);
    EXPECT_NEAR(up.ceilingNormal.length(), 1.0f, 1e-6f);
}

// Without reset a probe keeps its records and only takes better ones; reset
// forgets them and keeps the set-up.
TEST(FreeDirTrace, ResetForgetsRecordsOnly)
{
    eRef<TestScene> scene(new TestScene);
    scene->setNoCollisionFlags(0);
    eTriMesh* high = floorAt(scene, 50, material(kIce, 0x2000));
    eTransform* aside = transform(scene, eSRP(eQuat(0, 0, 0, 1), P(100, 0, 0), 1));
    eTriMesh* low = floorAt(aside, 0);
    eVerticalTrace probe;
    probe.ceilingThreshold = probe.groundThreshold = 100;
    probe.skipWater = true;
    probe.trace(scene, P(0.5f, 0.25f, 200), P(0.5f, 0.25f, -200));
    ASSERT_EQ(probe.groundGeometry, high);
    EXPECT_EQ(probe.groundSoundMaterial, 0x2000u);

    probe.trace(scene, P(100.5f, 0.25f, 200), P(100.5f, 0.25f, -200));
    EXPECT_EQ(probe.groundGeometry, high) << "the lower floor is no better";

    probe.reset();
    EXPECT_EQ(probe.groundType, -1);
    EXPECT_EQ(probe.ceilingType, -1);
    EXPECT_EQ(probe.groundGeometry, nullptr);
    EXPECT_EQ(probe.ceilingGeometry, nullptr);
    EXPECT_EQ(probe.groundTriangle, -1);
    EXPECT_EQ(probe.ceilingTriangle, -1);
    EXPECT_EQ(probe.groundSoundMaterial, 0u);
    EXPECT_EQ(probe.groundThreshold, 100.0f);
    EXPECT_TRUE(probe.skipWater);
    probe.trace(scene, P(100.5f, 0.25f, 200), P(100.5f, 0.25f, -200));
    EXPECT_EQ(probe.groundGeometry, low);
}

// Records the meshes the run visits.
class VisitLog : public eVerticalTrace {
public:
    std::vector<eTriMesh*> visited;
    int isectMesh(eTriMesh* mesh) override
    {
        visited.push_back(mesh);
        return eVerticalTrace::isectMesh(mesh);
    }
};

// A collider is visited when its box reaches below the ground threshold or
// above an existing ground record, or above the ceiling threshold or below
// an existing ceiling record.
TEST(FreeDirTrace, CollidersPrunedByHeight)
{
    struct Case {
        const char* name;
        float z;           // the square's height; its box is flat
        float ceiling, ground; // thresholds
        float groundRecord, ceilingRecord; // NAN: none
        bool visited;
    } cases[] = {
        {"between the thresholds", 70, 100, 50, NAN, NAN, false},
        {"at the ground threshold", 50, 100, 50, NAN, NAN, false},
        {"at the ceiling threshold", 100, 100, 50, NAN, NAN, false},
        {"below the ground threshold", 49, 100, 50, NAN, NAN, true},
        {"above the ceiling threshold", 101, 100, 50, NAN, NAN, true},
        {"above a ground record", 70, 100, 50, 60, NAN, true},
        {"at a ground record", 60, 100, 50, 60, NAN, false},
        {"below a ceiling record", 70, 100, 50, NAN, 80, true},
        {"at a ceiling record", 80, 100, 50, NAN, 80, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eRef<TestScene> scene(new TestScene);
        scene->setNoCollisionFlags(0);
        eTriMesh* m = floorAt(scene, c.z);
        new eALBox(m, eBox3(P(-10, -10, c.z), P(10, 10, c.z)));
        ProbeBox box(scene);
        VisitLog probe;
        probe.ceilingThreshold = c.ceiling;
        probe.groundThreshold = c.ground;
        if (!std::isnan(c.groundRecord)) {
            probe.groundType = 0;
            probe.groundPoint = P(0, 0, c.groundRecord);
        }
        if (!std::isnan(c.ceilingRecord)) {
            probe.ceilingType = 0;
            probe.ceilingPoint = P(0, 0, c.ceilingRecord);
        }
        probe.start = P(0.5f, 0.25f, 200);
        probe.end = P(0.5f, 0.25f, -200);
        EXPECT_FALSE(probe.iterateColliders(box.around(probe.getBox())));
        EXPECT_EQ(probe.visited.size(), c.visited ? 1u : 0u);
        // Without pruning every listed collider is visited.
        probe.visited.clear();
        probe.eIsectAction::iterateColliders(box.around(probe.getBox()));
        EXPECT_EQ(probe.visited.size(), 1u);
    }
}

// The general path only: every mesh's box tree is tested in its own frame.
class GeneralPath : public eVerticalTrace {
public:
    int isectABNodesOfMesh(eTriMesh* mesh) override
    {
        identity = false;
        return eFreeDirTrace::isectABNodesOfMesh(mesh);
    }
};

struct Records {
    int ceilingType, groundType, ceilingTriangle, groundTriangle;
    eGeometry *ceilingGeometry, *groundGeometry;
    ePoint3 ceilingPoint, ceilingNormal, groundPoint, groundNormal;

    explicit Records(const eFreeDirTrace& p)
        : ceilingType(p.ceilingType), groundType(p.groundType), ceilingTriangle(p.ceilingTriangle),
          groundTriangle(p.groundTriangle), ceilingGeometry(p.ceilingGeometry), groundGeometry(p.groundGeometry),
          ceilingPoint(p.ceilingType == -1 ? P(0, 0, 0) : p.ceilingPoint),
          ceilingNormal(p.ceilingType == -1 ? P(0, 0, 0) : p.ceilingNormal),
          groundPoint(p.groundType == -1 ? P(0, 0, 0) : p.groundPoint),
          groundNormal(p.groundType == -1 ? P(0, 0, 0) : p.groundNormal)
    {
    }
    bool operator==(const Records& o) const
    {
        auto same = [](const ePoint3& a, const ePoint3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
        return ceilingType == o.ceilingType && groundType == o.groundType && ceilingTriangle == o.ceilingTriangle &&
               groundTriangle == o.groundTriangle && ceilingGeometry == o.ceilingGeometry &&
               groundGeometry == o.groundGeometry && same(ceilingPoint, o.ceilingPoint) &&
               same(ceilingNormal, o.ceilingNormal) && same(groundPoint, o.groundPoint) &&
               same(groundNormal, o.groundNormal);
    }
};

std::ostream& operator<<(std::ostream& os, const Records& r)
{
    return os << "ground " << r.groundType << " " << r.groundGeometry << ":" << r.groundTriangle << " at "
              << r.groundPoint.z << ", ceiling " << r.ceilingType << " " << r.ceilingGeometry << ":"
              << r.ceilingTriangle << " at " << r.ceilingPoint.z;
}

template <class Probe>
Records run(eALBox* box, const tracescene::Segment& s, float ceiling, float ground, bool prune)
{
    Probe p;
    p.start = s.from;
    p.end = s.to;
    p.ceilingThreshold = ceiling;
    p.groundThreshold = ground;
    if (prune)
        p.iterateColliders(box);
    else
        p.eIsectAction::iterateColliders(box);
    return Records(p);
}

// Over a random level (an identity terrain tile, rotated and scaled
// buildings, trees of shape nodes, every object boxed), seeded vertical
// segments with random thresholds: the identity shortcut and the general
// path, pruning and none, give the same records bit for bit.
TEST(VerticalTrace, ShortcutsChangeNoRecord)
{
    const tracescene::Scene level = tracescene::build(20000, true, 7);
    level.root->setAsCurrent();
    ProbeBox box(level.root);
    tracescene::Random rng(11);
    const eBox3& b = level.bounds;
    int identityGround = 0, rotatedGround = 0, ceilings = 0;
    for (int i = 0; i < 3000; ++i) {
        const float x = rng.uniform(b.min.x, b.max.x), y = rng.uniform(b.min.y, b.max.y);
        const float top = rng.uniform(b.min.z, b.max.z + 20), bottom = top - rng.uniform(0, 200);
        const float ground = rng.uniform(bottom, top), ceiling = rng.uniform(0, 1) < 0.5f ? ground : rng.uniform(bottom, top);
        tracescene::Segment s{P(x, y, top), P(x, y, bottom)};
        if (i % 2)
            std::swap(s.from, s.to);
        eTracer bounds;
        bounds.start = s.from;
        bounds.end = s.to;
        eALBox* listed = box.around(bounds.getBox());
        const Records fast = run<eVerticalTrace>(listed, s, ceiling, ground, true);
        EXPECT_EQ(fast, (run<GeneralPath>(listed, s, ceiling, ground, true))) << "segment " << i;
        EXPECT_EQ(fast, (run<eVerticalTrace>(listed, s, ceiling, ground, false))) << "segment " << i;
        if (fast.groundGeometry) {
            const bool atIdentity = tracescene::frameOf(fast.groundGeometry) == eVerticalTrace::identityPlacement;
            (atIdentity ? identityGround : rotatedGround) += 1;
        }
        ceilings += fast.ceilingGeometry != nullptr;
    }
    // Both paths were really taken, and both records kept.
    EXPECT_GT(identityGround, 300);
    EXPECT_GT(rotatedGround, 20);
    EXPECT_GT(ceilings, 100);
}

// Vertical segments through the corners, edge points and interiors of random
// triangles (on a coarse grid, so that they fall exactly on edges, and
// anywhere): the shortcut never turns away a triangle the full test finds
// crossed, and turns away every other one whose plane the segment crosses and
// whose normal clearly points along z.
TEST(VerticalTrace, ShortcutTurnsAwayExactlyTheMissedTriangles)
{
    tracescene::Random rng(23);
    const auto grid = [&rng] { return float(int(rng.next() % 7) - 3); };
    int missed = 0, crossed = 0;
    for (int i = 0; i < 200000; ++i) {
        const bool onGrid = i % 2 == 0;
        const auto corner = [&] {
            return onGrid ? P(grid(), grid(), grid() * 0.25f)
                          : P(rng.uniform(-50, 50), rng.uniform(-50, 50), rng.uniform(-5, 5));
        };
        const ePoint3 c[3] = {corner(), corner(), corner()};
        const float w0 = float(rng.next() % 3) * 0.5f, w1 = float(rng.next() % 3) * 0.5f;
        ePoint3 at = c[0] + (c[1] - c[0]) * w0 + (c[2] - c[0]) * (w1 * (1.0f - w0));
        if (i % 5 == 0)
            at = corner();
        const ePoint3 s(at.x, at.y, 100), e(at.x, at.y, -100);
        const bool misses = verticalMisses(s, e, c[0], c[1], c[2]);
        ePoint3 point;
        ePlane plane(P(0, 0, 0), 0);
        const bool crosses = segmentTriangle(s, e, c[0], c[1], c[2], point, plane);
        ASSERT_FALSE(misses && crosses) << "case " << i;
        const ePoint3& n = plane.n;
        const bool alongZ = std::fabs(n.z) > 1.01f * std::fabs(n.x) && std::fabs(n.z) > 1.01f * std::fabs(n.y);
        const float d0 = plane.distance(s), d1 = plane.distance(e);
        if (alongZ && ((d0 > 0 && d1 < 0) || (d0 < 0 && d1 > 0))) {
            ASSERT_EQ(misses, !crosses) << "case " << i;
        }
        missed += misses;
        crossed += crosses;
    }
    EXPECT_GT(missed, 20000);
    EXPECT_GT(crossed, 20000);
}

// eCheckGround keeps the highest crossing that is not water, whichever way
// the segment runs.
TEST(CheckGround, HighestNonWater)
{
    eRef<TestScene> scene(new TestScene);
    scene->setNoCollisionFlags(0);
    floorAt(scene, 0);
    floorAt(scene, 50, material(kIce));
    floorAt(scene, 80, material(kKillWater));
    floorAt(scene, 300, material(kHurtGround));
    struct Case {
        float from, to;
        bool found;
        float z;
    } cases[] = {
        {100, -100, true, 50}, {-100, 100, true, 50}, {400, -100, true, 300}, {40, -10, true, 0},
        {90, 60, false, 0},    {1000, 301, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        eCheckGround probe;
        probe.continueAfterHit = 1;
        probe.trace(scene, P(0.5f, 0.25f, c.from), P(0.5f, 0.25f, c.to));
        EXPECT_FALSE(probe.hitFlag);
        EXPECT_EQ(probe.found, c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(probe.point.z, c.z);
        EXPECT_EQ(probe.normal.z, 1.0f);
    }
}

} // namespace
