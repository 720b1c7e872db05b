/*
 * Builds rotations from an axis and angle or from Euler angles, combines them, applies them to
 * points and blends between two of them. Integer angles count 65536 units to a turn, and the
 * formulas work on half angles. xform expects a unit quaternion and does not normalise; slerp and
 * lerp both finish in weighted, which does. Since q and -q are the same rotation, results may
 * differ in sign without differing in effect.
 */
#include "core/Quat.h"

#include "core/Archive.h"

#include <cmath>
#include <ostream>

const eQuat eQuat::identityQuat(0.0f, 0.0f, 0.0f, 1.0f);

// 2 pi / 65536: one integer angle unit in radians.
static const float ANGLE_UNIT = 9.5873802e-5f;

// The library's double-precision functions, rounded to float.
static float dsin(float a) { return (float)std::sin((double)a); }
static float dcos(float a) { return (float)std::cos((double)a); }

eQuat::eQuat(const ePoint3& axis, int angle, bool isUnit)
{
    ePoint3 n = axis;
    if (!isUnit)
        n.unify();
    // Half angle from bits 1 to 15: the angle modulo a turn, its low bit dropped.
    unsigned h = ((unsigned)angle >> 1) & 0x7FFFu;
    // A quarter turn, 16384, gives h = 8192 and half = 0.785, so s and w are both 0.707. For
    // -16384, h wraps to 24576 and w is -0.707, which is still the quarter turn backwards.
    float half = (float)h * ANGLE_UNIT;
    float s = dsin(half);
    x = n.x * s;
    y = n.y * s;
    z = n.z * s;
    w = dcos(half);
}

eQuat& eQuat::operator=(const eEulerAngles& e)
{
    int a = e.a, b = e.b, c = e.c;
    // Swapping the outer angles for the frame flag and negating the middle one for parity lets the
    // formulas below serve all orders.
    if (e.order.frame) {
        int t = a;
        a = c;
        c = t;
    }
    if (e.order.parity)
        b = (int)(0u - (unsigned)b);
    // Half angles truncated towards zero, not wrapped.
    float ti = (float)(int)(0.5f * (float)a) * ANGLE_UNIT;
    // A full turn, 65536, becomes a half angle of pi here and flips the quaternion's sign, where
    // the axis constructor wraps it to 0; the rotation is the same.
    float tj = (float)(int)(0.5f * (float)b) * ANGLE_UNIT;
    float th = (float)(int)(0.5f * (float)c) * ANGLE_UNIT;
    float ci = dcos(ti), cj = dcos(tj), ch = dcos(th);
    float si = dsin(ti), sj = dsin(tj), sh = dsin(th);
    float cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    // Axes the order does not name stay 0, and a fourth slot takes a stray
    // axis index 3 from a bad order word.
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    unsigned i = e.order.i, j = e.order.j, k = e.order.k;
    // With repetition the first and last angles share axis i, so they add up when b is 0: v[i] is
    // then sin(ti + th) and w is cos(ti + th).
    if (e.order.repetition) {
        v[i] = cj * (cs + sc);
        v[j] = sj * (cc + ss);
        v[k] = sj * (cs - sc);
        w = cj * (cc - ss);
    } else {
        v[i] = cj * sc - sj * cs;
        v[j] = cj * ss + sj * cc;
        v[k] = cj * cs - sj * sc;
        w = cj * cc + sj * ss;
    }
    if (e.order.parity)
        v[j] = -v[j];
    x = v[0];
    y = v[1];
    z = v[2];
    return *this;
}

void eQuat::xform(ePoint3& out, const ePoint3& in) const
{
    float px = in.x, py = in.y, pz = in.z;
    float xx = x * x, yy = y * y, zz = z * z;
    float xy = x * y, xz = x * z, yz = y * z;
    float xw = x * w, yw = y * w, zw = z * w;
    // The rotation matrix written out. A quarter turn about +z (z = w = 0.707) takes (1, 0, 0) to
    // (0, -1, 0), so the sense is clockwise seen from +z.
    out.x = (1.0f - 2.0f * (yy + zz)) * px + 2.0f * (xy + zw) * py + 2.0f * (xz - yw) * pz;
    out.y = 2.0f * (xy - zw) * px + (1.0f - 2.0f * (xx + zz)) * py + 2.0f * (yz + xw) * pz;
    out.z = 2.0f * (xz + yw) * px + 2.0f * (yz - xw) * py + (1.0f - 2.0f * (xx + yy)) * pz;
}

eQuat eQuat::operator*(const eQuat& q) const
{
    // With xform's sense of rotation, a * b turns a point by a first, then by b, the reverse of
    // the order in eMatrix4's product.
    return eQuat(w * q.x + x * q.w + y * q.z - z * q.y,
                 w * q.y - x * q.z + y * q.w + z * q.x,
                 w * q.z + x * q.y - y * q.x + z * q.w,
                 w * q.w - x * q.x - y * q.y - z * q.z);
}

eQuat eQuat::operator/(const eQuat& q) const
{
    // The conjugate equals the inverse only for a unit q.
    return *this * eQuat(-q.x, -q.y, -q.z, q.w);
}

eQuat& eQuat::unify()
{
    float sq = x * x + y * y + z * z + w * w;
    if (sq == 0.0f)
        return *this;
    float r = 1.0f / std::sqrt(sq);
    x *= r;
    y *= r;
    z *= r;
    w *= r;
    return *this;
}

static eQuat weighted(const eQuat& a, float wa, const eQuat& b, float wb)
{
    // A blend of unit quaternions is usually shorter than 1: two with dot 0 mixed half and half
    // have length 0.707, hence the rescaling.
    eQuat r(wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w);
    return r.unify();
}

static float dot4(const eQuat& a, const eQuat& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

void eQuat::slerp(const eQuat& a, const eQuat& b, float t)
{
    float d = dot4(a, b);
    // A negative dot means -b, the same rotation as b, is nearer to a; using it takes the shorter
    // way round.
    bool flip = d < 0.0f;
    if (flip)
        d = -d;
    float wa, wb;
    if (1.0f - d > 0.00001f) {
        // d is at least 0 and below 1 here, so acos is defined and s is not 0. With d = 0.5 and t
        // = 0.5, theta is 1.047 and both weights are 0.5 / 0.866 = 0.577.
        float theta = (float)std::acos((double)d);
        float s = dsin(theta);
        wa = dsin((1.0f - t) * theta) / s;
        wb = dsin(t * theta) / s;
    } else {
        // Nearly the same rotation (or a dot above 1 from non-unit inputs).
        wa = 1.0f - t;
        wb = t;
    }
    if (flip)
        wb = -wb;
    *this = weighted(a, wa, b, wb);
}

void eQuat::lerp(const eQuat& a, const eQuat& b, float t)
{
    // Negating b's weight takes the shorter way, as in slerp, but without its sines the turning
    // speed is not even over t.
    float wb = dot4(a, b) < 0.0f ? -t : t;
    *this = weighted(a, 1.0f - t, b, wb);
}

eAxisAngle::eAxisAngle(const ePoint3& axis_, int angle_, bool isUnit) : axis(axis_), angle(angle_)
{
    // Only the axis is normalised; the angle is kept as given, not wrapped to a turn.
    if (!isUnit)
        axis.unify();
}

std::ostream& operator<<(std::ostream& os, const eQuat& q)
{
    return print4f(os, q.x, q.y, q.z, q.w);
}

eArchive& operator<<(eArchive& ar, eQuat& q)
{
    serialize4f(ar, q.x, q.y, q.z, q.w);
    return ar;
}
