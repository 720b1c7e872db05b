// The walk map upgrader: the area it saves and floods around its actor's
// cell (even and odd sizes), its phases a step a frame, what its probes
// make of the ground, the in-place running-mean smoothing, the cells put
// back at end around the cell it began on, the shared list of the scene's
// maps, and the sizes and places where it does nothing.
#include "ai/eEnemyMapUpgrader.h"

#include "ai/enemyMap.h"
#include "game/probeScene.h"
#include "scene/Ctrl.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/collision.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace probescene;

namespace {

// Cells of 60 over -600 .. 600 in x and y, the box's middle at z 0.
constexpr int kSide = 20;
constexpr float kCell = 60.0f;
constexpr float kMin = -600.0f;

// The centre of cell (ix, iy) at height z.
ePoint3 centreOf(int ix, int iy, float z = 0.0f)
{
    return P(kMin + (float(ix) + 0.5f) * kCell, kMin + (float(iy) + 0.5f) * kCell, z);
}

// A cell as the level's data left it: kind 3 on the floor at 0, passable,
// with a cost that tells neighbouring areas apart.
eNPCMapCell dataCell(int ix, int iy)
{
    eNPCMapCell c;
    c.setKind(eNPCMapCell::kFromData);
    c.setCost((3 * ix + iy) % 14);
    c.floorHeight = 0;
    return c;
}

struct Level {
    eRef<eScene> scene{new eScene};
    eRef<eNPCMap> map{new eNPCMap};
    eRef<Actor> actor{new Actor("barrier")};

    explicit Level(eGroup* actorParent = nullptr)
    {
        scene->setNoCollisionFlags(0);
        map->setName("arena");
        map->width = map->height = kSide;
        map->cellSize = kCell;
        map->box = eBox3(P(kMin, kMin, -500), P(-kMin, -kMin, 500));
        map->cells.assign(size_t(kSide * kSide), eNPCMapCell{});
        for (int iy = 0; iy < kSide; ++iy)
            for (int ix = 0; ix < kSide; ++ix)
                map->getCell(ix, iy) = dataCell(ix, iy);
        scene->attachChild(map, -1);
        // The generator leaves the map's broad-phase box over the whole map.
        new eALBox(map, map->box);
        (actorParent ? actorParent : static_cast<eGroup*>(map))->attachChild(actor, -1);
        moveActor(centreOf(10, 10));
    }
    ~Level() { eEnemyMapUpgrader::releaseMaps(); }

    void moveActor(const ePoint3& p)
    {
        const eSRP at(eQuat(0, 0, 0, 1), p, 1.0f);
        actor->setLocalSRP(at);
        const eTransform* parent = actor->getParentTransform();
        actor->setWorld(parent ? at + parent->getWorldSRP() : at);
    }
    // A square of ground of half size half centred at (x, y), at height z.
    eTriMesh* ground(float x, float y, float half, float z, eMaterial* mat = nullptr)
    {
        eTransform* t = transform(scene, eSRP(eQuat(0, 0, 0, 1), P(x, y, 0), 1.0f));
        eTriMesh* m = floorAt(t, z, mat, half);
        boxAround(m);
        return m;
    }
    // An actor outside the map whose collision cylinder, of radius r and
    // height h, is centred at c.
    void cylinderActor(const ePoint3& c, float r, float h)
    {
        auto* a = new Actor("post");
        scene->attachChild(a, -1);
        a->setWorld(eSRP(eQuat(0, 0, 0, 1), c, 1));
        a->setNoCollisionFlags(0);
        a->setCollision(new eActorCollision);
        cylinder = new eCollisionCylinder;
        cylinder->r = r;
        cylinder->h = h;
        cylinder->begin(a, nullptr);
        cylinder->active = true;
        new eALBox(a, eBox3(c - P(r, r, h / 2), c + P(r, r, h / 2)));
    }
    std::vector<eNPCMapCell> cells() const { return map->cells; }

