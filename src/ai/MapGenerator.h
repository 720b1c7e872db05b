// Walk map generation at level load: every NPC walk map of a scene is
// rebuilt from the level's collision geometry. A flood from the map's start
// point probes cell after cell with a vertical ground trace and a standing
// cylinder, through the map's own broad-phase box moved to each probe, and
// records where creatures can walk, at which floor height, and which cells
// are walls, drops or never reached. The probes are also the run-time
// upgrader's: the helpers below are shared.
#pragma once

#include "collision/QueryShapes.h"
#include "core/Array.h"
#include "core/Point.h"
#include <cstdint>
#include "game/hero/checkers.h"

class eALBox;
class eNode;
class eNPCMap;
class eTriMesh;

// The surface type of water that kills: never ground to stand on.
constexpr int kKillWaterSurface = 0x30000009;

// A ground hit a creature can stand on: something was hit, and it is not
// water that kills.
inline bool isValidGround(int surface)
{
    return surface != -1 && surface != kKillWaterSurface;
}

// The ground under from: probe is reset and traced from `from` down depth
// units, both thresholds at from.z, no surface skipped, nodes with
// no-collision bit 0x40 ignored, over the colliders box lists. Its ground
// record is the answer.
void traceGround(eVerticalTrace& probe, eALBox* box, const ePoint3& from, float depth);

// A cell's floor height for the world height z over a box whose middle
// height is middle: half the difference, truncated (clamped to the cell's 16
// bits with a warning).
int16_t floorHeightOf(float z, float middle);

// The generator's space probe: an upright cylinder that passes through water
// (meshes whose surface type has bit 0x10000000); everything else blocks it
// as it blocks its base.
class eCylinderIA : public eCylinderIsectAction {
public:
    int processMesh(eTriMesh* mesh) override;
};

// Runs query as an upright cylinder of this radius and height centred at
// centre, nodes with no-collision bit 0x40 ignored, over the colliders box
// lists; true when something is in the way.
bool spaceBlocked(eCylinderIsectAction& query, eALBox* box, float radius, float height, const ePoint3& centre);

// Builds one map; made on the stack for one generation.
class eMapGenerator {
public:
    eNPCMap* map;
    // The flood's work stack: cell centres (x, y) at their floor (z).
    eArray<ePoint3> pending;
    float cellSize = 0.0f;
    // The middle of the map's box when the generation starts.
    ePoint3 centre{0.0f, 0.0f, 0.0f};
    // The no-collision masks of the map's child actors, in child order.
    eArray<unsigned short> savedMasks;
    eVerticalTrace groundProbe;
    // The map's probe half-width (also the cylinder's radius) and height.
    const float* shape = nullptr;

    explicit eMapGenerator(eNPCMap* map) : map(map) {}

    // Floods the map from start, crops it to what the flood reached, walls in
    // the rest and lays the cost bands along the walls.
    void generateMap(ePoint3& start);
    // Probes the cell under q entered from the floor point from: true when a
    // creature can stand there, with q.z moved to its floor.
    bool checkPos(ePoint3* q, ePoint3 from);

private:
    // The ground probe from p down depth units through the map's box.
    bool groundAt(const ePoint3& p, float depth);
    // The space probe standing on z at q's x and y.
    bool blockedAbove(const ePoint3& q, float z);

public:
    // Step 11 of generateMap: the flood's marks cleared; every cell it never
    // reached walled in as kind 5 at the mean height of its neighbours.
    void finishCells();
};

// Resets and regenerates every walk map below root, root included, printing
// each map's progress line.
void regenerateNPCMaps(eNode* root);
