// The ramp mode: "getSpline" (the path of the "#" group under the ground,
// the board's parameter and offset, re-projection onto a bound path, no
// ground, no "#" group, no path), the entry phase and the stick's offset
// after it, the end of the path, "clearSpline", restart and a path that
// dies; the statuses the mode never feeds; a zero entry length held with a
// warning.
#include "boardRig.h"

#include "scene/BezierSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace boardtest;
using physicstest::expectNear;
using probescene::P;
using testing::ExitedWithCode;

namespace {

// A ramp along +x: under the group "#ramp", a SWAMP_RAMP square 2400 wide
// at z = 0 and, one group deeper, a straight path from x = -1000 to 1000.
struct RampRig : BoardRig<eSnowboardRampPhysics> {
    eGroup* ramp = nullptr;
    eTriMesh* mesh = nullptr;
    eBezierSplineNode* path = nullptr;

    explicit RampRig(const char* groupName = "#ramp", bool withPath = true,
                     const std::function<void(BoardRig&, int mode)>& properties = {})
        : BoardRig(properties)
    {
        ramp = new eGroup(groupName, scene);
        auto* t = new eTransform("rampBody", ramp);
        t->local = t->setWorld(eSRP(eQuat(0, 0, 0, 1), P(0, 0, 0), 1.0f));
        t->setNoCollisionFlags(0);
        mesh = probescene::floorAt(t, 0, probescene::material(kSwampRamp), 1200);
        mesh->setName("rampMesh");
        probescene::boxAround(mesh);
        if (withPath) {
            path = new eBezierSplineNode;
            auto* s = new eSpline3D;
            s->addKnot(P(-1000, 0, 0), P(-1666.6667f, 0, 0), P(-333.33333f, 0, 0));
            s->addKnot(P(1000, 0, 0), P(333.33333f, 0, 0), P(1666.6667f, 0, 0));
            path->addSpline(s);
            new eGroup("inner", ramp);
            static_cast<eGroup*>(ramp->findNode(eString("inner")))->attachChild(path, -1);
        }
    }
    // The hero stands at p on the ramp (or on nothing).
    void standAt(const ePoint3& p, bool onRamp = true)
    {
        h.actor->local.position = h.actor->world.position = p;
        hist()->setParent(onRamp ? static_cast<eGeometry*>(mesh) : nullptr);
    }
};

} // namespace

