/*
 * Checks the matrix stack that drawing code uses to gather transforms, together with the scale
 * kept beside each matrix. A stack begins with one identity entry; push copies the top, the
 * transforms change only the top, and pop brings back the entry below. Pushes and pops must
 * balance before end, and leaving the limits ends the process.
 */
#include <gtest/gtest.h>

#include "core/mathsTestUtil.h"
#include "render/MatrixStack.h"

TEST(eMatrixStack, StartsAtIdentityAndPopRestoresExactly)
{
    eMatrixStack s;
    EXPECT_TRUE(matrixNear(*s.getTop(), identity4(), 0));
    EXPECT_EQ(s.getTopScale(), 1.0f);
    s.rotate(eQuat(ePoint3(1, 2, 3), 5000, false));
    s.translate(ePoint3(0.1f, 0.2f, 0.3f));
    // A copy, since getTop points into the stack. The bit comparison after pop shows that the old
    // entry is restored and not computed back.
    eMatrix4 before = *s.getTop();
    s.push();
    s.translate(ePoint3(1, 0, 0));
    s.pop();
    EXPECT_TRUE(sameBits(s.getTop(), &before, sizeof before));
    s.end();
}

TEST(eMatrixStack, NewTransformsApplyFirst)
{
    eMatrixStack s;
    s.translate(ePoint3(1, 0, 0));
    s.rotate(eQuat(ePoint3(0, 0, 1), 16384, false));
    ePoint3 p;
    s.getTop()->xform43(p, ePoint3(1, 0, 0));
    EXPECT_TRUE(pointNear(p, ePoint3(1, -1, 0), 1e-6f)); // turned to -y, then moved

    eMatrix4 m = identity4();
    m.m[0] = 3;
    s.loadIdentity();
    s.push();
    // The origin is moved to (1, 1, 1) first and then stretched in x by m, giving (3, 1, 1). The 3
    // is the caller's word for the scale.
    s.mult(m, 3);
    s.translate(ePoint3(1, 1, 1));
    s.getTop()->xform43(p, ePoint3(0, 0, 0));
    EXPECT_TRUE(pointNear(p, ePoint3(3, 1, 1), 0));
    EXPECT_EQ(s.getTopScale(), 3.0f);
    s.pop();
}

TEST(eMatrixStack, ScaleTracking)
{
    eMatrixStack s;
    s.translate(ePoint3(4, 5, 6));
    s.mult(eSRP(eQuat::identityQuat, ePoint3(0, 0, 0), 2.0f));
    EXPECT_EQ(s.getTopScale(), 2.0f);
    s.scale(0.5f);
    EXPECT_EQ(s.getTopScale(), 1.0f);
    // scale touches the first three columns only: the translation row stays.
    EXPECT_TRUE(matrixNear(*s.getTop(), makeMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}), 0));
    // The matrix is an identity, yet the scale reads 7: it is tracked beside the matrix, never
    // measured from it.
    s.load(identity4(), 7);
    EXPECT_EQ(s.getTopScale(), 7.0f);
}

TEST(eMatrixStack, LoadViewCopiesTheBottom)
{
    eMatrixStack s;
    s.lookAt(ePoint3(0, 0, 10), ePoint3(0, 0, 0), ePoint3(0, 1, 0));
    eMatrix4 view = *s.getTop();
    s.push();
    s.push();
    s.scale(3);
    // Replaces only the top, matrix and scale; the view stays at the bottom.
    s.loadView();
    EXPECT_TRUE(sameBits(s.getTop(), &view, sizeof view));
    EXPECT_EQ(s.getTopScale(), 1.0f);
    s.pop();
    s.pop();
}

TEST(eMatrixStack, Ortho2DAndLookAt)
{
    eMatrixStack s;
    // Bottom is 448 and top 0, so y runs downwards: (0, 0) maps to (-1, 1) and (640, 448) to (1,
    // -1).
    s.ortho2D(0, 640, 448, 0);
    ePoint3 p;
    s.getTop()->xform43(p, ePoint3(0, 0, 0));
    EXPECT_TRUE(pointNear(p, ePoint3(-1, 1, 0), 0));
    s.getTop()->xform43(p, ePoint3(640, 448, 0));
    EXPECT_TRUE(pointNear(p, ePoint3(1, -1, 0), 1e-6f));

    s.loadIdentity();
    s.lookAt(ePoint3(0, 0, 10), ePoint3(0, 0, 0), ePoint3(0, 1, 0));
    EXPECT_TRUE(matrixNear(*s.getTop(), makeMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1}), 0));
    // A degenerate look-at (eye on the target) skips the normalisations.
    s.loadIdentity();
    s.lookAt(ePoint3(1, 2, 3), ePoint3(1, 2, 3), ePoint3(0, 1, 0));
    for (float e : s.getTop()->m)
        EXPECT_FALSE(std::isnan(e));
}

TEST(eMatrixStackDeathTest, UnbalancedOrOverrunStackIsFatal)
{
    EXPECT_EXIT(
        {
            eMatrixStack s;
            s.push();
            s.end();
        },
        testing::ExitedWithCode(1), "eMatrixStack::end\\(\\): stack is not empty\\.");
    EXPECT_EXIT(
        {
            eMatrixStack s;
            s.pop();
        },
        testing::ExitedWithCode(1), "stack is empty");
    // The first entry is there from the start, so 63 pushes fill all 64 and the 64th push is
    // fatal.
    EXPECT_EXIT(
        {
            eMatrixStack s;
            for (int i = 0; i < 63; ++i)
                s.push(); // 64 entries in use: still fine
            s.translate(ePoint3(1, 2, 3));
            for (int i = 0; i < 63; ++i)
                s.pop();
            s.end();
            for (int i = 0; i < 64; ++i)
                s.push();
        },
        testing::ExitedWithCode(1), "eMatrixStack::push\\(\\): stack is full \\(64 entries\\)\\.");
}
