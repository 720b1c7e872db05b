// Rotations. A quaternion acts on row vectors: p is turned to conj(q) p q, so
// rotating by a and then by b is the Hamilton product a * b. A positive angle
// about an axis turns clockwise seen from the axis tip: a quarter turn about +z
// takes +x to -y. Integer angles are 1/65536 of a turn.
#pragma once

#include <iosfwd>
#include <type_traits>

#include "core/Point.h"

struct eEulerAngles;

struct eQuat {
    float x, y, z, w;

    static const eQuat identityQuat;

    eQuat() = default;
    eQuat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // Rotation by an integer angle about an axis; the axis is normalised unless
    // isUnit. Only bits 1 to 15 of the angle count (half angle truncated).
    eQuat(const ePoint3& axis, int angle, bool isUnit);
    eQuat(const eEulerAngles& e) { *this = e; }
    eQuat& operator=(const eEulerAngles& e);

    // Rotates by the formula directly: a non-unit quaternion also scales.
    void xform(ePoint3& out, const ePoint3& in) const;
    ePoint3 operator*(const ePoint3& p) const
    {
        ePoint3 r;
        xform(r, p);
        return r;
    }
    // Hamilton product: this rotation, then q.
    eQuat operator*(const eQuat& q) const;
    // this times the conjugate of q; not divided by q's norm.
    eQuat operator/(const eQuat& q) const;

    // Normalise in place; the zero quaternion is left as it is.
    eQuat& unify();
    // Shorter-arc interpolations from a (t = 0) to b (t = 1), normalised; t is
    // not clamped. this may be a or b.
    void slerp(const eQuat& a, const eQuat& b, float t);
    void lerp(const eQuat& a, const eQuat& b, float t);
};

static_assert(std::is_trivially_copyable_v<eQuat> && sizeof(eQuat) == 16);

// An axis with an integer angle (1/65536 of a turn, not wrapped).
struct eAxisAngle {
    ePoint3 axis;
    int angle;

    eAxisAngle() = default;
    // Normalises the stored axis unless isUnit.
    eAxisAngle(const ePoint3& axis_, int angle_, bool isUnit);
};

// Axis order of Euler angles, in Shoemake's scheme with the axes expanded:
// indices 0 = x, 1 = y, 2 = z; parity 1 = odd permutation; frame 1 = rotating
// frame (first and third angles swap roles); repetition 1 = first axis again last.
struct eEulerOrder {
    unsigned i : 2;
    unsigned j : 2;
    unsigned k : 2;
    unsigned parity : 1;
    unsigned frame : 1;
    unsigned repetition : 1;
};

// Three integer angles (1/65536 of a turn), one per rotation step, and the order.
struct eEulerAngles {
    int a, b, c;
    eEulerOrder order;
};

class eArchive;
// The archive record of a rotation: x, y, z, w.
eArchive& operator<<(eArchive& ar, eQuat& q);

std::ostream& operator<<(std::ostream& os, const eQuat& q);