    eRef<eCollisionCylinder> cylinder;
};

eRef<eEnemyMapUpgrader> upgrader(int w = 6, int h = 6)
{
    eRef<eEnemyMapUpgrader> u(new eEnemyMapUpgrader);
    u->areaWidth = w;
    u->areaHeight = h;
    return u;
}

int send(eEnemyMapUpgrader* u, const char* name)
{
    eMsg msg(name);
    return eEnemyMapUpgrader::_TypeInfo.handler(u, &msg);
}

bool finished(eEnemyMapUpgrader* u)
{
    return u->getStatus(eString("isRegenerationFinished"), nullptr) != 0;
}

// The phase before each update from the message on, until it is finished.
std::vector<int> regenerate(eEnemyMapUpgrader* u)
{
    EXPECT_EQ(send(u, "regenerateMap"), 1);
    std::vector<int> phases;
    for (int frame = 0; frame < 1000 && !finished(u); ++frame) {
        phases.push_back(u->phase);
        u->update(nullptr);
    }
    return phases;
}

bool sameCell(const eNPCMapCell& a, const eNPCMapCell& b)
{
    return a.bits == b.bits && a.floorHeight == b.floorHeight;
}

// The columns and rows of the cells that differ, as "x,y" in row order.
std::string changed(const std::vector<eNPCMapCell>& before, const std::vector<eNPCMapCell>& after)
{
    int x0 = kSide, x1 = -1, y0 = kSide, y1 = -1, n = 0;
    for (int iy = 0; iy < kSide; ++iy)
        for (int ix = 0; ix < kSide; ++ix)
            if (!sameCell(before[size_t(ix + kSide * iy)], after[size_t(ix + kSide * iy)])) {
                x0 = std::min(x0, ix), x1 = std::max(x1, ix);
                y0 = std::min(y0, iy), y1 = std::max(y1, iy);
                ++n;
            }
    if (!n)
        return "none";
    return std::to_string(n) + " cells in columns " + std::to_string(x0) + ".." + std::to_string(x1) + ", rows " +
           std::to_string(y0) + ".." + std::to_string(y1);
}

// Even and odd sizes: the backup covers the whole area around the cell, the
// flood and the smoothing one column and row fewer for an odd size; after
// end the map is as it was at begin.
TEST(MapUpgrader, AreaSavedFloodedAndPutBack)
{
    const struct {
        int size;
        int saved0, flooded0, flooded1;
        const char* changed;
    } cases[] = {
        {6, 7, 7, 12, "36 cells in columns 7..12, rows 7..12"},
        {5, 8, 8, 11, "16 cells in columns 8..11, rows 8..11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Level level;
        level.ground(0, 0, 600, 0);
        auto u = upgrader(c.size, c.size);
        const auto atBegin = level.cells();
        u->begin(level.actor, nullptr);
        ASSERT_EQ(u->map.get(), static_cast<eNPCMap*>(level.map));
        EXPECT_FALSE(finished(u));
        ASSERT_EQ(u->backup.size(), size_t(c.size * c.size));
        for (int j = 0; j < c.size; ++j)
            for (int i = 0; i < c.size; ++i) {
                const eNPCMapCell want = dataCell(c.saved0 + i, c.saved0 + j);
                const auto& got = u->backup[size_t(i + c.size * j)];
                EXPECT_EQ(got.bits, want.bits);
                EXPECT_EQ(got.floorHeight, want.floorHeight) << i << "," << j;
            }

        regenerate(u);
        EXPECT_EQ(changed(atBegin, level.cells()), c.changed);
        for (int iy = c.flooded0; iy <= c.flooded1; ++iy)
            for (int ix = c.flooded0; ix <= c.flooded1; ++ix) {
                const eNPCMapCell& cell = level.map->getCell(ix, iy);
                EXPECT_EQ(cell.kind(), eNPCMapCell::kProbed);
                EXPECT_EQ(cell.floorHeight, 0);
                EXPECT_LT(cell.cost(), 15);
            }

        // The saved cells go back, the spare byte aside; the last column and
        // row of an odd area were saved too.
        const int last = c.saved0 + c.size - 1;
        level.map->getCell(last, last).setCost(15);
        level.map->getCell(last + 1, last).setCost(15);
        level.map->getCell(3, 3).spare = 99;
        u->end(level.actor, nullptr);
        std::vector<eNPCMapCell> want = atBegin;
        want[size_t(last + 1 + kSide * last)].setCost(15);
        EXPECT_EQ(changed(want, level.cells()), "none");
    }
}

// One step a frame: the start, one cell of the work stack a frame (the start
// cell and each walkable cell once), a frame's pause, the smoothing.
TEST(MapUpgrader, PhasesOneStepAFrame)
{
    Level level;
    level.ground(0, 0, 600, 0);
    auto u = upgrader();
    u->begin(level.actor, nullptr);
    EXPECT_EQ(u->phase, 0);
    for (int i = 0; i < 3; ++i)
        u->update(nullptr);
    EXPECT_EQ(u->phase, 0);

    std::vector<int> want = {1};
    want.insert(want.end(), 1 + 36, 2);
    want.insert(want.end(), {3, 4});
    EXPECT_EQ(regenerate(u), want);
    EXPECT_EQ(u->startCellX, 7);
    EXPECT_EQ(u->startCellY, 12);
    EXPECT_TRUE(u->pending.count == 0);

    // A second message starts again; the area is probed again.
    EXPECT_EQ(regenerate(u).size(), want.size());
    u->end(level.actor, nullptr);
}

// What a probe makes of the ground of the area's east half (columns 10 to
// 12), reached from the floor at 0 in the west half: drops up to 15 are
// walked down, 16 or more and killing water have no ground; something
// standing in the space above the floor blocks, water and the actors'
// collision shapes do not.
TEST(MapUpgrader, ProbesOfTheGround)
{
    const struct {
        const char* name;
        float z;
        uint32_t surface;
        float slab;
        uint32_t slabSurface;
        int kind, cost, height;
        bool post = false;
    } cases[] = {
        {"a drop of 15", -15, 0, 0, 0, eNPCMapCell::kProbed, -1, -7},
        {"a drop of 16", -16, 0, 0, 0, eNPCMapCell::kNoGround, 15, 8},
        {"killing water", 0, 0x30000009, 0, 0, eNPCMapCell::kNoGround, 15, 8},
        {"a slab at 40", 0, 0, 40, 0, eNPCMapCell::kUnreached, 15, 0},
        {"a water surface at 40", 0, 0, 40, 0x1000000a, eNPCMapCell::kProbed, -1, 0},
        {"an actor's collision cylinder", 0, 0, 0, 0, eNPCMapCell::kProbed, -1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Level level;
        level.ground(-300, 0, 300, 0);
        level.ground(300, 0, 300, c.z, c.surface ? material(c.surface) : nullptr);
        // From x 40 on: within the probe's reach of column 10, not of 9.
        if (c.slab != 0)
            level.ground(320, 0, 280, c.slab, c.slabSurface ? material(c.slabSurface) : nullptr);
        if (c.post)
            level.cylinderActor(centreOf(10, 10, 50), 20, 100);
        auto u = upgrader();
        u->begin(level.actor, nullptr);
        regenerate(u);
        const eNPCMapCell& west = level.map->getCell(9, 10);
        EXPECT_EQ(west.kind(), eNPCMapCell::kProbed);
        EXPECT_EQ(west.floorHeight, 0);
        const eNPCMapCell& east = level.map->getCell(10, 10);
        EXPECT_EQ(east.kind(), c.kind);
        EXPECT_EQ(east.floorHeight, c.height);
        if (c.cost >= 0) {
            EXPECT_EQ(east.cost(), c.cost);
        }
        EXPECT_FALSE(east.visited());
        u->end(level.actor, nullptr);
    }
}

// A wall cell of the area whose obstacle has gone is walkable again.
TEST(MapUpgrader, AWallWhoseObstacleWentIsOpened)
{
    Level level;
    level.ground(0, 0, 600, 0);
    level.map->getCell(9, 9).setCost(15);
    level.map->getCell(9, 9).setKind(eNPCMapCell::kProbed);
    auto u = upgrader();
    u->begin(level.actor, nullptr);
    regenerate(u);
    EXPECT_TRUE(level.map->getCell(9, 9).passable());
    EXPECT_EQ(level.map->getCell(9, 9).kind(), eNPCMapCell::kProbed);
    u->end(level.actor, nullptr);
    EXPECT_EQ(level.map->getCell(9, 9).cost(), 15);
}

// The smoothing of a 2 × 2 area at (1, 1) works in place, rows outer: each
// offset's running mean is written at once (15 never), the cell's own value
// comes last, and the cells smoothed earlier feed the later ones.
//   row 2:  0  0  0        row 2:  0  0  0
//   row 1: 15  0  0   ->   row 1: 15  3  0
//   row 0:  0  0  6        row 0:  5  5  6
TEST(MapUpgrader, SmoothingIsARunningMeanInPlace)
{
    Level level;
    const int start[3][3] = {{0, 0, 6}, {15, 0, 0}, {0, 0, 0}};
    const int want[3][3] = {{5, 5, 6}, {15, 3, 0}, {0, 0, 0}};
    for (int iy = 0; iy < kSide; ++iy)
        for (int ix = 0; ix < kSide; ++ix) {
            eNPCMapCell& c = level.map->getCell(ix, iy);
            c.setKind(eNPCMapCell::kProbed);
            c.setCost(ix < 3 && iy < 3 ? start[iy][ix] : 15);
        }
    level.moveActor(centreOf(1, 1));
    auto u = upgrader(2, 2);
    u->begin(level.actor, nullptr);
    u->smooth();
    for (int iy = 0; iy < 3; ++iy)
        for (int ix = 0; ix < 3; ++ix)
            EXPECT_EQ(level.map->getCell(ix, iy).cost(), want[iy][ix]) << ix << "," << iy;
    u->end(level.actor, nullptr);
}

// The write-back goes around the cell the upgrader began on, wherever its
// actor went; an actor off the map has no cell, and the upgrader then does
// no work (the regeneration ends at once) and leaves the map alone.
TEST(MapUpgrader, PutsBackWhereItBeganAndWorksOnlyOnACell)
{
    Level level;
    level.ground(0, 0, 600, 0);
    auto u = upgrader();
    u->begin(level.actor, nullptr);
    const auto atBegin = level.cells();
    regenerate(u);
    level.moveActor(centreOf(15, 15));
    u->end(level.actor, nullptr);
    EXPECT_EQ(changed(atBegin, level.cells()), "none");

    // Beside the map, with a corner of the area on it: bound, saved around
    // the nearest cell, no work.
    level.moveActor(P(kMin - 100, kMin - 100, 0));
    auto beside = upgrader();
    beside->begin(level.actor, nullptr);
    ASSERT_EQ(beside->map.get(), static_cast<eNPCMap*>(level.map));
    EXPECT_EQ(beside->phase, 0);
    EXPECT_EQ(regenerate(beside), std::vector<int>{1});
    EXPECT_EQ(changed(atBegin, level.cells()), "none");
    beside->end(level.actor, nullptr);
    EXPECT_EQ(changed(atBegin, level.cells()), "none");

    // Moved off the map after begin: no cell to work around.
    level.moveActor(centreOf(10, 10));
    auto moved = upgrader();
    moved->begin(level.actor, nullptr);
    level.moveActor(P(2000, 0, 0));
    EXPECT_EQ(regenerate(moved), std::vector<int>{1});
    EXPECT_EQ(changed(atBegin, level.cells()), "none");
    moved->end(level.actor, nullptr);
}

// A constant placement that claims to be animated.
class Moving : public eCtrl<eSRP> {
public:
    eSRP getValue(float) override { return eSRP(eQuat(0, 0, 0, 1), P(0, 0, 0), 1.0f); }
    bool isAnimated() override { return true; }
};

// No map under the actor or its area: finished at once, the message handled
// and nothing done. Under an animated transform: inert, never finished.
TEST(MapUpgrader, InertWithoutAMapOrUnderAnAnimation)
{
    {
        Level level;
        level.moveActor(P(5000, 5000, 0));
        auto u = upgrader();
        u->begin(level.actor, nullptr);
        EXPECT_EQ(u->map.get(), nullptr);
        EXPECT_TRUE(finished(u));
        const auto before = level.cells();
        EXPECT_EQ(send(u, "regenerateMap"), 1);
        u->update(nullptr);
        EXPECT_EQ(u->phase, 5);
        EXPECT_EQ(changed(before, level.cells()), "none");
        u->end(level.actor, nullptr);
    }
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        auto* carrier = new eTransform;
        carrier->setNoCollisionFlags(0);
        {
            Level level(carrier);
            level.map->attachChild(carrier, -1);
            if (animated)
                carrier->ctrl = new Moving;
            else
                carrier->ctrl = new eSRPCombineCtrl;
            level.moveActor(centreOf(10, 10));
            auto u = upgrader();
            u->begin(level.actor, nullptr);
            EXPECT_EQ(u->map.get() != nullptr, !animated);
            EXPECT_FALSE(finished(u));
            u->end(level.actor, nullptr);
        }
    }
}

// All upgraders share one list of the scene's maps, looked up by the first
// begin after an upgrader was made; an upgrader's end lets it go, and so
// does the level's end. A list made in another scene is never used.
TEST(MapUpgrader, SharedMapListBelongsToOneScene)
{
    auto first = upgrader();
    auto second = upgrader();
    {
        Level a;
        first->begin(a.actor, nullptr);
        ASSERT_EQ(eEnemyMapUpgrader::maps.count, 1);
        EXPECT_EQ(static_cast<eNPCMap*>(eEnemyMapUpgrader::maps[0]), static_cast<eNPCMap*>(a.map));
        EXPECT_TRUE(eEnemyMapUpgrader::initialized);

        // The next level, its map in the same place; the first level's
        // upgrader never ended.
        Level b;
        second->begin(b.actor, nullptr);
        ASSERT_EQ(eEnemyMapUpgrader::maps.count, 1);
        EXPECT_EQ(static_cast<eNPCMap*>(eEnemyMapUpgrader::maps[0]), static_cast<eNPCMap*>(b.map));
        EXPECT_EQ(second->map.get(), static_cast<eNPCMap*>(b.map));

        const int held = b.map->getRefCount();
        eEnemyMapUpgrader::releaseMaps();
        EXPECT_EQ(eEnemyMapUpgrader::maps.count, 0);
        EXPECT_EQ(b.map->getRefCount(), held - 1);
        EXPECT_FALSE(eEnemyMapUpgrader::initialized);
        second->end(b.actor, nullptr);
        first->end(a.actor, nullptr);
    }
}

// Area sizes below 1 (or beyond any map) stop the level with the gadget's
// lines.
TEST(MapUpgraderDeathTest, AreaSizesOutOfRangeAreFatal)
{
    const struct {
        int w, h;
        const char* text;
    } cases[] = {
        {0, 6, "area 0 x 6 is outside 1 to 512 cells a side"},
        {6, -2, "area 6 x -2 is outside 1 to 512 cells a side"},
        {513, 6, "area 513 x 6 is outside 1 to 512 cells a side"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                Level level;
                upgrader(c.w, c.h)->begin(level.actor, nullptr);
            },
            ::testing::ExitedWithCode(1), c.text);
    }
}

// The script's vocabulary, in the order of the "enum" answer.
class Names : public eEnumMsg {
public:
    std::vector<std::string> names;
    void enumMsg(const char* name, const eTypeInfo*) override { names.push_back(std::string("message ") + name); }
    void enumStatus(const char* name, const eTypeInfo*) override { names.push_back(std::string("status ") + name); }
    void enumAutoIProp3(const char* name, int member, int def) override
    {
        names.push_back("int " + std::string(name) + " " + std::to_string(member) + " " + std::to_string(def));
    }
};

TEST(MapUpgrader, FourNames)
{
    Names e;
    eEnemyMapUpgrader::_TypeInfo.handler(nullptr, &e);
    EXPECT_EQ(e.names, (std::vector<std::string>{"message regenerateMap", "int areaWidth 1 6", "int areaHeight 2 6",
                                                  "status isRegenerationFinished"}));
    auto u = upgrader();
    EXPECT_EQ(u->areaWidth, 6);
    EXPECT_EQ(u->areaHeight, 6);
}

} // namespace
