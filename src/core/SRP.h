// Placement: rotation, then uniform scale, then translation. a + b applies a
// and then b, so a child's world placement is its local + the parent's world.
#pragma once

#include <iosfwd>
#include <type_traits>

#include "core/Matrix.h"
#include "core/Point.h"
#include "core/Quat.h"

// Memory order: rotation, position, scale. The archive record (32 bytes, eight
// 4-byte floats, no version switch) has another order: scale, rotation x, y, z,
// w, position x, y, z.
struct eSRP {
    eQuat rotation;
    ePoint3 position;
    float scale;

    eSRP() = default;
    eSRP(const eQuat& r, const ePoint3& p, float s) : rotation(r), position(p), scale(s) {}

    // Rotate, scale, translate.
    ePoint3 operator*(const ePoint3& p) const;
    // This placement, then b. Nothing is normalised.
    eSRP operator+(const eSRP& b) const;
    // Exact also for a non-unit rotation (conjugate over the squared norm).
    eSRP inverse() const;
    // This placement relative to b: (a - b) + b maps points as a does.
    eSRP operator-(const eSRP& b) const { return *this + b.inverse(); }

    // Exact float comparison of all eight floats.
    bool operator==(const eSRP& o) const
    {
        return rotation.x == o.rotation.x && rotation.y == o.rotation.y && rotation.z == o.rotation.z &&
               rotation.w == o.rotation.w && position.x == o.position.x && position.y == o.position.y &&
               position.z == o.position.z && scale == o.scale;
    }
    bool operator!=(const eSRP& o) const { return !(*this == o); }

    // The matrix that maps points as operator* does.
    void toMatrix4(eMatrix4& out) const;
    eMatrix4 toMatrix4() const
    {
        eMatrix4 m;
        toMatrix4(m);
        return m;
    }
    // The matrix that undoes it, built directly; assumes a unit rotation.
    void toInverseMatrix4(eMatrix4& out) const;
    eMatrix4 toInverseMatrix4() const
    {
        eMatrix4 m;
        toInverseMatrix4(m);
        return m;
    }
};

static_assert(std::is_trivially_copyable_v<eSRP> && sizeof(eSRP) == 32);

// out.centre = srp * in.centre, out.radius = |scale| * in.radius.
void eSRP_xform(const eSRP& srp, eSphere& out, const eSphere& in);

class eArchive;
// The archive record: scale, rotation x, y, z, w, position x, y, z.
eArchive& operator<<(eArchive& ar, eSRP& srp);

// Writes "xx" and no value.
std::ostream& operator<<(std::ostream& os, const eSRP& srp);
