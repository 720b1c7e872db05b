// The viewer filter: the first view passes, then the eye's distance moves by
// at most 40,000 × dt and its heading and pitch by 10 degrees per scene time
// unit, counted in 16-bit angle units, the short way round; dt 0 freezes the
// eye relative to the point it looks at.
#include "game/camera/ViewerFilter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kDeg = 3.14159265f / 180.0f;

// The eye at this distance, heading and pitch (degrees) from the centre.
ePoint3 around(const ePoint3& centre, float distance, float yawDeg, float pitchDeg)
{
    const float c = distance * std::cos(pitchDeg * kDeg);
    return centre + ePoint3(c * std::cos(yawDeg * kDeg), c * std::sin(yawDeg * kDeg),
                            distance * std::sin(pitchDeg * kDeg));
}

float yawOf(const ePoint3& v)
{
    return std::atan2(v.y, v.x) / kDeg;
}

float pitchOf(const ePoint3& v)
{
    return std::atan2(v.z, std::sqrt(v.x * v.x + v.y * v.y)) / kDeg;
}

TEST(ViewerFilter, FirstViewPassesThrough)
{
    eViewerFilter f;
    const ePoint3 centre(10, -20, 5), eye = around(centre, 300, 123, -25);
    f.restart(eye, centre);
    ePoint3 out;
    f.filter(out, eye, centre, 1.0f, 0);
    // Up to the 16-bit angles: 300 × 2π / 65,536 is about 0.03.
    EXPECT_NEAR(out.x, eye.x, 0.03f);
    EXPECT_NEAR(out.y, eye.y, 0.03f);
    EXPECT_NEAR(out.z, eye.z, 0.03f);
}

// Angles after one call from a first view to a second, in degrees.
TEST(ViewerFilter, AnglesTurnByBoundedStepsTheShortWay)
{
    struct Case {
        const char* what;
        float yawFrom, pitchFrom, yawTo, pitchTo, dt;
        float yaw, pitch;
    };
    // 10 degrees a unit is 910 units at dt 0.5: 4.9988 degrees.
    const float step = 910 * 360.0f / 65536;
    const Case cases[] = {
        {"across +180", 175, 0, -175, 0, 0.5f, 175 + step, 0},
        {"across -180", -175, 0, 175, 0, 0.5f, -175 - step, 0},
        {"a gap wider than the step", 10, 0, 30, 0, 0.5f, 10 + step, 0},
        {"a gap narrower than the step", 10, 0, 12, 0, 0.5f, 12, 0},
        {"pitch, at dt 1", 0, 0, 0, 40, 1.0f, 0, 1820 * 360.0f / 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eViewerFilter f;
        const ePoint3 centre(0, 0, 0);
        ePoint3 out;
        f.restart(centre, centre);
        f.filter(out, around(centre, 200, c.yawFrom, c.pitchFrom), centre, c.dt, 0);
        f.filter(out, around(centre, 200, c.yawTo, c.pitchTo), centre, c.dt, 0);
        float yaw = yawOf(out);
        // Both ends of the half turn are the same heading.
        if (std::fabs(std::fabs(c.yaw) - 180) < 0.01f && std::fabs(std::fabs(yaw) - 180) < 0.01f)
            yaw = c.yaw;
        EXPECT_NEAR(yaw, c.yaw, 0.01f);
        EXPECT_NEAR(pitchOf(out), c.pitch, 0.01f);
    }
}

TEST(ViewerFilter, DistanceMovesBy40000TimesDt)
{
    eViewerFilter f;
    const ePoint3 centre(0, 0, 0);
    ePoint3 out;
    f.restart(centre, centre);
    f.filter(out, around(centre, 100, 30, 10), centre, 0.001f, 0);
    for (float expect : {140.0f, 180.0f, 220.0f}) {
        f.filter(out, around(centre, 300, 30, 10), centre, 0.001f, 0);
        EXPECT_NEAR(out.length(), expect, 1e-3f);
    }
    f.filter(out, around(centre, 230, 30, 10), centre, 0.001f, 0);
    EXPECT_NEAR(out.length(), 230.0f, 1e-3f);
}

// With dt 0 nothing of the stored view moves: the eye keeps its place
// relative to the centre, which alone moves it.
TEST(ViewerFilter, ZeroStepFreezesTheViewAroundTheCentre)
{
    eViewerFilter f;
    const ePoint3 c1(0, 0, 0), c2(500, -40, 60);
    const ePoint3 first = around(c1, 250, -60, 20);
    ePoint3 out;
    f.restart(first, c1);
    f.filter(out, first, c1, 0.0f, 0);
    const ePoint3 held = out - c1;
    f.filter(out, around(c2, 400, 90, -30), c2, 0.0f, 0);
    const ePoint3 moved = out - c2;
    EXPECT_NEAR(moved.x, held.x, 1e-3f);
    EXPECT_NEAR(moved.y, held.y, 1e-3f);
    EXPECT_NEAR(moved.z, held.z, 1e-3f);
}

} // namespace
