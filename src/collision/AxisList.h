// The sorted endpoint lists of the broad phase: one doubly linked list per
// axis, holding the two endpoints of every attached box's interval on that
// axis between two guards at -1e15 and +1e15. Moving an endpoint is an
// insertion sort; each time a minimum and a maximum of two boxes pass each
// other, that pair's bit for the axis flips (eALBox::toggle).
#pragma once

#include "core/Array.h"

class eALBox;
class eArchive;
class eCollisionMgr;

// One endpoint.
class eAABBCoord {
public:
    eAABBCoord* next = nullptr;
    eAABBCoord* prev = nullptr;
    float coord = 0.0f;
    short id = -1;              // the owner box's id; -1 in the guards
    unsigned char isMax = 0;    // 0 minimum, 1 maximum
    unsigned char axis = 0;     // 0 x, 1 y, 2 z
    // Link codes read from an archive, turned into links by postLoadFixup:
    // -1 head guard, 1 tail guard, n + 2 the maximum and -(n + 2) the minimum
    // of box n; 0 no link.
    int prevCode = 0, nextCode = 0;

    eAABBCoord() = default;
    eAABBCoord(const eAABBCoord&) = delete;
    eAABBCoord& operator=(const eAABBCoord&) = delete;
    // Links the neighbours to each other.
    ~eAABBCoord() { unlink(); }

    // Moves the endpoint to the value through the lists of the manager whose
    // table holds the boxes; a moved endpoint ends in front of equal ones.
    void sort(float value, eCollisionMgr& mgr);
    // The pair bookkeeping of one passing: counts a swap and, for endpoints
    // of two boxes, toggles the pair's bit for this endpoint's axis.
    void swap(eAABBCoord* other, eCollisionMgr& mgr);
    // Turns the two link codes into links within the list of the guards.
    void postLoadFixup(eArray<eALBox*>& table, eAABBCoord* head, eAABBCoord* tail);

    void unlink();
    void linkAfter(eAABBCoord* at);
    void linkBefore(eAABBCoord* at);
};

// The interval of one box on one axis.
class eAABBEdge {
public:
    eAABBCoord min, max;

    void setMin(float value, int axis);
    void setMax(float value, int axis);
    void sort(float lo, float hi, eCollisionMgr& mgr);
    void removeFromAxisList();
    // Links the minimum just before other's minimum and the maximum just
    // after other's maximum.
    void quickAttachToAxisList(eAABBEdge* other);
};

class eAxisList {
public:
    eAABBCoord* head;
    eAABBCoord* tail;

    eAxisList();
    eAxisList(const eAxisList&) = delete;
    eAxisList& operator=(const eAxisList&) = delete;
    // Checks the links ("cycle in axis list" is fatal), then frees the guards.
    ~eAxisList();

    // Inserts a detached edge, with the pair bookkeeping of every endpoint
    // passed.
    void add(eAABBEdge* edge, eCollisionMgr& mgr);
};

// Endpoint moves that changed a coordinate, and endpoints passed over; the
// frame statistics read and zero them.
extern int eAABBCoord_sort_callCount;
extern int eAABBCoord_swap_callCount;

// Archive records of an endpoint and of an edge (minimum, then maximum).
eArchive& operator<<(eArchive& ar, eAABBCoord& c);
eArchive& operator<<(eArchive& ar, eAABBEdge& e);
