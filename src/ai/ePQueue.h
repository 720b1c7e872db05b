// The A* search's open list: a singly linked list through the search nodes,
// kept in order of g + h as nodes are put in. A node whose g and h change
// while it is listed keeps its place: the list is never re-sorted.
#pragma once

#include <cstdint>

// One search node per map cell (see eAStar). g and h are 32-bit so that long
// costly tracks on a full-size map cannot wrap and corrupt the parent links.
struct eAstarNode {
    uint8_t parentX; // cell this node was reached from
    uint8_t parentY;
    bool open;       // in the open list
    bool closed;     // in the closed list
    int32_t g;       // cost from the start
    int32_t h;       // estimate to the goal
    int32_t closedSlot; // index in the closed list while closed
    eAstarNode* next;   // following node of the open list
};

class ePQueue {
public:
    // Inserts before the first listed node whose key is equal or greater, so
    // among equal keys the node put last is taken first.
    void put(eAstarNode* node);
    // Removes and returns the head; the caller checks isEmpty first.
    eAstarNode* get();
    bool isEmpty() const { return head == nullptr; }
    // Forgets the list without touching the nodes.
    void empty() { head = nullptr; }

    eAstarNode* head = nullptr;
};
