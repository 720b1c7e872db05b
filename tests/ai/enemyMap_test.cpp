// The NPC walk map: its cells, the record and its version switches, children
// and navigation points, obstacles, reset, smooth and crop, and the steering
// and corridor queries.
#include "ai/enemyMap.h"
#include "ai/naviPoint.h"
#include "archiveBytes.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/State.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// Exact, for the expectations.
static bool operator==(const ePoint3& a, const ePoint3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

namespace {

// A map of w x h cells of 60 units whose box starts at (0, 0, -100) and
// reaches up to 100; every cell open (cost 0, kind 0, height 0).
eRef<eNPCMap> openMap(int w, int h, const char* name = "arena")
{
    eRef<eNPCMap> map(new eNPCMap);
    map->setName(name);
    map->width = w;
    map->height = h;
    map->cells.assign(size_t(w) * size_t(h), eNPCMapCell());
    map->box = eBox3(ePoint3(0, 0, -100), ePoint3(60.0f * float(w), 60.0f * float(h), 100));
    return map;
}

// Rows from the top (iy = 0 first): '.' cost 0, a digit or 'a'..'e' a cost
// (10..14), '#' a wall, 'v' cost 3 with the visited mark.
eRef<eNPCMap> asciiMap(const std::vector<std::string>& rows)
{
    eRef<eNPCMap> map = openMap(int(rows[0].size()), int(rows.size()));
    for (int iy = 0; iy < map->height; ++iy)
        for (int ix = 0; ix < map->width; ++ix) {
            eNPCMapCell& c = map->getCell(ix, iy);
            const char k = rows[size_t(iy)][size_t(ix)];
            if (k == '#')
                c.setCost(15);
            else if (k == 'v') {
                c.setCost(3);
                c.setVisited(true);
            } else if (k >= '0' && k <= '9')
                c.setCost(k - '0');
            else if (k >= 'a' && k <= 'e')
                c.setCost(10 + k - 'a');
        }
    return map;
}

// An actor running a script of that class name whose default state is
// "Idle", placed at p.
eRef<Actor> actorAt(const char* name, const char* kind, ePoint3 p)
{
    static std::vector<eRef<Namespace>> scripts;
    eRef<Namespace> ns(new Namespace);
    ns->setName(kind);
    ns->setDepth(0);
    auto* idle = new State("Idle", nullptr);
    idle->setDefault(true);
    idle->setDepth(1);
    ns->addChild(idle);
    scripts.push_back(ns);
    eRef<Actor> a(new Actor(name));
    a->setNamespace(ns);
    a->begin();
    a->restart(a->getAnimate());
    eSRP place = a->getLocalSRP();
    place.position = p;
    a->setLocalSRP(place);
    return a;
}

// An actor without a script, as the record tests save them.
eRef<Actor> bareActor(const char* name)
{
    return eRef<Actor>(new Actor(name));
}

eRef<eNaviPoint> point(const char* name)
{
    eRef<eNaviPoint> n(new eNaviPoint);
    n->setName(name);
    return n;
}

std::vector<std::string> childNames(eGroup* g)
{
    std::vector<std::string> names;
    for (int i = 0; i < g->getNumChildren(); ++i)
        names.emplace_back(*g->getIthChild(i)->getName());
    return names;
}

} // namespace

TEST(NPCMap, ConstructedMap)
{
    eRef<eNPCMap> map(new eNPCMap);
    EXPECT_EQ(map->getType()->uid, 0xa10000ffu);
    EXPECT_TRUE(map->flags & 0x10000000u);
    EXPECT_EQ(map->getWidth(), 1);
    EXPECT_EQ(map->getHeight(), 1);
    EXPECT_EQ(map->cells.size(), 1u);
    EXPECT_EQ(map->getCellSize(), 60.0f);
    EXPECT_FALSE(map->generated);
    EXPECT_EQ(map->getNumNaviPoints(), 0);
    EXPECT_EQ(eTypeInfo::getTypeInfoByName("eNPCMap"), &eNPCMap::_TypeInfo);
    EXPECT_EQ(eNPCMap::_TypeInfo.handler, eGroup::_TypeInfo.handler);
}

TEST(NPCMap, CellValue)
{
    eNPCMapCell c;
    c.setCost(3);
    EXPECT_EQ(c.value(), 3);
    EXPECT_TRUE(c.passable());
    c.setVisited(true);
    EXPECT_EQ(c.value(), 15);
    EXPECT_FALSE(c.passable());
    EXPECT_EQ(c.cost(), 3);
    c.setKind(5);
    EXPECT_EQ(c.bits, 0x80 | 0x50 | 3);
    c.setCost(15);
    c.setVisited(false);
    EXPECT_FALSE(c.passable());
}

TEST(NPCMap, PointsAndCells)
{
    eRef<eNPCMap> map = openMap(4, 3); // 240 x 180
    map->getCell(2, 1).floorHeight = 10;
    struct Case {
        ePoint3 p;
        bool on;
        int ix, iy;
    } cases[] = {
        {{0, 0, 5000}, true, 0, 0},     // the minimum corner; z never matters
        {{59.9f, 61, -5000}, true, 0, 1},
        {{150, 90, 0}, true, 2, 1},
        {{240, 180, 0}, true, 3, 2},    // the far faces: the last column and row
        {{240, 10, 0}, true, 3, 0},
        {{-0.01f, 10, 0}, false, -7, -7},
        {{10, 180.5f, 0}, false, -7, -7},
    };
    for (const Case& c : cases) {
        int ix = -7, iy = -7;
        EXPECT_EQ(map->isPointOnMap(c.p), c.on) << c.p.x << "," << c.p.y;
        EXPECT_EQ(map->getMapPos(ix, iy, c.p), c.on);
        EXPECT_EQ(ix, c.ix) << c.p.x << "," << c.p.y;
        EXPECT_EQ(iy, c.iy) << c.p.x << "," << c.p.y;
        EXPECT_EQ(map->getCell(c.p) != nullptr, c.on);
    }
    // The cell's centre at its floor: 2 x 10 above the middle of the box.
    const ePoint3 w = map->getWorldPos(2, 1);
    EXPECT_EQ(w.x, 150.0f);
    EXPECT_EQ(w.y, 90.0f);
    EXPECT_EQ(w.z, 20.0f);
    map->reset();
    EXPECT_EQ(map->getWorldPos(2, 1).z, -1024.0f);
    EXPECT_TRUE(map->canEnter(ePoint3(150, 90, 0)));
    map->getCell(2, 1).setVisited(true);
    EXPECT_FALSE(map->canEnter(ePoint3(150, 90, 0)));
    EXPECT_FALSE(map->canEnter(ePoint3(-1, 90, 0)));

    // A box thinner than a unit in z holds no point.
    map->box.max.z = map->box.min.z + 0.5f;
    EXPECT_FALSE(map->isPointOnMap(ePoint3(10, 10, map->box.min.z)));
}

TEST(NPCMapDeathTest, IndicesOutsideTheGrid)
{
    eRef<eNPCMap> map = openMap(4, 3);
    EXPECT_EXIT((void)map->getCell(4, 0), testing::ExitedWithCode(1), "cell \\(4, 0\\) is outside its 4 x 3 grid");
    EXPECT_EXIT((void)map->getWorldPos(0, -1), testing::ExitedWithCode(1), "cell \\(0, -1\\) is outside");
    map->attachChild(point("p"), -1);
    EXPECT_EQ(map->getNaviPoint(0), map->getIthChild(0));
    EXPECT_EXIT((void)map->getNaviPoint(1), testing::ExitedWithCode(1), "navigation point 1 asked for, but it has 1");
}

TEST(NPCMap, HeightsClampToTheCell)
{
    struct Case {
        float units;
        int16_t want;
        bool warns;
    } cases[] = {{100.7f, 100, false}, {-0.5f, 0, false}, {-32767.0f, -32767, false},
                 {40000.0f, 32767, true}, {-1e9f, -32767, true}, {NAN, 0, true}};
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(eNPCMap_clampHeight(c.units), c.want) << c.units;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("WARNING: ", 0) == 0, c.warns) << out;
    }
}

