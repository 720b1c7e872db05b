// Walk map generation over small scenes built in code: which cells the flood
// reaches and what it records for steps, ceilings, holes, water and
// creatures; the start floor; the progress line; the finishing of unreached
// cells; and the fatal starts.
#include "ai/MapGenerator.h"

#include "ai/enemyMap.h"
#include "collision/ALBox.h"
#include "game/probeScene.h"
#include "script/Actor.h"
#include "script/collision.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using probescene::material;
using probescene::mesh;
using probescene::P;

namespace {

constexpr float kCell = 40.0f;
// The map reaches this many cells beyond the layout on every side, so that
// cropping walls nothing in.
constexpr int kMargin = 3;
// Box heights: the middle is 100, so a floor at z lies at height (z - 100) / 2.
constexpr float kBoxLow = -100.0f, kBoxHigh = 300.0f;
constexpr uint32_t kKillWater = 0x30000009, kWater = 0x1000000a;

// A static mesh of these triangles (corner lists), with its broad-phase box.
eTriMesh* staticMesh(eGroup* parent, const std::vector<ePoint3>& corners, eMaterial* mat = nullptr)
{
    eTriMesh* m = mesh(parent, tracescene::geoSet(corners), mat);
    probescene::boxAround(m);
    return m;
}

// The horizontal square of a layout cell at height z.
eTriMesh* tile(eGroup* parent, int ix, int iy, float z, eMaterial* mat = nullptr)
{
    const float x0 = ix * kCell, y0 = iy * kCell, x1 = x0 + kCell, y1 = y0 + kCell;
    return staticMesh(parent, {P(x0, y0, z), P(x1, y0, z), P(x1, y1, z), P(x0, y0, z), P(x1, y1, z), P(x0, y1, z)},
                      mat);
}

// A closed box, its faces outward.
eTriMesh* block(eGroup* parent, ePoint3 lo, ePoint3 hi)
{
    const ePoint3 c[8] = {P(lo.x, lo.y, lo.z), P(hi.x, lo.y, lo.z), P(hi.x, hi.y, lo.z), P(lo.x, hi.y, lo.z),
                          P(lo.x, lo.y, hi.z), P(hi.x, lo.y, hi.z), P(hi.x, hi.y, hi.z), P(lo.x, hi.y, hi.z)};
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    std::vector<ePoint3> corners;
    for (const auto& f : faces)
        for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]})
            corners.push_back(c[k]);
    return staticMesh(parent, corners);
}

ePoint3 centreOf(int ix, int iy, float z = 0.0f)
{
    return P((ix + 0.5f) * kCell, (iy + 0.5f) * kCell, z);
}

// The scene of a layout, one character a cell (row iy, column ix):
//   '.' floor at 0          'a' floor at 32        'b' floor at 33
//   'r' floor at 30         'X' floor at 45        'R' floor at 60
//   ' ' nothing             'k' deadly water at 0  'P' floor at 100
//   'K' deadly water at 0 under floors at 100 and 150
//   'c' floor at 0 under a ceiling at 70 (the probe cylinder reaches 76)
//   'C' the same with the ceiling at 80       'W' with water at 70
//   '#' floor at 0 and a pillar inside the probe cylinder's reach
// The map covers the layout and kMargin cells around it.
struct Arena {
    eRef<TestScene> scene{new TestScene};
    eNPCMap* map = nullptr;
    std::vector<std::string> rows;

    explicit Arena(std::vector<std::string> layout, const char* name = "arena") : rows(std::move(layout))
    {
        scene->setNoCollisionFlags(0);
        for (int iy = 0; iy < int(rows.size()); ++iy)
            for (int ix = 0; ix < int(rows[iy].size()); ++ix)
                build(ix, iy, rows[iy][ix]);
        map = new eNPCMap;
        map->setName(name);
        map->setNoCollisionFlags(0);
        map->cellSize = kCell;
        map->cellShape[0] = 10.0f;
        map->cellShape[1] = 60.0f;
        map->width = int(rows[0].size()) + 2 * kMargin;
        map->height = int(rows.size()) + 2 * kMargin;
        map->cells.assign(size_t(map->width * map->height), eNPCMapCell{});
        map->box = eBox3(P(-kMargin * kCell, -kMargin * kCell, kBoxLow),
                         P((int(rows[0].size()) + kMargin) * kCell, (int(rows.size()) + kMargin) * kCell, kBoxHigh));
        scene->attachChild(map, -1);
    }

