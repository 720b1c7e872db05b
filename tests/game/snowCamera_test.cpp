// The snow camera over small floors built in code, and the curved ground
// point it reads: the patch's values at corners, on flat triangles and on a
// bent edge, the corner order of strip and indexed triangles, meshes without
// normals and degenerate triangles; the lagging trace point at jumps of 50
// and 51 and under a drop, marked and water ceilings, the flat and curved
// ground point, and relative steering's aim.
#include "game/camera/NPatchTess.h"
#include "game/camera/SnowCameraCtrl.h"

#include "physicsRig.h"
#include "probeScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using probescene::P;

namespace {

const eQuat kNoTurn(0, 0, 0, 1);

// A mesh of these positions and normals (a triangle list unless indices or
// strips say otherwise) under a transform placed at `at`.
eTriMesh* patchMesh(eTransform* root, const eSRP& at, const std::vector<ePoint3>& positions,
                    const std::vector<ePoint3>& normals, const std::vector<unsigned short>& indices = {},
                    const std::vector<unsigned short>& strips = {}, eMaterial* material = nullptr)
{
    eGeoSet* set = tracescene::geoSet(positions, indices, strips);
    if (!normals.empty()) {
        set->flags |= eGeoSet::NORMALS;
        set->normals[0] = new e3fXArray(int(normals.size()));
        for (size_t i = 0; i < normals.size(); ++i)
            set->normals[0]->data[i] = normals[i];
    }
    eTransform* frame = probescene::transform(root, at);
    return probescene::mesh(frame, set, material);
}

// Normals leaning outward from the vertical by the angle with this sine, in
// the x-z plane: the edge from the origin to (1, 0, 0) bends upward.
ePoint3 leaning(float s, float sign)
{
    return ePoint3(sign * s, 0, std::sqrt(1 - s * s));
}

struct PatchScene {
    eRef<eScene> scene{new eScene};
    // Turned a quarter about z, scaled by 2 and moved: world and local
    // differ in every way a placement can.
    const eSRP placed{eQuat(ePoint3(0, 0, 1), 16384, true), P(100, -50, 30), 2.0f};
};

// A flat triangle answers the projection of the query point onto its plane,
// also beyond its edges; a corner answers itself; the edge of two normals
// leaning outward by the angle of sine s rises at its middle by s c / 4
// (the cubic's value from its two edge control points).
TEST(NPatchTess, FlatProjectionCornersAndABentEdge)
{
    PatchScene r;
    const float s = 0.6f, c = 0.8f;
    const ePoint3 up(0, 0, 1);
    eTriMesh* flat = patchMesh(r.scene, r.placed, {P(0, 0, 0), P(10, 0, 0), P(0, 10, 0)}, {up, up, up});
    eTriMesh* bent = patchMesh(r.scene, r.placed, {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)},
                               {leaning(s, -1), leaning(s, 1), P(0, 0, 1)});
    const struct Case {
        const char* name;
        eTriMesh* mesh;
        ePoint3 local;     // the query point in the mesh's frame
        ePoint3 expected;  // the answer in the mesh's frame
    } cases[] = {
        {"flat, inside, above", flat, P(2, 3, 7), P(2, 3, 0)},
        {"flat, beyond an edge, below", flat, P(12, 9, -4), P(12, 9, 0)},
        {"flat, at a corner", flat, P(10, 0, 0), P(10, 0, 0)},
        {"bent, at the first corner", bent, P(0, 0, 0), P(0, 0, 0)},
        {"bent, at the second corner", bent, P(1, 0, 0), P(1, 0, 0)},
        {"bent, middle of the bent edge", bent, P(0.5f, 0, 0), P(0.5f, 0, s * c / 4)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const ePoint3 world = r.placed * k.local;
        physicstest::expectNear(eNPatchTess::eval(k.mesh, 0, world), r.placed * k.expected, 2e-4f);
    }
}

// Strip triangles of odd position name their corners (i, i + 2, i + 1) with
// bit 30 set, and index lists replace each corner by its entry: the same
// triangle through a strip, a parity code and an index list answers the
// same curved point, and a code or index beyond the arrays answers the query
// point.
TEST(NPatchTess, StripParityAndIndexLists)
{
    PatchScene r;
    const float s = 0.5f;
    const std::vector<ePoint3> corners = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)};
    const std::vector<ePoint3> normals = {leaning(s, -1), leaning(s, 1), P(0, 0, 1)};
    const eSRP home(kNoTurn, P(0, 0, 0), 1.0f);
    eTriMesh* plain = patchMesh(r.scene, home, corners, normals);
    // A strip of four: its second triangle, code 1 with the parity bit, is
    // (1, 3, 2) = the corners above.
    eTriMesh* strip = patchMesh(r.scene, home, {P(5, 5, 5), corners[0], corners[2], corners[1]},
                                {P(0, 0, 1), normals[0], normals[2], normals[1]}, {}, {4});
    // The corners stored backwards and named through the index list.
    eTriMesh* indexed = patchMesh(r.scene, home, {corners[2], corners[1], corners[0]},
                                  {normals[2], normals[1], normals[0]}, {2, 1, 0});
    const ePoint3 q(0.3f, 0.2f, 0.0f);
    const ePoint3 expected = eNPatchTess::eval(plain, 0, q);
    ASSERT_GT(expected.z, 0.01f) << "the patch bends";
    const int parity = 0x40000000;
    const struct Case {
        const char* name;
        eTriMesh* mesh;
        int tri;
        ePoint3 answer;
    } cases[] = {
        {"strip triangle of odd position", strip, 1 | parity, expected},
        {"index list", indexed, 0, expected},
        {"code past the strip", strip, 2 | parity, q},
        {"code past the index list", indexed, 1, q},
        {"negative code", plain, -3, q},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        physicstest::expectNear(eNPatchTess::eval(k.mesh, k.tri, q), k.answer, 1e-5f);
    }
}

