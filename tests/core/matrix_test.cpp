/*
 * Pins down how eMatrix4 multiplies, inverts, and maps points and boxes. Expected values come from
 * small matrices worked out by hand, or from reaching one result by two routes over seeded random
 * matrices. Results are compared bit for bit where both routes must do the same arithmetic, and
 * within a tolerance where rounding may differ. Elements 12 to 14 hold the translation, and the
 * mapped x is m[0]x + m[4]y + m[8]z + m[12].
 */
#include <gtest/gtest.h>

#include "core/Matrix.h"
#include "core/mathsTestUtil.h"

static eMatrix4 translation(float x, float y, float z)
{
    eMatrix4 m = identity4();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

static eMatrix4 diagonal(float a, float b, float c, float d)
{
    return makeMatrix({a, 0, 0, 0, 0, b, 0, 0, 0, 0, c, 0, 0, 0, 0, d});
}

TEST(eMatrix4, MultiplyAppliesTheSecondFirst)
{
    // The point (1, 1, 1) is scaled to (2, 2, 2), then moved to (3, 2, 2).
    eMatrix4 a = translation(1, 0, 0), b = diagonal(2, 2, 2, 1);
    eMatrix4 m;
    m.multiply(a, b);
    ePoint3 p;
    m.xform43(p, ePoint3(1, 1, 1));
    EXPECT_TRUE(pointNear(p, ePoint3(3, 2, 2), 0));
    eMatrix4 prod = a * b;
    EXPECT_TRUE(sameBits(&prod, &m, sizeof m));
    // The other order moves first, then scales.
    (b * a).xform43(p, ePoint3(1, 1, 1));
    EXPECT_TRUE(pointNear(p, ePoint3(4, 2, 2), 0));
}

TEST(eMatrix4, MultiplyIntoAnInput)
{
    MathsRandom rnd;
    for (int i = 0; i < 20; ++i) {
        eMatrix4 a = rnd.matrix(), b = rnd.matrix();
        eMatrix4 expected;
        expected.multiply(a, b);
        // A product written straight into an input would overwrite elements that later sums still
        // need. The three cases alias the left input, the right input and both at once.
        eMatrix4 intoA = a, intoB = b, square = a, squared;
        intoA.multiply(intoA, b);
        intoB.multiply(a, intoB);
        squared.multiply(a, a);
        square.multiply(square, square);
        EXPECT_TRUE(sameBits(&intoA, &expected, sizeof expected));
        EXPECT_TRUE(sameBits(&intoB, &expected, sizeof expected));
        EXPECT_TRUE(sameBits(&square, &squared, sizeof squared));
    }
}

TEST(eMatrix4, DeterminantUsesAllSixteenElements)
{
    EXPECT_FLOAT_EQ(diagonal(2, 3, 4, 5).det(), 120.0f);
    // A row swap flips the sign; the projective column counts.
    EXPECT_FLOAT_EQ(makeMatrix({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}).det(), -1.0f);
    // The two off-diagonal pairs give 1 - 2 * 3 = -5 here and 2 * (1 - 3 * 4) = -22 below.
    EXPECT_FLOAT_EQ(makeMatrix({1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1}).det(), -5.0f);
    EXPECT_FLOAT_EQ(makeMatrix({2, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1, 0, 0, 4, 0, 1}).det(), -22.0f);
}

TEST(eMatrix4, InvertTestsTheDeterminantButGetInverseDoesNot)
{
    // The determinant is 9e-7, just under the limit, so invert() leaves the matrix as it was,
    // while getInverse() still divides and gives 1 / 0.001 = 1000.
    eMatrix4 small = diagonal(0.03f, 0.03f, 0.001f, 1);
    EXPECT_LT(std::fabs(small.det()), 0.000001f);
    eMatrix4 m = small;
    m.invert();
    EXPECT_TRUE(sameBits(&m, &small, sizeof m));
    EXPECT_TRUE(matrixNear(small.getInverse(), diagonal(33.333332f, 33.333332f, 1000, 1), 1e-3f));
    EXPECT_TRUE(sameBits(&m, &small, sizeof m)); // getInverse leaves its matrix alone

    eMatrix4 nan = identity4();
    nan.m[5] = NAN;
    m = nan;
    m.invert();
    // Compared as bits because matrixNear would reject the NaN element even when nothing changed.
    EXPECT_TRUE(sameBits(&m, &nan, sizeof m));

    eMatrix4 justAbove = diagonal(0.02f, 0.01f, 0.01f, 1); // det 2e-6
    m = justAbove;
    m.invert();
    EXPECT_TRUE(matrixNear(m, diagonal(50, 100, 100, 1), 1e-3f));
}

TEST(eMatrix4, InverseTimesMatrixIsIdentity)
{
    MathsRandom rnd;
    int inverted = 0;
    for (int i = 0; i < 200; ++i) {
        eMatrix4 a = rnd.matrix();
        if (std::fabs(a.det()) < 0.01f)
            continue; // the bound below is for well-conditioned matrices
        ++inverted;
        eMatrix4 inv = a;
        inv.invert();
        EXPECT_TRUE(matrixNear(inv * a, identity4(), 2e-4f));
        EXPECT_TRUE(matrixNear(a * inv, identity4(), 2e-4f));
        eMatrix4 g = a.getInverse();
        EXPECT_TRUE(sameBits(&g, &inv, sizeof g));
    }
    // Keeps the test from passing when nearly all matrices were skipped.
    EXPECT_GT(inverted, 100);
}

TEST(eMatrix4, Xform43IgnoresTheProjectiveColumn)
{
    eMatrix4 m = makeMatrix({1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 10, 11, 12, 99});
    ePoint3 p(1, -1, 2);
    // Reads and writes the same point. The result is (21, 24, 27), with no trace of the 99s and no
    // division by a fourth coordinate.
    m.xform43(p, p);
    EXPECT_TRUE(pointNear(p, ePoint3(1 - 4 + 14 + 10, 2 - 5 + 16 + 11, 3 - 6 + 18 + 12), 0));
}

TEST(eMatrix4, Xform43OfABox)
{
    eBox3 in(ePoint3(-1, -2, -3), ePoint3(4, 5, 6)), out;
    translation(10, 20, 30).xform43(out, in);
    EXPECT_TRUE(pointNear(out.min, ePoint3(9, 18, 27), 0));
    EXPECT_TRUE(pointNear(out.max, ePoint3(14, 25, 36), 0));

    // A quarter turn about z takes (x, y) to (y, -x).
    eMatrix4 quarter = makeMatrix({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // The new x is the old y, -2 to 5. The new y is minus the old x, so -1 to 4 becomes -4 to 1
    // and the ends trade places.
    quarter.xform43(out, in);
    EXPECT_TRUE(pointNear(out.min, ePoint3(-2, -4, -3), 0));
    EXPECT_TRUE(pointNear(out.max, ePoint3(5, 1, 6), 0));

    // In place gives the same box.
    eBox3 same = in;
    quarter.xform43(same, same);
    EXPECT_TRUE(sameBits(&same, &out, sizeof out));
}
