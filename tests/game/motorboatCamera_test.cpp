// The tracker camera of the motorboat ride: scores and weights from the
// trackers' offsets and distances, the steered yaw's rate and the packet it
// writes, the line-of-sight limit that waits for the 100th initialised
// update, the attachment's marks, and the fatal and once-only reports.
#include "motorboatRig.h"

#include "scene/Scene.h"

#include <string>

using namespace boatrig;

namespace {

class MotorboatCameraTest : public BoatTest<eMotorboatCameraCtrl> {
protected:
    void SetUp() override
    {
        BoatTest::SetUp();
        // The boat's back axis points south: its wake runs down the loops'
        // northbound sides.
        boat->place(ePoint3(0, 0, 0), backYawUnits(-90.0f));
    }
};

float degrees(float radians)
{
    return radians / kDeg;
}

} // namespace

TEST_F(MotorboatCameraTest, ScoresFavourTheAlignedTrackerThroughTheBoat)
{
    // Northbound through the boat, northbound 300 to its east, southbound
    // through it (its wake points the other way).
    eRef<eBezierSplineNode> paths[3] = {
        northLoop(0.0f),
        northLoop(300.0f),
        loop({{0, 5000, 0}, {0, -5000, 0}, {-2000, -5000, 0}, {-2000, 5000, 0}}),
    };
    const float scores[3] = {1.0f, 31.0f, 1801.0f};
    for (auto& p : paths)
        ASSERT_EQ(attach(p), 1);
    ASSERT_EQ(ctrl->trackerCount, 3);
    ctrl->update(1.0f);

    float sum = 0.0f;
    for (float s : scores)
        sum += 1.0f / s;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(ctrl->_scores[i], scores[i], 1e-4f * scores[i]);
        EXPECT_NEAR(ctrl->_weights[i], 1.0f / scores[i] / sum, 1e-5f);
    }
    EXPECT_NEAR(ctrl->trackers[1].distance, 300.0f, 1e-2f);
    // The eye was searched at least 150 behind the boat along the path.
    EXPECT_LE(ctrl->trackers[0].offset.y, -150.0f + 1e-2f);
    EXPECT_NEAR(ctrl->trackers[2].offset.y, 150.0f, 1e-2f);
}

TEST_F(MotorboatCameraTest, SteeredYawTurnsTwoDegreesAUnitAndWritesThePacket)
{
    eRef<eBezierSplineNode> path = northLoop(0.0f);
    attach(path);
    eRef<eCameraZonePacket> packet(new eCameraZonePacket);
    packet->R = 500.0f;
    packet->H = 200.0f;
    eRef<eTransform> zone(new eTransform("zone", nullptr));
    ctrl->setCameraZonePacket(packet, zone);

    const struct {
        float dt;
        int updates; // to turn the 10 degrees
    } rows[] = {{1.0f, 5}, {2.5f, 2}, {0.5f, 10}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dt);
        ctrl->update(row.dt);
        ASSERT_NEAR(degrees(ctrl->_targetAngle), -90.0f, 1e-3f);
        ctrl->_currentAngle = -80.0f * kDeg;
        for (int i = 1; i <= row.updates; ++i) {
            ctrl->update(row.dt);
            const float expected = std::max(-80.0f - 2.0f * row.dt * float(i), -90.0f);
            EXPECT_NEAR(degrees(ctrl->_currentAngle), expected, 1e-3f) << "update " << i;
        }
        EXPECT_EQ(packet->type, eCameraZonePacket::ZONE_DIRECTION);
        expectNear(packet->point, ePoint3(std::cos(ctrl->_currentAngle), std::sin(ctrl->_currentAngle), 0.0f), 1e-6f);
    }
}

