// What every triangle test of a mesh starts with: the triangle's corners by
// its code, carried into world space, and the rejection of triangles with
// coincident corners.
#pragma once

#include "core/Point.h"
#include "core/SRP.h"

#include <cstdint>
#include <cstring>

class eTriMesh;

// Per-coordinate distance under which two corners count as one.
constexpr float kCoincident = 1e-6f;

// The corners of triangle code tri (parity flag honoured: t, t + 2, t + 1)
// from the mesh's current position array, each carried through the matrix of
// placement (eSRP::toMatrix4), in the decoded order.
void triWorldCorners(eTriMesh* mesh, const eSRP& placement, int tri, ePoint3 out[3]);

// True when some pair, compared (a, b), (b, c), (a, c), differs by at most
// 1e-6 in each of x, y and z.
bool triCoincident(const ePoint3& a, const ePoint3& b, const ePoint3& c);

// Whether the triangle memos below keep what they work out; off, every visit
// works it out afresh (the path the memos are checked against).
inline bool& triMemoOff()
{
    static bool off = false;
    return off;
}
inline bool triMemoEnabled()
{
    return !triMemoOff();
}
inline void setTriMemoEnabled(bool on)
{
    triMemoOff() = !on;
}

// What a query works out from one triangle placed in one frame (its planes,
// its corners carried into world space), kept for the next visit: the
// sub-steps of a move and the queries of a frame meet the same triangles
// again. An entry answers only for the same corner values and the same frame,
// compared bit for bit, so it can never be stale, whatever moved or was
// edited; the slot is chosen by where the corners were read, so triangles
// sharing one only work theirs out more often. A fixed table: nothing is
// allocated. One game thread uses it.
template <class Frame, class Value, unsigned Slots>
class eTriMemo {
    static_assert((Slots & (Slots - 1)) == 0, "a power of two");

public:
    struct Entry {
        ePoint3 corners[3];
        Frame frame;
        bool built;
        Value value;
    };

    // The entry for the corners positions[v[0..2]] (their values in
    // corners) in frame; found says whether it already holds their value,
    // else the caller fills entry.value.
    Entry& find(const ePoint3* positions, const int v[3], const ePoint3 corners[3], const Frame& frame, bool& found)
    {
        const auto at = reinterpret_cast<uintptr_t>(positions);
        const unsigned h = unsigned(at >> 4 ^ at >> 20) ^ unsigned(v[0]) * 0x9E3779B1u ^ unsigned(v[1]) * 0x85EBCA77u ^
                           unsigned(v[2]) * 0xC2B2AE3Du;
        Entry& e = entries[(h ^ h >> 15) & (Slots - 1)];
        // Corner by corner: a caller's corners were just copied in one by one,
        // and a comparison reading across two of those stores would wait on
        // them.
        found = e.built && triMemoEnabled() && std::memcmp(&e.corners[0], &corners[0], sizeof corners[0]) == 0 &&
                std::memcmp(&e.corners[1], &corners[1], sizeof corners[1]) == 0 &&
                std::memcmp(&e.corners[2], &corners[2], sizeof corners[2]) == 0 &&
                std::memcmp(&e.frame, &frame, sizeof frame) == 0;
        if (!found) {
            std::memcpy(e.corners, corners, sizeof e.corners);
            std::memcpy(&e.frame, &frame, sizeof frame);
            e.built = true;
        }
        return e;
    }

private:
    Entry entries[Slots] = {};
};
