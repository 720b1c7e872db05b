/*
 * Checks the vector, box, sphere and interval types, the sine table and the random generator
 * against values worked out by hand. Much of it concerns edges: zero vectors, empty boxes,
 * negative radii, faces that only touch, and outputs that overwrite their input. The sine table
 * has to be filled by initSinCosTable before it is read. The generator's seed is shared state, so
 * its test saves it and puts it back.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/Point.h"
#include "core/mathsTestUtil.h"
#include "core/random.h"

TEST(ePoint3, LengthCrossDivideAndDecompose)
{
    EXPECT_FLOAT_EQ(ePoint3(3, 4, 12).length(), 13.0f);
    EXPECT_TRUE(pointNear(ePoint3(1, 0, 0) ^ ePoint3(0, 1, 0), ePoint3(0, 0, 1), 0));
    EXPECT_TRUE(pointNear(ePoint3(1, 2, 3) / 2.0f, ePoint3(0.5f, 1, 1.5f), 0));
    // Between two vectors * is the dot product: 4 - 10 + 18 = 12.
    EXPECT_FLOAT_EQ(ePoint3(1, 2, 3) * ePoint3(4, -5, 6), 12.0f);

    // The length of dir does not matter: (0, 0, 5) takes the whole z part, 3. A zero dir gives no
    // parallel part and leaves the full vector as the perpendicular one.
    struct Case {
        ePoint3 dir, parallel, perpendicular;
    } cases[] = {
        {{0, 0, 5}, {0, 0, 3}, {1, 2, 0}},
        {{0, 0, 0}, {0, 0, 0}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        ePoint3 par, perp;
        ePoint3(1, 2, 3).decompose(par, perp, c.dir);
        EXPECT_TRUE(pointNear(par, c.parallel, 1e-6f));
        EXPECT_TRUE(pointNear(perp, c.perpendicular, 1e-6f));
    }
    // The outputs may be the vector itself.
    ePoint3 v(1, 2, 3), perp;
    // The perpendicular part must come from the old v, (1, 2, 3) - (0, 0, 3), although v itself
    // receives the parallel part.
    v.decompose(v, perp, ePoint3(0, 0, 5));
    EXPECT_TRUE(pointNear(v, ePoint3(0, 0, 3), 1e-6f));
    EXPECT_TRUE(pointNear(perp, ePoint3(1, 2, 0), 1e-6f));
}

TEST(ePoint3, NormalisationLeavesZeroAndHasNoEpsilon)
{
    ePoint3 zero(0, 0, 0);
    EXPECT_TRUE(pointNear(zero.normalize(), zero, 0));
    ePoint3 z = zero;
    z.unify();
    EXPECT_TRUE(pointNear(z, zero, 0));
    EXPECT_EQ(z.lengthUnify(), 0.0f);
    EXPECT_TRUE(pointNear(z, zero, 0));

    ePoint3 v(3, 4, 12);
    // Returns the length from before the scaling.
    EXPECT_FLOAT_EQ(v.lengthUnify(), 13.0f);
    EXPECT_TRUE(pointNear(v, ePoint3(3 / 13.0f, 4 / 13.0f, 12 / 13.0f), 1e-7f));

    // A tiny but non-zero vector is still scaled up to unit length.
    ePoint3 tiny = ePoint3(1e-15f, 0, -1e-15f).normalize();
    // The squares, about 1e-30, still fit in a float, so the length is not zero and the division
    // goes ahead.
    EXPECT_NEAR(tiny.length(), 1.0f, 1e-6f);

    ePoint2 p(3, 4);
    EXPECT_FLOAT_EQ(p.lengthUnify(), 5.0f);
    EXPECT_FLOAT_EQ(p.x, 0.6f);
    EXPECT_FLOAT_EQ(p.y, 0.8f);
    ePoint2 p0(0, 0);
    p0.unify();
    EXPECT_EQ(p0.lengthUnify(), 0.0f);
    EXPECT_EQ(p0.x, 0.0f);
}

TEST(eBox3, CornersAndStrictIntersection)
{
    eBox3 b(ePoint3(-1, -2, -3), ePoint3(4, 5, 6));
    EXPECT_TRUE(pointNear(b.corner(0), ePoint3(-1, -2, -3), 0));
    // 5 is binary 101, so x and z take their maximum and y, whose bit is clear, its minimum.
    EXPECT_TRUE(pointNear(b.corner(5), ePoint3(4, -2, 6), 0));
    EXPECT_TRUE(pointNear(b.corner(7), ePoint3(4, 5, 6), 0));
    // An index outside 0 to 7 gives the origin.
    EXPECT_TRUE(pointNear(b.corner(8), ePoint3(0, 0, 0), 0));
    EXPECT_TRUE(pointNear(b.corner(-1), ePoint3(0, 0, 0), 0));

    eBox3 unit(ePoint3(0, 0, 0), ePoint3(1, 1, 1));
    // The boxes share only the face x = 1, and touching does not count as intersecting.
    EXPECT_FALSE(unit.isect(eBox3(ePoint3(1, 0, 0), ePoint3(2, 1, 1))));
    EXPECT_FALSE(unit.isect(ePoint3(0, 1, 0), ePoint3(1, 2, 1)));
    EXPECT_TRUE(unit.isect(eBox3(ePoint3(0.99f, 0.99f, 0.99f), ePoint3(2, 2, 2))));
    EXPECT_TRUE(unit.isect(ePoint3(0.99f, 0.99f, 0.99f), ePoint3(2, 2, 2)));
    // One axis is enough to separate the boxes: x and y overlap, but z only touches.
    EXPECT_FALSE(unit.isect(eBox3(ePoint3(0.5f, 0.5f, 1), ePoint3(2, 2, 2))));
}

TEST(eBox3, ExtendByBoxAndSphere)
{
    eBox3 empty;
    // The minimum exceeds the maximum in x and y but not in z, so a box is empty without all three
    // axes being reversed.
    empty.min = ePoint3(1, 123, -7);
    empty.max = ePoint3(0, -55, 9);
    eBox3 other(ePoint3(2, -1, 0), ePoint3(3, 0, 5));

    eBox3 b = empty;
    b.extendBy(other);
    EXPECT_TRUE(sameBits(&b, &other, sizeof b));

    // An empty receiver takes all six floats, even of an empty box.
    b = other;
    b.extendBy(empty);
    EXPECT_TRUE(sameBits(&b, &other, sizeof b));
    b = empty;
    b.min.x = NAN; // a NaN minimum counts as empty too
    b.extendBy(empty);
    EXPECT_TRUE(sameBits(&b, &empty, sizeof b));

    eBox3 unit(ePoint3(0, 0, 0), ePoint3(1, 1, 1));
    b = unit;
    b.extendBy(other);
    EXPECT_TRUE(pointNear(b.min, ePoint3(0, -1, 0), 0));
    EXPECT_TRUE(pointNear(b.max, ePoint3(3, 1, 5), 0));

    // A negative or NaN radius leaves the box alone. A radius of 1 around (5, 5, 5) spans 4 to 6,
    // which stretches the unit box and replaces the empty one.
    struct Case {
        eBox3 start;
        eSphere s;
        ePoint3 min, max;
    } cases[] = {
        {unit, {{5, 5, 5}, -1}, {0, 0, 0}, {1, 1, 1}},
        {unit, {{5, 5, 5}, NAN}, {0, 0, 0}, {1, 1, 1}},
        {unit, {{5, 5, 5}, 1}, {0, 0, 0}, {6, 6, 6}},
        {empty, {{5, 5, 5}, 1}, {4, 4, 4}, {6, 6, 6}},
    };
    for (const Case& c : cases) {
        eBox3 r = c.start;
        r.extendBy(c.s);
        EXPECT_TRUE(pointNear(r.min, c.min, 0));
        EXPECT_TRUE(pointNear(r.max, c.max, 0));
    }
}

TEST(eSphere, ExtendKeepsTheCentre)
{
    // The centres are 5 apart, so reaching the far side of a radius of 1 takes 5 + 1 = 6. A radius
    // of 10 already covers that. A negative receiver still grows to 6 around its own centre, and a
    // negative other sphere adds nothing.
    struct Case {
        float radius, otherRadius, expected;
    } cases[] = {{1, 1, 6}, {10, 1, 10}, {-1, 1, 6}, {1, -1, 1}};
    for (const Case& c : cases) {
        eSphere s(ePoint3(0, 0, 0), c.radius);
        s.extendBy(eSphere(ePoint3(3, 4, 0), c.otherRadius));
        EXPECT_FLOAT_EQ(s.radius, c.expected) << c.radius << " " << c.otherRadius;
        EXPECT_TRUE(pointNear(s.centre, ePoint3(0, 0, 0), 0));
    }
}

TEST(MathsOutput, DebugTexts)
{
    std::ostringstream os;
    os << ePoint2(1, 2.5f) << "|" << eBox3(ePoint3(-1, -2, -3), ePoint3(4, 5, 6)) << "|" << eInterval(0.5f, 10);
    EXPECT_EQ(os.str(), "(1, 2.5)|(-1, -2, -3)(4, 5, 6)|(0.5, 10)");
}

TEST(SinCosTable, QuarterTurnOffsetGivesTheCosine)
{
    initSinCosTable();
    EXPECT_EQ(sinCosTable[0], 0.0f);
    // A full turn is 4096 steps and a quarter is 1024. The table runs on past the turn, so that i
    // + 1024 needs no wrapping.
    EXPECT_EQ(sinCosTable[1024], 1.0f);
    EXPECT_EQ(sinCosTable[3072], -1.0f);
    EXPECT_EQ(sinCosTable[5120], 1.0f);
    EXPECT_NEAR(sinCosTable[4096], 0.0f, 1e-7f);
    for (int i = 0; i <= 4096; i += 97)
        EXPECT_NEAR(sinCosTable[i + 1024], std::cos(i * 2.0 * M_PI / 4096), 1e-7) << i;
}

TEST(eRnd, SharedStateWrapsUnsigned)
{
    uint32_t saved = eRnd::randomSeed;
    eRnd::randomSeed = 18;
    float r = eRnd::draw();
    EXPECT_EQ(eRnd::randomSeed, 18u * 214013u + 2531011u);
    // The new state is 18 * 214013 + 2531011 = 6383245, and the draw is that state divided by 2 to
    // the power 32.
    EXPECT_FLOAT_EQ(r, 6383245.0f / 4294967296.0f);
    eRnd::randomSeed = 0xFFFFFFFFu;
    eRnd::draw();
    // 0xFFFFFFFF acts as -1 modulo 2 to the power 32, so the product is -214013.
    EXPECT_EQ(eRnd::randomSeed, 2531011u - 214013u);
    eRnd::randomSeed = saved;
}