    void build(int ix, int iy, char c)
    {
        struct Surface {
            float z;
            uint32_t type; // 0: plain ground
        };
        struct Place {
            char c;
            std::vector<Surface> surfaces;
        };
        static const Place places[] = {
            {'.', {{0, 0}}},           {'a', {{32, 0}}},          {'b', {{33, 0}}},
            {'r', {{30, 0}}},          {'X', {{45, 0}}},          {'R', {{60, 0}}},
            {'P', {{100, 0}}},         {'k', {{0, kKillWater}}},  {'K', {{0, kKillWater}, {100, 0}, {150, 0}}},
            {'c', {{0, 0}, {70, 0}}},  {'C', {{0, 0}, {80, 0}}},  {'W', {{0, 0}, {70, kWater}}},
            {'#', {{0, 0}}},
        };
        for (const Place& p : places)
            if (p.c == c)
                for (const Surface& s : p.surfaces)
                    tile(scene, ix, iy, s.z, s.type ? material(s.type) : nullptr);
        if (c == '#') {
            const ePoint3 m = centreOf(ix, iy);
            block(scene, P(m.x - 5, m.y - 5, 0), P(m.x + 5, m.y + 5, 200));
        }
    }

    // An actor standing on cell (ix, iy) with a collision cylinder of radius
    // 8 and height 200, under parent, with this no-collision mask.
    Actor* creature(eGroup* parent, int ix, int iy, unsigned mask)
    {
        auto* a = new Actor("creature");
        parent->attachChild(a, -1);
        const ePoint3 at = centreOf(ix, iy);
        a->setWorld(eSRP(eQuat(0, 0, 0, 1), at, 1));
        a->setNoCollisionFlags(mask);
        a->setCollision(new eActorCollision);
        auto* s = new eCollisionCylinder;
        s->begin(a, nullptr);
        s->r = 8;
        s->h = 200;
        s->active = true;
        new eALBox(a, eBox3(at - P(10, 10, 110), at + P(10, 10, 210)));
        return a;
    }

    void generate(ePoint3 start)
    {
        map->setMapStartPoint(start);
        regenerateNPCMaps(scene);
    }

    // The cell of layout cell (ix, iy), wherever cropping moved it.
    const eNPCMapCell& at(int ix, int iy)
    {
        int mx = -1, my = -1;
        EXPECT_TRUE(map->getMapPos(mx, my, centreOf(ix, iy)));
        return map->getCell(mx, my);
    }
};

// Floor heights of the cells: floors at 0, 32 and 100; probe starts 64
// above a floor at 0.
constexpr int kAt0 = -50, kAt32 = -34, kAt100 = 0, kProbeTop = -18;

struct Expect {
    char c;
    bool passable;
    int kind;
    int floorHeight;
    const char* why;
};