TEST(NPCMap, NavigationPointsComeFirst)
{
    eRef<eNPCMap> map = openMap(2, 2);
    eRef<Actor> a = actorAt("a", "Enemy", ePoint3(0, 0, 0));
    eRef<Actor> b = actorAt("b", "Enemy", ePoint3(0, 0, 0));
    eRef<eGroup> other(new eGroup);
    other->setName("other");
    map->attachChild(a, -1);
    map->attachChild(point("n1"), -1);
    map->attachChild(point("n2"), -1);
    map->attachChild(other, 0);
    map->attachChild(b, 1);
    EXPECT_EQ(childNames(map), (std::vector<std::string>{"n2", "b", "n1", "a", "other"}));
    // Actors go where asked: here between the points, so only the count
    // decides which children are points.
    EXPECT_EQ(map->getNumNaviPoints(), 2);
    map->detachChild(b);
    EXPECT_EQ(map->getNaviPoint(1), map->getNaviPoint("n1"));
    EXPECT_EQ(map->getNaviPoint("N1"), nullptr); // exact case
    EXPECT_EQ(map->getNaviPoint("a"), nullptr);
    // A point attached again is not counted twice.
    map->attachChild(map->getNaviPoint("n1"), -1);
    EXPECT_EQ(map->getNumNaviPoints(), 2);
    map->detachChild(map->getNaviPoint("n2"));
    EXPECT_EQ(map->getNumNaviPoints(), 1);
    EXPECT_EQ(childNames(map), (std::vector<std::string>{"n1", "a", "other"}));
}

