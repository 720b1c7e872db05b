/*
 * Applies, chains and inverts placements, and writes them as 4x4 matrices for row vectors, with
 * the translation in m[12] to m[14]. Point mapping, chaining and inversion go through
 * eQuat::xform, while both matrix builders share scaledRotation, which gives a pure rotation only
 * for a unit quaternion. Nothing here normalises the rotation.
 */
#include "core/SRP.h"

#include "core/Archive.h"

#include <cmath>
#include <ostream>

ePoint3 eSRP::operator*(const ePoint3& p) const
{
    ePoint3 r;
    rotation.xform(r, p);
    return r * scale + position;
}

eSRP eSRP::operator+(const eSRP& b) const
{
    // The origin of this placement is an ordinary point to b, so it is rotated, scaled and moved
    // by b.
    ePoint3 p;
    b.rotation.xform(p, position);
    return eSRP(rotation * b.rotation, p * b.scale + b.position, scale * b.scale);
}

eSRP eSRP::inverse() const
{
    const eQuat& q = rotation;
    // Rotation and scale must both be nonzero, since each is divided by.
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    eSRP r;
    r.rotation = eQuat(-q.x / n, -q.y / n, -q.z / n, q.w / n);
    r.scale = 1.0f / scale;
    ePoint3 p;
    r.rotation.xform(p, position);
    // Undoing p * s + t leaves -t, rotated back and divided by s. With no rotation, scale 2 and
    // position (4, 0, 0), the inverse has scale 0.5 and position (-2, 0, 0).
    r.position = p * (-1.0f / scale);
    return r;
}

// s R(q): the rotation block shared with eQuat::xform.
static void scaledRotation(const eQuat& q, float s, float* r)
{
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float xw = q.x * q.w, yw = q.y * q.w, zw = q.z * q.w;
    float s2 = 2.0f * s;
    // Rows are the images of the x, y and z axes. A quarter turn about +z has z = w = 0.707, so
    // the first row is s * (0, -1, 0).
    r[0] = s * (1.0f - 2.0f * (yy + zz));
    r[1] = s2 * (xy - zw);
    r[2] = s2 * (xz + yw);
    r[3] = s2 * (xy + zw);
    r[4] = s * (1.0f - 2.0f * (xx + zz));
    r[5] = s2 * (yz - xw);
    r[6] = s2 * (xz - yw);
    r[7] = s2 * (yz + xw);
    r[8] = s * (1.0f - 2.0f * (xx + yy));
}

void eSRP::toMatrix4(eMatrix4& out) const
{
    float r[9];
    scaledRotation(rotation, scale, r);
    float* m = out.m;
    m[0] = r[0], m[1] = r[1], m[2] = r[2], m[3] = 0.0f;
    m[4] = r[3], m[5] = r[4], m[6] = r[5], m[7] = 0.0f;
    m[8] = r[6], m[9] = r[7], m[10] = r[8], m[11] = 0.0f;
    m[12] = position.x, m[13] = position.y, m[14] = position.z, m[15] = 1.0f;
}

void eSRP::toInverseMatrix4(eMatrix4& out) const
{
    float r[9];
    scaledRotation(rotation, 1.0f / scale, r);
    float* m = out.m;
    // The transpose of k R(q), k = 1 / scale.
    m[0] = r[0], m[1] = r[3], m[2] = r[6], m[3] = 0.0f;
    m[4] = r[1], m[5] = r[4], m[6] = r[7], m[7] = 0.0f;
    m[8] = r[2], m[9] = r[5], m[10] = r[8], m[11] = 0.0f;
    const ePoint3& p = position;
    // This reads the block just written, so it has to come after it.
    m[12] = -(m[0] * p.x + m[4] * p.y + m[8] * p.z);
    m[13] = -(m[1] * p.x + m[5] * p.y + m[9] * p.z);
    m[14] = -(m[2] * p.x + m[6] * p.y + m[10] * p.z);
    m[15] = 1.0f;
}

void eSRP_xform(const eSRP& srp, eSphere& out, const eSphere& in)
{
    // A negative scale mirrors the centre but must not give a negative radius.
    float radius = std::fabs(srp.scale) * in.radius;
    out.centre = srp * in.centre;
    out.radius = radius;
}

std::ostream& operator<<(std::ostream& os, const eSRP&)
{
    return os << "xx";
}

eArchive& operator<<(eArchive& ar, eSRP& srp)
{
    ar.swap4(&srp.scale);
    return ar << srp.rotation << srp.position;
}