TEST(MapGenerator, WhatTheFloodRecordsForEachKindOfPlace)
{
    Arena arena({
        "           ",
        " ......... ",
        " .a.b.c.C. ",
        " ......... ",
        " .#.k.W. . ",
        " ......... ",
        "           ",
    });
    // 20 units above a floor: the first probe, from 32 above, finds it.
    testing::internal::CaptureStdout();
    arena.generate(centreOf(1, 1, 20));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "regenerateNPCMaps(): arena          []\n");

    const Expect table[] = {
        {'.', true, 0, kAt0, "a floor"},
        {'a', true, 0, kAt32, "a step of 32 is climbed"},
        {'b', false, 4, kProbeTop, "a step of 33 is not: no ground within reach"},
        {'c', false, 0, kAt0, "a ceiling the cylinder meets: a wall at its floor"},
        {'C', true, 0, kAt0, "a ceiling the cylinder fits under"},
        {'W', true, 0, kAt0, "water is no ceiling to the space probe"},
        {'#', false, 0, kAt0, "a pillar"},
        {'k', false, 4, kProbeTop, "deadly water is no ground"},
        {' ', false, 4, kProbeTop, "a hole"},
    };
    for (const Expect& e : table) {
        SCOPED_TRACE(e.why);
        int seen = 0;
        for (int iy = 1; iy + 1 < int(arena.rows.size()); ++iy)
            for (int ix = 0; ix < int(arena.rows[iy].size()); ++ix) {
                // The outer ring of holes is probed only where it borders floor.
                if (arena.rows[iy][ix] != e.c || (e.c == ' ' && (ix == 0 || ix == 10)))
                    continue;
                ++seen;
                SCOPED_TRACE(testing::Message() << "cell " << ix << ", " << iy);
                const eNPCMapCell& cell = arena.at(ix, iy);
                EXPECT_EQ(cell.passable(), e.passable);
                EXPECT_EQ(cell.cost() == 15, !e.passable);
                EXPECT_EQ(cell.kind(), e.kind);
                EXPECT_EQ(cell.floorHeight, e.floorHeight);
                EXPECT_FALSE(cell.visited());
            }
        EXPECT_GT(seen, 0);
    }

    // Cropped to what the flood probed, two cells more before it and one
    // after; the cells it never probed are walls of kind 5, and the map's
    // broad-phase box covers the map again.
    eNPCMap& map = *arena.map;
    EXPECT_EQ(map.getWidth(), 11 + 3);
    EXPECT_EQ(map.getHeight(), 7 + 3);
    EXPECT_EQ(map.getBox().min.x, -2 * kCell);
    EXPECT_EQ(map.getBox().max.y, 8 * kCell);
    EXPECT_EQ(map.getCell(0, 0).kind(), 5);
    EXPECT_EQ(map.getCell(0, 0).cost(), 15);
    EXPECT_EQ(arena.at(0, 0).kind(), 5) << "a corner hole no floor borders";
    EXPECT_TRUE(map.generated);
    eALBox* box = map.getALBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getMin().x, map.getBox().min.x);
    EXPECT_EQ(box->getMin().z, kBoxLow);
    EXPECT_EQ(box->getMax().y, map.getBox().max.y);
    EXPECT_EQ(box->getMax().z, kBoxHigh);
    // Costs rise next to walls, and stay passable.
    EXPECT_GT(arena.at(1, 4).cost(), 0);
    EXPECT_LT(arena.at(1, 4).cost(), 15);
}

// The map's own creatures never block its probes and get their masks back;
// another actor blocks, unless its mask has bit 0x40.
TEST(MapGenerator, CreaturesInTheWay)
{
    struct Case {
        bool child;
        unsigned mask;
        bool passable;
    } cases[] = {{true, 0x0000, true}, {true, 0x0012, true}, {false, 0x0000, false}, {false, 0x0040, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.child ? "child" : "other") << " mask " << c.mask);
        Arena arena({"       ", " ..... ", " ..... ", " ..... ", "       "});
        Actor* a = arena.creature(c.child ? static_cast<eGroup*>(arena.map) : static_cast<eGroup*>(arena.scene), 3, 2, c.mask);
        testing::internal::CaptureStdout();
        arena.generate(centreOf(1, 1));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(arena.at(3, 2).passable(), c.passable);
        EXPECT_EQ(a->noCollisionFlags, c.mask);
        EXPECT_TRUE(arena.at(2, 2).passable());
    }
}

