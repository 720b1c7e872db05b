// The sorted endpoint lists of the broad phase: one array per axis, holding
// the two endpoints of every attached box's interval on that axis between two
// guards at -1e15 and +1e15. Moving an endpoint is an insertion sort.
//
// Two listed boxes overlap on an axis when the minimum of each lies before
// the maximum of the other, or (a flat box listing its maximum first) when
// neither does: every passing of a minimum and a maximum flips it. So the
// places of the endpoints say everything; when a minimum and a maximum pass
// each other on one axis, the places of the two boxes on the other axes say
// whether the pair's overlap begins or ends there.
//
// The array keeps each endpoint's coordinate, side and box id next to each
// other in eight bytes, so a move walks and shifts contiguous memory, eight
// endpoints to a cache line; the three lists of a manager share one table of
// places, a row of eAxisList::kRow per box id (which also names the box), so
// a passing reads one row of the box it passes.
#pragma once

#include "core/Array.h"

#include <vector>

class eALBox;
class eArchive;
class eAxisList;
class eCollisionMgr;

// One endpoint of a box.
class eAABBCoord {
public:
    float coord = 0.0f;
    short id = -1;              // the owner box's id
    unsigned char isMax = 0;    // 0 minimum, 1 maximum
    unsigned char axis = 0;     // 0 x, 1 y, 2 z
    eALBox* box = nullptr;      // the owner
    eAxisList* list = nullptr;  // the list holding the endpoint; null while detached
    // Link codes read from an archive, resolved by the manager's
    // postLoadFixup: -1 head guard, 1 tail guard, n + 2 the maximum and
    // -(n + 2) the minimum of box n; 0 no link.
    int prevCode = 0, nextCode = 0;

    eAABBCoord() = default;
    eAABBCoord(const eAABBCoord&) = delete;
    eAABBCoord& operator=(const eAABBCoord&) = delete;
    // Leaves its list.
    ~eAABBCoord() { unlink(); }

    // Moves the endpoint to the value through the lists of the manager; a
    // moved endpoint ends in front of equal ones.
    void sort(float value, eCollisionMgr& mgr);
    // Takes the endpoint out of its list.
    void unlink();
};

// The interval of one box on one axis.
class eAABBEdge {
public:
    eAABBCoord min, max;

    void setMin(float value, int axis);
    void setMax(float value, int axis);
    void sort(float lo, float hi, eCollisionMgr& mgr);
    // Asks for the list places of both endpoints ahead of a move, so that a
    // box's six reads from memory overlap.
    void prefetch() const;
    void removeFromAxisList();
    // Puts the minimum just before other's minimum and the maximum just
    // after other's maximum.
    void quickAttachToAxisList(eAABBEdge* other);
};

class eAxisList {
public:
    // One place of the list; the guards have id -1 (and no row).
    struct End {
        float coord;
        short id;
        unsigned char isMax;
    };
    std::vector<End> ends;
    // Row id holds the places of box id's minimum and maximum on axis a at
    // kRow id + 2 a and kRow id + 2 a + 1 (the head guard is place 0), -1
    // while it is not listed there, and in its last two words the box (set
    // whenever one of its endpoints is listed). Shared by a manager's three
    // lists.
    static constexpr int kRow = 8;
    static constexpr int kBoxWord = 6;
    static eALBox* boxOfRow(const int* row);
    std::vector<int>* places;
    unsigned char axis = 0;

    // A list with a table of its own, until a manager shares one.
    eAxisList();
    eAxisList(const eAxisList&) = delete;
    eAxisList& operator=(const eAxisList&) = delete;
    // Detaches the endpoints still listed.
    ~eAxisList();

    // Endpoints between the guards, and the i-th of them.
    int count() const { return int(ends.size()) - 2; }
    eAABBCoord* at(int i) const;
    int place(const eAABBCoord* c) const { return (*places)[slot(c->id, axis, c->isMax)]; }
    static std::size_t slot(int id, int axis, int isMax)
    {
        return std::size_t(kRow * id + 2 * axis + isMax);
    }
    // Rows for ids up to id, new ones unlisted.
    void reserveRow(int id);

    // Inserts a detached edge, with the pair bookkeeping of every endpoint
    // passed.
    void add(eAABBEdge* edge, eCollisionMgr& mgr);
    // Puts a detached endpoint at place i (1 is just after the head guard)
    // without any bookkeeping.
    void insert(int i, eAABBCoord* c);
    void erase(eAABBCoord* c);
    // The archive link codes of an endpoint's neighbours.
    int prevCode(const eAABBCoord* c) const;
    int nextCode(const eAABBCoord* c) const;

private:
    std::vector<int> ownPlaces;
    void renumber(std::size_t from, std::size_t to);
    friend class eAABBCoord;
};

// The overlap bits (PAIR_X, PAIR_Y, PAIR_Z) of two boxes listed in the lists
// whose place table this is; 0 on an axis where either is not listed.
unsigned char listedOverlap(const std::vector<int>& places, int a, int b);

// Endpoint moves that changed a coordinate, and endpoints passed over; the
// frame statistics read and zero them.
extern int eAABBCoord_sort_callCount;
extern int eAABBCoord_swap_callCount;

// Archive records of an endpoint and of an edge (minimum, then maximum).
eArchive& operator<<(eArchive& ar, eAABBCoord& c);
eArchive& operator<<(eArchive& ar, eAABBEdge& e);