TEST(NPCMap, ActorInRange)
{
    eRef<eNPCMap> map = openMap(2, 2);
    eRef<Actor> self = actorAt("self", "Enemy", ePoint3(0, 0, 0));
    eRef<Actor> far = actorAt("far", "Enemy", ePoint3(30, 40, 0));   // 50 away
    eRef<Actor> high = actorAt("high", "Enemy", ePoint3(3, 4, 20));  // 5 away, 20 up
    eRef<Actor> crab = actorAt("crab", "Crab", ePoint3(0, 1, 0));
    for (Actor* a : {static_cast<Actor*>(self), static_cast<Actor*>(far), static_cast<Actor*>(high), static_cast<Actor*>(crab)})
        map->attachChild(a, -1);
    struct Case {
        const char* kind;
        float range, height;
        bool onlyVisible;
        const char* want;
    } cases[] = {
        {"Enemy", 100, 100, false, "far"},
        {"Enemy", 50, 100, false, "high"}, // exactly at the range is out
        {"Enemy", 50, 20, false, nullptr}, // and exactly at the height
        {"Crab", 1.5f, 1, false, "crab"},
        {"Crab", 0, 1, false, nullptr},
        {"Walker", 100, 100, false, nullptr},
    };
    for (const Case& c : cases) {
        Actor* got = map->isActorInRange(self, c.kind, c.range, c.height, c.onlyVisible);
        EXPECT_STREQ(got ? *got->getName() : nullptr, c.want) << c.kind << " " << c.range;
    }
    far->flags &= ~NODE_VISIBLE;
    EXPECT_EQ(map->isActorInRange(self, "Enemy", 100, 100, true), static_cast<Actor*>(high));
    EXPECT_EQ(map->isActorInRange(self, "Enemy", 100, 100, false), static_cast<Actor*>(far));
}

TEST(NPCMap, Obstacles)
{
    eRef<eNPCMap> map = openMap(2, 2);
    EXPECT_FALSE(map->checkObstacleCollision(ePoint3(0, 0, 0)));
    map->addObstacle(ePoint4(10, 10, 0, 5));
    map->addObstacle(ePoint4(50, 10, 0, 2));
    map->addObstacle(ePoint4(90, 10, 0, 2));
    EXPECT_TRUE(map->checkObstacleCollision(ePoint3(15, 10, 0))); // on the sphere
    EXPECT_FALSE(map->checkObstacleCollision(ePoint3(15.01f, 10, 0)));
    map->removeObstacle(ePoint3(50.5f, 10, 0));
    ASSERT_EQ(map->obstacles.size(), 2u);
    EXPECT_EQ(map->obstacles[1].x, 90.0f);
    EXPECT_EXIT(map->removeObstacle(ePoint3(11, 10, 0)), testing::ExitedWithCode(1), "Cannot remove obstacle !!");
    map->restart(nullptr);
    EXPECT_TRUE(map->obstacles.empty());
}

