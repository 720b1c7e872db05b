#include <gtest/gtest.h>

#include <sstream>

#include "core/Quat.h"
#include "core/mathsTestUtil.h"

static const ePoint3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

TEST(eQuat, QuarterTurnAboutZTakesXToMinusY)
{
    eQuat q(Z, 16384, false);
    EXPECT_TRUE(pointNear(q * X, ePoint3(0, -1, 0), 1e-7f));
    EXPECT_TRUE(pointNear(q * Y, ePoint3(1, 0, 0), 1e-7f));
    ePoint3 p = X;
    q.xform(p, p); // in place
    EXPECT_TRUE(pointNear(p, ePoint3(0, -1, 0), 1e-7f));
}

TEST(eQuat, IntegerAngleConstructor)
{
    struct Case {
        ePoint3 axis;
        int angle;
        bool isUnit;
        eQuat expected;
    } cases[] = {
        {{0, 0, 2}, 16384, false, {0, 0, 0.7071068f, 0.7071068f}},
        {{0, 0, 2}, 16384, true, {0, 0, 1.4142135f, 0.7071068f}},
        {{1, 2, 3}, 1, false, {0, 0, 0, 1}},
        {{1, 2, 3}, 65536, false, {0, 0, 0, 1}},
        {{-4, 0, 1}, 65536 * 3 + 1, true, {0, 0, 0, 1}},
        {{0, 0, 0}, 16384, false, {0, 0, 0, 0.7071068f}},
        {{1, 0, 0}, 32768, false, {1, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(quatNear(eQuat(c.axis, c.angle, c.isUnit), c.expected, 1e-7f)) << c.angle;

    // Only bits 1 to 15 count: the low bit is dropped and whole turns vanish.
    auto same = [](int a, int b) {
        eQuat p(ePoint3(1, 2, 3), a, false), q(ePoint3(1, 2, 3), b, false);
        return sameBits(&p, &q, sizeof p);
    };
    EXPECT_TRUE(same(16385, 16384));
    EXPECT_TRUE(same(-16384, 49152));
    EXPECT_TRUE(same(16384 + 65536 * 5, 16384));
    EXPECT_FALSE(same(16386, 16384));
}

TEST(eQuat, ProductComposesInOrder)
{
    MathsRandom rnd;
    for (int i = 0; i < 50; ++i) {
        eQuat p = rnd.unitQuat(), q = rnd.unitQuat();
        ePoint3 v = rnd.point();
        EXPECT_TRUE(pointNear((p * q) * v, q * (p * v), 2e-5f));
    }
    // A quarter turn about z, then about x: +x goes to -y, then to +z.
    eQuat qz(Z, 16384, false), qx(X, 16384, false);
    EXPECT_TRUE(pointNear((qz * qx) * X, ePoint3(0, 0, 1), 1e-6f));
    EXPECT_TRUE(pointNear((qx * qz) * X, ePoint3(0, -1, 0), 1e-6f));
}

TEST(eQuat, DivisionDoesNotDivideByTheNorm)
{
    eQuat q = eQuat(0.1f, -0.7f, 0.3f, 0.5f).unify();
    EXPECT_TRUE(quatNear(q / q, eQuat(0, 0, 0, 1), 1e-6f));
    eQuat q3(3 * q.x, 3 * q.y, 3 * q.z, 3 * q.w);
    EXPECT_TRUE(quatNear(q / q3, eQuat(0, 0, 0, 3), 1e-6f));
    // For unit quaternions a / b is a with b undone: (a / b) * b is a again.
    eQuat b = eQuat(-0.6f, 0.2f, 0.1f, 0.4f).unify();
    EXPECT_TRUE(quatNear((q / b) * b, q, 1e-6f));
    eQuat zero(0, 0, 0, 0);
    zero.unify();
    EXPECT_TRUE(quatNear(zero, eQuat(0, 0, 0, 0), 0));
}

TEST(eQuat, Slerp)
{
    MathsRandom rnd;
    eQuat a = rnd.unitQuat(), r;
    for (float t : {-0.5f, 0.0f, 0.3f, 1.0f, 2.0f}) {
        r.slerp(a, a, t);
        EXPECT_TRUE(quatNear(r, a, 1e-6f)) << t;
    }
    eQuat minusA(-a.x, -a.y, -a.z, -a.w);
    r.slerp(a, minusA, 0.5f);
    EXPECT_TRUE(quatNear(r, a, 1e-6f));

    eQuat quarter(Z, 16384, false), eighth(Z, 8192, false);
    r.slerp(eQuat::identityQuat, quarter, 0.5f);
    EXPECT_TRUE(quatNear(r, eighth, 1e-6f));
    // Into one of the inputs.
    r = eQuat::identityQuat;
    r.slerp(r, quarter, 0.5f);
    EXPECT_TRUE(quatNear(r, eighth, 1e-6f));
    // The shorter arc: towards -quarter still turns by an eighth.
    r.slerp(eQuat::identityQuat, eQuat(-quarter.x, -quarter.y, -quarter.z, -quarter.w), 0.5f);
    EXPECT_TRUE(quatNear(r, eighth, 1e-6f));
    // Non-unit inputs come out normalised on the linear branch too.
    r.slerp(eQuat(0, 0, 0, 2), eQuat(0, 0, 0, 3), 0.5f);
    EXPECT_TRUE(quatNear(r, eQuat(0, 0, 0, 1), 1e-7f));
}

TEST(eQuat, Lerp)
{
    MathsRandom rnd;
    eQuat a = rnd.unitQuat(), r;
    r.lerp(a, eQuat(-a.x, -a.y, -a.z, -a.w), 0.5f);
    EXPECT_TRUE(quatNear(r, a, 1e-6f));
    eQuat quarter(Z, 16384, false);
    r.lerp(eQuat::identityQuat, quarter, 0.5f);
    EXPECT_TRUE(quatNear(r, eQuat(Z, 8192, false), 1e-6f));
    // A weighted sum of exactly zero stays zero (t is not clamped).
    r.lerp(eQuat(1, 0, 0, 0), eQuat(2, 0, 0, 0), -1.0f);
    EXPECT_TRUE(quatNear(r, eQuat(0, 0, 0, 0), 0));
}

static eEulerAngles euler(int a, int b, int c, unsigned i, unsigned j, unsigned k, unsigned parity = 0,
                          unsigned frame = 0, unsigned repetition = 0)
{
    eEulerAngles e;
    e.a = a;
    e.b = b;
    e.c = c;
    e.order.i = i;
    e.order.j = j;
    e.order.k = k;
    e.order.parity = parity;
    e.order.frame = frame;
    e.order.repetition = repetition;
    return e;
}

TEST(eEulerAngles, ConvertsToQuaternion)
{
    eQuat q(euler(0, 0, 16384, 0, 1, 2));
    EXPECT_TRUE(quatNear(q, eQuat(Z, 16384, false), 1e-7f));
    eQuat odd(euler(0, 0, 16385, 0, 1, 2));
    EXPECT_TRUE(sameBits(&odd, &q, sizeof q));
    eQuat assigned;
    assigned = euler(0, 0, 16384, 0, 1, 2);
    EXPECT_TRUE(sameBits(&assigned, &q, sizeof q));

    // Static axes x, y, z: x turns first, then y, then z.
    const ePoint3 axes[3] = {X, Y, Z};
    int a = 5000, b = 12000, c = 22000; // positive, so both forms keep the sign of w
    eQuat xyz(euler(a, b, c, 0, 1, 2));
    EXPECT_TRUE(quatNear(xyz, eQuat(Z, c, true) * eQuat(Y, b, true) * eQuat(X, a, true), 1e-6f));
    // Odd permutation x, z, y.
    eQuat xzy(euler(a, b, c, 0, 2, 1, 1));
    EXPECT_TRUE(quatNear(xzy, eQuat(Y, c, true) * eQuat(Z, b, true) * eQuat(X, a, true), 1e-6f));
    // The rotating frame swaps the roles of the first and third angles.
    eQuat rotating(euler(a, b, c, 0, 1, 2, 0, 1));
    EXPECT_TRUE(quatNear(rotating, eQuat(Z, a, true) * eQuat(Y, b, true) * eQuat(X, c, true), 1e-6f));
    // Repetition: z, x, z.
    eQuat zxz(euler(a, b, c, 2, 0, 1, 0, 0, 1));
    EXPECT_TRUE(quatNear(zxz, eQuat(axes[2], c, true) * eQuat(axes[0], b, true) * eQuat(axes[2], a, true), 1e-6f));
}

TEST(eEulerAngles, StrayAxisIndexStaysInBounds)
{
    // A bad order word (index 3) must not write outside the result.
    eQuat q(euler(16384, 0, 0, 3, 1, 2));
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_NEAR(q.w, 0.7071068f, 1e-7f);
}

TEST(eAxisAngle, StoresTheAxisAndTheAngle)
{
    eAxisAngle a(ePoint3(3, 4, 12), 12345, false);
    EXPECT_TRUE(pointNear(a.axis, ePoint3(3 / 13.0f, 4 / 13.0f, 12 / 13.0f), 1e-7f));
    EXPECT_EQ(a.angle, 12345);
    eAxisAngle u(ePoint3(3, 4, 12), 70000, true);
    EXPECT_TRUE(pointNear(u.axis, ePoint3(3, 4, 12), 0));
    EXPECT_EQ(u.angle, 70000);
    eAxisAngle z(ePoint3(0, 0, 0), 1, false);
    EXPECT_TRUE(pointNear(z.axis, ePoint3(0, 0, 0), 0));
}

TEST(eQuat, DebugText)
{
    std::ostringstream os;
    os << eQuat(1, -2, 0.5f, 4);
    EXPECT_EQ(os.str(), "(1, -2, 0.5, 4)");
}
