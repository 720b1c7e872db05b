/*
 * Checks that eSRP, a rotation, a position and a scale, acts as one consistent map on points
 * whether it is composed, inverted or turned into a matrix. a + b applies a first and then b,
 * while a - b applies a and then the inverse of b. Random placements test these laws within
 * tolerances, and fixed cases cover rotations that are not of unit length, negative scales, exact
 * comparison and the order in memory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "core/SRP.h"
#include "core/mathsTestUtil.h"

TEST(eSRP, CompositionInverseAndDifferenceMapPoints)
{
    MathsRandom rnd;
    for (int i = 0; i < 50; ++i) {
        eSRP a = rnd.placement(), b = rnd.placement();
        ePoint3 p = rnd.point();
        EXPECT_TRUE(pointNear((a + b) * p, b * (a * p), 2e-3f));
        EXPECT_TRUE(pointNear((a - b) * p, b.inverse() * (a * p), 2e-3f));
        EXPECT_TRUE(pointNear(((a - b) + b) * p, a * p, 2e-3f));
        EXPECT_TRUE(pointNear(a.inverse() * (a * p), p, 2e-4f));
    }
}

TEST(eSRP, NonUnitRotations)
{
    eQuat q = eQuat(0.3f, -0.1f, 0.8f, 0.2f).unify();
    eQuat q2(2 * q.x, 2 * q.y, 2 * q.z, 2 * q.w);
    eQuat r(0.5f, 0.5f, -1.5f, 1.0f);
    eSRP a(q2, ePoint3(1, 2, 3), 1.5f), b(r, ePoint3(-4, 0, 2), -3.0f);
    eSRP c = a + b;
    eQuat prod = q2 * r;
    // Composition must not normalise the rotation, so it equals the plain product bit for bit.
    EXPECT_TRUE(sameBits(&c.rotation, &prod, sizeof prod));
    EXPECT_EQ(c.scale, 1.5f * -3.0f);

    // The inverse of 2q is conj(q) / 2, the true inverse quaternion, not conj(q).
    eSRP inv = a.inverse();
    EXPECT_TRUE(quatNear(inv.rotation, eQuat(-q.x / 2, -q.y / 2, -q.z / 2, q.w / 2), 1e-7f));
    // The factors 1/2 and 2 cancel, where conj(q) alone would give a w of 2.
    EXPECT_TRUE(quatNear(inv.rotation * a.rotation, eQuat::identityQuat, 1e-6f));
    EXPECT_FLOAT_EQ(inv.scale, 1 / 1.5f);
}

TEST(eSRP, MatricesMapLikeThePlacement)
{
    MathsRandom rnd;
    for (int i = 0; i < 50; ++i) {
        eSRP a = rnd.placement();
        ePoint3 p = rnd.point(), viaMatrix, back;
        eMatrix4 m = a.toMatrix4();
        m.xform43(viaMatrix, p);
        EXPECT_TRUE(pointNear(viaMatrix, a * p, 1e-4f));
        // These constants are what lets xform43 skip the projective column without losing
        // anything.
        EXPECT_EQ(m.m[3], 0.0f);
        EXPECT_EQ(m.m[7], 0.0f);
        EXPECT_EQ(m.m[11], 0.0f);
        EXPECT_EQ(m.m[15], 1.0f);
        eMatrix4 inv;
        a.toInverseMatrix4(inv);
        inv.xform43(back, viaMatrix);
        EXPECT_TRUE(pointNear(back, p, 1e-4f));
        EXPECT_EQ(inv.m[3], 0.0f);
        EXPECT_EQ(inv.m[15], 1.0f);
    }
    // With scale 1 the rotation block is exactly the quaternion's.
    eSRP unit(MathsRandom().unitQuat(), ePoint3(0, 0, 0), 1.0f);
    ePoint3 v(1.25f, -3, 0.5f), viaMatrix, viaQuat;
    unit.toMatrix4().xform43(viaMatrix, v);
    unit.rotation.xform(viaQuat, v);
    // With no scaling and no offset only the rotation is left, and both routes must round alike.
    EXPECT_TRUE(sameBits(&viaMatrix, &viaQuat, sizeof v));
}

TEST(eSRP, SphereTransform)
{
    eSRP a(eQuat(ePoint3(0, 0, 1), 16384, false), ePoint3(10, 0, 0), -2.0f);
    eSphere s(ePoint3(1, 0, 0), 1.5f);
    // Works in place. The centre (1, 0, 0) turns to (0, -1, 0), scales by -2 to (0, 2, 0) and
    // moves to (10, 2, 0). The radius uses the scale without its sign: 1.5 * 2 = 3.
    eSRP_xform(a, s, s);
    EXPECT_FLOAT_EQ(s.radius, 3.0f);
    EXPECT_TRUE(pointNear(s.centre, ePoint3(10, 2, 0), 1e-6f));
}

TEST(eSRP, ExactComparison)
{
    eSRP a(eQuat(0, 0, 0, 1), ePoint3(1, 2, 3), 2.0f);
    eSRP b = a;
    // -0.0 equals 0.0 as a float but differs in its bits, so a bytewise comparison would fail
    // here.
    b.rotation.x = -0.0f;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    for (int i = 0; i < 8; ++i) {
        float f[8];
        std::memcpy(f, &a, sizeof f);
        // Moves one of the eight floats by the smallest possible step, so == must look at every
        // field and allow no tolerance.
        f[i] = std::nextafter(f[i], 100.0f);
        eSRP c;
        std::memcpy(&c, f, sizeof f);
        EXPECT_FALSE(a == c) << i;
        EXPECT_TRUE(a != c) << i;
    }
}

TEST(eSRP, MemoryOrderAndDebugText)
{
    eSRP a(eQuat(1, 2, 3, 4), ePoint3(5, 6, 7), 8);
    float f[8];
    std::memcpy(f, &a, sizeof f);
    // Rotation, position and scale lie in this order without gaps, which the copies through
    // float[8] above rely on too.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(f[i], float(i + 1));
    std::ostringstream os;
    os << a;
    EXPECT_EQ(os.str(), "xx");
}