TEST(NPCMap, ResetKeepsCostAndKind)
{
    eRef<eNPCMap> map = openMap(2, 1);
    eNPCMapCell& c = map->getCell(1, 0);
    c.setCost(7);
    c.setKind(4);
    c.setVisited(true);
    c.floorHeight = 33;
    map->reset();
    EXPECT_EQ(c.cost(), 7);
    EXPECT_EQ(c.kind(), 4);
    EXPECT_FALSE(c.visited());
    EXPECT_EQ(c.floorHeight, -512);
    EXPECT_EQ(map->getCell(0, 0).floorHeight, -512);
}

TEST(NPCMap, Smooth)
{
    eRef<eNPCMap> ring = asciiMap({"###", "#.#", "###"});
    ring->getCell(1, 1).floorHeight = 9;
    ring->getCell(1, 1).setKind(3);
    ring->smooth();
    EXPECT_EQ(ring->getCell(1, 1).cost(), 13); // 120 / 9
    EXPECT_EQ(ring->getCell(1, 1).kind(), 3);
    EXPECT_EQ(ring->getCell(1, 1).floorHeight, 9);
    EXPECT_EQ(ring->getCell(0, 0).cost(), 15);

    // One wall among nine cells gives 15 / 9 = 1, two give 3; an edge cell
    // averages over the cells on the grid only (15 / 4 in a corner); the
    // visited cell counts as a wall and keeps its byte.
    eRef<eNPCMap> field = asciiMap({"....", ".#..", "...v", "...."});
    field->smooth();
    const char* want[] = {"3220", "2#32", "213v", "0023"};
    for (int iy = 0; iy < 4; ++iy)
        for (int ix = 0; ix < 4; ++ix) {
            const eNPCMapCell& c = field->getCell(ix, iy);
            const char k = want[iy][ix];
            if (k == '#')
                EXPECT_EQ(c.cost(), 15);
            else if (k == 'v')
                EXPECT_TRUE(c.visited() && c.cost() == 3);
            else
                EXPECT_EQ(c.cost(), k - '0') << ix << "," << iy;
        }
}

TEST(NPCMap, CropToTheFlood)
{
    eRef<eNPCMap> map = openMap(10, 10);
    map->getCell(4, 4).setVisited(true);
    map->getCell(5, 6).setVisited(true);
    map->getCell(5, 6).floorHeight = 77;
    map->crop();
    EXPECT_EQ(map->width, 5);
    EXPECT_EQ(map->height, 6);
    ASSERT_EQ(map->cells.size(), 30u);
    EXPECT_EQ(map->box.min.x, 120.0f);
    EXPECT_EQ(map->box.min.y, 120.0f);
    EXPECT_EQ(map->box.max.x, 600.0f - 180.0f);
    EXPECT_EQ(map->box.max.y, 600.0f - 120.0f);
    EXPECT_EQ(map->box.min.z, -100.0f);
    EXPECT_TRUE(map->getCell(2, 2).visited());
    EXPECT_TRUE(map->getCell(3, 4).visited());
    EXPECT_EQ(map->getCell(3, 4).floorHeight, 77);
    int walls = 0;
    for (const eNPCMapCell& c : map->cells)
        walls += c.cost() == 15;
    EXPECT_EQ(walls, 0);
}

TEST(NPCMap, CropWallsAtTheEdges)
{
    // A flood that touches every edge keeps the whole grid and walls it in at
    // column 0, row 0, and column and row width - 3 and height - 3.
    eRef<eNPCMap> map = openMap(8, 6);
    map->getCell(0, 0).setVisited(true);
    map->getCell(7, 5).setVisited(true);
    map->crop();
    ASSERT_EQ(map->width, 8);
    ASSERT_EQ(map->height, 6);
    for (int iy = 0; iy < 6; ++iy) {
        std::string row;
        for (int ix = 0; ix < 8; ++ix)
            row += map->getCell(ix, iy).cost() == 15 ? '#' : '.';
        EXPECT_EQ(row, iy == 0 || iy == 3 ? "########" : "#....#..") << iy;
    }
    EXPECT_EQ(map->box.max.x, 480.0f);

    // A 4-wide grid gets no far wall.
    eRef<eNPCMap> narrow = openMap(4, 8);
    narrow->getCell(3, 4).setVisited(true);
    narrow->crop();
    EXPECT_EQ(narrow->width, 3);
    EXPECT_EQ(narrow->height, 4);
    for (const eNPCMapCell& c : narrow->cells)
        EXPECT_EQ(c.cost(), 0);
}

