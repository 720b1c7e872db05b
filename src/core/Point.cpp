/*
 * Implements the arithmetic of vectors, boxes and spheres, their text and archive forms, and the
 * sine table. Normalising in every form ends in ePoint3::lengthUnify, so the zero rule lives in
 * one place. Box growth goes through include, which knows nothing of empty boxes; the extendBy
 * methods sort those out first. initSinCosTable must run before sinCosTable is read, as the table
 * holds zeros until then.
 */
#include "core/Point.h"

#include "core/Archive.h"

#include <cmath>
#include <ostream>

// The one normalisation rule of the engine: a squared length of exactly 0 is
// left alone, anything else is scaled by 1/length, however small it is.
void ePoint2::unify()
{
    lengthUnify();
}

float ePoint2::lengthUnify()
{
    // The three-component rule with z = 0 gives the same bits.
    ePoint3 v(x, y, 0.0f);
    float len = v.lengthUnify();
    x = v.x;
    y = v.y;
    return len;
}

float ePoint3::length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

ePoint3 ePoint3::normalize() const
{
    ePoint3 n = *this;
    n.lengthUnify();
    return n;
}

void ePoint3::unify()
{
    lengthUnify();
}

float ePoint3::lengthUnify()
{
    float sq = x * x + y * y + z * z;
    // The test is on the square, which can underflow: (1e-30, 0, 0) squares to 0 in single
    // precision, so it stays unscaled and reports length 0.
    if (sq == 0.0f)
        return 0.0f;
    float len = std::sqrt(sq);
    float r = 1.0f / len;
    x *= r;
    y *= r;
    z *= r;
    return len;
}

void ePoint3::decompose(ePoint3& parallel, ePoint3& perpendicular, const ePoint3& dir) const
{
    ePoint3 self = *this; // the outputs may be this vector
    ePoint3 n = dir.normalize();
    // The inner product is a dot product, the outer one a scaling. (3, 4, 0) along (2, 0, 0) has n
    // = (1, 0, 0), parallel (3, 0, 0) and perpendicular (0, 4, 0).
    parallel = n * (self * n);
    perpendicular = self - parallel;
}

ePoint3 eBox3::corner(int i) const
{
    if (i < 0 || i > 7)
        return ePoint3(0.0f, 0.0f, 0.0f);
    // Corner 5 is binary 101: max.x, min.y, max.z.
    return ePoint3((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
}

bool eBox3::isect(const ePoint3& lo, const ePoint3& hi) const
{
    return max.x > lo.x && hi.x > min.x && max.y > lo.y && hi.y > min.y && max.z > lo.z && hi.z > min.z;
}

static bool isEmpty(const eBox3& b)
{
    // The negated form also counts a NaN in either x as empty.
    return !(b.min.x <= b.max.x);
}

void eBox3::include(const ePoint3& lo, const ePoint3& hi)
{
    // Low and high sides are tested independently, so passing one point as both lo and hi can move
    // either side. A NaN component fails its test and changes nothing.
    if (lo.x < min.x) min.x = lo.x;
    if (lo.y < min.y) min.y = lo.y;
    if (lo.z < min.z) min.z = lo.z;
    if (hi.x > max.x) max.x = hi.x;
    if (hi.y > max.y) max.y = hi.y;
    if (hi.z > max.z) max.z = hi.z;
}

void eBox3::extendBy(const eBox3& other)
{
    // An empty box must be replaced, not merged: with min.x = 1 and max.x = 0, including 5..6
    // would give 1..6.
    if (isEmpty(*this)) {
        // All six floats, empty or not.
        *this = other;
        return;
    }
    if (isEmpty(other))
        return;
    include(other.min, other.max);
}

void eBox3::extendBy(const eSphere& s)
{
    // A negative or NaN radius adds nothing.
    if (!(s.radius >= 0.0f))
        return;
    float r = s.radius;
    ePoint3 lo(s.centre.x - r, s.centre.y - r, s.centre.z - r);
    ePoint3 hi(s.centre.x + r, s.centre.y + r, s.centre.z + r);
    if (isEmpty(*this)) {
        min = lo;
        max = hi;
        return;
    }
    include(lo, hi);
}

void eSphere::aroundBox(const eBox3& box)
{
    if (!(box.min.x <= box.max.x)) {
        radius = -1.0f;
        return;
    }
    centre = (box.min + box.max) * 0.5f;
    // Half the diagonal: a box from (0, 0, 0) to (2, 4, 4) has centre (1, 2, 2) and radius 3.
    radius = (box.max - centre).length();
}

void eSphere::extendBy(const eSphere& other)
{
    if (!(other.radius >= 0.0f))
        return;
    ePoint3 d = other.centre - centre;
    // Distance to the other centre plus its radius, so 5 away with radius 2 needs 7. A radius of
    // -1 is exceeded by a reach of 0 or more, so this sphere's centre must be set beforehand.
    float reach = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) + other.radius;
    if (reach > radius)
        radius = reach;
}

std::ostream& operator<<(std::ostream& os, const ePoint2& p)
{
    return os << "(" << p.x << ", " << p.y << ")";
}

std::ostream& print4f(std::ostream& os, float x, float y, float z, float w)
{
    return os << "(" << x << ", " << y << ", " << z << ", " << w << ")";
}

std::ostream& operator<<(std::ostream& os, const ePoint4& p)
{
    return print4f(os, p.x, p.y, p.z, p.w);
}

static std::ostream& print3(std::ostream& os, const ePoint3& p)
{
    return os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

std::ostream& operator<<(std::ostream& os, const eBox3& b)
{
    print3(os, b.min);
    return print3(os, b.max);
}

std::ostream& operator<<(std::ostream& os, const eInterval& i)
{
    return os << "(" << i.start << ", " << i.end << ")";
}

float sinCosTable[SIN_COS_TABLE_SIZE];

void initSinCosTable()
{
    // Computed in double, then rounded. Entry 1024 is 1, and the last index, 5120, ends the extra
    // quarter turn.
    for (int i = 0; i < SIN_COS_TABLE_SIZE; ++i)
        sinCosTable[i] = (float)std::sin(i * (2.0 * M_PI / 4096.0));
}

eArchive& operator<<(eArchive& ar, ePoint3& p)
{
    ar.swap4(&p.x);
    ar.swap4(&p.y);
    ar.swap4(&p.z);
    return ar;
}

void serialize4f(eArchive& ar, float& x, float& y, float& z, float& w)
{
    // Both ePoint4 and eQuat archive through here, so changing the order changes both records.
    ar.swap4(&x);
    ar.swap4(&y);
    ar.swap4(&z);
    ar.swap4(&w);
}

eArchive& operator<<(eArchive& ar, ePoint4& p)
{
    serialize4f(ar, p.x, p.y, p.z, p.w);
    return ar;
}

eArchive& operator<<(eArchive& ar, eInterval& interval)
{
    ar.swap4(&interval.start);
    ar.swap4(&interval.end);
    return ar;
}
