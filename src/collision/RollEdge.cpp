#include "collision/RollEdge.h"

#include <algorithm>
#include <cmath>

namespace {

bool within(float p, float a, float b)
{
    return std::min(a, b) - 0.01f <= p && p <= std::max(a, b) + 0.01f;
}

// A crossing counts when it lies in the cylinder's window (height with 0.02
// to spare, radius with 0.01) and on the edge (0.01 to spare on each axis).
bool accepted(const ePoint3& p, const ePoint3& a, const ePoint3& b, float radius, float height, float mid)
{
    const float reach = radius + 0.01f;
    return std::fabs(p.z - mid) < height / 2 + 0.02f && p.x * p.x + p.y * p.y <= reach * reach &&
           within(p.x, a.x, b.x) && within(p.y, a.y, b.y) && within(p.z, a.z, b.z);
}

// The crossings of an axis-parallel line with the circle x² + y² = r2, the
// line given as for the general case by c and den (dx for a line along x,
// a.y - b.y for one along y): its offset across the axis, and where along it
// the crossings lie (one when tangent, else the negative one first).
int axisCrossings(float c, float den, float r2, float& across, float along[2])
{
    across = -c / den;
    const float q = c / den;
    const float D = r2 - q * q;
    if (D < 0.0f)
        return 0;
    if (D == 0.0f) {
        along[0] = along[1] = 0.0f;
        return 1;
    }
    const float w = std::sqrt(D);
    along[0] = -w;
    along[1] = w;
    return 2;
}

} // namespace

int roll_edge_(ePoint3& first, ePoint3& second, const ePoint3& a, const ePoint3& b, const float& radius,
               const float& height, float mid)
{
    const float c = a.x * b.y - a.y * b.x;
    const float dx = b.x - a.x;
    const float e = a.y - b.y;
    if (dx == 0.0f && e == 0.0f)
        return 0;
    const float r2 = radius * radius;
    // The edge's height where it passes x (or y, for an edge along y).
    auto zAtX = [&](float x) { return a.z + (x - a.x) / dx * (b.z - a.z); };
    auto zAtY = [&](float y) { return a.z + (y - a.y) / (b.y - a.y) * (b.z - a.z); };

    int count;
    if (e == 0.0f || dx == 0.0f) {
        const bool alongX = e == 0.0f;
        float across, along[2];
        count = axisCrossings(c, alongX ? dx : e, r2, across, along);
        if (count == 0)
            return 0;
        ePoint3* out[2] = {&first, &second};
        for (int k = 0; k < 2; ++k)
            *out[k] = alongX ? ePoint3(along[k], across, zAtX(along[k])) : ePoint3(across, along[k], zAtY(along[k]));
    } else {
        const float dy = b.y - a.y;
        const float L2 = dx * dx + dy * dy;
        const float D = r2 * L2 - c * c;
        if (D < 0.0f)
            return 0;
        const float fx = c * dy / L2;
        const float fy = -c * dx / L2;
        if (D == 0.0f) {
            first = ePoint3(fx, fy, zAtX(fx));
            count = 1;
        } else {
            const float k = std::sqrt(D) / L2;
            const float x1 = fx - k * dx;
            const float x2 = fx + k * dx;
            first = ePoint3(x1, fy - k * dy, zAtX(x1));
            second = ePoint3(x2, fy + k * dy, zAtX(x2));
            count = 2;
        }
    }

    const bool firstIn = accepted(first, a, b, radius, height, mid);
    if (count == 1)
        return firstIn ? 1 : 0;
    const bool secondIn = accepted(second, a, b, radius, height, mid);
    if (firstIn)
        return secondIn ? 2 : 1;
    if (secondIn) {
        first = second;
        return 1;
    }
    return 0;
}
