// The search along closed paths: a warm start moves to where a point lies
// along the loop, across the seam either way; a point in the start's plane
// brackets at once; short paths walk in tenths; a function that never
// changes sign, or no path, leaves the parameter where it was.
#include "game/camera/GCamera.h"

#include "scene/BezierSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

// A circle of radius 500 about the origin, counter-clockwise from +x, in
// four quarter arcs: t runs about evenly with the angle.
eRef<eBezierSplineNode> circle()
{
    const float r = 500.0f, k = 0.5522848f * r;
    eRef<eSpline3D> s(new eSpline3D);
    const ePoint3 knots[5] = {{r, 0, 0}, {0, r, 0}, {-r, 0, 0}, {0, -r, 0}, {r, 0, 0}};
    const ePoint3 tangents[5] = {{0, k, 0}, {-k, 0, 0}, {0, -k, 0}, {k, 0, 0}, {0, k, 0}};
    for (int i = 0; i < 5; ++i)
        s->addKnot(knots[i], knots[i] - tangents[i], knots[i] + tangents[i]);
    s->length = 2.0f * kPi * r;
    eRef<eBezierSplineNode> node(new eBezierSplineNode);
    node->addSpline(s);
    return node;
}

ePoint3 at(float degrees, float radius = 520.0f)
{
    const float a = degrees * kPi / 180.0f;
    return ePoint3(radius * std::cos(a), radius * std::sin(a), 0.0f);
}

// Parameter distance on the circle of parameters.
float cyclicGap(float a, float b)
{
    float d = std::fabs(a - b);
    return d > 0.5f ? 1.0f - d : d;
}

struct Calls {
    std::vector<float> at;
    float (*g)(float) = nullptr;
};

float recorded(float t, const void* ctx, eSpline3D*)
{
    auto* c = static_cast<Calls*>(const_cast<void*>(ctx));
    c->at.push_back(t);
    return c->g(t);
}

eRef<eBezierSplineNode> shortPath()
{
    eRef<eSpline3D> s(new eSpline3D);
    s->length = 50.0f;
    eRef<eBezierSplineNode> node(new eBezierSplineNode);
    node->addSpline(s);
    return node;
}

} // namespace

TEST(CyclicSplineSearch, FindsWhereThePointLiesAlongTheLoop)
{
    const struct {
        const char* what;
        float start;
        float degrees;
    } rows[] = {
        {"a little ahead", 0.2f, 80.0f},
        {"a little behind", 0.6f, 200.0f},
        {"forwards across the seam", 0.95f, 10.0f},
        {"backwards across the seam", 0.05f, 350.0f},
    };
    eRef<eBezierSplineNode> loop = circle();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        float t = row.start;
        const ePoint3 p = at(row.degrees);
        cyclicSplinePlaneIntegrate(t, loop, p, 0.001f);
        EXPECT_GE(t, 0.0f);
        EXPECT_LT(t, 1.0f);
        EXPECT_LT(cyclicGap(t, row.degrees / 360.0f), 0.01f);
        EXPECT_LT(std::fabs(planeDistFunc(t, &p, loop->getPath())), 0.01f);
    }
}

TEST(CyclicSplineSearch, APointInTheStartsPlaneStaysWithinOneStep)
{
    eRef<eBezierSplineNode> loop = circle();
    float t = 0.25f;
    const ePoint3 p = at(90.0f);
    ASSERT_LT(std::fabs(planeDistFunc(t, &p, loop->getPath())), 1.0f);
    cyclicSplinePlaneIntegrate(t, loop, p, 0.001f);
    EXPECT_LE(std::fabs(t - 0.25f), 1.0f / loop->getPath()->length);
}

TEST(CyclicSplineSearch, AShortPathWalksInTenths)
{
    eRef<eBezierSplineNode> node = shortPath();
    Calls calls;
    calls.g = [](float t) { return std::sin(2.0f * kPi * (t - 0.33f)); };
    float t = 0.1f;
    cyclicSplinePlaneIntegrateGeneric(t, node, &calls, recorded, 0.0001f);
    ASSERT_GE(calls.at.size(), 4u);
    // Backwards, as the value at the start is negative, through the seam.
    EXPECT_NEAR(calls.at[1], 0.0f, 1e-6f);
    EXPECT_NEAR(calls.at[2], 0.9f, 1e-6f);
    EXPECT_NEAR(calls.at[3], 0.8f, 1e-6f);
    EXPECT_NEAR(t, 0.83f, 1e-3f);
}

// From 0.95 forward by a tenth to 0.05, then halving across the seam: the
// first midpoint is the seam itself, 0, and the tolerance decides how soon
// the search ends (|f| below 1 at the second midpoint, or on to 0.02).
TEST(CyclicSplineSearch, BisectsAcrossTheSeam)
{
    const struct {
        float tolerance;
        float expected, within;
        size_t calls; // 0: not counted
    } kCases[] = {
        {1.0f, 0.025f, 1e-6f, 4},
        {0.001f, 0.02f, 2e-5f, 0},
    };
    eRef<eBezierSplineNode> node = shortPath();
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.tolerance);
        Calls calls;
        calls.g = [](float t) { return -10.0f * std::sin(2.0f * kPi * (t - 0.02f)); };
        float t = 0.95f;
        cyclicSplinePlaneIntegrateGeneric(t, node, &calls, recorded, c.tolerance);
        ASSERT_GE(calls.at.size(), 4u);
        EXPECT_NEAR(calls.at[1], 0.05f, 1e-6f);
        EXPECT_EQ(calls.at[2], 0.0f);
        EXPECT_NEAR(t, c.expected, c.within);
        if (c.calls) {
            EXPECT_EQ(calls.at.size(), c.calls);
        }
    }
}

TEST(CyclicSplineSearch, NoSignChangeOrNoPathLeavesTheParameter)
{
    eRef<eBezierSplineNode> node = shortPath();
    Calls calls;
    calls.g = [](float t) { return 1.0f + t; };
    float t = 0.4f;
    cyclicSplinePlaneIntegrateGeneric(t, node, &calls, recorded, 0.001f);
    EXPECT_EQ(t, 0.4f);
    EXPECT_EQ(calls.at.size(), 201u);

    eRef<eBezierSplineNode> empty(new eBezierSplineNode);
    cyclicSplinePlaneIntegrate(t, empty, ePoint3(1, 2, 3), 0.001f);
    cyclicSplinePlaneIntegrate(t, nullptr, ePoint3(1, 2, 3), 0.001f);
    EXPECT_EQ(t, 0.4f);
}
