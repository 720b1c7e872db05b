// Plain value types of all engine geometry: vectors, boxes, spheres and ranges.
// Everything is single precision. z points up; the ground plane is x-y.
#pragma once

#include <iosfwd>
#include <type_traits>

// Two floats. The default constructor leaves them unset.
struct ePoint2 {
    float x, y;

    ePoint2() = default;
    ePoint2(float x_, float y_) : x(x_), y(y_) {}

    // Normalise in place; the zero vector is left as it is.
    void unify();
    // Normalise in place and return the length it had (0 for the zero vector).
    float lengthUnify();
};

struct ePoint3 {
    float x, y, z;

    ePoint3() = default;
    ePoint3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    ePoint3 operator+(const ePoint3& b) const { return ePoint3(x + b.x, y + b.y, z + b.z); }
    ePoint3 operator-(const ePoint3& b) const { return ePoint3(x - b.x, y - b.y, z - b.z); }
    ePoint3 operator-() const { return ePoint3(-x, -y, -z); }
    ePoint3 operator*(float s) const { return ePoint3(x * s, y * s, z * s); }
    // One reciprocal, three multiplications (not three divisions).
    ePoint3 operator/(float s) const
    {
        float r = 1.0f / s;
        return ePoint3(x * r, y * r, z * r);
    }
    // Dot product.
    float operator*(const ePoint3& b) const { return x * b.x + y * b.y + z * b.z; }
    // Cross product.
    ePoint3 operator^(const ePoint3& b) const
    {
        return ePoint3(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
    }

    float length() const;
    // A unit copy; the zero vector comes back unchanged. No epsilon: a tiny
    // non-zero vector is still scaled up.
    ePoint3 normalize() const;
    void unify();
    float lengthUnify();
    // Splits this vector along dir: parallel = n (this . n) with n = dir normalised,
    // perpendicular = this - parallel. A zero dir gives parallel (0, 0, 0).
    void decompose(ePoint3& parallel, ePoint3& perpendicular, const ePoint3& dir) const;
};

struct ePoint4 {
    float x, y, z, w;

    ePoint4() = default;
    ePoint4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

struct eSphere;

// Axis-aligned box. Empty when not (min.x <= max.x); only the x components
// decide, so a box is emptied by writing min.x = 1, max.x = 0.
struct eBox3 {
    ePoint3 min, max;

    eBox3() = default;
    eBox3(const ePoint3& lo, const ePoint3& hi) : min(lo), max(hi) {}

    // Bit 0 of i picks max.x, bit 1 max.y, bit 2 max.z; i outside 0..7 gives (0, 0, 0).
    ePoint3 corner(int i) const;
    // Strict overlap on every axis: boxes that only touch do not intersect.
    // No emptiness test.
    bool isect(const ePoint3& lo, const ePoint3& hi) const;
    bool isect(const eBox3& other) const { return isect(other.min, other.max); }
    void extendBy(const eBox3& other);
    void extendBy(const eSphere& s);
    // Lowers each minimum component above lo's and raises each maximum below
    // hi's, without an emptiness test.
    void include(const ePoint3& lo, const ePoint3& hi);
};

// Bounding sphere; a negative radius means no bound at all.
struct eSphere {
    ePoint3 centre;
    float radius;

    eSphere() = default;
    eSphere(const ePoint3& c, float r) : centre(c), radius(r) {}

    // Grows the radius to reach around the other sphere; the centre never moves.
    void extendBy(const eSphere& other);
    // Around a box: centre its middle, radius to its maximum corner. An empty
    // box gives radius -1 and leaves the centre.
    void aroundBox(const eBox3& box);
};

// A float range (animation tracks keep their first and last frame in one).
// Archive record: start, then end, each one 4-byte float.
struct eInterval {
    float start, end;

    eInterval() = default;
    eInterval(float s, float e) : start(s), end(e) {}
};

static_assert(std::is_trivially_copyable_v<ePoint3> && sizeof(ePoint3) == 12);
static_assert(std::is_trivially_copyable_v<eBox3> && sizeof(eBox3) == 24);
static_assert(std::is_trivially_copyable_v<eSphere> && sizeof(eSphere) == 16);
static_assert(std::is_trivially_copyable_v<eInterval> && sizeof(eInterval) == 8);

class eArchive;
// The archive record: start, then end.
eArchive& operator<<(eArchive& ar, eInterval& interval);
// The archive record of a point: x, y, z.
eArchive& operator<<(eArchive& ar, ePoint3& p);
// x, y, z, w (a colour: red, green, blue, alpha).
eArchive& operator<<(eArchive& ar, ePoint4& p);
// Four floats in order, the form of colours and rotations.
void serialize4f(eArchive& ar, float& x, float& y, float& z, float& w);
std::ostream& print4f(std::ostream& os, float x, float y, float z, float w);

// Debug output with the stream's default float format.
std::ostream& operator<<(std::ostream& os, const ePoint2& p);
std::ostream& operator<<(std::ostream& os, const ePoint4& p);
std::ostream& operator<<(std::ostream& os, const eBox3& b);
std::ostream& operator<<(std::ostream& os, const eInterval& i);

// Sine table: 4,096 steps per turn, with a further quarter turn so that
// sinCosTable[i + 1024] is the cosine of step i.
constexpr int SIN_COS_TABLE_SIZE = 4096 + 1024 + 1;
extern float sinCosTable[SIN_COS_TABLE_SIZE];
void initSinCosTable();
