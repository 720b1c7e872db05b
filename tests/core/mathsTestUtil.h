// Comparison helpers shared by the maths tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>

#include "core/Matrix.h"
#include "core/Point.h"
#include "core/Quat.h"
#include "core/SRP.h"

// Pass exactly sixteen values. They go into m.m in list order, so values 12 to 14 are the
// translation that xform43 adds.
inline eMatrix4 makeMatrix(std::initializer_list<float> e)
{
    eMatrix4 m;
    int i = 0;
    for (float v : e)
        m.m[i++] = v;
    return m;
}

inline eMatrix4 identity4()
{
    return makeMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

// The tolerance is inclusive on each axis, so tol 0 asks for equal values. A NaN coordinate fails
// every comparison and is reported as a failure.
inline testing::AssertionResult pointNear(const ePoint3& a, const ePoint3& b, float tol)
{
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                       << b.y << ", " << b.z << ")";
}

// Compares component by component, so q and -q count as different although they turn points alike.
inline testing::AssertionResult quatNear(const eQuat& a, const eQuat& b, float tol)
{
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol &&
        std::fabs(a.w - b.w) <= tol)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << a << " vs " << b;
}

inline testing::AssertionResult matrixNear(const eMatrix4& a, const eMatrix4& b, float tol)
{
    // The negated <= makes a NaN element a mismatch, which a plain > would let through.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m[i] - b.m[i]) <= tol))
            return testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
    return testing::AssertionSuccess();
}

// Stricter than ==, since 0.0 and -0.0 differ, yet a NaN matches a copy of itself.
inline bool sameBits(const void* a, const void* b, size_t n)
{
    return std::memcmp(a, b, n) == 0;
}

// Seeded so that a failure reproduces.
struct MathsRandom {
    // Every MathsRandom starts the same sequence, so an added draw changes all the values after
    // it.
    std::mt19937 gen{12345};
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
    ePoint3 point(float r = 10.0f) { return ePoint3(uniform(-r, r), uniform(-r, r), uniform(-r, r)); }
    eQuat unitQuat()
    {
        eQuat q(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        return q.unify();
    }
    // The scale stays well away from zero because the inverse divides by it.
    eSRP placement()
    {
        return eSRP(unitQuat(), point(), uniform(0.25f, 4.0f));
    }
    // Nothing makes the result invertible, so callers must check the determinant first.
    eMatrix4 matrix()
    {
        eMatrix4 m;
        for (float& e : m.m)
            e = uniform(-2, 2);
        return m;
    }
};