// Without normals, or on a triangle of no area, the query point is the
// answer; the missing normals are told once a run, not once a call.
TEST(NPatchTess, NoNormalsWarnedOnceAndDegenerateTriangles)
{
    PatchScene r;
    const eSRP home(kNoTurn, P(0, 0, 0), 1.0f);
    eTriMesh* bare = patchMesh(r.scene, home, {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}, {});
    bare->setName("bareSlope");
    const ePoint3 up(0, 0, 1);
    eTriMesh* line = patchMesh(r.scene, home, {P(0, 0, 0), P(1, 1, 0), P(2, 2, 0)}, {up, up, up});
    eTriMesh* point = patchMesh(r.scene, home, {P(3, 3, 3), P(3, 3, 3), P(3, 3, 3)}, {up, up, up});
    const ePoint3 q(0.25f, 0.5f, 4.0f);

    eNPatchTess::_noNormalsWarned = false;
    testing::internal::CaptureStdout();
    EXPECT_EQ(eNPatchTess::eval(bare, 0, q), q);
    EXPECT_EQ(eNPatchTess::eval(bare, 0, q), q);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: bareSlope has no normals.\n");

    for (eTriMesh* m : {line, point})
        EXPECT_EQ(eNPatchTess::eval(m, 0, q), q);
}

// ---- the snow camera

// A rider with a snow camera and a box that lists every floor and ceiling
// of the test; they are added before start. The target's own easing of height steps
// is held off (slopeEpsilon), so that every offset is the snow camera's.
struct SnowRig : physicstest::PhysicsRig {
    int camera = -1;

    SnowRig() : PhysicsRig(true, false, false)
    {
        scene->setAsCurrent();
        camera = h.declare(h.ns, &eSnowCameraCtrl::_TypeInfo, "camera");
        h.setProp(camera, "slopeEpsilon", 100000.0f);
    }
    eSnowCameraCtrl* c() { return h.gadget<eSnowCameraCtrl>(camera); }

    // A square 400 wide centred on (x, y, z) with this surface type; its
    // node's no-collision flags as given.
    eTriMesh* floorAt(float x, float y, float z, uint32_t type = 0, unsigned short flags = 0)
    {
        eTransform* at = probescene::transform(scene, eSRP(kNoTurn, P(x, y, z), 1));
        eTriMesh* m = probescene::floorAt(at, 0, probescene::material(type), 200);
        m->setNoCollisionFlags(flags);
        probescene::boxAround(m);
        return m;
    }
    void place(const ePoint3& p)
    {
        h.actor->local.position = p;
        h.actor->setWorld(h.actor->local);
    }
    void startAt(const ePoint3& p)
    {
        h.start();
        h.actor->getALBox()->set(P(-20000, -20000, -20000), P(20000, 20000, 20000));
        place(p);
        c()->resetTarget(nullptr);
    }
    // One frame, no sub-steps, as the game camera drives this controller.
    void frame()
    {
        c()->preUpdate();
        c()->preEval(1.0f, 1.0f);
        c()->postUpdate();
    }
};

