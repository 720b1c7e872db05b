// Randomised cross-checks against GLM. The two libraries use opposite
// conventions, and every conversion is written out here, so that a convention
// slip shows up as a failure instead of a silently mirrored world:
// - our matrices act on row vectors (p' = p M, translation in elements 12-14),
//   GLM's on column vectors (p' = G p): G is the transpose of M;
// - our quaternion q turns p to conj(q) p q, GLM's to q p conj(q): our q is
//   GLM's conj(q), and our a * b (a, then b) is GLM's conj(b) * conj(a).
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/mathsTestUtil.h"
#include "render/MatrixStack.h"

namespace {

glm::mat4 toGlm(const eMatrix4& m)
{
    glm::mat4 g;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            g[col][row] = m.m[4 * col + row]; // G(row, col) = M(col, row); g[col] is a column
    return g;
}

eMatrix4 fromGlm(const glm::mat4& g)
{
    eMatrix4 m;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            m.m[4 * row + col] = g[row][col]; // M(row, col) = G(col, row)
    return m;
}

glm::quat toGlm(const eQuat& q)
{
    return glm::quat(q.w, -q.x, -q.y, -q.z); // GLM takes w first
}

eQuat fromGlm(const glm::quat& g)
{
    return eQuat(-g.x, -g.y, -g.z, g.w);
}

glm::vec3 toGlm(const ePoint3& p)
{
    return glm::vec3(p.x, p.y, p.z);
}

ePoint3 fromGlm(const glm::vec3& v)
{
    return ePoint3(v.x, v.y, v.z);
}

// The full row-vector product [p 1] M, including the projective column.
glm::vec4 rowTimes(const ePoint3& p, const eMatrix4& m)
{
    const float* e = m.m;
    return glm::vec4(e[0] * p.x + e[4] * p.y + e[8] * p.z + e[12], e[1] * p.x + e[5] * p.y + e[9] * p.z + e[13],
                     e[2] * p.x + e[6] * p.y + e[10] * p.z + e[14], e[3] * p.x + e[7] * p.y + e[11] * p.z + e[15]);
}

testing::AssertionResult vec4Near(const glm::vec4& a, const glm::vec4& b, float rel)
{
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(a[i] - b[i]) <= rel * std::max(1.0f, std::fabs(b[i]))))
            return testing::AssertionFailure() << "component " << i << ": " << a[i] << " vs " << b[i];
    return testing::AssertionSuccess();
}

testing::AssertionResult matrixClose(const eMatrix4& a, const eMatrix4& b, float rel)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m[i] - b.m[i]) <= rel * std::max(1.0f, std::fabs(b.m[i]))))
            return testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
    return testing::AssertionSuccess();
}

} // namespace

TEST(GlmCrossCheck, ConversionsAreNotTheIdentity)
{
    // A translation sits in elements 12-14 here and in GLM's fourth column.
    eMatrix4 t = identity4();
    t.m[12] = 5;
    EXPECT_EQ(toGlm(t) * glm::vec4(1, 2, 3, 1), glm::vec4(6, 2, 3, 1));
    // A quarter turn about +z takes +x to -y here, which is GLM's -90 degrees.
    glm::vec3 r = toGlm(eQuat(ePoint3(0, 0, 1), 16384, false)) * glm::vec3(1, 0, 0);
    EXPECT_TRUE(pointNear(fromGlm(r), ePoint3(0, -1, 0), 1e-6f));
    glm::quat g = glm::angleAxis(-glm::half_pi<float>(), glm::vec3(0, 0, 1));
    EXPECT_TRUE(quatNear(fromGlm(g), eQuat(ePoint3(0, 0, 1), 16384, false), 1e-6f));
}

TEST(GlmCrossCheck, MultiplyAndInverse)
{
    MathsRandom rnd;
    int checked = 0;
    for (int i = 0; i < 300; ++i) {
        eMatrix4 a = rnd.matrix(), b = rnd.matrix();
        EXPECT_TRUE(matrixClose(a * b, fromGlm(toGlm(a) * toGlm(b)), 1e-5f));
        if (std::fabs(a.det()) < 0.5f)
            continue; // compare well-conditioned matrices only
        ++checked;
        EXPECT_NEAR(a.det(), glm::determinant(toGlm(a)), 1e-4f * std::max(1.0f, std::fabs(a.det())));
        eMatrix4 expected = fromGlm(glm::inverse(toGlm(a)));
        EXPECT_TRUE(matrixClose(a.getInverse(), expected, 2e-4f));
        eMatrix4 inv = a;
        inv.invert();
        EXPECT_TRUE(matrixClose(inv, expected, 2e-4f));
    }
    EXPECT_GT(checked, 100);
}

