// eEnemyMapUpgrader: rebuilds a small area of a walk map around its actor
// while the game runs, for things that change the walkable space (a barrier
// that opens, scenery that moves away). On "regenerateMap" it finds a
// passable start cell in the area and floods the area cell by cell with a
// ground trace and a space probe, one cell a frame, then pauses a frame and
// smooths the costs in place. The cells as they were at begin go back at
// restart and at end. All upgraders share one list of the scene's walk maps.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "script/Gadget.h"

#include <vector>

class eNPCMap;
class eNode;
class eScene;

class eEnemyMapUpgrader : public Gadget {
    E_TYPE(eEnemyMapUpgrader)
    E_HANDLER()
public:
    enum : int { AREA_WIDTH_KEY = 1, AREA_HEIGHT_KEY };
    enum Phase : int { IDLE = 0, START_WANTED, FLOODING, PAUSE, SMOOTHING, FINISHED };
    // The start cell while none is found.
    static constexpr int NO_CELL = 65535;
    // Twice the widest map: a larger area covers no more cells.
    static constexpr int MAX_AREA = 512;

    // A cell as saved: its first byte (cost, kind, mark) and floor height.
    struct SavedCell {
        unsigned char bits;
        short floorHeight;
    };

    // The map worked on; null while inert. Reads null once the map is gone.
    eWeakRef<eNPCMap> map;
    // Flood marks, areaWidth × areaHeight.
    std::vector<unsigned char> marks;
    int areaHeight = 6;
    int areaWidth = 6;
    // The area's cells at begin, element i + areaWidth × j.
    std::vector<SavedCell> backup;
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    // The flood's work stack: column, row (as floats) and floor z.
    eArray<ePoint3> pending;
    int phase = IDLE;
    int startCellX = NO_CELL, startCellY = NO_CELL;
    // The cell around which the backup was taken: the write-back goes there,
    // wherever the actor has moved since.
    int beginCellX = 0, beginCellY = 0;

    eEnemyMapUpgrader();
    ~eEnemyMapUpgrader() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // Phase 1: the start cell and the first point of the flood. False when
    // the area holds no passable cell (or the actor has no cell).
    bool findStartPoint();
    // Phase 2: one point taken from the work stack, its four neighbours
    // probed. False when no work is left.
    bool regenerateMap();
    // Phase 4: the area's running-mean smoothing, in place.
    void smooth();

    // The walk maps all upgraders share, and whether they were looked up.
    static eArray<eRef<eNPCMap>> maps;
    static bool initialized;
    // Lets the shared list go: the level's maps must not outlive it.
    static void releaseMaps();

private:
    // The cell under the actor's world position; false when it is off the map.
    bool actorCell(int& ix, int& iy) const;
    // The cell of the flood entered with q.z from the cell before: probes it,
    // writes it, and true when it can be walked (q.z is then its floor).
    bool probe(int column, int row, ePoint3& q);
    // Writes the backup into the area around the begin cell and drops the
    // work stack.
    void writeBack();
    // The scene the shared list was built from.
    static eWeakRef<eNode> mapsScene;
};

extern unsigned eEnemyMapUpgrader_ClassID;