TEST(NPCMap, CropWithNothingVisitedKeepsTheGrid)
{
    eRef<eNPCMap> map = openMap(5, 4);
    map->crop();
    EXPECT_EQ(map->width, 5);
    EXPECT_EQ(map->height, 4);
    EXPECT_EQ(map->cells.size(), 20u);
    EXPECT_EQ(map->box.max.x, 300.0f);
}

// ---- the record

// The map's own fields of from, saved at version and loaded into into (whose
// children are in place), in an archive that numbers member first as a
// record before them would: level archives older than the nodes' oldest
// record still switch the map's fields.
void ownFieldsRoundTrip(eNPCMap* from, eNPCMap* into, int version, Actor* member)
{
    eArchive out;
    out.saveBegin(version, false);
    out.addRef(static_cast<eSerializable*>(member));
    from->serializeOwnFields(out);
    out.saveClose();
    const fixture::Bytes bytes(out.buffer, out.buffer + out.fill);
    eArchive in;
    const eArchiveMemoryBlock block = blockOf(bytes);
    in.load(block.name());
    in.loadBegin(0, eArchive::kCurrentVersion, false);
    in.addRef(static_cast<eSerializable*>(member));
    into->serializeOwnFields(in);
    EXPECT_EQ(in.bytesLeft(), 0u);
    in.loadClose();
}

TEST(NPCMapRecord, VersionSwitches)
{
    struct Case {
        int version;
        bool group, count, start, generated;
    } cases[] = {
        {66, false, false, false, false}, {67, true, false, false, false}, {72, true, false, false, false},
        {73, true, true, false, false},   {74, true, true, false, false},  {75, true, true, true, false},
        {92, true, true, true, false},    {93, true, true, true, true},    {137, true, true, true, true},
    };
    eRef<Actor> member = bareActor("B");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        eRef<eNPCMap> map = asciiMap({"..#", "3v."});
        map->getCell(0, 1).floorHeight = -300;
        map->getCell(0, 1).spare = 9;
        map->cellShape[0] = 24;
        map->cellShape[1] = 80;
        map->intList = {5, -6};
        map->generated = true;
        map->mapStartPoint = ePoint3(10, 20, 30);
        map->getGroupManager().registerActor(member);
        map->addObstacle(ePoint4(1, 2, 3, 4));
        // Records that count the points find them first; older ones bring
        // them there.
        eRef<eNPCMap> back(new eNPCMap);
        back->setName("back");
        back->eGroup::attachChild(c.count ? eRef<eNode>(point("N1")) : eRef<eNode>(bareActor("A")), -1);
        back->eGroup::attachChild(c.count ? eRef<eNode>(bareActor("A")) : eRef<eNode>(point("N1")), -1);
        map->naviPointCount = 1;
        back->mapStartPoint = ePoint3(7, 7, 7);
        back->generated = true;
        ownFieldsRoundTrip(map, back, c.version, member);

        EXPECT_EQ(back->width, 3);
        EXPECT_EQ(back->height, 2);
        EXPECT_EQ(back->box.max.x, 180.0f);
        EXPECT_EQ(back->cellShape[1], 80.0f);
        EXPECT_EQ(back->intList, (std::vector<int>{5, -6}));
        EXPECT_EQ(back->getCell(2, 0).cost(), 15);
        EXPECT_EQ(back->getCell(1, 1).value(), 15);
        EXPECT_EQ(back->getCell(0, 1).cost(), 3);
        EXPECT_EQ(back->getCell(0, 1).floorHeight, -300);
        EXPECT_EQ(back->getCell(0, 1).spare, 9);
        EXPECT_EQ(back->getGroupManager().getNumActors(), c.group ? 1 : 0);
        if (c.group) {
            EXPECT_EQ(back->getGroupManager().getActor(0), static_cast<Actor*>(member));
        }
        EXPECT_EQ(back->getNumNaviPoints(), 1);
        EXPECT_EQ(std::string(*back->getIthChild(0)->getName()), "N1");
        EXPECT_EQ(back->mapStartPoint.x, c.start ? 10.0f : 0.0f);
        EXPECT_EQ(back->generated, c.generated);
        EXPECT_TRUE(back->obstacles.empty());
    }
}

