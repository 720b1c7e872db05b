/*
 * Multiplies, inverts and applies 4x4 matrices. Both product members end in
 * eMatrix4_multiply_ansi, while det, invert and getInverse share Minors, whose constructor
 * computes the 2x2 minors once for the determinant and the adjugate. The box transform runs each
 * corner through the point transform. Routines that write through a reference or pointer copy
 * their inputs to locals first, so output and input may be the same object.
 */
#include "core/Matrix.h"

#include <cmath>

void eMatrix4_multiply_ansi(eMatrix4& out, const eMatrix4& a, const eMatrix4& b)
{
    // Copy both inputs first: out may be either of them.
    eMatrix4 x = a, y = b;
    // Row i of the result is row i of b multiplied by a, which is why b acts first. With b a
    // translation by (1, 0, 0) and a a scale by 2, out.m[12] is 1 * 2 = 2: the origin is moved,
    // then doubled.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.m[4 * i + j] = y.m[4 * i] * x.m[j] + y.m[4 * i + 1] * x.m[4 + j] +
                               y.m[4 * i + 2] * x.m[8 + j] + y.m[4 * i + 3] * x.m[12 + j];
}

void eMatrix4::multiply(const eMatrix4& a, const eMatrix4& b)
{
    eMatrix4_multiply_ansi(*this, a, b);
}

eMatrix4 eMatrix4::operator*(const eMatrix4& b) const
{
    eMatrix4 r;
    r.multiply(*this, b);
    return r;
}

namespace {

// The 2x2 minors of rows 0-1 (s) and rows 2-3 (c); the determinant is the
// expansion over complementary pairs of them, and the cofactors are built from
// the same minors.
struct Minors {
    // Both arrays run over the column pairs 01, 02, 03, 12, 13, 23, so s[k] and c[5 - k] use
    // complementary columns: s[1] takes columns 0 and 2, c[4] takes 1 and 3.
    float s[6], c[6];
    float det;

    explicit Minors(const float* a)
    {
        s[0] = a[0] * a[5] - a[4] * a[1];
        s[1] = a[0] * a[6] - a[4] * a[2];
        s[2] = a[0] * a[7] - a[4] * a[3];
        s[3] = a[1] * a[6] - a[5] * a[2];
        s[4] = a[1] * a[7] - a[5] * a[3];
        s[5] = a[2] * a[7] - a[6] * a[3];
        c[5] = a[10] * a[15] - a[14] * a[11];
        c[4] = a[9] * a[15] - a[13] * a[11];
        c[3] = a[9] * a[14] - a[13] * a[10];
        c[2] = a[8] * a[15] - a[12] * a[11];
        c[1] = a[8] * a[14] - a[12] * a[10];
        c[0] = a[8] * a[13] - a[12] * a[9];
        // For a diagonal of 2, 3, 4, 5, s[0] is 6, c[5] is 20 and the other products vanish,
        // giving 120.
        det = s[0] * c[5] - s[1] * c[4] + s[2] * c[3] + s[3] * c[2] - s[4] * c[1] + s[5] * c[0];
    }

    // The adjugate times k, into out (which may be the source matrix).
    void adjugate(const float* src, float k, float* out) const
    {
        // out[0] is written while later elements still need a[0]. The minors were taken in the
        // constructor, so they stay valid when src is overwritten.
        float a[16];
        for (int i = 0; i < 16; ++i)
            a[i] = src[i];
        // The result is transposed: element 4r + c holds the signed cofactor of source element 4c
        // + r, times k.
        out[0] = (a[5] * c[5] - a[6] * c[4] + a[7] * c[3]) * k;
        out[1] = (-a[1] * c[5] + a[2] * c[4] - a[3] * c[3]) * k;
        out[2] = (a[13] * s[5] - a[14] * s[4] + a[15] * s[3]) * k;
        out[3] = (-a[9] * s[5] + a[10] * s[4] - a[11] * s[3]) * k;
        out[4] = (-a[4] * c[5] + a[6] * c[2] - a[7] * c[1]) * k;
        out[5] = (a[0] * c[5] - a[2] * c[2] + a[3] * c[1]) * k;
        out[6] = (-a[12] * s[5] + a[14] * s[2] - a[15] * s[1]) * k;
        out[7] = (a[8] * s[5] - a[10] * s[2] + a[11] * s[1]) * k;
        out[8] = (a[4] * c[4] - a[5] * c[2] + a[7] * c[0]) * k;
        out[9] = (-a[0] * c[4] + a[1] * c[2] - a[3] * c[0]) * k;
        out[10] = (a[12] * s[4] - a[13] * s[2] + a[15] * s[0]) * k;
        out[11] = (-a[8] * s[4] + a[9] * s[2] - a[11] * s[0]) * k;
        out[12] = (-a[4] * c[3] + a[5] * c[1] - a[6] * c[0]) * k;
        out[13] = (a[0] * c[3] - a[1] * c[1] + a[2] * c[0]) * k;
        out[14] = (-a[12] * s[3] + a[13] * s[1] - a[14] * s[0]) * k;
        out[15] = (a[8] * s[3] - a[9] * s[1] + a[10] * s[0]) * k;
    }
};

} // namespace

float eMatrix4::det() const
{
    return Minors(m).det;
}

void eMatrix4::invert()
{
    Minors mi(m);
    // Written as a negated >= because a comparison with NaN is false, so a NaN determinant also
    // returns here.
    if (!(std::fabs(mi.det) >= 0.000001f))
        return;
    mi.adjugate(m, 1.0f / mi.det, m);
}

eMatrix4 eMatrix4::getInverse() const
{
    Minors mi(m);
    eMatrix4 r;
    mi.adjugate(m, 1.0f / mi.det, r.m);
    return r;
}

void eMatrix4::xform43(ePoint3& out, const ePoint3& in) const
{
    // Read before the first write, since out may be in.
    float x = in.x, y = in.y, z = in.z;
    out.x = m[0] * x + m[4] * y + m[8] * z + m[12];
    out.y = m[1] * x + m[5] * y + m[9] * z + m[13];
    out.z = m[2] * x + m[6] * y + m[10] * z + m[14];
}

void eMatrix4_xform43_ansi(const eMatrix4& m, eBox3& out, const eBox3& in)
{
    // The corners are read from a copy, so out may also be in.
    eBox3 src = in;
    ePoint3 p;
    m.xform43(p, src.corner(0));
    // Corner 0 seeds both ends because out may hold unset values; the loop therefore starts at 1.
    out.min = p;
    out.max = p;
    for (int i = 1; i < 8; ++i) {
        m.xform43(p, src.corner(i));
        out.include(p, p);
    }
}

void eMatrix4::xform43(eBox3& out, const eBox3& in) const
{
    eMatrix4_xform43_ansi(*this, out, in);
}
