// eNPCMap: the navigation grid of one area of a level. A group node whose
// children are the creatures that move in the area, with the area's
// navigation points first among them. Over an axis-aligned box it lays a
// grid of square cells, each telling how costly it is to cross, what kind of
// ground it is and at what height its floor lies. The generator rebuilds the
// grid at every level load; the queries of the walkers, the path finder and
// the steering code read it.
#pragma once

#include "ai/groupManager.h"
#include "core/Array.h"
#include "core/Point.h"
#include "scene/Group.h"

#include <cstdint>
#include <vector>

class Actor;
class eNaviPoint;

// One cell, 4 bytes: byte 0 holds the cost nibble, the kind (3 bits) and the
// generator's visited mark; byte 1 is spare; then the signed floor height in
// units of 2 from the middle height of the map's box.
struct eNPCMapCell {
    uint8_t bits = 0;
    uint8_t spare = 0;
    int16_t floorHeight = 0;

    static constexpr int kWall = 15;
    static constexpr int kResetHeight = -512;
    // Kinds.
    static constexpr int kProbed = 0;
    static constexpr int kFromData = 3;
    static constexpr int kNoGround = 4;
    static constexpr int kUnreached = 5;

    int cost() const { return bits & 0x0F; }
    int kind() const { return (bits >> 4) & 0x07; }
    bool visited() const { return (bits & 0x80) != 0; }
    // 15 while visited, else the cost.
    int value() const { return visited() ? kWall : cost(); }
    bool passable() const { return value() < kWall; }

    void setCost(int c) { bits = uint8_t((bits & 0xF0) | (c & 0x0F)); }
    void setKind(int k) { bits = uint8_t((bits & 0x8F) | ((k & 0x07) << 4)); }
    void setVisited(bool v) { bits = uint8_t(v ? (bits | 0x80) : (bits & 0x7F)); }
};
static_assert(sizeof(eNPCMapCell) == 4);

// A floor height in cell units (half the height above the box's middle),
// truncated toward zero and clamped to the cell's 16 bits, with a "WARNING: "
// line when it had to be (a box taller than the unit allows; NaN gives 0).
int16_t eNPCMap_clampHeight(float units);

class eNPCMap : public eGroup {
    E_TYPE(eNPCMap)
public:
    static constexpr int kMaxSide = 256;

    bool generated = false;
    int width = 1;
    int height = 1;
    float cellSize = 60.0f;
    float cellShape[2] = {0.0f, 0.0f};
    std::vector<eNPCMapCell> cells;
    eBox3 box{ePoint3(0, 0, 0), ePoint3(0, 0, 0)};
    // Embedded, as the record writes it in place: lives as long as the map;
    // never hold it by a counted reference.
    eGroupManager groupManager;
    std::vector<int> intList;
    int naviPointCount = 0;
    ePoint3 mapStartPoint{0.0f, 0.0f, 0.0f};
    std::vector<ePoint4> obstacles;

    eNPCMap();
    ~eNPCMap() override;

    // Versions 67, 73, 75 and 93 add the group, the navigation point count,
    // the start point and the generated flag. Bad sizes, a bad cell size,
    // more points than children or a non-point among them are fatal data
    // errors naming the map.
    void serialize(eArchive& ar) override;
    // The record's fields after eGroup's (the children must be in place).
    void serializeOwnFields(eArchive& ar);
    void update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved) override;
    // The grid's debug view while debug key 63 is toggled on.
    void innerDraw(eDrawContext* dc) override;
    // Drops every obstacle.
    void restart(eAnimate* anim) override;
    // Navigation points go first and are counted; actors go where asked;
    // anything else is appended.
    void attachChild(eNode* child, int index) override;
    void detachChild(eNode* child) override;
    virtual void recomputeBoxBound() {}

    // Grid access and conversions.
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    float getCellSize() const { return cellSize; }
    const float* getCellShape() const { return cellShape; }
    const eBox3& getBox() const { return box; }
    // Fatal outside the grid.
    eNPCMapCell& getCell(int ix, int iy);
    const eNPCMapCell& getCell(int ix, int iy) const;
    bool isCellOnGrid(int ix, int iy) const { return ix >= 0 && ix < width && iy >= 0 && iy < height; }
    // Only x and y decide; bounds inclusive.
    bool isPointOnMap(ePoint3 p) const;
    // False, outputs untouched, off the map. A point on a far face lies in
    // the last column or row.
    bool getMapPos(int& ix, int& iy, ePoint3 p) const;
    eNPCMapCell* getCell(ePoint3 p);
    bool canEnter(ePoint3 p) const;
    // The cell's centre at its floor height; fatal outside the grid.
    ePoint3 getWorldPos(int ix, int iy) const;
    // The middle height of the box, from which floor heights count.
    float middleZ() const { return (box.min.z + box.max.z) / 2.0f; }

    // Children and navigation points.
    // Fatal outside 0 .. count - 1.
    eNaviPoint* getNaviPoint(int i) const;
    eNaviPoint* getNaviPoint(const eString& name) const;
    int getNumNaviPoints() const { return naviPointCount; }
    void setMapStartPoint(ePoint3 p) { mapStartPoint = p; }
    ePoint3 getMapStartPoint() const { return mapStartPoint; }
    eGroupManager& getGroupManager() { return groupManager; }
    Actor* isActorInRange(Actor* self, eString kind, float range, float maxHeight, bool onlyVisible);

    // Obstacles: spheres (centre x, y, z, radius) placed at run time.
    void addObstacle(ePoint4 q);
    // Removes the first within 1 unit of p; fatal when none is.
    void removeObstacle(ePoint3 p);
    bool checkObstacleCollision(ePoint3 p) const;

    // Grid maintenance (the generator's).
    void reset();
    void smooth();
    void crop();

    // Steering and tracing.
    ePoint3 getForceFieldVector(ePoint3 p, int radius, bool withObstacles) const;
    ePoint3 getBoundForceVector(ePoint3 p) const;
    ePoint3 getSeparationVector(Actor* self, Actor* other, float scale) const;
    bool canTrace(ePoint3 a, ePoint3 b, int limit, float lineWidth) const;
    // a and b in grid units; samples off the grid are blocked.
    bool traceLine(ePoint3 a, ePoint3 b, int limit, float lineWidth) const;

    // The map's name for messages.
    const char* nameForMessages() const;
};

extern unsigned eNPCMap_ClassID;
