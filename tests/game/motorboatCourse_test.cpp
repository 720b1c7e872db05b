// The course camera: obstacles come into force and go by their course
// ranges both ways, a jump across the course line's seam leaves them as
// they are, the active lists keep the nearest last (an equal one goes in
// front), the reference yaw and its one degree a unit, a near border that
// sets the yaw at once, the eye without a packet, the look-at point ahead,
// the attachment's marks and the fatal texts.
#include "motorboatRig.h"

#include <string>
#include <vector>

using namespace boatrig;

namespace {

using Ctrl4 = eMotorboatCameraCtrl4;

// An obstacle outline: the rectangle x0..x1, y0..y1, clockwise seen from
// above, as outlines are drawn: from its south end forward to its north end
// it passes the side that faces a course on its west.
eRef<eBezierSplineNode> box(float x0, float x1, float y0, float y1, const char* name = "rock")
{
    return loop({{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}}, name);
}

struct Rock {
    float x0, x1, y0, y1;
};

class MotorboatCourseTest : public BoatTest<Ctrl4> {
protected:
    // The course line runs north on x = 0 with its seam at the origin; the
    // borders run north 1000 to either side and the direction paths along
    // the course.
    eRef<eBezierSplineNode> course =
        loop({{0, 0, 0}, {0, 5000, 0}, {-3000, 5000, 0}, {-3000, -5000, 0}, {0, -5000, 0}}, "dir");
    std::vector<eRef<eBezierSplineNode>> held;

    void SetUp() override
    {
        BoatTest::SetUp();
        boat->place(ePoint3(0, 100, 0), backYawUnits(-90.0f));
    }
    void attachCourse(float leftX = -1000.0f, float rightX = 1000.0f)
    {
        held = {northLoop(leftX, -500.0f, "left"), northLoop(rightX, 500.0f, "right"), course,
                northLoop(-20.0f, -500.0f, "dirL"), northLoop(20.0f, 500.0f, "dirR")};
        for (auto& p : held)
            ASSERT_EQ(attach(p), 1);
    }
    void addRocks(std::initializer_list<Rock> rocks)
    {
        for (const Rock& r : rocks) {
            held.push_back(box(r.x0, r.x1, r.y0, r.y1));
            attach(held.back());
        }
        ASSERT_EQ(boat->h.send("compile"), 1);
    }
    // The boat at y on the course line, its course parameter taken there
    // without an update (so that nothing is crossed on the way).
    void startAt(float y)
    {
        boat->place(ePoint3(0, y, 0), backYawUnits(-90.0f));
        float t = 0.0f;
        cyclicSplinePlaneIntegrate(t, course, ePoint3(0, y, 0), 0.001f);
        ctrl->courseParam = t;
    }
    void moveTo(float y, int yaw = -1)
    {
        boat->place(ePoint3(0, y, 0), yaw >= 0 ? yaw : backYawUnits(-90.0f));
        ctrl->update(1.0f);
    }
    std::vector<int> list(int side) const
    {
        return std::vector<int>(ctrl->active[side].index, ctrl->active[side].index + ctrl->active[side].count);
    }
};

} // namespace

