// The greedy strip builder: the worked examples, the 200-vertex limit, and over
// random meshes that the strips give back exactly the input triangles with
// their winding.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <random>
#include <sstream>
#include <vector>

#include "render/Stripifier.h"

namespace {

using Tri = std::array<int, 3>;
using Indices = std::vector<unsigned short>;
using Strips = std::vector<std::vector<int>>;

// What one run leaves behind, copied into plain containers so that the tests can compare whole
// strip lists with one ==.
struct Result {
    Strips strips;
    int total = 0;
    std::string log;
};

Result stripify(const Indices& idx, int vertices)
{
    // The clog buffer is shared by the whole process, so main()'s messages are caught here and the
    // old buffer goes back before log is destroyed. Otherwise later output would go to a dead
    // buffer.
    std::ostringstream log;
    std::streambuf* old = std::clog.rdbuf(log.rdbuf());
    eTriStripifier s(idx.data(), (int)idx.size() / 3, vertices);
    s.main();
    std::clog.rdbuf(old);
    Result r;
    for (int i = 0; i < s.numStrips(); ++i) {
        // The reference keeps the strip alive while its vertices are copied out.
        eRef<eTriStripifier::Strip> st = s.getStrip(i);
        std::vector<int> v;
        for (int k = 0; k < st->vertexCount; ++k)
            v.push_back(st->vertex(k));
        r.strips.push_back(v);
    }
    r.total = s.totalVertices();
    r.log = log.str();
    return r;
}

// The same triangle whatever corner it is written from.
Tri canonical(Tri t)
{
    // Only the three rotations are tried, so winding survives: (2, 1, 3) becomes (1, 3, 2), while
    // its mirror image (1, 2, 3) stays different.
    Tri best = t;
    for (int r = 1; r < 3; ++r)
        best = std::min(best, Tri{t[r], t[(r + 1) % 3], t[(r + 2) % 3]});
    return best;
}

// Triangles of standard strips: even positions (s0, s1, s2), odd ones (s1, s0, s2).
std::vector<Tri> drawn(const Strips& strips)
{
    std::vector<Tri> out;
    for (const auto& s : strips)
        for (size_t k = 0; k + 2 < s.size(); ++k)
            out.push_back(canonical(k & 1 ? Tri{s[k + 1], s[k], s[k + 2]} : Tri{s[k], s[k + 1], s[k + 2]}));
    // Sorting drops the drawing order but keeps duplicates, so a triangle listed twice must also
    // be drawn twice.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Tri> listed(const Indices& idx)
{
    std::vector<Tri> out;
    for (size_t i = 0; i + 2 < idx.size(); i += 3)
        out.push_back(canonical({idx[i], idx[i + 1], idx[i + 2]}));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(TriStripifier, WorkedExamples)
{
    // The fan shows how to read a result: 1 2 0 3 4 draws (1, 2, 0), (0, 2, 3) and (0, 3, 4),
    // leaving (0, 4, 5) to a strip of its own.
    const struct {
        const char* what;
        Indices list;
        Strips strips;
    } cases[] = {
        {"two triangles sharing an edge", {0, 1, 2, 2, 1, 3}, {{0, 1, 2, 3}}},
        {"one triangle", {0, 1, 2}, {{0, 1, 2}}},
        {"sharing one vertex only", {0, 1, 2, 2, 3, 4}, {{0, 1, 2}, {2, 3, 4}}},
        {"found from rotation 1", {1, 2, 3, 0, 1, 3}, {{2, 3, 1, 0}}},
        {"grown both ways from the middle",
         {2, 3, 4, 0, 1, 2, 2, 1, 3, 4, 3, 5, 4, 5, 6},
         {{0, 1, 2, 3, 4, 5, 6}}},
        {"odd growth in front trimmed", {2, 1, 3, 0, 1, 2, 2, 3, 4}, {{1, 3, 2, 4}, {0, 1, 2}}},
        {"fan", {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}, {{1, 2, 0, 3, 4}, {0, 4, 5}}},
        {"a repeated vertex", {0, 0, 1}, {{0, 0, 1}}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        // The highest index in the cases is 6, so a count of 7 vertices serves them all.
        const Result r = stripify(c.list, 7);
        EXPECT_EQ(r.strips, c.strips) << c.what;
        EXPECT_EQ(drawn(r.strips), listed(c.list)) << c.what;
        EXPECT_EQ(r.log, "") << c.what;
    }
}

TEST(TriStripifier, StripsStopAt200Vertices)
{
    // 250 triangles of one strip 0 1 2 ... 251, listed in strip order.
    Indices band;
    for (int k = 0; k < 250; ++k) {
        const unsigned short a = (unsigned short)k, b = (unsigned short)(k + 1), c = (unsigned short)(k + 2);
        // Odd triangles swap their first two corners, as a strip draws them: k = 1 gives (2, 1,
        // 3).
        band.insert(band.end(), {k & 1 ? b : a, k & 1 ? a : b, c});
    }
    const Result r = stripify(band, 252);
    // 200 vertices draw triangles 0 to 197. The other 52 need 54 vertices and start again at 198,
    // so two vertices are sent twice and the total is 252 + 2. The size is asserted because both
    // strips are indexed below.
    ASSERT_EQ(r.strips.size(), 2u);
    EXPECT_EQ(r.strips[0].size(), 200u);
    EXPECT_EQ(r.strips[1].size(), 54u);
    EXPECT_EQ(r.strips[1].front(), 198);
    EXPECT_EQ(r.total, 254);
    EXPECT_EQ(r.log, "eTriStripifier::main(): max strip vertices (fwd) \n");
    EXPECT_EQ(drawn(r.strips), listed(band));

    // Listed from its middle, the strip reaches the limit growing in front.
    Indices middle(band.begin() + 300, band.begin() + 303);
    middle.insert(middle.end(), band.begin(), band.begin() + 300);
    middle.insert(middle.end(), band.begin() + 303, band.end());
    const Result back = stripify(middle, 252);
    ASSERT_EQ(back.strips.size(), 2u);
    EXPECT_EQ(back.strips[0].size(), 200u);
    // From 100 to 251 there are 152 vertices, so 48 more fit in front, back to vertex 52.
    // Triangles 0 to 51 remain, again 54 vertices.
    EXPECT_EQ(back.strips[0].front(), 52);
    EXPECT_EQ(back.strips[1].size(), 54u);
    EXPECT_EQ(back.log, "eTriStripifier::main(): max strip vertices (bkw) \n");
    EXPECT_EQ(drawn(back.strips), listed(band));
}

// Adjacency is by shared vertex: the pairwise definition, checked on meshes
// dense in shared vertices and repeated corners.
TEST(TriStripifier, NeighboursAreTrianglesSharingAVertex)
{
    std::mt19937 rng(7);
    Indices idx(3 * 60);
    for (auto& i : idx)
        i = (unsigned short)(rng() % 25);
    eTriStripifier s(idx.data(), 60, 25);
    // Adjacency is built on its own here, without running main().
    s.buildAdjacency();
    for (int i = 0; i < 60; ++i) {
        std::vector<int> want;
        for (int j = 0; j < 60; ++j) {
            bool share = false;
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    share |= idx[(size_t)(3 * i + a)] == idx[(size_t)(3 * j + b)];
            if (j != i && share)
                want.push_back(j);
        }
        // The expected list is ascending, leaves out the triangle itself and names a neighbour
        // once however many corners they share; neighbours() has to match all of that.
        EXPECT_EQ(s.neighbours(i), want) << i;
    }
}

// Random meshes: grids of cells split either way, listed in random order and
// rotation with random flips, random soups over few vertices (repeated
// corners included), and fans.
TEST(TriStripifier, StripsGiveBackTheInputTrianglesWithTheirWinding)
{
    std::mt19937 rng(2026);
    for (int round = 0; round < 150; ++round) {
        Indices idx;
        int vertices = 0;
        switch (round % 3) {
        case 0: {
            const int w = 2 + (int)(rng() % 30), h = 2 + (int)(rng() % 30);
            vertices = w * h;
            std::vector<Tri> tris;
            for (int y = 0; y + 1 < h; ++y)
                for (int x = 0; x + 1 < w; ++x) {
                    // With w = 5, the cell at x = 1, y = 2 has corners 11, 12, 16 and 17. Both
                    // ways of splitting it wind the same way.
                    const int a = y * w + x, b = a + 1, c = a + w, d = c + 1;
                    if (rng() & 1)
                        tris.insert(tris.end(), {Tri{a, c, b}, Tri{b, c, d}});
                    else
                        tris.insert(tris.end(), {Tri{a, c, d}, Tri{a, d, b}});
                }
            std::shuffle(tris.begin(), tris.end(), rng);
            for (Tri t : tris) {
                // About one triangle in eight is turned over, so it no longer winds like its
                // neighbours. The expected list is taken from idx afterwards and so includes the
                // flip.
                if (rng() % 8 == 0)
                    std::swap(t[0], t[1]);
                const int r = (int)(rng() % 3);
                idx.insert(idx.end(), {(unsigned short)t[r], (unsigned short)t[(r + 1) % 3],
                                       (unsigned short)t[(r + 2) % 3]});
            }
            break;
        }
        case 1:
            vertices = 3 + (int)(rng() % 12);
            // Between 1 and 120 triangles over at most 14 vertices, so identical triangles are
            // likely as well as repeated corners.
            idx.resize(3 * (1 + rng() % 120));
            for (auto& i : idx)
                i = (unsigned short)(rng() % (unsigned)vertices);
            break;
        default: {
            // Every triangle contains vertex 0, so each one neighbours all the others. The last
            // corner used is n + 1, hence n + 2 vertices.
            const int n = 1 + (int)(rng() % 400);
            vertices = n + 2;
            for (int k = 0; k < n; ++k)
                idx.insert(idx.end(), {0, (unsigned short)(k + 1), (unsigned short)(k + 2)});
            break;
        }
        }
        const Result r = stripify(idx, vertices);
        // Stops at the first failing round; its number modulo 3 tells the kind of mesh: 0 grid, 1
        // soup, 2 fan.
        ASSERT_EQ(drawn(r.strips), listed(idx)) << "round " << round;
        int total = 0;
        for (const auto& s : r.strips) {
            // A strip of fewer than three vertices draws nothing, so the triangle comparison above
            // would not notice it.
            EXPECT_GE(s.size(), 3u);
            EXPECT_LE(s.size(), 200u);
            total += (int)s.size();
        }
        EXPECT_EQ(r.total, total);
    }
}

} // namespace
