// Gradient noise on a lattice of 4: Perlin's classic three-dimensional noise
// with tables of B + B + 2 = 10 entries, so the value repeats every 4 units
// along each axis. The water's 16 frames span one period along the third axis
// and loop without a seam.
//
// The tables are filled once from a private generator seeded with 0, in the
// classic order of draws (p[i], g1, g2, g3 for each i, the shuffle, the
// copies); the C library's rand() is left alone, so nobody else's sequence
// moves.
#pragma once

namespace noise_detail {
constexpr int B = 4;
constexpr int BM = B - 1;
constexpr int N = 0x1000;
constexpr int kTableSize = B + B + 2;

// The tables, public for the tests that check their shape.
struct Tables {
    int p[kTableSize];
    float g1[kTableSize];
    float g2[kTableSize][2];
    float g3[kTableSize][3];
};
const Tables& tables();
// What initNoise fills the tables with, from a fresh generator.
void fillTables(Tables& t);

// The private generator: the C standard's sample rand(), values 0 to 32767.
class Random {
public:
    explicit Random(unsigned seed) : next(seed) {}
    int draw()
    {
        next = next * 1103515245u + 12345u;
        return static_cast<int>((next / 65536u) % 32768u);
    }

private:
    unsigned next;
};
} // namespace noise_detail

// Fills the tables the first time; nothing afterwards.
void initNoise();
// The noise at (v[0], v[1], v[2]), unscaled (within about -1 to 1).
float noise3(const float* v);
