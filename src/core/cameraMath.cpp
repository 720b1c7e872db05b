/*
 * Angle, rotation, line and easing helpers on plain floats, with angles in radians. The functions
 * keep no state and return their result or write it to a reference. Pitch is measured from the xy
 * plane towards +z, and the 2D functions ignore z.
 */
#include "core/cameraMath.h"

#include <cmath>

static const float PI = 3.1415927f;
static const float TWO_PI = 6.2831855f;

// The library's double-precision functions, rounded to float.
static float dsin(float a) { return (float)std::sin((double)a); }
static float dcos(float a) { return (float)std::cos((double)a); }

// Adds or subtracts one turn at most, so the result lies in [-PI, PI) only for input less than
// about one turn outside it. 4.0 becomes about -2.283, and PI itself becomes -PI.
float normalizeAngle(float a)
{
    if (a < -PI)
        return a + TWO_PI;
    if (a >= PI)
        return a - TWO_PI;
    return a;
}

void rotateAxis(ePoint3& out, const ePoint3& v, const ePoint3& axis, float angle)
{
    // Copying the inputs first lets out be the same object as v or axis. The axis must have unit
    // length; a positive angle turns as in eQuat, so a quarter turn about +z takes +x to -y.
    float x = v.x, y = v.y, z = v.z;
    float ax = axis.x, ay = axis.y, az = axis.z;
    float c = dcos(angle), s = dsin(angle), t = 1.0f - c;
    out.x = (ax * ax + c * (1.0f - ax * ax)) * x + (t * ax * ay + az * s) * y + (t * ax * az - ay * s) * z;
    out.y = (t * ax * ay - az * s) * x + (ay * ay + c * (1.0f - ay * ay)) * y + (t * ay * az + ax * s) * z;
    out.z = (t * ax * az + ay * s) * x + (t * ay * az - ax * s) * y + (az * az + c * (1.0f - az * az)) * z;
}

void rotateZ(ePoint3& out, const ePoint3& v, float a)
{
    float x = v.x, y = v.y;
    float c = dcos(a), s = dsin(a);
    out.x = x * c + y * s;
    out.y = y * c - x * s;
    out.z = v.z;
}

void setPitchToVec(ePoint3& v, float pitch)
{
    // Clearing z before normalising leaves a unit heading in the xy plane, so scaling it by the
    // cosine and setting z to the sine gives a unit vector. The input needs a horizontal part to
    // supply that heading.
    v.z = 0.0f;
    v.unify();
    float c = dcos(pitch);
    v.x *= c;
    v.y *= c;
    v.z = dsin(pitch);
}

float computePitch(const ePoint3& v)
{
    return (float)std::atan2((double)v.z, (double)std::sqrt(v.x * v.x + v.y * v.y));
}

float length2D(const ePoint3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

float computeAngle2D(const ePoint3& a, const ePoint3& b)
{
    float la = std::sqrt(a.x * a.x + a.y * a.y);
    float lb = std::sqrt(b.x * b.x + b.y * b.y);
    float p = la * lb;
    // Vectors too short to have a usable direction count as having no angle between them.
    if (p < 0.000001f)
        return 0.0f;
    float c = (a.x * b.x + a.y * b.y) / p;
    // Rounding can push the cosine slightly past 1 or -1, where acos would return NaN. The result
    // is unsigned, from 0 to PI.
    if (c <= -1.0f)
        return PI;
    if (c >= 1.0f)
        return 0.0f;
    return (float)std::acos((double)c);
}

namespace {

// A 2D line as normal . p = offset, with a unit normal; zero when the line's
// direction is not longer than 0.001.
struct Line2 {
    float nx, ny, offset;

    Line2(float px, float py, float qx, float qy)
    {
        float dx = qx - px, dy = qy - py;
        float len = std::sqrt(dx * dx + dy * dy);
        // Written as a negation so that a NaN length also gives the zero line.
        if (!(len > 0.001f)) {
            nx = ny = offset = 0.0f;
            return;
        }
        nx = -dy / len;
        ny = dx / len;
        offset = nx * px + ny * py;
    }
};

} // namespace

bool findClosestPointBetweenLinesOn1stLine(ePoint3& out, const ePoint3& a1, const ePoint3& a2,
                                           const ePoint3& b1, const ePoint3& b2)
{
    ePoint3 d1 = a2 - a1, d2 = b2 - b1;
    ePoint3 n = d1 ^ d2;
    // Parallel lines and zero-length directions have no single closest point. The tolerance is
    // absolute, so it also depends on how far apart the given points are.
    if (std::fabs(n.x) <= 0.000001f && std::fabs(n.y) <= 0.000001f && std::fabs(n.z) <= 0.000001f)
        return false;
    // A frame in the plane of both directions, a1 at its origin; the distance of
    // the second line from that plane drops out.
    ePoint3 u = d1.normalize();
    ePoint3 v = (d1 ^ n).normalize();
    ePoint3 r1 = b1 - a1, r2 = b2 - a1;
    // The first line is the u axis of this frame, with normal (0, 1) and offset 0.
    Line2 first(0.0f, 0.0f, 1.0f, 0.0f);
    Line2 second(r1 * u, r1 * v, r2 * u, r2 * v);
    float det = first.nx * second.ny - first.ny * second.nx;
    if (det == 0.0f)
        return false;
    // Cramer's rule for the crossing of the two lines. Both are treated as endless: for a from (0,
    // 0, 0) to (1, 0, 0) and b from (3, -1, 5) to (3, 1, 5), s is 3 and out is (3, 0, 0).
    float s = (first.offset * second.ny - first.ny * second.offset) / det;
    float t = (first.nx * second.offset - first.offset * second.nx) / det;
    out = a1 + u * s + v * t;
    return true;
}

float easeInterpf(float a, float b, float t)
{
    float s;
    if (t < 0.5f)
        s = 2.0f * t * t;
    else if (t == 0.5f)
        s = 0.5f;
    else
        s = 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    // For a = 10 and b = 20, t = 0.25 gives s = 0.125 and the result 11.25.
    return a + s * (b - a);
}

float ease(float t, float in, float out)
{
    float sum = in + out;
    if (sum == 0.0f)
        return t;
    // Shrinks both phases in proportion so that speeding up and slowing down do not overlap.
    if (sum > 1.0f) {
        in /= sum;
        out /= sum;
    }
    // This factor makes the three pieces meet and end at 1. With in = out = 0.25 it is 2/3, and
    // both of the first two pieces give 1/6 at t = 0.25.
    float v = 1.0f / (2.0f - in - out);
    if (t < in)
        return v * t * t / in;
    if (t <= 1.0f - out)
        return v * (2.0f * t - in);
    return 1.0f - v * (1.0f - t) * (1.0f - t) / out;
}

float applyDeadZone(float value, float dz)
{
    if (std::fabs(value) <= dz)
        return 0.0f;
    // Rescaling avoids a jump at the edge and still reaches 1 at full deflection: with dz = 0.2,
    // 0.6 becomes 0.5. dz must be below 1.
    if (value >= 0.0f)
        return (value - dz) / (1.0f - dz);
    return (value + dz) / (1.0f - dz);
}
