/*
 * Pins the numeric behaviour of the camera maths helpers to fixed expected values, including their
 * edge cases. Scalar results are compared within float rounding, or exactly where a plain zero is
 * expected, while points go through pointNear with an explicit tolerance. Functions that write
 * into an output point are also run with that point as one of their inputs, because callers may
 * alias them. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "core/cameraMath.h"
#include "core/mathsTestUtil.h"

// One turn at most is added or removed: 7 becomes 7 - 2π = 0.7168, but 10 becomes 3.7168, which is
// still above π. The upper end π wraps to -π while -π stays, so the two ends give one result.
TEST(CameraMath, NormalizeAngleTakesOneStep)
{
    struct Case {
        float in, out;
    } cases[] = {{-4, 2.2831855f}, {3.2f, -3.0831854f}, {7, 0.7168145f}, {10, 3.7168145f},
                 {3.1415927f, -3.1415927f}, {-3.1415927f, -3.1415927f}, {1, 1}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(normalizeAngle(c.in), c.out) << c.in;
}

TEST(CameraMath, Rotations)
{
    ePoint3 out;
    // Turning (1, 0, 5) by 0.3 gives (cos 0.3, -sin 0.3, 5), so z passes through unchanged.
    rotateZ(out, ePoint3(1, 0, 5), 0.3f);
    EXPECT_TRUE(pointNear(out, ePoint3(0.9553365f, -0.2955202f, 5), 1e-7f));
    rotateAxis(out, ePoint3(0, 1, 0), ePoint3(1, 0, 0), 0.3f);
    EXPECT_TRUE(pointNear(out, ePoint3(0, 0.9553365f, -0.2955202f), 1e-7f));

    // About +z, rotateAxis is rotateZ, and both may write over their input.
    ePoint3 v(0.3f, -2, 1.5f), w = v;
    rotateAxis(v, v, ePoint3(0, 0, 1), 1.1f);
    rotateZ(w, w, 1.1f);
    EXPECT_TRUE(pointNear(v, w, 1e-6f));
    // The same sense as the quaternions: a positive angle takes +x towards -y.
    eQuat q(ePoint3(0, 0, 1), 16384, false);
    rotateZ(out, ePoint3(1, 0, 0), 1.5707964f);
    EXPECT_TRUE(pointNear(out, q * ePoint3(1, 0, 0), 1e-6f));
}

TEST(CameraMath, PitchAndHorizontalLength)
{
    ePoint3 v(3, 4, 100);
    // The heading is kept and the old z dropped: (3, 4) has length 5, so x is 3/5 * cos 0.5 =
    // 0.5265 and z is sin 0.5 = 0.4794.
    setPitchToVec(v, 0.5f);
    EXPECT_TRUE(pointNear(v, ePoint3(0.5265496f, 0.7020661f, 0.4794255f), 1e-7f));
    ePoint3 up(0, 0, 5);
    // A vertical vector has no heading to scale, so x and y stay 0 and the result is shorter than
    // a unit vector.
    setPitchToVec(up, 0.5f);
    EXPECT_TRUE(pointNear(up, ePoint3(0, 0, 0.4794255f), 1e-7f));

    EXPECT_FLOAT_EQ(computePitch(ePoint3(3, 4, 5)), 0.7853982f);
    EXPECT_FLOAT_EQ(computePitch(ePoint3(0, 0, -2)), -1.5707964f);
    EXPECT_EQ(computePitch(ePoint3(0, 0, 0)), 0.0f);
    EXPECT_EQ(length2D(ePoint3(0, 0, -2)), 0.0f);
    EXPECT_FLOAT_EQ(length2D(ePoint3(3, -4, 7)), 5.0f);
}

TEST(CameraMath, Angle2D)
{
    // Only x and y count. A vector whose horizontal part is too short has no direction and gives
    // 0: a length of 0.0005 is rejected, 0.001 is accepted.
    struct Case {
        ePoint3 a, b;
        float angle;
    } cases[] = {
        {{1, 0, 7}, {0, 1, -3}, 1.5707964f},
        {{1, 0, 0}, {-1, 0, 0}, 3.1415927f},
        {{0, 0, 1}, {1, 0, 0}, 0},
        {{0.0005f, 0, 0}, {0, 0.0005f, 0}, 0},
        {{0.001f, 0, 0}, {0, 0.001f, 0}, 1.5707964f},
        {{2, 2, 0}, {3, 3, 1}, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(computeAngle2D(c.a, c.b), c.angle);
}

TEST(CameraMath, ClosestPointBetweenLines)
{
    const ePoint3 a1(0, 0, 0), a2(1, 0, 0);
    const ePoint3 untouched(-7, -7, -7);
    struct Case {
        ePoint3 b1, b2;
        bool found;
        ePoint3 point;
    } cases[] = {
        {{0.5f, -1, 1}, {0.5f, 1, 1}, true, {0.5f, 0, 0}},
        {{5, -1, 1}, {5, 1, -1}, true, {5, 0, 0}},     // beyond the first segment
        {{0, 1, 0}, {3, 1, 0}, false, untouched},      // parallel
        {{0.5f, -0.0004f, 1}, {0.5f, 0.0004f, 1}, false, untouched}, // second line too short
        {{0.5f, -0.0006f, 1}, {0.5f, 0.0006f, 1}, true, {0.5f, 0, 0}},
    };
    for (const Case& c : cases) {
        // Refilled on each pass, so a rejected case also proves that the output was not written.
        ePoint3 out = untouched;
        EXPECT_EQ(findClosestPointBetweenLinesOn1stLine(out, a1, a2, c.b1, c.b2), c.found);
        EXPECT_TRUE(pointNear(out, c.point, 1e-5f));
    }
    // Two perpendicular segments of length 0.001 count as parallel.
    ePoint3 out = untouched;
    EXPECT_FALSE(findClosestPointBetweenLinesOn1stLine(out, a1, ePoint3(0.0009f, 0, 0), ePoint3(0, 0, 1),
                                                       ePoint3(0, 0.0009f, 1)));
    // Skew lines in general position, written into an input.
    ePoint3 p(2, 1, 0);
    // The directions (2, 2, 0) and (1, -1, 0) are perpendicular, so the parameter on the first
    // line is (-2, 4, 3)·(2, 2, 0) / 8 = 0.5, which gives (3, 2, 0).
    ASSERT_TRUE(findClosestPointBetweenLinesOn1stLine(p, p, ePoint3(4, 3, 0), ePoint3(0, 5, 3),
                                                      ePoint3(1, 4, 3)));
    EXPECT_TRUE(pointNear(p, ePoint3(3, 2, 0), 1e-5f));
}

TEST(CameraMath, Easing)
{
    // The first half follows 2t² and the second mirrors it: t = 0.25 gives 0.125 of the range, or
    // 11.25. t is not clamped, so 1.5 and -0.5 both land on the midpoint, 15.
    const float ts[] = {0, 0.25f, 0.5f, 0.75f, 1, 1.5f, -0.5f};
    const float expected[] = {10, 11.25f, 15, 18.75f, 20, 15, 15};
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(easeInterpf(10, 20, ts[i]), expected[i]) << ts[i];

    // in and out are the shares of the time spent speeding up and slowing down. With 0.2 each the
    // top speed is 1 / (1 - 0.1 - 0.1) = 1.25, so t = 0.1 gives 1.25 * 0.01 / 0.4 = 0.03125.
    // Shares adding up to more than 1 are scaled down: 0.8 and 0.8 act as 0.5 and 0.5, giving 2 *
    // 0.09 = 0.18.
    struct Case {
        float t, in, out, result;
    } cases[] = {
        {0.1f, 0.2f, 0.2f, 0.03125f}, {0.5f, 0.2f, 0.2f, 0.5f}, {0.9f, 0.2f, 0.2f, 0.96875f},
        {1, 0.2f, 0.2f, 1},           {0, 0.2f, 0.2f, 0},       {0.37f, 0, 0, 0.37f},
        {0.3f, 0.8f, 0.8f, 0.18f},    {0.5f, 1, 0, 0.25f},      {0.5f, 0, 1, 0.75f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ease(c.t, c.in, c.out), c.result) << c.t << " " << c.in << " " << c.out;
}

TEST(CameraMath, DeadZone)
{
    // What lies beyond the zone is stretched back to the full range with its sign kept: (0.6 -
    // 0.2) / 0.8 = 0.5. The edge itself still gives 0.
    const float in[] = {0.1f, 0.2f, -0.2f, 0.6f, -0.6f, 1, -1};
    const float out[] = {0, 0, 0, 0.5f, -0.5f, 1, -1};
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(applyDeadZone(in[i], 0.2f), out[i]) << in[i];
}
