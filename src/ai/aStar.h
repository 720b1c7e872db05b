// A* search over a walk map's grid: four side neighbours, a step costing the
// entered cell's value + 1, twice the Manhattan distance as the estimate. The
// search runs in slices of a node budget so that it can spread over frames.
#pragma once

#include "ai/ePQueue.h"
#include "core/Array.h"
#include "core/lang.h"

#include <cstdint>

class eNPCMap;
class Actor;

// A cell position as the search stores it: 8 bits a coordinate.
struct eMapPos {
    uint8_t x;
    uint8_t y;
};

class eAStar : public eRefCounter {
    E_TYPE(eAStar)
public:
    // Maps wider or higher than this cannot be addressed by 8-bit cells.
    static constexpr int kMaxSide = 256;

    eAStar(); // for the archive: no map, no nodes
    explicit eAStar(eNPCMap* map);
    ~eAStar() override;
    eAStar(const eAStar&) = delete;
    eAStar& operator=(const eAStar&) = delete;

    void serialize(eArchive& ar) override;

    virtual int metric(int x1, int y1, int x2, int y2);
    virtual int getHeuristic(unsigned x, unsigned y);
    virtual int getCost(unsigned x1, unsigned y1, unsigned x2, unsigned y2);
    virtual bool isAreaValid(int x, int y);

    void initSearch(unsigned sx, unsigned sy, unsigned gx, unsigned gy);
    // 0 no track, 1 track found, 2 budget used up (call again).
    int generatePath(int budget);
    // The found track from the goal back: true while more cells follow, false
    // with the start cell (or, with no track, false and out unchanged).
    bool getTrack(eMapPos* out);

    eNPCMap* getMap() const { return map.get(); }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // The search node of a cell inside the grid; anything else is fatal.
    const eAstarNode& getNode(int x, int y) const;

    ePQueue open;
    eArray<eAstarNode*> closed;
    // Not counted (the map owns the searchers' actors), but cleared when the
    // map dies so that a late search finds no map instead of a freed one.
    eWeakRef<eNPCMap> map;
    eAstarNode* cursor = nullptr;
    int width = 0;
    int height = 0;
    uint8_t goalX = 0, goalY = 0;
    uint8_t startX = 0, startY = 0;
    bool found = false;
    eWeakRef<Actor> owner; // set by the path finder; the search never reads it

private:
    void setGrid(eNPCMap* m);
    void clearLists();
    eAstarNode& node(unsigned x, unsigned y) { return nodes[x + unsigned(width) * y]; }
    unsigned cellX(const eAstarNode* n) const { return unsigned(n - nodes) % unsigned(width); }
    unsigned cellY(const eAstarNode* n) const { return unsigned(n - nodes) / unsigned(width); }
    int cellValue(int x, int y) const;
    void expand(eAstarNode* n);

    eAstarNode* nodes = nullptr;
    // getTrack steps since the track was found: a track never has more cells
    // than the grid, so the walk stops there whatever the parent links say.
    int trackSteps = 0;
};

extern unsigned eAStar_ClassID;