TEST(NPCMapRecord, OldRecordsBringThePointsFirst)
{
    eRef<eNPCMap> map = openMap(2, 2);
    eRef<eNPCMap> back(new eNPCMap);
    for (const char* name : {"A", "N1", "B", "N2"})
        back->eGroup::attachChild(name[0] == 'N' ? eRef<eNode>(point(name)) : eRef<eNode>(bareActor(name)), -1);
    ownFieldsRoundTrip(map, back, 72, nullptr);
    const std::vector<std::string> names = childNames(back);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], "N1");
    EXPECT_EQ(names[1], "N2");
    EXPECT_EQ(back->getNumNaviPoints(), 2);
}

TEST(NPCMapRecord, WholeLevelRecord)
{
    eRef<eNPCMap> map = asciiMap({"..#", "3v."});
    map->mapStartPoint = ePoint3(10, 20, 30);
    map->generated = true;
    eRef<Actor> b = bareActor("B");
    map->attachChild(bareActor("A"), -1);
    map->attachChild(b, -1);
    map->attachChild(point("N1"), -1);
    map->getGroupManager().registerActor(b);
    for (int version : {92, 93, 137}) {
        SCOPED_TRACE(version);
        eRef<eNPCMap> back(dynamic_cast<eNPCMap*>(loadBytes(saveBytes(map, version))));
        ASSERT_NE(static_cast<eNPCMap*>(back), nullptr);
        EXPECT_EQ(childNames(back), (std::vector<std::string>{"N1", "A", "B"}));
        EXPECT_EQ(back->getNumNaviPoints(), 1);
        EXPECT_EQ(back->getGroupManager().getActor(0), back->getIthChild(2));
        EXPECT_EQ(back->getCell(0, 1).cost(), 3);
        EXPECT_EQ(back->generated, version >= 93);
        EXPECT_EQ(back->mapStartPoint.z, 30.0f);
    }
}

TEST(NPCMapRecord, TheSecondBoxIsKept)
{
    eRef<eNPCMap> map = openMap(2, 2);
    map->box.max.x = 12345.5f;
    fixture::Bytes bytes = saveBytes(map);
    // Both copies hold the maximum x; change the first.
    const float maxX = 12345.5f, other = 999.0f;
    std::vector<size_t> at;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, &maxX, 4) == 0)
            at.push_back(i);
    ASSERT_EQ(at.size(), 2u);
    std::memcpy(bytes.data() + at[0], &other, 4);
    eRef<eNPCMap> back(dynamic_cast<eNPCMap*>(loadBytes(bytes)));
    ASSERT_NE(static_cast<eNPCMap*>(back), nullptr);
    EXPECT_EQ(back->box.max.x, 12345.5f);
}