TEST(SnowboardRamp, GetSplineBindsThePathAndReprojects)
{
    RampRig r;
    eSnowboardRampPhysics* m = r.m();
    // Nothing bound and no ground: nothing happens.
    r.standAt(P(-500, 10, 5), false);
    m->_offsetTime = -3.0f;
    EXPECT_EQ(r.h.send("getSpline"), 1);
    EXPECT_EQ(m->_path.get(), nullptr);
    EXPECT_FLOAT_EQ(m->_offsetTime, -3.0f);

    const struct {
        const char* what;
        ePoint3 at;
        bool onRamp;
        float t, offset;
    } rows[] = {
        {"joins from the ramp", P(-500, 10, 5), true, 0.25f, -10.0f},
        {"re-projected onto the bound path from anywhere", P(200, -4, 80), false, 0.6f, 4.0f},
        {"and farther out than the stick may go", P(0, -40, 0), true, 0.5f, 40.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        r.standAt(row.at, row.onRamp);
        m->_offsetTime = -3.0f;
        EXPECT_EQ(r.h.send("getSpline"), 1);
        EXPECT_EQ(m->_path.get(), r.path);
        EXPECT_NEAR(m->_pathT, row.t, 1e-3f);
        EXPECT_NEAR(m->_pathOffset, row.offset, 1e-2f);
        EXPECT_EQ(m->_startOffset, m->_pathOffset);
        EXPECT_FLOAT_EQ(m->_offsetTime, 5.0f);
    }
}

TEST(SnowboardRamp, GroupWithoutAPathIsReportedAndBindsNothing)
{
    RampRig r("#ramp", false);
    r.standAt(P(0, 0, 0));
    testing::internal::CaptureStdout();
    EXPECT_EQ(r.h.send("getSpline"), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("eSnowboardRampPhysics::getSplineData() : no spline.... \n"), std::string::npos);
    EXPECT_NE(out.find(" _history->getGeoParent()              : "), std::string::npos);
    EXPECT_NE(out.find("rampMesh"), std::string::npos);
    EXPECT_EQ(r.m()->_path.get(), nullptr);
    // Without a path the mode moves nothing.
    r.padGadget()->_leftStick = P(1, -1, 0);
    EXPECT_EQ(r.m()->padResponse(), P(0, 0, 0));
}

TEST(SnowboardRampDeathTest, GroundOutsideAnyRampGroupIsFatal)
{
    EXPECT_EXIT(
        {
            RampRig r("ramp");
            r.standAt(P(0, 0, 0));
            r.h.send("getSpline");
        },
        ExitedWithCode(1), "something is wrong. Rampa : 'rampMesh'");
}

TEST(SnowboardRamp, EntryGluesTheBoardThenTheStickMovesIt)
{
    RampRig r;
    eSnowboardRampPhysics* m = r.m();
    r.standAt(P(-500, 10, 5));
    r.h.send("getSpline");
    // Full stick across from the start: no effect during the entry.
    r.padGadget()->_leftStick = P(1, 0, 0);
    float x = -500.0f;
    for (int frame = 1; frame <= 6; ++frame) {
        SCOPED_TRACE(frame);
        const float timeLeft = m->_offsetTime;
        r.update();
        EXPECT_NEAR(m->_pathOffset, -10.0f * timeLeft / 5.0f, 1e-4f);
        EXPECT_FLOAT_EQ(m->_offsetTime, timeLeft - 1.0f);
        // Along the path at the board's top speed, the offset to its right.
        const ePoint3 p = r.h.actor->local.position;
        EXPECT_NEAR(p.x - x, 120.0f, 0.5f);
        x = p.x;
        EXPECT_NEAR(p.y, -m->_pathOffset, 1e-3f);
        EXPECT_EQ(r.hist()->groundType, kSwampRamp);
    }
    // The entry has ended exactly on the path; the stick now moves the board
    // by 2 a unit, up to 23.
    EXPECT_EQ(m->_pathOffset, 0.0f);
    for (int frame = 1; frame <= 15; ++frame) {
        r.update();
        EXPECT_FLOAT_EQ(m->_pathOffset, std::fmin(2.0f * float(frame), 23.0f)) << frame;
    }
    // The entry time runs on below 0.
    EXPECT_FLOAT_EQ(m->_offsetTime, -16.0f);
}

TEST(SnowboardRamp, EndOfThePathGoesStraightOn)
{
    RampRig r;
    eSnowboardRampPhysics* m = r.m();
    r.standAt(P(995, 0, 0));
    r.h.send("getSpline");
    m->frameStep = 1.0f;
    r.velocity() = P(30, 40, 0);
    m->_pathT = 0.995f;
    m->startSRP = m->targetSRP = r.h.actor->local;
    const ePoint3 d = m->padResponse();
    expectNear(d, P(30, 40, 0));
    EXPECT_FLOAT_EQ(m->_pathT, 0.995f);
}

TEST(SnowboardRamp, ClearSplineRestartAndADeadPathUnbind)
{
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        RampRig r;
        eSnowboardRampPhysics* m = r.m();
        r.standAt(P(-500, 10, 5));
        r.h.send("getSpline");
        ASSERT_EQ(m->_path.get(), r.path);
        if (how == 0) {
            EXPECT_EQ(r.h.send("clearSpline"), 1);
        } else if (how == 1) {
            m->restart();
        } else {
            r.path->detach();
            EXPECT_EQ(m->_path.get(), nullptr);
            r.update();
            continue;
        }
        EXPECT_EQ(m->_path.get(), nullptr);
        EXPECT_EQ(m->_pathT, 0.0f);
        EXPECT_EQ(m->_pathOffset, 0.0f);
    }
}

TEST(SnowboardRamp, SteeringStatusesStayNeutral)
{
    RampRig r;
    r.standAt(P(-500, 10, 5));
    r.h.send("getSpline");
    r.padGadget()->_leftStick = P(-1, 1, 0);
    for (int i = 0; i < 8; ++i)
        r.update();
    EXPECT_TRUE(r.m()->getStatus("goStraight", nullptr));
    EXPECT_FALSE(r.m()->getStatus("turnLeft", nullptr));
    EXPECT_FALSE(r.m()->getStatus("isBreaking", nullptr));
}

TEST(SnowboardRamp, ZeroEntryLengthIsHeldWithAWarning)
{
    testing::internal::CaptureStdout();
    RampRig r("#ramp", true, [](BoardRig<eSnowboardRampPhysics>& r, int i) { r.h.setProp(i, "maxOffsetDumpTime", 0.0f); });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING: eSnowboardRampPhysics in actor 'hero': maxOffsetDumpTime"), std::string::npos);
    r.standAt(P(-500, 10, 5));
    r.h.send("getSpline");
    for (int i = 0; i < 3; ++i)
        r.update();
    EXPECT_TRUE(std::isfinite(r.m()->_pathOffset));
    EXPECT_TRUE(std::isfinite(r.h.actor->local.position.length()));
}
