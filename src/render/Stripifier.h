// eTriStripifier: turns an indexed triangle list into triangle strips. Greedy:
// for each triangle not yet in a strip, a strip is grown from it forwards and
// then backwards through unused neighbours whose shared edge has the right
// winding, from each of its three rotations; the strip with the most
// triangles (the lowest rotation on a tie) is kept. Strips hold at most 200
// vertices. Every triangle keeps its winding: in strip s, triangle k is
// (s[k], s[k+1], s[k+2]) for even k and (s[k+1], s[k], s[k+2]) for odd k.
#pragma once

#include <cstddef>
#include <vector>

#include "core/lang.h"

class eTriStripifier {
public:
    static constexpr int kMaxVertices = 200;
    static constexpr int kMaxTriangles = kMaxVertices - 2;

    class Strip : public eRefCounter {
    public:
        int vertexCount = 0;
        // Vertices added in front of the start triangle.
        int backCount = 0;
        // Vertices added at the end go to 0, 1, 2 ...; those added in front
        // to 199, 198 ...
        unsigned short ring[kMaxVertices] = {};
        int triangleCount = 0;
        // In the order they were added.
        int triangles[kMaxTriangles] = {};

        // Vertex k of the strip in order, k below vertexCount.
        unsigned short vertex(int k) const { return ring[(kMaxVertices - backCount + k) % kMaxVertices]; }
    };

    // indices: three per triangle; every index must be below vertexCount.
    eTriStripifier(const unsigned short* indices, int triangleCount, int vertexCount);

    // Builds the adjacency and the strips.
    void main();
    void buildAdjacency();
    eRef<Strip> findTriStrip(int triangle, int rotation);

    int numStrips() const { return (int)strips.size(); }
    eRef<Strip> getStrip(int i) const { return strips[(std::size_t)i]; }
    // Vertices of all chosen strips.
    int totalVertices() const { return total; }
    // The triangles sharing at least one vertex with t, in increasing order
    // (after buildAdjacency).
    std::vector<int> neighbours(int t) const;

private:
    const unsigned short* index;
    int numTris;
    int numVerts;
    // Set while a triangle is in a strip being grown, and for good once it is
    // in a chosen strip.
    std::vector<unsigned char> used;
    // Adjacency by shared vertex, held per vertex: the triangles using vertex
    // v are byVertex[first[v]] .. byVertex[first[v + 1] - 1], increasing. The
    // neighbours of a triangle are the union of its corners' lists; growth
    // only looks for triangles holding a given edge, and scanning the shorter
    // corner list finds them in the same order as scanning the union would,
    // without keeping a list per triangle (a fan's would be quadratic).
    std::vector<int> first;
    std::vector<int> byVertex;
    int total = 0;
    std::vector<eRef<Strip>> strips;

    unsigned short corner(int t, int rotation, int j) const { return index[3 * t + (rotation + j) % 3]; }
    // The first unused triangle (in increasing order) holding the edge x-y,
    // with the first rotation r whose corners (a, b, c) pass match; -1 when
    // none. With full set, each such triangle is refused with the message and
    // none is returned.
    template <class Match>
    int findNext(unsigned short x, unsigned short y, bool full, const char* message, int& rotation, Match match);
};