// A creature of the map whose body is a mesh of its own in the broad phase
// (as the bodies herobuild makes): the body does not block the creature's
// cell either, and every mask it holds comes back.
TEST(MapGenerator, CreatureBodiesDoNotBlock)
{
    Arena arena({"       ", " ..... ", " ..... ", " ..... ", "       "});
    auto* creature = new Actor("creature");
    arena.map->attachChild(creature, -1);
    auto* body = new eGroup;
    creature->attachChild(body, -1);
    const ePoint3 m = centreOf(3, 2);
    eTriMesh* trunk = block(body, P(m.x - 5, m.y - 5, 0), P(m.x + 5, m.y + 5, 200));
    trunk->setNoCollisionFlags(0x0100);
    body->setNoCollisionFlags(0x0200);
    creature->setNoCollisionFlags(0x12);
    testing::internal::CaptureStdout();
    arena.generate(centreOf(1, 1));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(arena.at(3, 2).passable());
    EXPECT_EQ(trunk->noCollisionFlags, 0x0100);
    EXPECT_EQ(body->noCollisionFlags, 0x0200);
    EXPECT_EQ(creature->noCollisionFlags, 0x12);
}

// Deadly water under the start with floors above it within the box: the
// start probe rises 32 units a try and stands on the first floor it finds,
// at 100. From there the start cell itself, entered again, is a drop: its
// highest floor, at 150, is too high a step.
TEST(MapGenerator, StartOverDeadlyWaterRisesToTheFloorAbove)
{
    Arena arena({"     ", " PPP ", " PKP ", " PPP ", "     "});
    testing::internal::CaptureStdout();
    arena.generate(centreOf(2, 2, 0));
    testing::internal::GetCapturedStdout();
    for (int iy = 1; iy <= 3; ++iy)
        for (int ix = 1; ix <= 3; ++ix) {
            SCOPED_TRACE(testing::Message() << "cell " << ix << ", " << iy);
            const bool start = ix == 2 && iy == 2;
            EXPECT_EQ(arena.at(ix, iy).passable(), !start);
            EXPECT_EQ(arena.at(ix, iy).kind(), start ? 4 : 0);
            EXPECT_EQ(arena.at(ix, iy).floorHeight, start ? (100 + 64 - 100) / 2 : kAt100);
        }
}

// A cell's floor is judged from the neighbour that reaches it first, and
// the work stack is last in, first out: from the start the flood climbs the
// ramp (+y, pushed last) and comes round to X from 60 units, a step down of
// 15, before it turns to the flat cell beside the start, from which X is a
// step up of 45.
TEST(MapGenerator, TheFloodTakesTheLastPointFirst)
{
    Arena arena({"      ", " ..X  ", " r#R  ", " RRR  ", "      "});
    testing::internal::CaptureStdout();
    arena.generate(centreOf(1, 1));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(arena.at(3, 1).passable());
    EXPECT_EQ(arena.at(3, 1).floorHeight, (45 - 100) / 2);
}

// A start cell walled in on its four sides is never probed itself: it ends a
// wall of kind 5 like every cell the flood never reached.
TEST(MapGenerator, WalledInStartIsUnreached)
{
    Arena arena({"     ", "  #  ", " #.# ", "  #  ", "     "});
    testing::internal::CaptureStdout();
    arena.generate(centreOf(2, 2));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(arena.at(2, 2).kind(), 5);
    EXPECT_FALSE(arena.at(2, 2).passable());
    EXPECT_EQ(arena.at(2, 1).kind(), 0);
    EXPECT_EQ(arena.at(2, 1).floorHeight, kAt0);
}

// One dot for every hundred points the flood takes: each floor cell once,
// and the start once more.
TEST(MapGenerator, ProgressDots)
{
    for (int floors : {98, 99, 199}) {
        SCOPED_TRACE(floors);
        const std::string strip = " " + std::string(size_t(floors), '.') + " ";
        const std::string open(strip.size(), ' ');
        Arena arena({open, strip, open}, "strip");
        testing::internal::CaptureStdout();
        arena.generate(centreOf(1, 1));
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, "regenerateNPCMaps(): strip          [" + std::string(size_t((floors + 1) / 100), '.') +
                               "]\n");
    }
}

