/*
 * Builds, combines and applies 3 x 4 affine matrices, stored by rows with an implied last row of 0
 * 0 0 1, and fills 4 x 4 projections. The functions share no state. Products, inverses and
 * transposes are formed in a local matrix, so the output may be the input.
 */
#include "mtx/mtx.h"

#include <cmath>
#include <cstring>

void PSMTXIdentity(Mtx m)
{
    std::memset(m, 0, sizeof(Mtx));
    m[0][0] = m[1][1] = m[2][2] = 1.0f;
}

void PSMTXCopy(const Mtx src, Mtx dst)
{
    if (src != dst)
        std::memmove(dst, src, sizeof(Mtx));
}

void PSMTXConcat(const Mtx a, const Mtx b, Mtx ab)
{
    Mtx t;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j)
            t[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
        // The implied last row of b is 0 0 0 1, so a's translation enters only the last column.
        t[i][3] += a[i][3];
    }
    std::memcpy(ab, t, sizeof(Mtx));
}

u32 PSMTXInverse(const Mtx src, Mtx inv)
{
    const f32 a = src[0][0], b = src[0][1], c = src[0][2];
    const f32 d = src[1][0], e = src[1][1], f = src[1][2];
    const f32 g = src[2][0], h = src[2][1], i = src[2][2];
    // Cofactors of the first row: they give the determinant and, scaled, the first column of the
    // inverse.
    f32 c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
    f32 det = a * c00 + b * c01 + c * c02;
    if (det == 0.0f)
        return 0;
    f32 r = 1.0f / det;
    Mtx t;
    t[0][0] = c00 * r;
    t[0][1] = (c * h - b * i) * r;
    t[0][2] = (b * f - c * e) * r;
    t[1][0] = c01 * r;
    t[1][1] = (a * i - c * g) * r;
    t[1][2] = (c * d - a * f) * r;
    t[2][0] = c02 * r;
    t[2][1] = (b * g - a * h) * r;
    t[2][2] = (a * e - b * d) * r;
    // Undoes the translation after the inverted 3 x 3: scale 2 with offset 6 becomes scale 0.5
    // with offset -3.
    for (int k = 0; k < 3; ++k)
        t[k][3] = -(t[k][0] * src[0][3] + t[k][1] * src[1][3] + t[k][2] * src[2][3]);
    std::memcpy(inv, t, sizeof(Mtx));
    return 1;
}

void PSMTXTranspose(const Mtx src, Mtx xPose)
{
    Mtx t;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            t[i][j] = src[j][i];
        t[i][3] = 0.0f;
    }
    std::memcpy(xPose, t, sizeof(Mtx));
}

void PSMTXTrans(Mtx m, f32 xT, f32 yT, f32 zT)
{
    PSMTXIdentity(m);
    m[0][3] = xT;
    m[1][3] = yT;
    m[2][3] = zT;
}

void PSMTXTransApply(const Mtx src, Mtx dst, f32 xT, f32 yT, f32 zT)
{
    PSMTXCopy(src, dst);
    dst[0][3] = src[0][3] + xT;
    dst[1][3] = src[1][3] + yT;
    dst[2][3] = src[2][3] + zT;
}

void PSMTXScaleApply(const Mtx src, Mtx dst, f32 xS, f32 yS, f32 zS)
{
    const f32 s[3] = {xS, yS, zS};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            dst[i][j] = src[i][j] * s[i];
}

void PSMTXMultVec(const Mtx m, const Vec* src, Vec* dst)
{
    // Copied first, since dst may be src and x is overwritten before y and z are computed.
    Vec v = *src;
    dst->x = m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3];
    dst->y = m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3];
    dst->z = m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3];
}

void C_MTXPerspective(Mtx44 m, f32 fovY, f32 aspect, f32 n, f32 f)
{
    std::memset(m, 0, sizeof(Mtx44));
    // Half the angle, from degrees to radians: fovY 90 gives 45 degrees and a cot of 1.
    f32 angle = fovY * 0.5f * 3.14159265f / 180.0f;
    f32 cot = 1.0f / std::tan(angle);
    f32 depth = 1.0f / (f - n);
    m[0][0] = cot / aspect;
    m[1][1] = cot;
    // At z = -n these two terms give -n, and w is n, so depth is -1; at z = -f they cancel to 0.
    m[2][2] = -n * depth;
    m[2][3] = -(f * n) * depth;
    m[3][2] = -1.0f;
}

void C_MTXOrtho(Mtx44 m, f32 t, f32 b, f32 l, f32 r, f32 n, f32 f)
{
    std::memset(m, 0, sizeof(Mtx44));
    // Top may be less than bottom: t = 0, b = 480 maps y = 0 to 1 and y = 480 to -1. Equal
    // opposite bounds would divide by zero.
    f32 w = 1.0f / (r - l), h = 1.0f / (t - b), d = 1.0f / (f - n);
    m[0][0] = 2.0f * w;
    m[0][3] = -(r + l) * w;
    m[1][1] = 2.0f * h;
    m[1][3] = -(t + b) * h;
    m[2][2] = -d;
    m[2][3] = -f * d;
    m[3][3] = 1.0f;
}
