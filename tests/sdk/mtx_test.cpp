/*
 * Checks the matrix routines by running them against each other and against numbers worked out by
 * hand. Results go through a small helper that compares three rows of four within a tolerance,
 * since the sines and cosines are rounded. Points are column vectors, so the last operation
 * applied stands leftmost in a product.
 */
#include <gtest/gtest.h>

#include "mtx/mtx.h"

namespace {

void expectMtx(const Mtx a, const Mtx b, f32 eps = 1e-5f)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a[i][j], b[i][j], eps) << i << "," << j;
}

} // namespace

TEST(MTX, ConcatInverseAndTransposeAgree)
{
    // A rotation about z by 30 degrees, scaled by 2, moved by (1, 2, 3).
    f32 c = 0.8660254f, s = 0.5f;
    Mtx m = {{2 * c, -2 * s, 0, 1}, {2 * s, 2 * c, 0, 2}, {0, 0, 2, 3}};
    Mtx inv, prod, id;
    PSMTXIdentity(id);
    ASSERT_EQ(PSMTXInverse(m, inv), 1u);
    PSMTXConcat(m, inv, prod);
    expectMtx(prod, id);
    PSMTXConcat(inv, m, prod);
    expectMtx(prod, id);
    // In place: ab may alias a.
    Mtx a;
    PSMTXCopy(m, a);
    PSMTXConcat(a, inv, a);
    expectMtx(a, id);

    Mtx t;
    PSMTXTranspose(m, t);
    EXPECT_FLOAT_EQ(t[0][1], m[1][0]);
    EXPECT_FLOAT_EQ(t[2][0], m[0][2]);
    EXPECT_EQ(t[0][3], 0.0f);

    // The second row is twice the first, so the determinant is zero. The inverse reports 0 and
    // must leave its destination as it was, here the identity.
    Mtx singular = {{1, 2, 3, 0}, {2, 4, 6, 0}, {0, 0, 1, 0}};
    Mtx untouched;
    PSMTXCopy(id, untouched);
    EXPECT_EQ(PSMTXInverse(singular, untouched), 0u);
    expectMtx(untouched, id);
}

TEST(MTX, TransAndScaleApplyPremultiply)
{
    // The texture transform of the back end: s' = us (s + 0.5) - 0.5 - uo.
    Mtx m;
    // For s = 0.25 the steps give 0.75, 1.5, 1.0 and 0.75; for t = 0.5 they give 1.0, 3.0, 2.5 and
    // 2.375.
    PSMTXTrans(m, 0.5f, 0.5f, 0.0f);
    PSMTXScaleApply(m, m, 2.0f, 3.0f, 1.0f);
    PSMTXTransApply(m, m, -0.5f, -0.5f, -0.5f);
    PSMTXTransApply(m, m, -0.25f, -0.125f, 0.0f);
    Vec in = {0.25f, 0.5f, 0.0f}, out;
    PSMTXMultVec(m, &in, &out);
    EXPECT_FLOAT_EQ(out.x, 2.0f * (0.25f + 0.5f) - 0.5f - 0.25f);
    EXPECT_FLOAT_EQ(out.y, 3.0f * (0.5f + 0.5f) - 0.5f - 0.125f);
}

TEST(MTX, ProjectionsMapNearAndFarToMinusOneAndZero)
{
    Mtx44 p;
    C_MTXPerspective(p, 90.0f, 4.0f / 3.0f, 10.0f, 100.0f);
    // Depth after the divide by w, for a point on the view axis; visible z is negative.
    auto depth = [&](f32 z) { return (p[2][2] * z + p[2][3]) / (p[3][2] * z); };
    EXPECT_NEAR(depth(-10.0f), -1.0f, 1e-6f);
    EXPECT_NEAR(depth(-100.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(p[1][1], 1.0f, 1e-6f); // cot(45 degrees)
    EXPECT_NEAR(p[0][0], 0.75f, 1e-6f);

    // Argument order: top, bottom, left, right.
    C_MTXOrtho(p, 0.0f, 480.0f, 0.0f, 640.0f, -1.0f, 1.0f);
    EXPECT_NEAR(p[0][0] * 640.0f + p[0][3], 1.0f, 1e-6f);
    EXPECT_NEAR(p[1][1] * 480.0f + p[1][3], -1.0f, 1e-6f); // bottom at y = -1
    EXPECT_NEAR(p[2][2] * 1.0f + p[2][3], -1.0f, 1e-6f);  // z = -near (1) gives -1
    EXPECT_NEAR(p[2][2] * -1.0f + p[2][3], 0.0f, 1e-6f);
}