// A rise of the trace point by 50 is followed at once; by 51 it is handed
// to the target's height offset, so the aim point (0.6 of the way from the
// lagging point to the rider) starts from the old height.
TEST(SnowCamera, JumpsOf50And51)
{
    const struct Case {
        float rise;
        float offset;  // the height offset right after the jump
        float aimZ;
    } cases[] = {
        {50, 0, 50},
        {51, -51, 0.6f * 51},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.rise);
        SnowRig r;
        r.floorAt(0, 0, 0);
        r.floorAt(1000, 0, k.rise);
        r.startAt(P(0, 0, 0));
        r.frame();
        EXPECT_EQ(r.c()->_snowTraceState, -1);
        r.place(P(1000, 0, k.rise));
        r.frame();
        EXPECT_EQ(r.c()->_snowTraceState, -1);
        EXPECT_EQ(r.c()->_snowTracePt, P(1000, 0, k.rise));
        EXPECT_NEAR(r.c()->_offsetValue, k.offset, 1e-4f);
        EXPECT_NEAR(r.c()->getTargetPos().z, k.aimZ, 1e-3f);
    }
}

// A drop of 100: the lagging point keeps its height while the rider is
// above it and sinks with him; every gap of more than 50 starts the count
// again, and it counts on after he lands level with the ground (a rise of
// 0.001 or less ends nothing).
TEST(SnowCamera, TheLaggingPointSinksWithTheRider)
{
    SnowRig r;
    r.floorAt(0, 0, 0);
    r.floorAt(1000, 0, -100);
    r.startAt(P(0, 0, 0));
    r.frame();
    const struct Step {
        ePoint3 rider;
        int state;
        ePoint3 lagging;
    } steps[] = {
        {P(1000, 0, 0), 1, P(1000, 0, 0)},
        {P(1000, 0, -40), 1, P(1000, 0, -40)},
        {P(1000, 0, -100), 1, P(1000, 0, -100)},
        {P(1000, 0, -100), 2, P(1000, 0, -100)},
    };
    for (const Step& s : steps) {
        r.place(s.rider);
        r.frame();
        EXPECT_EQ(r.c()->_snowTraceState, s.state);
        EXPECT_EQ(r.c()->_snowTracePt, s.lagging);
    }
    EXPECT_EQ(r.c()->_offsetValue, 0.0f);
}

// Under a ceiling whose node's flags hold 0x20 but not 0x10 the search
// answers no floor and the time adds up by the scene's step; leaving before
// 10 clears it, and past 10 the search stays off, wherever the rider goes,
// until the next restart. A ceiling flagged 0x10 as well is not traced at all.
TEST(SnowCamera, MarkedCeilingsStopTheSearch)
{
    SnowRig r;
    r.floorAt(0, 0, 0);
    r.floorAt(1000, 0, 0);
    r.floorAt(0, 0, 300, 0, 0x20);
    r.floorAt(1000, 0, 300, 0, 0x30);
    r.startAt(P(0, 0, 0));
    eSnowCameraCtrl* c = r.c();
    EXPECT_EQ(c->_underCeilingTime, 1.0f) << "the reset's search";

    for (int i = 2; i <= 5; ++i)
        r.frame();
    EXPECT_EQ(c->_underCeilingTime, 5.0f);
    // The aim is the trace point, under the rider; the collision query's
    // target point is not below the trace point, which it is without the
    // roof.
    EXPECT_EQ(c->getTargetPos(), P(0, 0, 0));
    c->tracePoint.z = 30;
    EXPECT_EQ(c->getCDRTargetPt(P(0, 0, -100)).z, 30.0f);
    const float timeUnder = c->_underCeilingTime;
    c->_underCeilingTime = 0;
    EXPECT_EQ(c->getCDRTargetPt(P(0, 0, -100)).z, 0.0f);
    c->_underCeilingTime = timeUnder;

    r.place(P(1000, 0, 0));
    r.frame();
    EXPECT_EQ(c->_underCeilingTime, 0.0f) << "0x10 keeps the other ceiling out of the trace";
    EXPECT_EQ(c->tracePoint, P(1000, 0, 0));

    r.place(P(0, 0, 0));
    for (int i = 1; i <= 11; ++i)
        r.frame();
    EXPECT_EQ(c->_underCeilingTime, 11.0f);
    r.place(P(1000, 0, 20));
    r.frame();
    EXPECT_EQ(c->_underCeilingTime, 11.0f);
    EXPECT_FALSE(c->findFloor());
    EXPECT_EQ(c->tracePoint.x, 1000.0f);

    c->restart();
    EXPECT_TRUE(c->findFloor());
    EXPECT_EQ(c->_underCeilingTime, 0.0f);
}