TEST(MotorboatCameraLimit, LineOfSightKeptWithinRangeFromTheHundredthInitialisedUpdate)
{
    ensureEngine();
    const struct {
        const char* what;
        bool initialised;
        int calls;      // before the checked one
        float range;    // degrees
        float from, to; // the line of sight's yaw, degrees
    } rows[] = {
        {"70 away, 99th call: untouched", true, 98, 60, 70, 70},
        {"70 away, 100th call: back to 60", true, 99, 60, 70, 60},
        {"the other side", true, 99, 60, -70, -60},
        {"within range", true, 150, 60, 50, 50},
        {"a narrower range", true, 99, 20, 45, 20},
        {"across the back", true, 99, 60, 170, 60},
        {"not initialised: never counted", false, 200, 60, 70, 70},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        eRef<eMotorboatCameraCtrl> c(new eMotorboatCameraCtrl);
        c->initialised = row.initialised;
        c->_currentAngle = 0.0f;
        c->range = row.range;
        for (int i = 0; i < row.calls; ++i) {
            ePoint3 los(0.0f, 100.0f, 0.0f);
            c->applyLimitToLOS(los);
        }
        ePoint3 los(100.0f * std::cos(row.from * kDeg), 100.0f * std::sin(row.from * kDeg), 40.0f);
        c->applyLimitToLOS(los);
        EXPECT_NEAR(degrees(std::atan2(los.y, los.x)), row.to, 1e-3f);
        EXPECT_NEAR(std::hypot(los.x, los.y), 100.0f, 1e-3f);
        EXPECT_EQ(los.z, 40.0f);
    }
}

TEST_F(MotorboatCameraTest, AttachedPathsAreMarkedAndMayGoFirst)
{
    eRef<eGroup> course(new eGroup("course", nullptr));
    app.getScene()->attachChild(course, -1);
    const unsigned colours[3] = {0xFFu, 0xFF00u, 0xFF0000u};
    eBezierSplineNode* nodes[3];
    {
        eRef<eBezierSplineNode> paths[3] = {northLoop(0.0f), northLoop(100.0f), northLoop(-100.0f)};
        for (int i = 0; i < 3; ++i) {
            nodes[i] = paths[i];
            if (i < 2)
                course->attachChild(paths[i], -1);
            attach(paths[i]);
            EXPECT_EQ(nodes[i]->colour, colours[i]);
            EXPECT_TRUE(nodes[i]->isSphBoundStatic());
            EXPECT_EQ(nodes[i]->sphBound.radius, 1000000.0f);
        }
        ctrl->update(1.0f);
    }
    // The group up to the scene is bounded for the course; the scene is not.
    EXPECT_TRUE(course->isSphBoundStatic());
    EXPECT_FALSE(app.getScene()->isSphBoundStatic());
    // The third path, held by nothing else, has gone: its tracker idles.
    EXPECT_EQ(ctrl->trackers[2].path.get(), nullptr);
    const ePoint3 before = ctrl->trackers[2].offset;
    ctrl->update(1.0f);
    EXPECT_EQ(ctrl->trackers[2].offset, before);
    EXPECT_EQ(ctrl->trackers[0].path.get(), nodes[0]);
    // The trackers stay across a restart.
    ctrl->restart();
    EXPECT_EQ(ctrl->trackerCount, 3);
    EXPECT_EQ(ctrl->_weights[0], 1.0f);
    EXPECT_EQ(ctrl->frameCount, 0);
}

TEST_F(MotorboatCameraTest, NoTrackersIsToldOnceARun)
{
    eMotorboatCameraCtrl::_NoTrackersReported = false;
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i)
        ctrl->update(1.0f);
    const std::string out = testing::internal::GetCapturedStdout();
    size_t count = 0;
    for (size_t at = out.find("INFO: no trackers."); at != std::string::npos; at = out.find("INFO: no trackers.", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
}

using MotorboatCameraDeathTest = MotorboatCameraTest;

TEST_F(MotorboatCameraDeathTest, AFourthTrackerOrAnotherClassStops)
{
    EXPECT_EXIT(
        {
            eRef<eBezierSplineNode> p = northLoop(0.0f);
            for (int i = 0; i < 4; ++i)
                attach(p);
        },
        ::testing::ExitedWithCode(1), "Too many trackers.");
    EXPECT_EXIT(
        {
            eRef<eGroup> g(new eGroup("notAPath", nullptr));
            attach(g);
        },
        ::testing::ExitedWithCode(1), "attachSpline: the parameter must be an eBezierSplineNode \\(eGroup\\)");
}
