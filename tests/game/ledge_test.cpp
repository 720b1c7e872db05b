// The ledge-hanging mode and the airborne mode's ledge search it builds on:
// the hanging frame below the grab point, a moving and turning ledge, the
// ledge forgotten when "hanging" goes off, what the mode leaves alone
// without a ledge (or once it has died), the way check, and the grab.
#include "game/hero/edge.h"

#include "collision/ALBox.h"
#include "game/camera/CameraTarget.h"
#include "hangRig.h"
#include "probeScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace physicstest;
using probescene::P;

namespace {

const eQuat kIdentity(0, 0, 0, 1);

// A hero declaring gravity and the ledge mode (and a camera target), with a
// ledge on a platform transform at the scene's root: an edge list from
// (-50, 0, 80) to (50, 0, 80) in the platform's space.
struct OnLedge : hangtest::ModeRig<eEdgePhysics> {
    eTransform* platform;
    eRef<eGeoEdge> edge;
    int camera = -1;

    explicit OnLedge(const eSRP& at = eSRP(kIdentity, P(0, 0, 0), 1.0f)) : ModeRig(true)
    {
        platform = new eTransform("platform", scene);
        platform->setNoCollisionFlags(0);
        place(at);
        edge = probescene::edges(platform, {P(-50, 0, 80), P(50, 0, 80)});
        camera = h.declare(h.ns, &eCameraTarget::_TypeInfo, "camera");
    }
    void start(float d = 0, float height = 0)
    {
        startMode([&](int i) {
            h.setProp(i, "d", d);
            h.setProp(i, "H", height);
        });
        scriptedMode();
    }
    void place(const eSRP& at)
    {
        platform->previousWorld = platform->world;
        platform->local = platform->setWorld(at);
    }
    // The edge as the airborne mode records it: the grab point in the
    // platform's space, the normal in world space.
    void record(const ePoint3& grab, const ePoint3& normal)
    {
        eHistory::EdgeRecord& r = hist()->edge;
        r.normal = normal;
        r.grab = grab;
        r.start = P(-50, 0, 80);
        r.end = P(50, 0, 80);
        r.node = edge;
    }
    eCameraTarget* target() { return h.gadget<eCameraTarget>(camera); }
    ePoint3 world(const ePoint3& local)
    {
        ePoint3 w;
        platform->world.toMatrix4().xform43(w, local);
        return w;
    }
};

ePoint3 horizontalUnit(const ePoint3& v)
{
    return P(v.x, v.y, 0).normalize();
}

} // namespace

TEST(Ledge, TheHangingFrame)
{
    const struct {
        const char* what;
        eSRP platform;
        ePoint3 normal;
        float d, height;
    } rows[] = {
        {"d and H at 0: the grab point itself", eSRP(kIdentity, P(0, 0, 0), 1), P(0, 1, 0), 0, 0},
        {"in front and below", eSRP(kIdentity, P(0, 0, 0), 1), P(0, 1, 0), 30, 100},
        {"a platform moved and turned", eSRP(eBasePhysics::yawRotation(0.7f), P(100, -40, 20), 1), P(0.6f, 0.8f, 0),
         25, 90},
        {"a normal with height counts by its horizontal part", eSRP(kIdentity, P(5, 5, 5), 1), P(-3, 4, 7), 10, 40},
        {"behind the edge", eSRP(kIdentity, P(0, 0, 0), 1), P(-1, 0, 0), -8, 15},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        OnLedge r(row.platform);
        r.start(row.d, row.height);
        r.record(P(10, 0, 80), row.normal);
        const ePoint3 g = r.world(P(10, 0, 80));
        const ePoint3 v = horizontalUnit(row.normal);
        const ePoint3 want = g + v * row.d - P(0, 0, row.height);

        ePoint3 pos = P(1e6f, 0, 0);
        eQuat rot = kIdentity;
        ASSERT_TRUE(r.m()->computeWorldEdgeNavy(pos, rot, eEdgePhysics::FRAME_ONLY));
        if (row.d == 0 && row.height == 0) {
            EXPECT_EQ(pos, g);
        }
        // The heading is quantised: the half angle to 1/32,768 of a turn.
        expectNear(pos, want, 1e-4f + std::fabs(row.d) * 2e-4f);
        expectNear(rot * P(0, -1, 0), -v, 2e-4f);

        // Every update with "hanging" on, whatever the root motion.
        r.m()->hanging = true;
        r.h.actor->local.position = P(3, 3, 3);
        r.m()->ctrlDelta = eSRP(kIdentity, P(0, -40, 0), 1);
        for (int frame = 0; frame < 2; ++frame) {
            r.update();
            EXPECT_EQ(r.h.actor->local.position, pos);
            EXPECT_EQ(r.h.actor->local.rotation.z, rot.z);
            EXPECT_EQ(r.h.actor->local.rotation.w, rot.w);
            EXPECT_EQ(r.hist()->getGeoParent(), static_cast<eGeometry*>(r.edge));
        }
    }
}

