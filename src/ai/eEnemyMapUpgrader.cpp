/*
 * Rebuilds the walk map's cells around an actor when a script asks for it, and puts the old cells
 * back afterwards. begin picks the map under or near the actor and saves the area; the
 * "regenerateMap" message only sets the phase, and update then does the work in small steps: find
 * a start cell, flood from it, pause, smooth. restart and end write the saved cells back. The list
 * of the scene's maps is shared by all upgraders and is built by the first begin that finds it
 * missing or made for another scene.
 */
#include "ai/eEnemyMapUpgrader.h"

#include "ai/MapGenerator.h"
#include "ai/enemyMap.h"
#include "collision/ALBox.h"
#include "core/messages.h"
#include "scene/Ctrl.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <algorithm>
#include <cmath>

E_REGISTER_CLASS(eEnemyMapUpgrader, 0x3a5eb586, Gadget, &eEnemyMapUpgrader::handler)

static GadgetMembers upgraderMembers(
    &eEnemyMapUpgrader::_TypeInfo,
    {
        gadgetMember<&eEnemyMapUpgrader::areaWidth>(eEnemyMapUpgrader::AREA_WIDTH_KEY),
        gadgetMember<&eEnemyMapUpgrader::areaHeight>(eEnemyMapUpgrader::AREA_HEIGHT_KEY),
    });

// The references held here are dropped by releaseMaps or when begin builds the list anew.
eArray<eRef<eNPCMap>> eEnemyMapUpgrader::maps;
bool eEnemyMapUpgrader::initialized = false;
eWeakRef<eNode> eEnemyMapUpgrader::mapsScene;

namespace {

// The upgrader's space probe: the generator's cylinder, which passes through
// water, passing through the actors' collision cylinders and spheres too.
class eIA : public eCylinderIA {
public:
    int isectCylinderChecker(eCollisionCylinder*) override { return 0; }
    int isectSphereChecker(eCollisionSphere*) override { return 0; }
};

// Appends every walk map of a tree, in pre-order.
class FindEnemyMaps : public eTraverseAction {
public:
    int action(eNode* node) override
    {
        if (node->instanceOf(&eNPCMap::_TypeInfo))
            eEnemyMapUpgrader::maps.add(eRef<eNPCMap>(static_cast<eNPCMap*>(node)));
        return 0;
    }
};

// The cell nearest to p, for a point off the grid.
void nearestCell(const eNPCMap* map, const ePoint3& p, int& ix, int& iy)
{
    const float x = (p.x - map->box.min.x) / map->cellSize;
    const float y = (p.y - map->box.min.y) / map->cellSize;
    // The limits are tested on the float before the conversion. With a width of 10, -3.2 gives 0,
    // 4.7 gives 4 and 12.0 gives 9.
    ix = x <= 0.0f ? 0 : x >= float(map->width - 1) ? map->width - 1 : int(x);
    iy = y <= 0.0f ? 0 : y >= float(map->height - 1) ? map->height - 1 : int(y);
}

} // namespace

eEnemyMapUpgrader::eEnemyMapUpgrader()
{
    // The first begin after a new upgrader looks the maps up again.
    initialized = false;
}

eEnemyMapUpgrader::~eEnemyMapUpgrader() = default;

void eEnemyMapUpgrader::releaseMaps()
{
    maps.create(0, 0);
    mapsScene = nullptr;
    initialized = false;
}

// Fails without a map or an owner, or when the owner stands off the grid; ix and iy are to be used
// only on true.
bool eEnemyMapUpgrader::actorCell(int& ix, int& iy) const
{
    eNPCMap* m = map;
    return m && owner && m->getMapPos(ix, iy, owner->getWorldSRP().position);
}