// Every map below the root, maps inside maps too, each with its own line.
TEST(MapGenerator, EveryMapOfTheTree)
{
    Arena arena({"     ", " ... ", "     "}, "outer");
    auto* inner = new eNPCMap;
    inner->setName("inner");
    inner->cellSize = kCell;
    inner->cellShape[0] = 10.0f;
    inner->cellShape[1] = 60.0f;
    inner->width = inner->height = 3;
    inner->cells.assign(9, eNPCMapCell{});
    inner->box = eBox3(P(0, 0, kBoxLow), P(3 * kCell, 3 * kCell, kBoxHigh));
    inner->setMapStartPoint(centreOf(1, 1));
    arena.map->attachChild(inner, -1);
    testing::internal::CaptureStdout();
    arena.generate(centreOf(1, 1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "regenerateNPCMaps(): outer          []\nregenerateNPCMaps(): inner          []\n");
    EXPECT_TRUE(inner->generated);
}

TEST(MapGeneratorDeathTest, InvalidStartPoints)
{
    Arena arena({"     ", " .k. ", "     "});
    EXPECT_EXIT(arena.generate(P(-500, 60, 0)), testing::ExitedWithCode(1),
                "Cannot generate map\\. Start point is invalid: out of map\\. arena");
    EXPECT_EXIT(arena.generate(centreOf(2, 1)), testing::ExitedWithCode(1),
                "Cannot generate map\\. Start point is invalid: no ground\\. arena");
    // A box with no top: the search ends above the last collider.
    arena.map->box.max.z = std::numeric_limits<float>::infinity();
    EXPECT_EXIT(arena.generate(centreOf(2, 1)), testing::ExitedWithCode(1),
                "Cannot generate map\\. Start point is invalid: no ground\\. arena");
    arena.map->box.max.z = 1.0e30f;
    EXPECT_EXIT(arena.generate(centreOf(2, 1)), testing::ExitedWithCode(1),
                "Cannot generate map\\. Start point is invalid: no ground\\. arena");
}

// The finishing of the cropped grid, column by column: marks cleared; the
// other cells walls of kind 5 at half the integer mean of twice their
// neighbours' heights, truncated toward zero, neighbours ahead of the cell
// (dx or dy above 0) left out when already of kind 5.
TEST(MapGenerator, FinishingUnreachedCells)
{
    struct Cell {
        bool visited;
        int kind;
        int16_t height;
    };
    // (ix, iy) at ix * 2 + iy: a 3 × 2 grid.
    const Cell before[6] = {{false, 0, 7}, {true, 0, 3}, {false, 5, 100}, {false, 0, -4}, {true, 0, 9}, {false, 5, 50}};
    const int16_t after[6] = {0, 3, 2, 3, 9, 4};
    eRef<eNPCMap> map(new eNPCMap);
    map->width = 3;
    map->height = 2;
    map->cells.assign(6, eNPCMapCell{});
    for (int ix = 0; ix < 3; ++ix)
        for (int iy = 0; iy < 2; ++iy) {
            const Cell& c = before[ix * 2 + iy];
            eNPCMapCell& cell = map->getCell(ix, iy);
            cell.setVisited(c.visited);
            cell.setKind(c.kind);
            cell.setCost(c.visited ? 0 : 2);
            cell.floorHeight = c.height;
        }
    eMapGenerator generator(map);
    generator.finishCells();
    for (int ix = 0; ix < 3; ++ix)
        for (int iy = 0; iy < 2; ++iy) {
            SCOPED_TRACE(testing::Message() << "cell " << ix << ", " << iy);
            const eNPCMapCell& cell = map->getCell(ix, iy);
            const bool reached = before[ix * 2 + iy].visited;
            EXPECT_FALSE(cell.visited());
            EXPECT_EQ(cell.kind(), reached ? 0 : 5);
            EXPECT_EQ(cell.cost(), reached ? 0 : 15);
            EXPECT_EQ(cell.floorHeight, after[ix * 2 + iy]);
        }
}

} // namespace
