/*
 * Searches a walk map for a track between two cells, working on an array of nodes laid out like
 * the grid, so a node's cell follows from its place in the array. initSearch has to come first;
 * generatePath then goes on from the kept open queue, closed list and nodes for as long as it
 * returns 2. Once it returns 1, getTrack follows the parent links from goal to start. Both lists
 * point into the node array, so they must be emptied whenever it is cleared or replaced.
 */
#include "ai/aStar.h"

#include "ai/enemyMap.h"
#include "core/Archive.h"
#include "core/Logf.h"

#include <cstdlib>
#include <cstring>

E_REGISTER_CLASS(eAStar, 0x12ab200, eRefCounter, &eObject::handler)

eAStar::eAStar() = default;

eAStar::eAStar(eNPCMap* m)
{
    setGrid(m);
}

eAStar::~eAStar()
{
    std::free(nodes);
}

void eAStar::setGrid(eNPCMap* m)
{
    map = m;
    std::free(nodes);
    nodes = nullptr;
    width = height = 0;
    if (m) {
        // Cells are stored in 8 bits a coordinate.
        if (m->getWidth() > kMaxSide || m->getHeight() > kMaxSide)
            errorf("Enemy map too large !");
        width = m->getWidth();
        height = m->getHeight();
        nodes = static_cast<eAstarNode*>(std::calloc(std::size_t(width) * std::size_t(height), sizeof(eAstarNode)));
    }
    cursor = nullptr;
}

void eAStar::clearLists()
{
    closed.empty();
    open.empty();
}

void eAStar::serialize(eArchive& ar)
{
    eRefCounter::serialize(ar);
    // The map goes through a local pointer, and on loading setGrid takes it, so that map, size and
    // nodes change together.
    eNPCMap* m = map.get();
    ar.serializeObject(m);
    ar.swap1(&goalX);
    ar.swap1(&goalY);
    ar.swap1(&startX);
    ar.swap1(&startY);
    if (ar.isLoading()) {
        // No search in progress survives loading.
        clearLists();
        setGrid(m);
    }
}

int eAStar::metric(int x1, int y1, int x2, int y2)
{
    return std::abs(x1 - x2) + std::abs(y1 - y2);
}

// A goal 3 columns and 2 rows away gives 10. With steps as cheap as 1 this can exceed the real
// remaining cost, so the track found need not be the cheapest.
int eAStar::getHeuristic(unsigned x, unsigned y)
{
    return 2 * metric(int(x), int(y), goalX, goalY);
}

// Between neighbours the metric is 1: entering a cell of value 0 costs 1, one of value 4 costs 5.
// The + 1 keeps free cells from costing nothing.
int eAStar::getCost(unsigned x1, unsigned y1, unsigned x2, unsigned y2)
{
    return metric(int(x1), int(y1), int(x2), int(y2)) * (cellValue(int(x2), int(y2)) + 1);
}

// The bounds come first, so the map is not asked for a cell off the grid.
bool eAStar::isAreaValid(int x, int y)
{
    return x >= 0 && x < width && y >= 0 && y < height && cellValue(x, y) != eNPCMapCell::kWall;
}

int eAStar::cellValue(int x, int y) const
{
    return map->getCell(x, y).value();
}

const eAstarNode& eAStar::getNode(int x, int y) const
{
    if (x < 0 || x >= width || y < 0 || y >= height)
        errorf("eAStar: cell (%d, %d) is outside the %d x %d search grid.", x, y, width, height);
    return nodes[x + width * y];
}

void eAStar::initSearch(unsigned sx, unsigned sy, unsigned gx, unsigned gy)
{
    // The generator and the upgrader may have resized the map since the
    // search was built or loaded: the nodes follow the map's grid.
    if (map && (map->getWidth() != width || map->getHeight() != height))
        setGrid(map);
    if (!map || sx >= unsigned(width) || sy >= unsigned(height) || gx >= unsigned(width) || gy >= unsigned(height))
        errorf("eAStar::initSearch: cells (%u, %u) and (%u, %u) are not both on the %d x %d map.", sx, sy, gx, gy,
               width, height);
    goalX = uint8_t(gx);
    goalY = uint8_t(gy);
    startX = uint8_t(sx);
    startY = uint8_t(sy);
    clearLists();
    std::memset(static_cast<void*>(nodes), 0, std::size_t(width) * std::size_t(height) * sizeof(eAstarNode));
    cursor = nullptr;
    eAstarNode& s = node(sx, sy);
    s.g = 0;
    s.h = getHeuristic(sx, sy);
    s.open = true;
    s.closed = false;
    open.put(&s);
    found = false;
}

// The budget is tested after each expansion, so even a budget of 0 expands one node.
int eAStar::generatePath(int budget)
{
    // A map that died, or a search never started, has no track.
    if (!map || !nodes || map->getWidth() != width || map->getHeight() != height)
        return 0;
    if (cellValue(startX, startY) == eNPCMapCell::kWall || cellValue(goalX, goalY) == eNPCMapCell::kWall)
        return 0;
    int n = 0;
    for (;;) {
        if (open.isEmpty())
            return 0;
        // The goal is tested when it leaves the queue, not when it enters, so a cheaper way found
        // meanwhile can still replace its parent.
        eAstarNode* best = open.get();
        if (best == &node(goalX, goalY)) {
            cursor = best;
            found = true;
            trackSteps = 0;
            return 1;
        }
        expand(best);
        best->open = false;
        best->closed = true;
        // The remembered slot lets expand take the node out again without a search.
        best->closedSlot = closed.add(best);
        if (++n >= budget)
            return 2;
    }
}

void eAStar::expand(eAstarNode* n)
{
    const int x = int(cellX(n));
    const int y = int(cellY(n));
    static constexpr int kSteps[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
    for (const auto& step : kSteps) {
        const int nx = x + step[0];
        const int ny = y + step[1];
        if (!isAreaValid(nx, ny))
            continue;
        const int32_t newG = n->g + getCost(unsigned(x), unsigned(y), unsigned(nx), unsigned(ny));
        eAstarNode& m = node(unsigned(nx), unsigned(ny));
        // A cleared node has g 0 and would look cheaper than any route, so g counts only once the
        // node is open or closed.
        if (m.g <= newG && (m.open || m.closed))
            continue;
        m.parentX = uint8_t(x);
        m.parentY = uint8_t(y);
        m.g = newG;
        m.h = getHeuristic(unsigned(nx), unsigned(ny));
        if (m.closed) {
            // The list's last element takes the freed slot.
            m.closed = false;
            eAstarNode* last = closed.pop();
            if (last != &m) {
                closed[m.closedSlot] = last;
                last->closedSlot = m.closedSlot;
            }
        }
        if (!m.open) {
            open.put(&m);
            m.open = true;
        }
    }
}

bool eAStar::getTrack(eMapPos* out)
{
    if (!cursor)
        return false;
    const unsigned x = cellX(cursor);
    const unsigned y = cellY(cursor);
    out->x = uint8_t(x);
    out->y = uint8_t(y);
    if (x == startX && y == startY)
        return false;
    // On a 4 x 3 grid the twelfth step gives up; a track of 12 cells needs only 11.
    if (++trackSteps >= width * height) {
        cursor = nullptr;
        return false;
    }
    cursor = &node(cursor->parentX, cursor->parentY);
    return true;
}