TEST(NPCMapRecordDeathTest, BadRecordsNameTheMap)
{
    struct Case {
        const char* what;
        void (*spoil)(eNPCMap*);
        const char* message;
    } cases[] = {
        {"no columns", [](eNPCMap* m) { m->width = 0, m->cells.clear(); }, "walk map \"arena\" has a 0 x 2 grid"},
        {"257 rows", [](eNPCMap* m) { m->height = 257, m->cells.resize(2 * 257); }, "has a 2 x 257 grid"},
        {"cell size 0", [](eNPCMap* m) { m->cellSize = 0; }, "walk map \"arena\" has a cell size of 0"},
        {"cell size NaN", [](eNPCMap* m) { m->cellSize = NAN; }, "has a cell size of nan"},
        {"too many points", [](eNPCMap* m) { m->naviPointCount = 2; }, "counts 2 navigation points among 1 children"},
        {"negative count", [](eNPCMap* m) { m->naviPointCount = -1; }, "counts -1 navigation points"},
        {"not a point", [](eNPCMap* m) { m->naviPointCount = 1; },
         "child 0 \\(\"A\"\\) is counted as a navigation point but is not one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eRef<eNPCMap> map = openMap(2, 2);
        map->attachChild(bareActor("A"), -1);
        c.spoil(map);
        const fixture::Bytes bytes = saveBytes(map);
        EXPECT_EXIT(loadBytes(bytes), testing::ExitedWithCode(1), c.message);
    }
}

TEST(NPCMapRecordDeathTest, GroupMembersMustBeActors)
{
    // The member, not a child of the map, is written whole in the group's
    // record; turning its class id into a plain group's leaves a group
    // whose record begins the same way.
    eRef<eNPCMap> map = openMap(1, 1);
    eRef<Actor> member = bareActor("member");
    map->getGroupManager().registerActor(member);
    fixture::Bytes bytes = saveBytes(map);
    const std::vector<size_t> at = wordsAt(bytes, Actor_ClassID);
    ASSERT_EQ(at.size(), 1u);
    fixture::set32(bytes, at[0], eGroup_ClassID);
    EXPECT_EXIT(loadBytes(bytes), testing::ExitedWithCode(1),
                "the group of walk map \"arena\" lists eGroup as member 0; members must be actors");
}

// ---- steering and tracing

TEST(NPCMapSteering, ForceField)
{
    eRef<eNPCMap> open = openMap(5, 5);
    EXPECT_EQ(open->getForceFieldVector(ePoint3(150, 150, 0), 2, true), ePoint3(0, 0, 0));

    // A wall one column to -x pushes toward +x with cellSize / d^2.
    eRef<eNPCMap> map = asciiMap({".....", ".....", ".#...", ".....", "....."});
    const ePoint3 f = map->getForceFieldVector(ePoint3(150, 150, 0), 2, false);
    EXPECT_FLOAT_EQ(f.x, 60.0f / 3600.0f);
    EXPECT_EQ(f.y, 0.0f);
    EXPECT_EQ(f.z, 0.0f);
    // Out of a radius of 0 nothing counts, nor with a negative one.
    EXPECT_EQ(map->getForceFieldVector(ePoint3(150, 150, 0), 0, false), ePoint3(0, 0, 0));
    EXPECT_EQ(map->getForceFieldVector(ePoint3(150, 150, 0), -1, false), ePoint3(0, 0, 0));

    testing::internal::CaptureStdout();
    EXPECT_EQ(map->getForceFieldVector(ePoint3(-5, 150, 0), 2, false), ePoint3(0, 0, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " getFF() -> character outside map !!!\n");
}

TEST(NPCMapSteering, ObstaclePushes)
{
    eRef<eNPCMap> map = openMap(5, 5);
    map->addObstacle(ePoint4(150, 150, 0, 10));
    struct Case {
        ePoint3 p;
        ePoint3 want;
    } cases[] = {
        {{155, 150, 0}, {5.0f / 0.1f, 0, 0}},    // inside: d / 0.1
        {{150, 140, 0}, {0, -10.0f / 0.1f, 0}},  // on the sphere: q = 0 takes 0.1 too
        {{150, 150, 20}, {0, 0, 20.0f / 300.0f}}, // outside: d / (|d|^2 - R^2)
    };
    for (const Case& c : cases) {
        const ePoint3 f = map->getForceFieldVector(c.p, 0, true);
        EXPECT_FLOAT_EQ(f.x, c.want.x);
        EXPECT_FLOAT_EQ(f.y, c.want.y);
        EXPECT_FLOAT_EQ(f.z, c.want.z);
        EXPECT_EQ(map->getForceFieldVector(c.p, 0, false), ePoint3(0, 0, 0));
    }
}

TEST(NPCMapSteering, BoundForce)
{
    eRef<eNPCMap> map = openMap(4, 4); // 0..240, z -100..100
    const ePoint3 f = map->getBoundForceVector(ePoint3(40, 120, 0));
    EXPECT_FLOAT_EQ(f.x, 1.0f / 40.0f - 1.0f / 200.0f);
    EXPECT_FLOAT_EQ(f.y, 0.0f);
    EXPECT_FLOAT_EQ(f.z, 0.0f);
    // On a face the push is large, finite and points inward.
    const ePoint3 g = map->getBoundForceVector(ePoint3(0, 240, -100));
    EXPECT_TRUE(std::isfinite(g.x) && std::isfinite(g.y) && std::isfinite(g.z));
    EXPECT_GT(g.x, 100.0f);
    EXPECT_LT(g.y, -100.0f);
    EXPECT_GT(g.z, 100.0f);
}

TEST(NPCMapSteering, Separation)
{
    eRef<eNPCMap> map = openMap(4, 4);
    eRef<Actor> self = actorAt("self", "Enemy", ePoint3(100, 100, 0));
    eRef<Actor> near = actorAt("near", "Enemy", ePoint3(90, 100, 0));
    eRef<Actor> edge = actorAt("edge", "Enemy", ePoint3(100, 228, 0)); // exactly 128 away
    eRef<Actor> away = actorAt("away", "Enemy", ePoint3(100, 100, 200));
    for (Actor* a : {static_cast<Actor*>(self), static_cast<Actor*>(near), static_cast<Actor*>(edge), static_cast<Actor*>(away)})
        map->attachChild(a, -1);
    const ePoint3 s = map->getSeparationVector(self, away, 2.0f);
    EXPECT_FLOAT_EQ(s.x, 2.0f * (10.0f / 0.1f));
    EXPECT_FLOAT_EQ(s.y, 2.0f * (-128.0f / 0.1f));
    EXPECT_EQ(s.z, 0.0f);
    const ePoint3 t = map->getSeparationVector(self, nullptr, 1.0f);
    EXPECT_FLOAT_EQ(t.z, -200.0f / (40000.0f - 16384.0f));
    near->flags &= ~NODE_VISIBLE;
    EXPECT_EQ(map->getSeparationVector(self, away, 1.0f).x, 0.0f);
}

TEST(NPCMapSteering, Corridors)
{
    // A band of cost 14 across the middle column.
    eRef<eNPCMap> map = asciiMap({"..e..", "..e..", "..e..", "..e.."});
    const ePoint3 a(30, 90, 0), b(270, 90, 0);
    EXPECT_TRUE(map->canTrace(a, b, 15, 1.0f));
    EXPECT_FALSE(map->canTrace(a, b, 12, 1.0f));
    EXPECT_TRUE(map->canTrace(a, ePoint3(40, 100, 500), 12, 0.0f)); // same cell
    EXPECT_FALSE(map->canTrace(ePoint3(-1, 90, 0), b, 15, 0.0f));
    EXPECT_FALSE(map->canTrace(a, ePoint3(301, 90, 0), 15, 0.0f));

    // The end is not sampled: from column 0 to the left edge of column 4 the
    // samples stop half a cell short of it.
    eRef<eNPCMap> row = asciiMap({"....#"});
    EXPECT_TRUE(row->traceLine(ePoint3(0, 0.5f, 0), ePoint3(4, 0.5f, 0), 15, 0.0f));
    EXPECT_FALSE(row->traceLine(ePoint3(0, 0.5f, 0), ePoint3(4.75f, 0.5f, 0), 15, 0.0f));
    // The four lines: a corridor 2 cells wide reaches 0.9 cells to either
    // side; at the grid's edge its lines leave the grid and are blocked.
    eRef<eNPCMap> open = openMap(5, 5);
    EXPECT_TRUE(open->traceLine(ePoint3(2.5f, 2.5f, 0), ePoint3(2.5f, 2.5f, 0), 15, 2.0f));
    EXPECT_FALSE(open->traceLine(ePoint3(0.5f, 2.5f, 0), ePoint3(3.5f, 2.5f, 0), 15, 4.0f));
    EXPECT_FALSE(open->traceLine(ePoint3(0.5f, 4.5f, 0), ePoint3(4.5f, 4.5f, 0), 15, 2.0f));
    // A box too wide for its cells: the far end lies at infinity in grid
    // units, and the trace ends instead of stepping by nothing for ever.
    eRef<eNPCMap> wide = openMap(5, 5);
    wide->box.min.x = -3e38f;
    wide->box.max.x = 3e38f;
    EXPECT_FALSE(wide->canTrace(ePoint3(-3e38f, 10, 0), ePoint3(3e38f, 10, 0), 15, 0.0f));
    int ix = -1, iy = -1;
    wide->box.min.x = -INFINITY;
    EXPECT_TRUE(wide->getMapPos(ix, iy, ePoint3(-INFINITY, 10, 0)));
    EXPECT_EQ(ix, 4);
    open->getCell(3, 3).setCost(15);
    EXPECT_FALSE(open->traceLine(ePoint3(2.5f, 2.5f, 0), ePoint3(2.5f, 2.5f, 0), 15, 2.0f));
    EXPECT_TRUE(open->traceLine(ePoint3(2.5f, 2.5f, 0), ePoint3(2.5f, 2.5f, 0), 15, 0.0f));
}
