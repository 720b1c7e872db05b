// The navi point choosers: which point each one hands out and in what order,
// under the shared random seed; the names they match; the nearest chooser's
// ties, exclusion distance and "krab" neighbours (the asking actor left where
// it stood); the random map chooser's cells, never in the last row or
// column, and where it falls back; the statuses; and more matching points
// than a fixed list would hold.
#include "ai/naviCtrl.h"

#include "ai/enemyMap.h"
#include "ai/naviPoint.h"
#include "ai/pathFinder.h"
#include "core/Application.h"
#include "core/messages.h"
#include "core/random.h"
#include "patroller.h"
#include "script/Actor.h"
#include "script/State.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// Positions compare exactly: the choosers copy them.
static bool operator==(const ePoint3& a, const ePoint3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
// Both helpers stand outside the unnamed namespace on purpose: gtest finds them by
// argument-dependent lookup in the namespace of ePoint3, and that lookup does not see into an
// unnamed namespace. With this one a failed comparison shows coordinates instead of raw bytes.
static void PrintTo(const ePoint3& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

namespace {

// Seeds whose next draw answers exactly 1.0.
constexpr uint32_t kSeedBeforeFFFFFFFF = 0xe7bdc4ecu;
// This state is 2^32 - 128, halfway between the floats 2^32 - 256 and 2^32. The tie rounds up to
// 2^32, so after scaling by 2^-32 it is the lowest state that still draws 1.0.
constexpr uint32_t kSeedBeforeFFFFFF80 = 0xc7d84bc1u;

// Spells out the conversion of an eRef to a plain pointer for templates such as picks, which
// deduce their argument type and so would never apply it themselves. The result is borrowed: it
// lives as long as some eRef holds the object.
template <class T>
T* raw(const eRef<T>& r)
{
    return r;
}

class HeroApp : public eApplication {
public:
    // Not owned, so a test that sets it keeps its own eRef to the node. Null is a valid answer
    // too: the nearest chooser then measures from the origin.
    eNode* hero = nullptr;
    eNode* getHero() override { return hero; }
};

// Writes the same placement, unrotated and at scale 1, as local and as world transform. Code that
// reads either one then sees the new position at once, with no scene update in between.
void place(eTransform* t, const ePoint3& p)
{
    const eSRP at(eQuat(0, 0, 0, 1), p, 1.0f);
    t->setLocalSRP(at);
    t->setWorld(at);
}

// The name is borrowed, not copied: the string behind it must stay alive and unmoved until
// Court::points has built the nodes.
struct NaviPoint {
    const char* name;
    ePoint3 at;
};

// A map of side × side free cells of 100 from the origin, floor at 0, with
// its path finder and an actor standing on it.
struct Court {
    // Members are built in this order and destroyed in reverse, so the application exists before
    // the map, path finder and actor and outlives them.
    HeroApp app;
    eRef<eNPCMap> map{new eNPCMap};
    eRef<ePathFinder> pf{new ePathFinder};
    eRef<Actor> actor{new Actor("enemy")};

    // A negative height means a square map, so Court(20) is 20 × 20 while Court(8, 6) has 8
    // columns and 6 rows.
    explicit Court(int side = 10, int height = -1)
    {
        map->setName("court");
        map->width = side;
        map->height = height < 0 ? side : height;
        map->cellSize = 100.0f;
        map->box = eBox3(ePoint3(0, 0, -100), ePoint3(100.0f * float(map->width), 100.0f * float(map->height), 100));
        // The cells lie in one flat array, so its size has to be width × height. Tests that need
        // blocked cells change them after construction.
        map->cells.assign(size_t(map->width * map->height), eNPCMapCell{});
        pf->map = raw(map);
        map->attachChild(actor, -1);
        // The centre of cell (0, 0), from which several expected distances below are counted.
        place(actor, ePoint3(50, 50, 0));
    }
    // Points in index order (each new point goes first among the map's).
    void points(std::vector<NaviPoint> list)
    {
        // Attached back to front so that the list reads in index order: for {b, a, c} the loop
        // attaches c, then a, then b, and b ends up as index 0. The tie, fallback and lastPick
        // checks depend on this.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            auto* p = new eNaviPoint(eString(it->name), nullptr);
            place(p, it->at);
            map->attachChild(p, -1);
        }
    }
    // Wires up a chooser by hand, without calling enter(). It therefore starts with its
    // constructed state, no current name and lastPick -1, and a test sets whatever else it needs,
    // such as startPosition.
    template <class T>
    eRef<T> chooser(const char* naviName = "")
    {
        eRef<T> c(new T);
        c->pathFinder = raw(pf);
        c->actor = actor;
        c->naviName = naviName;
        return c;
    }
};

std::string nameOf(eNaviPoint* p)
{
    return p ? std::string(*p->getName()) : std::string("<none>");
}

// Each call moves the chooser on, and for the random ones the shared seed too, so the picks are a
// sequence and not independent samples. Calling it just to advance a chooser, with the result
// dropped, is fine.
template <class T>
std::vector<std::string> picks(T* c, int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back(nameOf(c->generateTarget()));
    return out;
}

// What a class's handler publishes, kind and name, in order.
class Vocabulary : public eEnumMsg {
public:
    // Defaults and value types are dropped by the callbacks below. The comparison thus notices a
    // renamed, reordered or re-typed entry, but not a changed default value.
    std::vector<std::string> said;
    void enumName(const char* n) override { said.push_back(std::string("name ") + n); }
    void enumStatus(const char* n, const eTypeInfo*) override { said.push_back(std::string("status ") + n); }
    void enumProperty(const char* n, const eTypeInfo*, bool) override { said.push_back(std::string("prop ") + n); }
    void enumFProp2(const char* n, float) override { said.push_back(std::string("float ") + n); }
    void enumAutoFProp3(const char* n, int, float) override { said.push_back(std::string("auto float ") + n); }
    void enumAutoBProp3(const char* n, int, bool) override { said.push_back(std::string("auto bool ") + n); }
};

TEST(NaviCtrl, ClassesAndVocabularies)
{
    const std::vector<std::string> base = {"name navi", "status isNaviName", "prop navi.name",
                                           "prop navi.keepDirection", "prop navi.disableReEnter"};
    // Puts a chooser's own entries before the base ones, because a derived handler publishes its
    // own first and the base class's after them. That is also why eEnumNavi lists "name navi"
    // twice, once for itself and once from the base.
    auto with = [&](std::vector<std::string> added) {
        added.insert(added.end(), base.begin(), base.end());
        return added;
    };
    struct Row {
        const eTypeInfo* type;
        std::vector<std::string> vocabulary;
    };
    const Row rows[] = {
        {&eNaviCtrl::_TypeInfo, base},
        {&eRndNavi::_TypeInfo, with({"float navi.range"})},
        {&eEnumNavi::_TypeInfo, with({"name navi", "status isOverflow"})},
        {&eNearestNavi::_TypeInfo, with({"auto float minDistant", "auto bool checkIfActorAtNavi",
                                          "status isNearestNaviInRange"})},
        {&eRndMapNavi::_TypeInfo, with({"float navi.range"})},
    };
    for (const Row& r : rows) {
        Vocabulary v;
        // Enumeration asks the class and not an instance, so the handler has to cope with a null
        // object here. It still answers -1, the same value an unknown message gets at the end of
        // this test.
        EXPECT_EQ(r.type->handler(nullptr, &v), -1) << r.type->getName();
        EXPECT_EQ(v.said, r.vocabulary) << r.type->getName();
        EXPECT_EQ(r.type->parent, r.type == &eNaviCtrl::_TypeInfo ? &Gadget::_TypeInfo : &eNaviCtrl::_TypeInfo);
    }
    EXPECT_EQ(eNaviCtrl::_TypeInfo.newObject(), nullptr) << "scripts declare only the choosers";
    eRef<eRndMapNavi> m(static_cast<eRndMapNavi*>(eRndMapNavi::_TypeInfo.newObject()));
    EXPECT_EQ(m->randomNavi->getName(), eString("RandomNavi"));
    EXPECT_EQ(m->range, 0.0f);
    EXPECT_EQ(m->getMaxDeltaTime(), 30.0f);
    eRef<eEnumNavi> e(static_cast<eEnumNavi*>(eEnumNavi::_TypeInfo.newObject()));
    // -1 is no valid point index, so a fresh chooser has no previous pick to avoid.
    EXPECT_EQ(e->lastPick, -1);
    EXPECT_FALSE(e->overflow);
    EXPECT_EQ(e->currentNaviName, eString());
    // No class in the chain knows this message, so it has to come back as -1 instead of being
    // swallowed on the way up.
    eMsg other("jump");
    EXPECT_EQ(eEnumNavi::_TypeInfo.handler(e, &other), -1);
}

TEST(NaviCtrl, DrawIndexHoldsTheTopDrawBelowTheCount)
{
    // With a draw of exactly 1.0, plain scaling gives 1.0 × 3 = 3, one past the last index;
    // drawIndex has to hold it at 2. The seed is set again before the second call because draw()
    // has already moved it on.
    for (uint32_t seed : {kSeedBeforeFFFFFFFF, kSeedBeforeFFFFFF80}) {
        eRnd::randomSeed = seed;
        EXPECT_EQ(eRnd::draw(), 1.0f);
        eRnd::randomSeed = seed;
        EXPECT_EQ(eRnd::drawIndex(3), 2);
    }
    eRnd::randomSeed = 18;
    // 18 × 214013 + 2531011 = 6383245: 0.00148... of the range.
    EXPECT_EQ(eRnd::drawIndex(1000), 1);
}

TEST(NaviCtrl, RandomChooserAtSeed18)
{
    Court c;
    c.points({{"pt1", {150, 150, 0}}, {"pt2", {250, 150, 0}}, {"pt3", {350, 150, 0}}, {"pt4", {450, 150, 0}}});
    auto navi = c.chooser<eRndNavi>("pt");
    eRnd::randomSeed = 18;
    // The draws in order: int(4 r) with r = seed / 2^32, a repeat drawn again.
    std::vector<std::string> expected;
    // The generator is replayed here in plain arithmetic, apart from eRnd, so a change in its
    // constants or in the scaling shows up as a different list.
    uint32_t seed = 18;
    // No draw can equal -1, so the first one is accepted whatever it is.
    int last = -1;
    for (int i = 0; i < 12; ++i) {
        int pick;
        // Starting from 18, the first draw is 0.0015 and gives index 0. The second, 0.0699, gives
        // 0 again and is dropped. The third, 0.7306, gives 2. The list therefore begins pt1, pt3.
        do {
            seed = seed * 214013u + 2531011u;
            pick = int(4.0f * ((float)seed * 0x1p-32f));
        } while (pick == last);
        last = pick;
        expected.push_back("pt" + std::to_string(pick + 1));
    }
    EXPECT_EQ(picks(raw(navi), 12), expected);
    // Equal seeds at the end show that the chooser used exactly as many draws as the replay,
    // repeats included. An extra draw would shift the results of whatever shares the seed next.
    EXPECT_EQ(eRnd::randomSeed, seed);
}

TEST(NaviCtrl, RandomChooserAlternatesAndMatchesPrefixes)
{
    struct Case {
        const char* naviName;
        std::vector<NaviPoint> points;
        std::set<std::string> allowed;
    };
    // The name must match at the start: "apt" and "xpt" contain "pt" but stay out, while "pt"
    // itself counts. An empty name matches any point, and "NotSpecified" is a prefix like the
    // others with no special meaning. Positions are left at the origin, as the random chooser is
    // tested here by name alone.
    const Case cases[] = {
        {"pt", {{"pt", {}}, {"pt1", {}}, {"apt", {}}, {"ptA", {}}, {"xpt", {}}}, {"pt", "pt1", "ptA"}},
        {"", {{"b", {}}, {"apt", {}}}, {"b", "apt"}},
        {"NotSpecified", {{"NotSpecified2", {}}, {"pt", {}}}, {"NotSpecified2"}},
    };
    for (const Case& k : cases) {
        Court c;
        c.points(k.points);
        auto navi = c.chooser<eRndNavi>(k.naviName);
        eRnd::randomSeed = 18;
        std::set<std::string> seen;
        // Forty picks from a fixed seed give the same set on each run, so requiring that each
        // allowed name turns up cannot fail by chance.
        for (const std::string& n : picks(raw(navi), 40))
            seen.insert(n);
        EXPECT_EQ(seen, k.allowed) << k.naviName;
    }

    Court two;
    // The "x" between the two matches keeps their indices apart (0 and 2), so a repeat has to be
    // recognised across a point that does not match.
    two.points({{"pt1", {}}, {"x", {}}, {"pt2", {}}});
    auto navi = two.chooser<eRndNavi>("pt");
    eRnd::randomSeed = 18;
    const std::vector<std::string> p = picks(raw(navi), 20);
    // With two candidates, ruling out the last pick leaves one, so the picks must alternate.
    for (size_t i = 1; i < p.size(); ++i)
        EXPECT_NE(p[i], p[i - 1]) << "pick " << i;

    // With a single candidate the no-repeat rule has to give way: ruling out pt1 would leave
    // nothing, and redrawing until the pick differs would never end.
    Court one;
    one.points({{"pt1", {}}, {"x", {}}});
    auto single = one.chooser<eRndNavi>("pt");
    const uint32_t before = eRnd::randomSeed;
    EXPECT_EQ(picks(raw(single), 3), std::vector<std::string>(3, "pt1"));
    EXPECT_EQ(eRnd::randomSeed, before) << "one candidate draws nothing";
    EXPECT_EQ(single->lastPick, 0) << "index of pt1";

    // No name starts with "q", so the chooser answers null instead of falling back to some other
    // point.
    auto none = one.chooser<eRndNavi>("q");
    EXPECT_EQ(none->generateTarget(), nullptr);
}

TEST(NaviCtrl, RandomChooserTopDrawPicksTheLastCandidate)
{
    Court c;
    c.points({{"a", {}}, {"b", {}}, {"c", {}}});
    auto navi = c.chooser<eRndNavi>("");
    // The draw is 1.0, and 1.0 × 3 would be index 3, past the end; the chooser has to settle on
    // index 2.
    eRnd::randomSeed = kSeedBeforeFFFFFFFF;
    EXPECT_EQ(nameOf(navi->generateTarget()), "c");
}

TEST(NaviCtrl, EnumeratingChooserWalksNamesInOrder)
{
    // The walk goes to the smallest name greater than the current one. Equal names therefore count
    // as one stop, taken at the lowest index: "a" is reported as point 1 and never as point 3.
    Court c;
    c.points({{"b", {}}, {"a", {}}, {"c", {}}, {"a", {}}, {"other", {}}});
    auto navi = c.chooser<eEnumNavi>("");
    navi->naviName = "";
    // "other" sorts last; the second "a" is never reached.
    std::vector<std::string> got;
    std::vector<bool> wrapped;
    std::vector<int> indices;
    for (int i = 0; i < 6; ++i) {
        got.push_back(nameOf(navi->generateTarget()));
        // Read straight after each pick, because the status belongs to that pick alone: it turns
        // true on the fifth, which wraps from "other" to "a", and is false again on the sixth.
        wrapped.push_back(navi->getStatus(eString("isOverflow"), nullptr) != 0);
        indices.push_back(navi->lastPick);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c", "other", "a", "b"}));
    EXPECT_EQ(wrapped, (std::vector<bool>{false, false, false, false, true, false}));
    EXPECT_EQ(indices, (std::vector<int>{1, 0, 2, 4, 1, 0}));

    Court abc;
    abc.points({{"b", {}}, {"a", {}}, {"c", {}}});
    auto e = abc.chooser<eEnumNavi>("");
    EXPECT_EQ(picks(raw(e), 5), (std::vector<std::string>{"a", "b", "c", "a", "b"}));

    // Entering again restarts at the first name unless re-entry is disabled.
    for (bool disable : {false, true}) {
        auto r = abc.chooser<eEnumNavi>("");
        // Moves on to "b", so the next name tells the two cases apart: "c" if the walk goes on,
        // "a" if enter() restarted it.
        picks(raw(r), 2);
        r->disableReEnter = disable;
        r->enter(nullptr);
        EXPECT_EQ(nameOf(r->generateTarget()), disable ? "c" : "a") << disable;
    }
}

TEST(NaviCtrl, MoreMatchingPointsThanAFixedListHolds)
{
    Court c;
    std::vector<NaviPoint> many;
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        char n[16];
        // Zero padding makes text order equal number order. Counting down makes index order the
        // reverse of it: index 0 is p299 and index 299 is p000, so a chooser that confuses the two
        // orders is caught.
        std::snprintf(n, sizeof n, "p%03d", 299 - i);
        names.push_back(n);
    }
    // The list borrows its names from these strings. They are all in place before the first
    // pointer is taken, since growing the vector later could move them.
    std::vector<eString> keep;
    for (const std::string& n : names)
        keep.push_back(eString(n.c_str()));
    for (const eString& n : keep)
        many.push_back({*n, {}});
    c.points(many);
    auto navi = c.chooser<eEnumNavi>("p");
    EXPECT_EQ(nameOf(navi->generateTarget()), "p000");
    // Far along: the last of the 300 names, then the wrap.
    navi->currentNaviName = "p298";
    // Setting the current name jumps ahead without 298 picks: the walk needs just the name, not an
    // index. After p299 nothing is greater, so the next pick wraps to p000 and raises the overflow
    // flag.
    EXPECT_EQ(picks(raw(navi), 2), (std::vector<std::string>{"p299", "p000"}));
    EXPECT_TRUE(navi->overflow);

    auto rnd = c.chooser<eRndNavi>("p");
    eRnd::randomSeed = kSeedBeforeFFFFFFFF;
    EXPECT_EQ(nameOf(rnd->generateTarget()), "p000") << "the last of 300 in index order";
}

TEST(NaviCtrl, NearestChooserTiesMinDistantAndFallback)
{
    Court c;
    eRef<eTransform> hero(new eTransform);
    place(hero, ePoint3(500, 500, 0));
    c.app.hero = hero;
    // Distances from the hero at (500, 500): far 400, tieA and tieB 200, at100 100, on 0. The
    // farthest point comes first so that the fallback to point 0 cannot be mistaken for a nearest
    // pick.
    c.points({{"far", {500, 900, 0}},
              {"tieA", {500, 700, 0}},
              {"tieB", {700, 500, 0}},
              {"at100", {500, 600, 0}},
              {"on", {500, 500, 0}}});
    auto navi = c.chooser<eNearestNavi>();
    navi->minDistant = 100.0f;
    EXPECT_EQ(nameOf(navi->generateTarget()), "tieA") << "exactly at minDistant is out; ties go to the lower index";
    navi->minDistant = 0.0f;
    EXPECT_EQ(nameOf(navi->generateTarget()), "at100") << "a point on the hero is out too (d > 0)";
    navi->minDistant = 1000.0f;
    EXPECT_EQ(nameOf(navi->generateTarget()), "far") << "none qualifies: point 0";
    // The fallback point is hundreds of units from the actor, yet a radius of 1 still counts as in
    // range: when no point qualifies, the distance is not consulted.
    EXPECT_NE(navi->getStatus(eString("isNearestNaviInRange"), eRef<eFloat>(new eFloat(1.0f))), 0)
        << "none qualifies: in range";
    EXPECT_EQ(navi->currentNaviName, eString()) << "never tracked";
    EXPECT_EQ(navi->lastPick, -1);

    // In range: from the actor's world position (50, 50) to tieA.
    navi->minDistant = 100.0f;
    // From (50, 50) to tieA at (500, 700) the offsets are 450 and 650, so d is about 790.6. The
    // hero stands just 200 from tieA, so measuring from the hero would fail the second check.
    const float d = std::sqrt(450.0f * 450.0f + 650.0f * 650.0f);
    // The status searches anew with the present minDistant. The last generateTarget() returned
    // "far", 961.8 from the actor, which would not be within d + 1.
    EXPECT_EQ(navi->getStatus(eString("isNearestNaviInRange"), eRef<eFloat>(new eFloat(d + 1.0f))), 1);
    EXPECT_EQ(navi->getStatus(eString("isNearestNaviInRange"), eRef<eFloat>(new eFloat(d - 1.0f))), 0);

    // No hero: distances from the origin.
    c.app.hero = nullptr;
    navi->minDistant = 0.0f;
    EXPECT_EQ(nameOf(navi->generateTarget()), "on");
}

TEST(NaviCtrl, NearestChooserSkipsPointsBesideAKrab)
{
    Court c;
    // With the hero at (500, 450) "near" is 50 away and "next" 1050, so "next" can be picked only
    // when "near" has been ruled out.
    c.points({{"near", {500, 500, 0}}, {"next", {500, 1500, 0}}});
    eRef<Actor> krab = Actor::load("?actor krab\n{\n    default state Idle {}\n}\n");
    ASSERT_NE(raw(krab), nullptr);
    c.map->attachChild(krab, -1);
    // Beside "near": 511 away horizontally, 63 up.
    place(krab, ePoint3(-11, 500, 63));
    eRef<eTransform> hero(new eTransform);
    place(hero, ePoint3(500, 450, 0));
    c.app.hero = hero;
    auto navi = c.chooser<eNearestNavi>();

    // Kept to show that the neighbour test leaves the asking actor exactly where it was, both when
    // it rejects a point and when it accepts one.
    const ePoint3 before = c.actor->getLocalSRP().position;
    EXPECT_EQ(nameOf(navi->generateTarget()), "near") << "without the test";
    navi->checkIfActorAtNavi = true;
    EXPECT_EQ(nameOf(navi->generateTarget()), "next");
    EXPECT_EQ(c.actor->getLocalSRP().position, before);
    // One step past each limit: 64 up instead of 63, and 512 across instead of 511. Either one
    // alone is enough for the krab to stop counting as beside the point.
    for (const ePoint3& apart : {ePoint3(-11, 500, 64), ePoint3(-12, 500, 0)}) {
        place(krab, apart);
        EXPECT_EQ(nameOf(navi->generateTarget()), "near") << apart.x << " " << apart.z;
        EXPECT_EQ(c.actor->getLocalSRP().position, before);
    }
}

TEST(NaviCtrl, RandomMapChooserNeverTakesTheLastColumnOrRow)
{
    Court c(8, 6);
    auto navi = c.chooser<eRndMapNavi>();
    navi->startPosition = c.actor->getLocalSRP().position;
    eRnd::randomSeed = 18;
    std::set<std::pair<int, int>> cells;
    for (int i = 0; i < 400; ++i) {
        eNaviPoint* p = navi->generateTarget();
        // The chooser hands out its own node, moved to each new place, not a point of the map. A
        // caller that needs an earlier target has to copy the position before asking again.
        ASSERT_EQ(p, raw(navi->randomNavi));
        const ePoint3 at = p->getLocalSRP().position;
        int ix, iy;
        ASSERT_TRUE(c.map->getMapPos(ix, iy, at));
        // Going from position to cell and back must give the same position, which shows that the
        // target sits exactly on the cell's own point.
        EXPECT_EQ(at, c.map->getWorldPos(ix, iy));
        const float dx = at.x - 50.0f, dy = at.y - 50.0f;
        // Targets closer than 256 to the start at (50, 50) are refused, so a walker does not get a
        // goal right where it stands.
        EXPECT_GT(std::sqrt(dx * dx + dy * dy + at.z * at.z), 256.0f);
        cells.insert({ix, iy});
    }
    int maxX = 0, maxY = 0;
    for (auto [x, y] : cells) {
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    // On 8 columns and 6 rows the last indices are 7 and 5, so the highest ones allowed are 6 and
    // 4. Equality also shows that both limits are really reached within the 400 picks.
    EXPECT_EQ(maxX, 6);
    EXPECT_EQ(maxY, 4);

    // A top draw lands on the column before the last.
    eRnd::randomSeed = kSeedBeforeFFFFFF80;
    eNaviPoint* p = navi->generateTarget();
    int ix, iy;
    ASSERT_TRUE(c.map->getMapPos(ix, iy, p->getLocalSRP().position));
    EXPECT_EQ(ix, 6);
    EXPECT_EQ(nameOf(p), "RandomNavi");
}

TEST(NaviCtrl, RandomMapChooserRangeDrawsBelowTheStart)
{
    Court c(20);
    place(c.actor, ePoint3(1050, 1050, 0));
    auto navi = c.chooser<eRndMapNavi>();
    navi->startPosition = ePoint3(1050, 1050, 0);
    // The draws reach from half the range, 200, below the start up to the start itself and not to
    // both sides of it. That is why cells 11 and 12 must never appear.
    navi->range = 400.0f;
    eRnd::randomSeed = 18;
    for (int i = 0; i < 200; ++i) {
        const ePoint3 at = navi->generateTarget()->getLocalSRP().position;
        int ix, iy;
        ASSERT_TRUE(c.map->getMapPos(ix, iy, at));
        // Drawn in [850, 1050] a side: the cells 8 to 10.
        EXPECT_GE(ix, 8);
        EXPECT_LE(ix, 10);
        EXPECT_GE(iy, 8);
        EXPECT_LE(iy, 10);
        EXPECT_EQ(at, c.map->getWorldPos(ix, iy));
    }
}

TEST(NaviCtrl, RandomMapChooserFallsBack)
{
    // One cell wide: the actor's own position.
    Court narrow(1, 5);
    place(narrow.actor, ePoint3(50, 250, 7));
    auto n = narrow.chooser<eRndMapNavi>();
    const uint32_t before = eRnd::randomSeed;
    EXPECT_EQ(n->generateTarget()->getLocalSRP().position, ePoint3(50, 250, 7));
    EXPECT_EQ(eRnd::randomSeed, before);

    // Every cell blocked: the tries and the cross fail; the last probe, 39
    // rows up from the start cell, is held to the last row.
    Court walls(10);
    for (eNPCMapCell& cell : walls.map->cells)
        cell.setCost(10);
    auto w = walls.chooser<eRndMapNavi>();
    // The start lies in cell (3, 2). Thirty-nine rows up would be row 41, held to 9, and the cell
    // (3, 9) is returned even though it is blocked like the others.
    w->startPosition = ePoint3(350, 250, 0);
    // The fallback prints a message. Capturing it here lets the test check that it names the
    // class; the later captures just keep the log quiet.
    testing::internal::CaptureStdout();
    const ePoint3 got = w->generateTarget()->getLocalSRP().position;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(got, walls.map->getWorldPos(3, 9));
    EXPECT_NE(out.find("eRndMapNavi"), std::string::npos) << out;

    // The start of the cross off the map: the actor's own position.
    w->startPosition = ePoint3(-500, 250, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(w->generateTarget()->getLocalSRP().position, walls.actor->getLocalSRP().position);
    testing::internal::GetCapturedStdout();

    // No map behind the path finder: nothing.
    Court unbound;
    // Without a map there is not even a position to fall back to, so the result is null and not
    // the chooser's own node.
    unbound.pf->map = nullptr;
    auto u = unbound.chooser<eRndMapNavi>();
    testing::internal::CaptureStdout();
    EXPECT_EQ(u->generateTarget(), nullptr);
    testing::internal::GetCapturedStdout();
}

TEST(NaviCtrl, ScriptedChooserNamesItsStateUntilItPicks)
{
    Court c;
    c.points({{"pt1", {150, 150, 0}}, {"pt2", {250, 150, 0}}, {"x", {350, 150, 0}}});
    // Takes the fixture's actor off the map, since this test works with the scripted one created
    // on the next line.
    c.map->detachChild(c.actor);
    eRef<Actor> a = beginPatroller(c.map, ePoint3(50, 50, 0), "        prop navi.keepDirection = true\n");
    ASSERT_NE(raw(a), nullptr);
    // The cast is unchecked and relies on findGadget having searched for this very type.
    auto* navi = static_cast<eRndNavi*>(a->findGadget(&eRndNavi::_TypeInfo));
    ASSERT_NE(navi, nullptr);
    EXPECT_STREQ(navi->getGadgetName(), "eNaviCtrl");
    EXPECT_EQ(navi->naviName, eString("pt"));
    EXPECT_TRUE(navi->forceDirection());
    EXPECT_FALSE(navi->disableReEnter);
    // Before the first pick the field holds a name that is not empty, and isNaviName answers to
    // it. A pick overwrites it, so afterwards the same question about the old name must fail.
    const eString full = navi->currentNaviName;
    EXPECT_NE(full, eString());
    EXPECT_NE(navi->getStatus(eString("isNaviName"), eRef<eString2>(new eString2(full))), 0);
    EXPECT_EQ(navi->getStatus(eString("isNaviName"), eRef<eString2>(new eString2(eString()))), 0);

    eRnd::randomSeed = 18;
    const std::string picked = nameOf(navi->generateTarget());
    ASSERT_EQ(picked.substr(0, 2), "pt");
    EXPECT_NE(navi->getStatus(eString("isNaviName"), eRef<eString2>(new eString2(eString(picked.c_str())))), 0);
    EXPECT_EQ(navi->getStatus(eString("isNaviName"), eRef<eString2>(new eString2(full))), 0);

    // An unknown status ends the process with code 1. EXPECT_EXIT runs the call in a child
    // process, so the test program itself carries on.
    EXPECT_EXIT(navi->getStatus(eString("isLost"), nullptr), testing::ExitedWithCode(1), "Undefined status isLost");
}

} // namespace