void eEnemyMapUpgrader::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    map = nullptr;
    // The sizes are checked before they are multiplied into the lengths of backup and marks.
    if (areaWidth < 1 || areaHeight < 1 || areaWidth > MAX_AREA || areaHeight > MAX_AREA)
        error("eEnemyMapUpgrader: area %d x %d is outside 1 to %d cells a side.", areaWidth, areaHeight, MAX_AREA);

    // A list built for another scene names maps of a level that is gone.
    eScene* scene = eScene::current();
    if (initialized && mapsScene.get() != scene)
        initialized = false;
    if (!initialized) {
        maps.create(0, 0);
        if (scene) {
            FindEnemyMaps find;
            scene->traverse(find);
        }
        mapsScene = scene;
        initialized = true;
    }

    // What an animation carries cannot keep the cells under it.
    for (eTransform* t = actor ? actor->getParentTransform() : nullptr; t; t = t->getParentTransform())
        if (t->ctrl && t->ctrl->isAnimated())
            return;

    const ePoint3 p = actor ? actor->getWorldSRP().position : ePoint3(0, 0, 0);
    const ePoint3 corner(24.0f * float(areaWidth), 24.0f * float(areaHeight), 0.0f);
    for (int i = 0; i < maps.count && actor; ++i) {
        eNPCMap* m = maps[i];
        // The actor's own point and two points diagonally off it are tried, so an actor just
        // beside a map can still find it. The first map in list order that holds one of them wins.
        if (m->isPointOnMap(p) || m->isPointOnMap(p - corner) || m->isPointOnMap(p + corner)) {
            map = m;
            break;
        }
    }

    // The bounds are offsets from the centre cell, the upper one excluded in the scans: a width of
    // 6 gives -3 and 3, that is columns -3 to 2.
    xMin = -areaWidth / 2;
    xMax = areaWidth / 2;
    yMin = -areaHeight / 2;
    yMax = areaHeight / 2;

    eNPCMap* m = map;
    if (m) {
        backup.assign(size_t(areaWidth) * size_t(areaHeight), SavedCell{});
        marks.assign(size_t(areaWidth) * size_t(areaHeight), 0);
        // An actor beside the map keeps the area around its nearest cell.
        if (!m->getMapPos(beginCellX, beginCellY, p))
            nearestCell(m, p, beginCellX, beginCellY);
        for (int j = 0; j < areaHeight; ++j)
            for (int i = 0; i < areaWidth; ++i) {
                // Area cells beyond the grid fall on its border. With the centre at column 1 and a
                // width of 6, the columns -2 to 3 become 0, 0, 0, 1, 2, 3.
                const int x = std::clamp(beginCellX + xMin + i, 0, m->width - 1);
                const int y = std::clamp(beginCellY + yMin + j, 0, m->height - 1);
                const eNPCMapCell& c = m->getCell(x, y);
                backup[size_t(i + areaWidth * j)] = SavedCell{c.bits, c.floorHeight};
            }
        phase = IDLE;
    } else {
        // With no map there is nothing to wait for, so "isRegenerationFinished" is true at once.
        phase = FINISHED;
    }
}

// Uses the same centre and clamping as the save in begin, so each saved cell returns to its place.
// A border cell saved several times gets the same value each time, because the whole area was
// saved before any change. The backup is kept, so restart and a later end can both write it.
void eEnemyMapUpgrader::writeBack()
{
    eNPCMap* m = map;
    if (m && !backup.empty()) {
        for (int j = 0; j < areaHeight; ++j)
            for (int i = 0; i < areaWidth; ++i) {
                const int x = std::clamp(beginCellX + xMin + i, 0, m->width - 1);
                const int y = std::clamp(beginCellY + yMin + j, 0, m->height - 1);
                eNPCMapCell& c = m->getCell(x, y);
                const SavedCell& s = backup[size_t(i + areaWidth * j)];
                c.bits = s.bits;
                c.floorHeight = s.floorHeight;
            }
    }
    pending.empty();
}

void eEnemyMapUpgrader::restart()
{
    writeBack();
}

void eEnemyMapUpgrader::end(Actor* actor, State* state)
{
    // The cells go back before the list lets go of its references to the maps.
    writeBack();
    // The list is shared: the first upgrader to end releases it, and the next one finds the flag
    // cleared and skips this.
    if (initialized)
        releaseMaps();
    Gadget::end(actor, state);
}

