/*
 * Turns an indexed triangle list into triangle strips, greedily. main takes each triangle not yet
 * used, has findTriStrip grow a strip from each of its three rotations, keeps the one with the
 * most triangles and marks those as used. findTriStrip extends forwards and then backwards through
 * findNext, which reads the vertex-to-triangle table and the used marks, so buildAdjacency has to
 * run first.
 */
#include "render/Stripifier.h"

#include <algorithm>
#include <iostream>

eTriStripifier::eTriStripifier(const unsigned short* indices, int triangleCount, int vertexCount)
    : index(indices), numTris(std::max(triangleCount, 0)), numVerts(std::max(vertexCount, 0))
{
}

void eTriStripifier::buildAdjacency()
{
    used.assign((size_t)numTris, 0);
    // Sized by the largest index too, so that no index can reach past the table.
    int vertices = numVerts;
    for (int i = 0; i < 3 * numTris; ++i)
        vertices = std::max(vertices, index[i] + 1);
    // Counts go in two slots up, so after the running sum first[v + 1] is where v's list starts,
    // and filling moves it to the list's end. For triangles (0, 1, 2) and (2, 1, 3), first goes
    // from 0 0 1 2 2 1 to 0 0 1 3 5 6 and ends as 0 1 3 5 6 6; vertex 1 owns entries 1 and 2.
    first.assign((size_t)vertices + 2, 0);
    // Counting sort by vertex; a triangle naming one vertex twice is listed once.
    auto forEachCorner = [this](auto f) {
        for (int t = 0; t < numTris; ++t) {
            const unsigned short a = index[3 * t], b = index[3 * t + 1], c = index[3 * t + 2];
            f(t, a);
            if (b != a)
                f(t, b);
            if (c != a && c != b)
                f(t, c);
        }
    };
    forEachCorner([this](int, unsigned short v) { ++first[(size_t)v + 2]; });
    for (size_t v = 2; v < first.size(); ++v)
        first[v] += first[v - 1];
    byVertex.assign((size_t)first.back(), 0);
    forEachCorner([this](int t, unsigned short v) { byVertex[(size_t)first[(size_t)v + 1]++] = t; });
}

std::vector<int> eTriStripifier::neighbours(int t) const
{
    std::vector<int> out;
    for (int j = 0; j < 3; ++j) {
        const unsigned short v = index[3 * t + j];
        // A triangle sharing an edge with t is gathered twice, and t itself turns up too, hence
        // the clean-up below.
        out.insert(out.end(), byVertex.begin() + first[v], byVertex.begin() + first[(size_t)v + 1]);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    out.erase(std::remove(out.begin(), out.end(), t), out.end());
    return out;
}

template <class Match>
int eTriStripifier::findNext(unsigned short x, unsigned short y, bool full, const char* message, int& rotation,
                             Match match)
{
    // A match must contain both x and y, so searching the shorter of their two lists is enough.
    const int xn = first[(size_t)x + 1] - first[x], yn = first[(size_t)y + 1] - first[y];
    const unsigned short v = xn <= yn ? x : y;
    for (int i = first[v]; i < first[(size_t)v + 1]; ++i) {
        const int n = byVertex[(size_t)i];
        if (used[(size_t)n])
            continue;
        for (int k = 0; k < 3; ++k) {
            if (!match(corner(n, k, 0), corner(n, k, 1), corner(n, k, 2)))
                continue;
            // A match found for a full strip is logged but not taken; the search goes on and ends
            // in -1.
            if (full) {
                std::clog << message << '\n';
                break;
            }
            rotation = k;
            return n;
        }
    }
    return -1;
}

eRef<eTriStripifier::Strip> eTriStripifier::findTriStrip(int t, int r)
{
    eRef<Strip> s = new Strip;
    for (int j = 0; j < 3; ++j)
        s->ring[j] = corner(t, r, j);
    s->vertexCount = 3;
    s->triangleCount = 1;
    s->triangles[0] = t;
    used[(size_t)t] = 1;

    auto add = [&](int n) {
        s->triangles[s->triangleCount++] = n;
        ++s->vertexCount;
        used[(size_t)n] = 1;
    };

    // Forwards: the next triangle continues the edge the strip ends with.
    unsigned short A = s->ring[0], B = s->ring[1], C = s->ring[2];
    for (;;) {
        // Winding alternates along a strip: after (0, 1, 2) the next triangle must read (2, 1, 3)
        // and the one after it (2, 3, 4), which leaves 0 1 2 3 4 in the ring.
        const bool odd = s->triangleCount & 1;
        int k = 0;
        const int n = findNext(odd ? B : C, odd ? C : A, s->vertexCount >= kMaxVertices,
                               "eTriStripifier::main(): max strip vertices (fwd) ", k,
                               [&](unsigned short a, unsigned short b, unsigned short) {
                                   return odd ? B == b && C == a : C == b && A == a;
                               });
        if (n < 0)
            break;
        A = corner(n, k, 0), B = corner(n, k, 1), C = corner(n, k, 2);
        s->ring[s->vertexCount] = C;
        add(n);
    }

    // Backwards from the start triangle.
    unsigned short F1 = s->ring[0], F2 = s->ring[1];
    for (;;) {
        const bool odd = s->backCount & 1;
        int k = 0;
        const int n = findNext(F1, F2, s->vertexCount >= kMaxVertices,
                               "eTriStripifier::main(): max strip vertices (bkw) ", k,
                               [&](unsigned short a, unsigned short b, unsigned short c) {
                                   return odd ? F2 == b && F1 == c : F2 == c && F1 == a;
                               });
        if (n < 0)
            break;
        const unsigned short a = corner(n, k, 0), b = corner(n, k, 1);
        // Vertices in front fill the ring from its end downwards. Before (0, 1, 2), triangle (0,
        // 5, 1) stores 5 in the last slot and (6, 5, 0) stores 6 below it, so the strip reads 6 5
        // 0 1 2.
        s->ring[kMaxVertices - 1 - s->backCount] = odd ? a : b;
        ++s->backCount;
        add(n);
        F1 = a, F2 = b;
    }

    // The marks only kept this try from taking a triangle twice; main sets them again for the
    // winner. This has to come before the trim below, or the dropped triangle would stay marked.
    for (int i = 0; i < s->triangleCount; ++i)
        used[(size_t)s->triangles[i]] = 0;
    // An odd number in front would start the strip at an odd position and
    // flip every triangle's winding.
    if (s->backCount & 1) {
        --s->backCount;
        --s->vertexCount;
        --s->triangleCount;
    }
    return s;
}

void eTriStripifier::main()
{
    buildAdjacency();
    total = 0;
    strips.clear();
    for (int t = 0; t < numTris; ++t) {
        if (used[(size_t)t])
            continue;
        eRef<Strip> best = findTriStrip(t, 0);
        for (int r = 1; r < 3; ++r) {
            eRef<Strip> s = findTriStrip(t, r);
            // On a tie the earlier rotation stays. Each candidate holds t, which is never the
            // triangle trimmed, so t is used up whichever wins.
            if (s->triangleCount > best->triangleCount)
                best = s;
        }
        for (int i = 0; i < best->triangleCount; ++i)
            used[(size_t)best->triangles[i]] = 1;
        total += best->vertexCount;
        strips.push_back(best);
    }
}