// A water surface above the rider: the trace point hangs lookAtH (120)
// under it, but never below the ground.
TEST(SnowCamera, WaterCeilings)
{
    const struct Case {
        float water;
        float traceZ;
    } cases[] = {
        {100, 0},
        {300, 180},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.water);
        SnowRig r;
        r.floorAt(0, 0, 0);
        r.floorAt(0, 0, k.water, physicstest::kGiraffeWater);
        r.startAt(P(30, 40, 0));
        EXPECT_TRUE(r.c()->findFloor());
        EXPECT_EQ(r.c()->tracePoint, P(30, 40, k.traceZ));
        EXPECT_EQ(r.c()->_underCeilingTime, 0.0f);
    }
}

// On a slope whose normals bend it, the trace point is the curved point
// (and the flat one with "disableNPatchTess"); without normals it is the
// flat one.
TEST(SnowCamera, CurvedAndFlatGroundPoints)
{
    const float s = 0.6f;
    const struct Case {
        const char* name;
        bool normals, disabled;
        float traceZ;
    } cases[] = {
        {"curved", true, false, s * 0.8f * 400 / 4},
        {"disabled", true, true, 0},
        {"no normals", false, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SnowRig r;
        if (k.disabled)
            r.h.setProp(r.camera, "disableNPatchTess", true);
        // The bent edge of the patch tests, 400 long, along y = 0.
        std::vector<ePoint3> normals;
        if (k.normals)
            normals = {leaning(s, -1), leaning(s, 1), P(0, 0, 1)};
        eTriMesh* m = patchMesh(r.scene, eSRP(kNoTurn, P(0, 0, 0), 1.0f),
                                {P(-200, -1, 0), P(200, -1, 0), P(-200, 399, 0)}, normals, {}, {},
                                probescene::material(0));
        probescene::boxAround(m);
        eNPatchTess::_noNormalsWarned = true;
        r.startAt(P(0, -1, 0));
        EXPECT_TRUE(r.c()->findFloor());
        physicstest::expectNear(r.c()->tracePoint, P(0, -1, k.traceZ), 1e-3f);
    }
}

// The messages switch relative steering; with it on, the aim is the trace
// point itself and the trace point counts as used.
TEST(SnowCamera, RelativeSteeringAimsAtTheTracePoint)
{
    SnowRig r;
    r.floorAt(0, 0, 0);
    r.startAt(P(0, 0, 40));
    r.frame();
    EXPECT_NEAR(r.c()->getTargetPos().z, 0.6f * 40, 1e-4f);
    EXPECT_EQ(r.h.send("enableRelativeSteering"), 1);
    EXPECT_TRUE(r.c()->_relativeSteering);
    EXPECT_TRUE(r.c()->isTracePointUsed());
    EXPECT_EQ(r.c()->getTargetPos(), P(0, 0, 0));
    EXPECT_EQ(r.h.send("disableRelativeSteering"), 1);
    EXPECT_FALSE(r.c()->_relativeSteering);
    r.h.send("enableRelativeSteering");
    r.c()->restart();
    EXPECT_FALSE(r.c()->_relativeSteering) << "a restart turns it off";
}

// "enum" publishes the snow camera's own interface, then the follow
// controller's; the properties reach the fields.
TEST(SnowCamera, ScriptInterface)
{
    const std::string text = herotest::enumOf(&eSnowCameraCtrl::_TypeInfo);
    const std::string head = "prop traceToTargetRatio float 0.6; prop pathDirAmount float 0.5; "
                             "prop disableNPatchTess bool 0; msg enableRelativeSteering; "
                             "msg disableRelativeSteering; prop useCollision bool 1; ";
    EXPECT_EQ(text.substr(0, head.size()), head);

    SnowRig r;
    r.h.setProp(r.camera, "traceToTargetRatio", 0.25f);
    r.h.setProp(r.camera, "pathDirAmount", 0.75f);
    r.h.setProp(r.camera, "disableNPatchTess", true);
    r.startAt(P(0, 0, 0));
    EXPECT_EQ(r.c()->traceToTargetRatio, 0.25f);
    EXPECT_EQ(r.c()->pathDirAmount, 0.75f);
    EXPECT_TRUE(r.c()->disableNPatchTess);
    EXPECT_FALSE(r.c()->isLowPassFilterEnabled());
}

} // namespace