TEST(Ledge, WorldEdgeNavyModes)
{
    const struct {
        int mode;
        bool pivot, frame;
    } rows[] = {{eEdgePhysics::PIVOT_ONLY, true, false},
                {eEdgePhysics::FRAME_ONLY, false, true},
                {eEdgePhysics::PIVOT_AND_FRAME, true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        OnLedge r(eSRP(kIdentity, P(7, 0, 0), 1));
        r.start();
        r.record(P(0, 0, 80), P(0, 1, 0));
        r.target()->fixedPivot = false;
        r.target()->tracePoint = P(0, 0, 0);
        ePoint3 pos = P(-1, -1, -1);
        eQuat rot(0, 0, 1, 0);
        EXPECT_TRUE(r.m()->computeWorldEdgeNavy(pos, rot, row.mode));
        EXPECT_EQ(r.target()->fixedPivot, row.pivot);
        EXPECT_EQ(r.target()->tracePoint, row.pivot ? P(7, 0, 80) : P(0, 0, 0));
        EXPECT_EQ(pos, row.frame ? P(7, 0, 80) : P(-1, -1, -1));
        EXPECT_EQ(rot.z, row.frame ? 0.0f : 1.0f);
    }
}

TEST(Ledge, AMovingTurningLedgeCarriesTheHero)
{
    OnLedge r(eSRP(kIdentity, P(0, 0, 0), 1));
    r.start(20, 100);
    r.record(P(10, 0, 80), P(0, 1, 0));
    r.m()->hanging = true;
    r.update();
    expectNear(r.h.actor->local.position, P(10, 20, -20), 1e-4f);

    const float turns[] = {0.25f, 0.5f, 1.5f};
    for (float yaw : turns) {
        SCOPED_TRACE(yaw);
        r.place(eSRP(eBasePhysics::yawRotation(yaw), P(30 * yaw, -12 * yaw, 5 * yaw), 1));
        r.update();
        // The grab point rides with the ledge; the hanging frame hangs off
        // the normal the airborne mode recorded.
        expectNear(r.h.actor->local.position, r.world(P(10, 0, 80)) + P(0, 20, -100), 1e-3f);
        EXPECT_EQ(r.hist()->getGeoParent(), static_cast<eGeometry*>(r.edge))
            << "the edge node is the hero's geometry parent";
        EXPECT_FALSE(r.hist()->acuteEdge);
    }
}

TEST(Ledge, HangingOffForgetsTheLedgeInTheSameUpdate)
{
    OnLedge r;
    r.start(20, 100);
    r.record(P(10, 0, 80), P(0, 1, 0));
    r.m()->hanging = true;
    r.update();
    ASSERT_EQ(r.hist()->getGeoParent(), static_cast<eGeometry*>(r.edge));
    r.m()->hanging = false;
    r.update();
    EXPECT_EQ(r.hist()->edge.node.get(), nullptr);
    EXPECT_EQ(r.hist()->getGeoParent(), nullptr);
}

TEST(Ledge, WithoutALedgeTheHeroAndThePivotStay)
{
    const struct {
        const char* what;
        bool recordThenKill;
    } rows[] = {{"never recorded", false}, {"the ledge died", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        OnLedge r;
        r.start(20, 100);
        if (row.recordThenKill) {
            r.record(P(10, 0, 80), P(0, 1, 0));
            eGeoEdge* dying = r.edge;
            r.platform->detachChild(dying);
            r.edge = nullptr;
            EXPECT_EQ(r.hist()->edge.node.get(), nullptr) << "the record does not keep a dead node";
        }
        eEdgePhysics* m = r.m();
        r.target()->fixedPivot = false;
        r.target()->tracePoint = P(1, 2, 3);
        m->enter(m->ownState);
        EXPECT_FALSE(r.target()->fixedPivot);

        m->hanging = true;
        const eQuat facing = eBasePhysics::yawRotation(1.0f);
        r.h.actor->local = eSRP(facing, P(4, 5, 6), 1);
        m->ctrlDelta = eSRP(kIdentity, P(0, -40, 0), 1);
        r.update();
        EXPECT_EQ(r.h.actor->local.position, P(4, 5, 6));
        EXPECT_EQ(r.h.actor->local.rotation.z, facing.z);
        EXPECT_FALSE(r.target()->fixedPivot);
        EXPECT_EQ(r.target()->tracePoint, P(1, 2, 3));
        EXPECT_EQ(r.hist()->getGeoParent(), nullptr);
        ePoint3 pos = P(9, 9, 9);
        eQuat rot = kIdentity;
        EXPECT_FALSE(m->computeWorldEdgeNavy(pos, rot, eEdgePhysics::PIVOT_AND_FRAME));
        EXPECT_EQ(pos, P(9, 9, 9));
    }
}

TEST(Ledge, WayCheckSteps)
{
    const struct {
        ePoint3 way;
        int steps;
    } rows[] = {{P(0, 0, 0), 1}, {P(0, 0, 50), 1}, {P(35, 0, 20), 4}, {P(0, -35, 0), 4},
                {P(30, 40, -10), 5}, {P(250, 0, 0), 10}, {P(60, 80, 300), 10}, {P(10, 0, 0), 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.way));
        EXPECT_EQ(eEdgePhysics::wayStepCount(row.way), row.steps);
        OnLedge r;
        r.start();
        const ePoint3 from = P(1, 2, 3);
        EXPECT_FALSE(r.m()->checkCutCollision(from, from + row.way));
        ASSERT_EQ(int(r.script.positions.size()), row.steps);
        for (int i = 0; i < row.steps; ++i)
            expectNear(r.script.positions[i], from + row.way * (float(i + 1) / float(row.steps)), 1e-4f);
    }
}

TEST(Ledge, WayCheckBlocks)
{
    const struct {
        const char* what;
        ePoint3 wall;
        bool acute, locked, blocked;
    } rows[] = {
        {"free", P(0, 0, 0), false, false, false},
        {"a response of 0.005 is no block", P(0.005f, 0, 0), false, false, false},
        {"one of 0.0051 is", P(0, 0.0051f, 0), false, false, true},
        {"vertical as well", P(0, 0, -0.006f), false, false, true},
        {"acute edges", P(0, 0, 0), true, false, true},
        {"locked", P(0, 0, 0), true, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        OnLedge r;
        r.start();
        r.script.wall = row.wall;
        r.script.acute = row.acute;
        r.script.locked = row.locked;
        EXPECT_EQ(r.m()->checkCutCollision(P(0, 0, 0), P(35, 0, 0)), row.blocked);
        EXPECT_EQ(r.script.positions.size(), row.blocked ? 1u : 4u) << "the first blocked step ends the check";
    }
}

TEST(Ledge, TheAirborneSearchGrabs)
{
    const struct {
        const char* what;
        ePoint3 edgeFrom, edgeTo;
        ePoint3 wall;
        bool found, flag;
    } rows[] = {
        {"ahead, the way free", P(-50, -30, 40), P(50, -30, 40), P(0, 0, 0), true, true},
        {"ahead, the way blocked", P(-50, -30, 40), P(50, -30, 40), P(0.5f, 0, 0), true, false},
        {"out of reach", P(-50, -60, 40), P(50, -60, 40), P(0, 0, 0), false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        hangtest::ModeRig<eJumpPhysics> r(true);
        auto* ledge = new eTransform("ledge", r.scene);
        ledge->setNoCollisionFlags(0);
        eGeoEdge* edge = probescene::edges(ledge, {row.edgeFrom, row.edgeTo});
        new eALBox(edge, eBox3(P(-50, -60, 40), P(50, -30, 40)));
        // The ledge mode is declared first, so that the airborne mode finds
        // it when it begins.
        const int hang = r.h.declare(r.h.ns, &eEdgePhysics::_TypeInfo, "hang");
        r.startMode([&](int i) {
            r.h.setProp(i, "edgeDetectorR", 15.0f);
            r.h.setProp(i, "edgeDetectorY", 30.0f);
            r.h.setProp(i, "edgeDetectorZ", 40.0f);
            r.h.setProp(hang, "d", 20.0f);
        });
        r.scriptedMode();
        eJumpPhysics* jump = r.m();
        ASSERT_EQ(jump->edgePhysics.get(), r.h.gadget<eEdgePhysics>(hang));
        // The way is checked with the ledge mode's own query.
        ScriptedQuery way;
        way.wall = row.wall;
        r.h.gadget<eEdgePhysics>(hang)->query.script = &way;
        r.h.actor->local.position = P(0, 0, 0);
        r.respond(P(0, 0, 0));
        // The response ends with the search; once more on its own.
        EXPECT_EQ(way.positions.size(), row.found ? 1u : 0u);
        way.positions.clear();
        r.hist()->flags = 0;
        r.hist()->edge.node = nullptr;
        EXPECT_EQ(jump->detectEdge(), row.found);
        EXPECT_EQ(r.hist()->flags, row.flag ? unsigned(eHistory::ENV_EDGE) : 0u);
        const eHistory::EdgeRecord& e = r.hist()->edge;
        EXPECT_EQ(e.node.get(), row.found ? edge : nullptr);
        if (row.found) {
            expectNear(e.grab, P(0, -30, 40));
            expectNear(e.normal, P(0, 1, 0));
            // Tested from the hero's position to the hanging position, 20
            // before the edge on the hero's side: one step.
            ASSERT_EQ(way.positions.size(), 1u);
            expectNear(way.positions[0], P(0, -10, 40));
        }
    }
}

TEST(Ledge, TheLedgeModeForgetsWhatItsOwnAirborneResponseFound)
{
    // With "hanging" off the ledge mode is airborne: its response ends with
    // the search, which raises flag 0x20 at the ledge ahead, and then the
    // mode forgets the ledge; so "hanging" on finds none and the hero stays.
    OnLedge r;
    r.start(0, 0);
    auto* ahead = new eTransform("ahead", r.scene);
    ahead->setNoCollisionFlags(0);
    eGeoEdge* edge = probescene::edges(ahead, {P(-50, -30, 40), P(50, -30, 40)});
    new eALBox(edge, eBox3(P(-50, -30, 40), P(50, -30, 40)));
    r.m()->edgeDetectorR = 15;
    r.m()->edgeDetectorY = 30;
    r.m()->edgeDetectorZ = 40;
    r.m()->ctrlDelta = eSRP(kIdentity, P(0, 0, 0), 1);
    r.update();
    EXPECT_TRUE(r.hist()->getStatus("edge", nullptr)) << "flag 0x20 committed";
    EXPECT_EQ(r.hist()->edge.node.get(), nullptr);
    r.m()->hanging = true;
    r.update();
    EXPECT_EQ(r.h.actor->local.position, P(0, 0, 0));
    EXPECT_FALSE(r.hist()->getStatus("edge", nullptr));
}

TEST(Ledge, GravityIsRequired)
{
    EXPECT_EXIT(
        {
            hangtest::ModeRig<eEdgePhysics> r(false);
            r.startMode();
        },
        testing::ExitedWithCode(1), "no gravity. Referenced from eJumpPhysics in actor : 'hero'");
}

TEST(Ledge, RegistryNamesAndVocabulary)
{
    EXPECT_EQ(eEdgePhysics::_TypeInfo.parent, &ePhysics::_TypeInfo) << "registered under ePhysics";
    EXPECT_EQ(eJumpPhysics::_TypeInfo.parent, &ePhysics::_TypeInfo);
    const std::string e = herotest::enumOf(&eEdgePhysics::_TypeInfo);
    EXPECT_EQ(e.rfind("prop hanging bool 0; prop d float 0; prop H float 0; event breakEdge; event scaleTimeOut; "
                      "prop scaling bool 0; prop timing bool 0; prop scaleTime float 13; prop edgeDetectorR float 0; "
                      "prop edgeDetectorY float 0; prop edgeDetectorZ float 0; prop maxNaviTime float 20; "
                      "prop setMaxVelocity float 15; prop rotInertia float 0.1; prop inertia float 5; "
                      "prop useXYDummy bool 0; prop allowRotation bool 0;",
                      0),
              0u)
        << e;
    // The airborne properties reach the ledge mode, though the registry
    // does not lead from it to the airborne mode.
    hangtest::ModeRig<eEdgePhysics> r(true);
    r.startMode([&](int i) {
        r.h.setProp(i, "hanging", true);
        r.h.setProp(i, "d", 12.0f);
        r.h.setProp(i, "H", 34.0f);
        r.h.setProp(i, "allowRotation", true);
        r.h.setProp(i, "rotInertia", 0.5f);
        r.h.setProp(i, "edgeDetectorR", 1.0f);
        r.h.setProp(i, "edgeDetectorY", 2.0f);
        r.h.setProp(i, "edgeDetectorZ", 3.0f);
    });
    eEdgePhysics* m = r.m();
    EXPECT_TRUE(m->hanging);
    EXPECT_EQ(m->d, 12.0f);
    EXPECT_EQ(m->H, 34.0f);
    EXPECT_TRUE(m->allowRotation);
    EXPECT_EQ(m->rotInertia, 0.5f);
    EXPECT_EQ(m->edgeDetectorR, 1.0f);
    EXPECT_EQ(m->edgeDetectorY, 2.0f);
    EXPECT_EQ(m->edgeDetectorZ, 3.0f);
    EXPECT_STREQ(m->getGadgetName(), "eJumpPhysics");
    EXPECT_EQ(m->edgePhysics.get(), m) << "the state's ledge mode is itself";
}
