// The engine's 4x4 float matrix, row-vector convention: element 4r + c is row r,
// column c, and a point transforms as
//   x' = m0 x + m4 y + m8 z + m12
//   y' = m1 x + m5 y + m9 z + m13
//   z' = m2 x + m6 y + m10 z + m14
// so rows 0 to 2 are the images of the axes and row 3 is the translation.
// A product A * B transforms a point by B first, then by A.
#pragma once

#include <type_traits>

#include "core/Point.h"

struct eMatrix4 {
    float m[16];

    eMatrix4() = default;

    // this = the product applying b first, then a; this may be a or b.
    void multiply(const eMatrix4& a, const eMatrix4& b);
    eMatrix4 operator*(const eMatrix4& b) const;

    float det() const;
    // In place. Below |det| 0.000001 (or a NaN det) the matrix is left as it is.
    void invert();
    // No determinant test: a singular matrix gives non-finite elements.
    eMatrix4 getInverse() const;

    // Rows 0 to 3 only; elements 3, 7, 11 and 15 are not read.
    void xform43(ePoint3& out, const ePoint3& in) const;
    // The axis-aligned box around the eight transformed corners.
    void xform43(eBox3& out, const eBox3& in) const;
};

static_assert(std::is_trivially_copyable_v<eMatrix4> && sizeof(eMatrix4) == 64);

// Portable forms of the two hot routines. multiply reads all 32 inputs before
// writing, so out may be a or b.
void eMatrix4_multiply_ansi(eMatrix4& out, const eMatrix4& a, const eMatrix4& b);
void eMatrix4_xform43_ansi(const eMatrix4& m, eBox3& out, const eBox3& in);
