// Walk maps drawn as text for the search and path tests: one character a
// cell, the first line being row 0, the grid laid from the world origin in
// cells of the given size with its floor at height 0.
#pragma once

#include "ai/enemyMap.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Cell = std::pair<int, int>;

struct AsciiMap {
    eRef<eNPCMap> map;
    Cell start{-1, -1};
    Cell goal{-1, -1};
};

// '.' cost 0, '0'-'9' and 'A'-'E' costs 0-14, '#' a wall (cost 15), 'v' a
// visited cell of cost 3, 'S' and 'G' the start and the goal on cost 0, 's'
// and 'g' the same on a visited cell.
inline AsciiMap makeMap(const std::vector<std::string>& rows, float cellSize = 60.0f)
{
    AsciiMap a;
    a.map = new eNPCMap;
    eNPCMap& m = *a.map;
    m.width = int(rows.at(0).size());
    m.height = int(rows.size());
    m.cellSize = cellSize;
    m.box = eBox3(ePoint3(0.0f, 0.0f, -100.0f),
                  ePoint3(float(m.width) * cellSize, float(m.height) * cellSize, 100.0f));
    m.cells.assign(std::size_t(m.width) * std::size_t(m.height), eNPCMapCell());
    for (int y = 0; y < m.height; ++y) {
        EXPECT_EQ(int(rows[y].size()), m.width) << "row " << y;
        for (int x = 0; x < m.width; ++x) {
            const char c = rows[y][x];
            eNPCMapCell& cell = m.getCell(x, y);
            if (c == '#') {
                cell.setCost(15);
            } else if (c == 'v') {
                cell.setCost(3);
                cell.setVisited(true);
            } else if (c >= '0' && c <= '9') {
                cell.setCost(c - '0');
            } else if (c >= 'A' && c <= 'E') {
                cell.setCost(10 + c - 'A');
            } else if (c == 'S' || c == 's') {
                a.start = {x, y};
                cell.setVisited(c == 's');
            } else if (c == 'G' || c == 'g') {
                a.goal = {x, y};
                cell.setVisited(c == 'g');
            } else {
                EXPECT_EQ(c, '.') << "at " << x << ", " << y;
            }
        }
    }
    return a;
}

// The centre of a cell on the floor.
inline ePoint3 centreOf(const eNPCMap& m, Cell c)
{
    return ePoint3((float(c.first) + 0.5f) * m.cellSize, (float(c.second) + 0.5f) * m.cellSize, 0.0f);
}