void eEnemyMapUpgrader::enter(State*) {}

int eEnemyMapUpgrader::getStatus(const eString& name, eObject* argument)
{
    if (name == "isRegenerationFinished")
        return phase == FINISHED;
    return Gadget::getStatus(name, argument);
}

// Does at most one step of the current phase a call, which spreads the work over the updates.
void eEnemyMapUpgrader::update(eAnimate*)
{
    if (!map)
        return;
    switch (phase) {
    case START_WANTED:
        phase = findStartPoint() ? FLOODING : FINISHED;
        break;
    case FLOODING:
        // One call handles one pending cell. False means that none is left or that the actor is
        // off the grid.
        if (!regenerateMap())
            phase = PAUSE;
        break;
    case PAUSE:
        phase = SMOOTHING;
        break;
    case SMOOTHING:
        smooth();
        phase = FINISHED;
        break;
    default:
        break;
    }
}

// Looks for a passable cell in the area around the actor to flood from. False, which ends the
// regeneration, means the actor is off the grid or the scan met no passable cell.
bool eEnemyMapUpgrader::findStartPoint()
{
    startCellX = startCellY = NO_CELL;
    int ix0, iy0;
    if (!actorCell(ix0, iy0))
        return false;
    // Cleared marks let a repeated regeneration probe every cell again.
    std::fill(marks.begin(), marks.end(), 0);
    eNPCMap* m = map;
    if (ix0 + xMax < 0 || ix0 + xMin >= m->width)
        return false;
    const int first = std::max(ix0 + xMin, 0);
    // Reaching the far side, the scan stops short of the last column.
    const int last = ix0 + xMax >= m->width ? m->width - 1 : ix0 + xMax;
    for (int r = yMin; r < yMax; ++r) {
        const int y = iy0 + r;
        if (y < 0 || y >= m->height)
            continue;
        for (int x = first; x < last; ++x)
            if (m->getCell(x, y).passable()) {
                startCellX = x;
                startCellY = y;
                break;
            }
    }
    if (startCellX == NO_CELL || startCellY == NO_CELL)
        return false;
    // A pending point mixes units: x and y are cell indices, z is the floor's world height,
    // against which the neighbours are judged.
    pending.add(ePoint3(float(startCellX), float(startCellY), m->getWorldPos(startCellX, startCellY).z));
    return true;
}

