/*
 * Computes gradient noise by hashing the corners of a lattice cell to fixed pseudo-random
 * gradients and blending their contributions. The tables are filled on first use, through either
 * noise3 or tables(), and are only read afterwards. Since the generator starts from a constant
 * seed, every run yields the same noise.
 */
#include "effects/noise.h"

#include <cmath>

using namespace noise_detail;

namespace {

Tables theTables;
bool start = true;

// A zero gradient stays zero (the draws allow one).
void normalize2(float* v)
{
    const float s = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (s == 0.0f)
        return;
    v[0] = v[0] / s;
    v[1] = v[1] / s;
}

void normalize3(float* v)
{
    const float s = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (s == 0.0f)
        return;
    v[0] = v[0] / s;
    v[1] = v[1] / s;
    v[2] = v[2] / s;
}

// The remainder 0 to 7 becomes -4 to 3 and then -1 to 0.75 in steps of 0.25; a remainder of 6
// gives 0.5.
float component(Random& rnd) { return static_cast<float>(rnd.draw() % (B + B) - B) / B; }

float sCurve(float t) { return static_cast<float>(t * t * (3.0 - 2.0 * t)); }

float lerp(float t, float a, float b) { return a + t * (b - a); }

// The lattice cell of one coordinate and the offsets into it. Values that
// would overflow the cell's integer (or are not numbers) count as 0.
void setup(float v, int& b0, int& b1, float& r0, float& r1)
{
    // N makes moderately negative input positive, so that truncation rounds down, and as a
    // multiple of B it leaves the cell unchanged. For v = -0.25, t is 4095.75, the cells are 3 and
    // 0, and the offsets are 0.75 and -0.25.
    float t = v + static_cast<float>(N);
    if (!(std::fabs(t) < 1.0e9f))
        t = static_cast<float>(N);
    const int whole = static_cast<int>(t);
    b0 = whole & BM;
    b1 = (b0 + 1) & BM;
    r0 = t - static_cast<float>(whole);
    r1 = r0 - 1.0f;
}

} // namespace

const Tables& noise_detail::tables()
{
    initNoise();
    return theTables;
}

void initNoise()
{
    if (!start)
        return;
    start = false;
    fillTables(theTables);
}

void noise_detail::fillTables(Tables& t)
{
    Random rnd(0);
    int i = 0;
    for (; i < B; ++i) {
        t.p[i] = i;
        // g1 and g2 are not read, but their draws keep their places.
        t.g1[i] = component(rnd);
        for (int j = 0; j < 2; ++j)
            t.g2[i][j] = component(rnd);
        normalize2(t.g2[i]);
        for (int j = 0; j < 3; ++j)
            t.g3[i][j] = component(rnd);
        normalize3(t.g3[i]);
    }
    // Swaps entries 3, 2 and 1 with a drawn partner, so p remains a permutation of 0 to 3.
    while (--i) {
        const int k = t.p[i];
        const int j = rnd.draw() % B;
        t.p[i] = t.p[j];
        t.p[j] = k;
    }
    // Must run upwards: entries 8 and 9 are copied from 4 and 5, which this loop has just written.
    // The copies let noise3 add a hash and a cell, at most 3 + 3, without wrapping.
    for (i = 0; i < B + 2; ++i) {
        t.p[B + i] = t.p[i];
        t.g1[B + i] = t.g1[i];
        for (int j = 0; j < 2; ++j)
            t.g2[B + i][j] = t.g2[i][j];
        for (int j = 0; j < 3; ++j)
            t.g3[B + i][j] = t.g3[i][j];
    }
}

float noise3(const float* vec)
{
    initNoise();
    const Tables& t = theTables;
    int bx0, bx1, by0, by1, bz0, bz1;
    float rx0, rx1, ry0, ry1, rz0, rz1;
    setup(vec[0], bx0, bx1, rx0, rx1);
    setup(vec[1], by0, by1, ry0, ry1);
    setup(vec[2], bz0, bz1, rz0, rz1);

    // The x cell picks an entry, y is added and hashed again, and z is added when the gradient is
    // fetched, so each corner gets a repeatable gradient.
    const int i = t.p[bx0];
    const int j = t.p[bx1];
    const int b00 = t.p[i + by0];
    const int b10 = t.p[j + by0];
    const int b01 = t.p[i + by1];
    const int b11 = t.p[j + by1];

    const float sx = sCurve(rx0);
    const float sy = sCurve(ry0);
    const float sz = sCurve(rz0);

    auto at3 = [&](int cell, float rx, float ry, float rz) {
        const float* q = t.g3[cell];
        return rx * q[0] + ry * q[1] + rz * q[2];
    };

    // Blends along x, then y, on the near z face (c) and the far one (d), and finally along z. At
    // a lattice point all weights and near offsets are 0, so the noise is 0 there.
    float a = lerp(sx, at3(b00 + bz0, rx0, ry0, rz0), at3(b10 + bz0, rx1, ry0, rz0));
    float b = lerp(sx, at3(b01 + bz0, rx0, ry1, rz0), at3(b11 + bz0, rx1, ry1, rz0));
    const float c = lerp(sy, a, b);
    a = lerp(sx, at3(b00 + bz1, rx0, ry0, rz1), at3(b10 + bz1, rx1, ry0, rz1));
    b = lerp(sx, at3(b01 + bz1, rx0, ry1, rz1), at3(b11 + bz1, rx1, ry1, rz1));
    const float d = lerp(sy, a, b);
    return lerp(sz, c, d);
}