TEST_F(MotorboatCourseTest, ObstaclesComeAndGoByTheirCourseRanges)
{
    const struct {
        const char* what;
        Rock rock;
        float start;
        std::vector<float> ys;
        std::vector<int> sides; // after each move
    } rows[] = {
        {"passed going north", {200, 400, 1000, 1200}, 900, {1100, 1300}, {Ctrl4::RIGHT, Ctrl4::INACTIVE}},
        {"passed going south", {200, 400, 1000, 1200}, 1300, {1100, 900}, {Ctrl4::RIGHT, Ctrl4::INACTIVE}},
        {"on the left", {-400, -200, 1000, 1200}, 900, {1100, 1300}, {Ctrl4::LEFT, Ctrl4::INACTIVE}},
        {"moving inside its range", {200, 400, 1000, 1200}, 900, {1050, 1100, 1150}, {1, 1, 1}},
        // Across the seam at the origin the range is entered unnoticed; it
        // is left without effect and entered again coming back.
        {"the seam jump is skipped", {200, 400, 100, 300}, -50, {150, 160, 350, 250},
         {Ctrl4::INACTIVE, Ctrl4::INACTIVE, Ctrl4::INACTIVE, Ctrl4::RIGHT}},
        // Out and back across the seam unnoticed, then into its range
        // again: it stays listed once.
        {"entered again past the seam", {200, 400, 100, 300}, 50, {200, -50, 50, 200},
         {Ctrl4::RIGHT, Ctrl4::RIGHT, Ctrl4::RIGHT, Ctrl4::RIGHT}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ctrl->restart();
        attachCourse();
        addRocks({row.rock});
        startAt(row.start);
        for (size_t i = 0; i < row.ys.size(); ++i) {
            moveTo(row.ys[i]);
            const int side = ctrl->obstacles[0].side;
            EXPECT_EQ(side, row.sides[i]) << "at y " << row.ys[i];
            for (int s = 0; s < 2; ++s)
                EXPECT_EQ(list(s), s == side ? std::vector<int>{0} : std::vector<int>{}) << "at y " << row.ys[i];
        }
    }
}

TEST_F(MotorboatCourseTest, ActiveListsKeepTheNearestLastAndAnEqualOneInFront)
{
    const struct {
        const char* what;
        std::initializer_list<Rock> rocks;
        std::vector<int> order; // the right list, farthest first
        int boundary;           // the obstacle that bounds the right side
    } rows[] = {
        {"nearer attached second", {{600, 800, 1000, 1200}, {200, 400, 1000, 1200}}, {0, 1}, 1},
        {"nearer attached first", {{200, 400, 1000, 1200}, {600, 800, 1000, 1200}}, {1, 0}, 0},
        {"equal: the later goes in front", {{200, 400, 1000, 1200}, {200, 400, 1000, 1200}}, {1, 0}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ctrl->restart();
        attachCourse();
        addRocks(row.rocks);
        startAt(900);
        moveTo(1100);
        EXPECT_EQ(list(Ctrl4::RIGHT), row.order);
        EXPECT_EQ(ctrl->boundary[Ctrl4::RIGHT].node.get(), ctrl->obstacles[row.boundary].node.get());
        // Without an obstacle the border bounds the left side.
        EXPECT_EQ(ctrl->boundary[Ctrl4::LEFT].node.get(), ctrl->path[Ctrl4::LEFT].node.get());
    }
}

TEST_F(MotorboatCourseTest, ViewYawFollowsTheReferenceOneDegreeAUnitUnlessABorderIsNear)
{
    const struct {
        const char* what;
        float heading;   // degrees, the boat's
        float leftX;     // the left border
        float yawBefore; // degrees
        float yawAfter;
    } rows[] = {
        {"heading along the course: its heading", 110, -1000, 100, 101},
        {"heading against it: the course direction", -80, -1000, 85, 86},
        {"beyond the allowed range: held to it", 150, -1000, 120, 120},
        // The border 300 to the left meets the 600 circle 519.6 behind: the
        // eye may not swing further left than that point.
        {"a near border sets the yaw at once", 90, -300, 45, 60},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ctrl->restart();
        attachCourse(row.leftX);
        // Backing a little: the yaw is not taken from the eye again.
        boat->place(ePoint3(0, 1101, 0), backYawUnits(row.heading + 180.0f));
        ctrl->update(1.0f);
        ctrl->viewYaw = row.yawBefore * kDeg;
        boat->place(ePoint3(0, 1100, 0), backYawUnits(row.heading + 180.0f));
        ctrl->update(1.0f);
        EXPECT_NEAR(ctrl->viewYaw / kDeg, row.yawAfter, 0.05f);
        EXPECT_EQ(ctrl->boundary[Ctrl4::LEFT].flagged, row.leftX > -570.0f);
    }
}

TEST_F(MotorboatCourseTest, EyeBehindTheTargetAndLookAtAhead)
{
    attachCourse();
    boat->place(ePoint3(0, 1100, 0), backYawUnits(-90.0f));
    ctrl->update(1.0f);
    const ePoint3 T = ctrl->getTargetPos();
    const float y = ctrl->viewYaw;
    expectNear(ctrl->getEye(), ePoint3(T.x - 600.0f * std::cos(y), T.y - 600.0f * std::sin(y), T.z + 400.0f), 1e-3f);

    const ePoint3 ahead = ctrl->getTargetRot() * ePoint3(0, -300, 0);
    expectNear(ctrl->getLookAtPt(), ctrl->eCameraTarget::getLookAtPt() + ahead, 1e-3f);
}

TEST_F(MotorboatCourseTest, AttachmentsAreMarkedInOrderAndDroppedByRestart)
{
    attachCourse();
    addRocks({{200, 400, 1000, 1200}});
    const unsigned colours[] = {0xFF00u, 0xFF0000u, 0xFFFFu, 0xFFFFu, 0xFFFFu, 0xFFu};
    for (size_t i = 0; i < held.size(); ++i)
        EXPECT_EQ(held[i]->colour, colours[i]) << i;
    EXPECT_EQ(ctrl->dir.get(), static_cast<eBezierSplineNode*>(course));
    EXPECT_EQ(ctrl->attachCount, 6);
    EXPECT_EQ(ctrl->obstacleCount, 1);
    // The compiled range: the rock's south and north sides along the course.
    const Ctrl4::Obstacle& o = ctrl->obstacles[0];
    EXPECT_NEAR(o.A.y, 1000.0f, 1e-2f);
    EXPECT_NEAR(o.B.y, 1200.0f, 1e-2f);
    EXPECT_LT(o.tMin, o.centroidParam);
    EXPECT_GT(o.tMax, o.centroidParam);

    ctrl->restart();
    EXPECT_EQ(ctrl->attachCount, 0);
    EXPECT_EQ(ctrl->obstacleCount, 0);
    EXPECT_EQ(ctrl->dir.get(), nullptr);
    EXPECT_EQ(ctrl->path[0].node.get(), nullptr);
    // Short of five paths the follow camera runs as it is.
    Ctrl4::_AttachWarned = false;
    ctrl->update(1.0f);
    EXPECT_TRUE(Ctrl4::_AttachWarned);
}

TEST_F(MotorboatCourseTest, CurvesThatGoFirstLeaveTheirSearchesIdle)
{
    attachCourse();
    {
        eRef<eBezierSplineNode> rock = box(200, 400, 1000, 1200);
        attach(rock);
        boat->h.send("compile");
    }
    EXPECT_EQ(ctrl->obstacles[0].node.get(), nullptr);
    startAt(900);
    // Its compiled range still counts; it bounds nothing.
    moveTo(1100);
    EXPECT_EQ(ctrl->obstacles[0].side, Ctrl4::RIGHT);
    EXPECT_EQ(ctrl->boundary[Ctrl4::RIGHT].node.get(), nullptr);
    EXPECT_FALSE(ctrl->boundary[Ctrl4::RIGHT].flagged);
    // Every path gone: the camera still places its eye.
    held.clear();
    course = nullptr;
    EXPECT_EQ(ctrl->dir.get(), nullptr);
    moveTo(1200);
    const ePoint3 T = ctrl->getTargetPos();
    EXPECT_NEAR(ctrl->getEye().z, T.z + 400.0f, 1e-3f);
}

using MotorboatCourseDeathTest = MotorboatCourseTest;

TEST_F(MotorboatCourseDeathTest, ASeventeenthObstacleStops)
{
    EXPECT_EXIT(
        {
            attachCourse();
            eRef<eBezierSplineNode> rock = box(200, 400, 1000, 1200);
            for (int i = 0; i < 17; ++i)
                attach(rock);
        },
        ::testing::ExitedWithCode(1), "Too many obstacles \\(max 16\\)\\.");
}