// Takes the newest pending cell and probes its four side neighbours inside both the area and the
// grid. Only walkable neighbours become pending, so cells that the flood cannot reach keep their
// old contents.
bool eEnemyMapUpgrader::regenerateMap()
{
    int ix0, iy0;
    if (!actorCell(ix0, iy0) || pending.count == 0)
        return false;
    eNPCMap* m = map;
    const ePoint3 p = pending.pop();
    const int px = int(p.x), py = int(p.y);
    const int next[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
    for (const auto& n : next) {
        const int x = n[0], y = n[1];
        if (x < ix0 + xMin || x >= ix0 + xMax || x < 0 || x >= m->width)
            continue;
        if (y < iy0 + yMin || y >= iy0 + yMax || y < 0 || y >= m->height)
            continue;
        // The offset moves the area's first column to 0: with a width of 6 and the actor in column
        // 10, columns 7 to 12 give 0 to 5.
        unsigned char& mark = marks[size_t((x - ix0 + xMax) + areaWidth * (y - iy0 + yMax))];
        if (mark)
            continue;
        // Starts with the height of the cell it is reached from; probe replaces it by the
        // neighbour's own ground, so the flood can follow a slope.
        ePoint3 q(float(x), float(y), p.z);
        const bool walkable = probe(x, y, q);
        // Blocked cells are marked too. Each cell is thus probed at most once in a flood, which is
        // what brings the flood to an end.
        mark = 1;
        if (walkable)
            pending.add(q);
    }
    return pending.count > 0;
}

// Writes one cell anew from the colliders and tells whether the flood may go on from it. On true
// q.z is the ground found there.
bool eEnemyMapUpgrader::probe(int column, int row, ePoint3& q)
{
    eNPCMap* m = map;
    eALBox* colliders = m->getALBox();
    const ePoint3 w = m->getWorldPos(column, row);
    const float top = q.z + 16.0f;
    eVerticalTrace ground;
    traceGround(ground, colliders, ePoint3(w.x, w.y, top), 128.0f);

    eNPCMapCell& cell = m->getCell(column, row);
    const float mid = m->middleZ();
    const float g = ground.groundPoint.z;
    // Ground counts only less than 32 from the trace's start, which lies 16 above the previous
    // floor. Coming from a floor at 100, the start is 116, so ground at 84 or lower is too deep a
    // drop.
    if (isValidGround(ground.groundType) && std::fabs(g - top) < 32.0f) {
        q.z = g;
        eIA space;
        const bool blocked = spaceBlocked(space, colliders, 32.0f, 64.0f, ePoint3(w.x, w.y, g + 50.0f));
        cell.floorHeight = floorHeightOf(g, mid);
        cell.setKind(blocked ? eNPCMapCell::kUnreached : eNPCMapCell::kProbed);
        cell.setCost(blocked ? eNPCMapCell::kWall : 0);
        return !blocked;
    }
    // Without usable ground the height of the trace's start stands in for the floor, and the cell
    // becomes a wall.
    cell.floorHeight = floorHeightOf(top, mid);
    cell.setKind(eNPCMapCell::kNoGround);
    cell.setCost(eNPCMapCell::kWall);
    return false;
}

// Replaces the cost of each passable cell in the area by the mean over itself and its neighbours.
// It works in place, so cells visited later average values that are already smoothed.
void eEnemyMapUpgrader::smooth()
{
    int ix0, iy0;
    if (!actorCell(ix0, iy0))
        return;
    eNPCMap* m = map;
    // The cell's own sample comes last: the mean of what was already written.
    static const int offsets[9][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {0, 0}};
    for (int r = yMin; r < yMax; ++r)
        for (int c = xMin; c < xMax; ++c) {
            const int x = std::clamp(ix0 + c, 0, m->width - 1);
            const int y = std::clamp(iy0 + r, 0, m->height - 1);
            eNPCMapCell& cell = m->getCell(x, y);
            // Walls are not smoothed, though they do count in their neighbours' means.
            if (!cell.passable())
                continue;
            int s = 0, n = 0;
            for (const auto& o : offsets) {
                // Neighbours off the grid are left out of both sum and count: a cell in the map's
                // corner averages three neighbours and itself.
                if (m->isCellOnGrid(x + o[0], y + o[1])) {
                    ++n;
                    s += m->getCell(x + o[0], y + o[1]).value();
                }
                // The mean is written after every sample, so the last offset reads it back:
                // neighbours adding up to 16 over 8 write 2, and the final mean is 18 / 9 = 2. A
                // mean equal to the wall value is not written, so smoothing cannot close a
                // passable cell.
                if (n > 0 && s / n != eNPCMapCell::kWall)
                    cell.setCost(s / n);
            }
        }
}

int eEnemyMapUpgrader::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("regenerateMap", nullptr);
            e->enumAutoIProp3("areaWidth", AREA_WIDTH_KEY, 6);
            e->enumAutoIProp3("areaHeight", AREA_HEIGHT_KEY, 6);
            e->enumStatus("isRegenerationFinished", nullptr);
        }
        return eObject::handler(self, msg);
    }
    if (msg->name == "regenerateMap") {
        auto* upgrader = static_cast<eEnemyMapUpgrader*>(self);
        // Only the phase changes here; the work starts with the next update. Without a map the
        // request has no effect but still counts as handled.
        if (upgrader && upgrader->map)
            upgrader->phase = START_WANTED;
        return 1;
    }
    return eObject::handler(self, msg);
}