TEST(GlmCrossCheck, QuaternionRotationProductAndSlerp)
{
    MathsRandom rnd;
    for (int i = 0; i < 200; ++i) {
        eQuat a = rnd.unitQuat(), b = rnd.unitQuat();
        ePoint3 p = rnd.point();
        EXPECT_TRUE(pointNear(a * p, fromGlm(toGlm(a) * toGlm(p)), 1e-5f));
        // a then b: GLM applies conj(a) first, so it multiplies on the left of it.
        EXPECT_TRUE(quatNear(a * b, fromGlm(toGlm(b) * toGlm(a)), 1e-6f));
        EXPECT_TRUE(pointNear((a * b) * p, fromGlm(toGlm(b) * (toGlm(a) * toGlm(p))), 2e-5f));

        float t = rnd.uniform(0, 1);
        eQuat s;
        s.slerp(a, b, t);
        EXPECT_TRUE(quatNear(s, fromGlm(glm::slerp(toGlm(a), toGlm(b), t)), 2e-5f)) << t;
    }
}

TEST(GlmCrossCheck, PlacementMatrices)
{
    MathsRandom rnd;
    for (int i = 0; i < 100; ++i) {
        eSRP a = rnd.placement(), b = rnd.placement();
        // Rotate, scale, translate: GLM's T * R * S on column vectors.
        glm::mat4 g = glm::translate(glm::mat4(1), toGlm(a.position)) * glm::mat4_cast(toGlm(a.rotation)) *
                      glm::scale(glm::mat4(1), glm::vec3(a.scale));
        EXPECT_TRUE(matrixClose(a.toMatrix4(), fromGlm(g), 1e-5f));
        EXPECT_TRUE(matrixClose(a.toInverseMatrix4(), fromGlm(glm::inverse(g)), 1e-4f));
        // a + b applies a first: b's matrix times a's in GLM.
        EXPECT_TRUE(matrixClose((a + b).toMatrix4(), fromGlm(toGlm(b.toMatrix4()) * toGlm(a.toMatrix4())), 1e-4f));
    }
}

TEST(GlmCrossCheck, LookAtAndPerspective)
{
    MathsRandom rnd;
    for (int i = 0; i < 100; ++i) {
        ePoint3 eye = rnd.point(20), target = rnd.point(20), up = rnd.point(1);
        if ((eye - target).length() < 1 || ((eye - target) ^ up).length() < 0.1f)
            continue;
        glm::mat4 view = glm::lookAtRH(toGlm(eye), toGlm(target), toGlm(up));
        eMatrixStack stack;
        stack.lookAt(eye, target, up);
        EXPECT_TRUE(matrixClose(*stack.getTop(), fromGlm(view), 1e-5f));
        ePoint3 ahead;
        stack.getTop()->xform43(ahead, target);
        EXPECT_LT(ahead.z, 0.0f); // the camera looks down its -z

        // A projection loaded at the bottom applies after the view.
        float fovy = rnd.uniform(0.5f, 1.5f), aspect = rnd.uniform(1.0f, 2.0f);
        glm::mat4 proj = glm::perspectiveRH_NO(fovy, aspect, 1.0f, 1000.0f);
        stack.load(fromGlm(proj), 1);
        stack.lookAt(eye, target, up);
        for (int k = 0; k < 5; ++k) {
            ePoint3 p = rnd.point(50);
            EXPECT_TRUE(vec4Near(rowTimes(p, *stack.getTop()), proj * view * glm::vec4(toGlm(p), 1), 1e-4f));
        }
    }
}

TEST(GlmCrossCheck, Ortho2D)
{
    MathsRandom rnd;
    for (int i = 0; i < 50; ++i) {
        float l = rnd.uniform(-100, 0), r = rnd.uniform(1, 700), b = rnd.uniform(1, 500), t = rnd.uniform(-100, 0);
        eMatrixStack stack;
        stack.ortho2D(l, r, b, t);
        ePoint3 p = rnd.point(300), ours;
        stack.getTop()->xform43(ours, p);
        glm::vec4 g = glm::ortho(l, r, b, t) * glm::vec4(toGlm(p), 1);
        EXPECT_NEAR(ours.x, g.x, 1e-4f);
        EXPECT_NEAR(ours.y, g.y, 1e-4f);
        EXPECT_FLOAT_EQ(ours.z, -0.001f * p.z); // GLM's 2D form keeps -z instead
    }
}
