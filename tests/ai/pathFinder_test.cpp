// The path finder: what begin binds (map, search, ground test) and when it
// refuses, the search from one point's cell to the other's and the track it
// leaves, smoothing by halving, the arc-and-line path of optimize with its
// radius-1 fallback, the script's messages and the record.
#include "ai/pathFinder.h"

#include "ai/aStar.h"
#include "ai/naviPoint.h"
#include "ai/npcPath.h"
#include "archiveBytes.h"
#include "asciiMap.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "game/hero/GroundTest.h"
#include "scene/Pivot.h"
#include "script/Actor.h"
#include "script/Property.h"
#include "script/State.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

ePoint3 P(float x, float y, float z = 0.0f)
{
    return ePoint3(x, y, z);
}

std::vector<ePoint3> pointsOf(const eArray<ePoint3>& a)
{
    return std::vector<ePoint3>(a.begin(), a.end());
}

// Equality is exact, with no tolerance, so it suits points that are passed through or copied
// unchanged. A NaN coordinate makes a point unequal even to itself.
bool same(const ePoint3& a, const ePoint3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// A state with "pf" properties.
eRef<State> stateWith(std::initializer_list<std::pair<const char*, const char*>> props)
{
    eRef<State> state(new State);
    for (const auto& [key, value] : props)
        state->addStringProp("pf", new StringProperty(key, value));
    return state;
}

// The handler is called straight through the type info, so its raw answer is visible: in these
// tests 1 means the message was taken, even if its parameter was of the wrong kind, and -1 means
// it was passed on.
int send(ePathFinder* pf, const char* name, eRefCounter* param)
{
    eRefMsg msg(name, param);
    return ePathFinder::_TypeInfo.handler(pf, &msg);
}

// A walker under a walk map drawn as text, with a path finder.
struct Walker {
    // The map is declared before the actor and the finder because members are built in this order,
    // and the constructor body hangs the actor under the map. That link must exist before begin,
    // which takes the map from the actor's parent.
    AsciiMap a;
    eRef<Actor> actor{new Actor("walker")};
    eRef<ePathFinder> pf{new ePathFinder};

    explicit Walker(const std::vector<std::string>& rows) : a(makeMap(rows)) { a.map->attachChild(actor, -1); }
    // Both calls get the same state, as the two read it for different things: begin binds map,
    // search and ground test, while enter is the one that rejects a bad turning radius.
    void begin(std::initializer_list<std::pair<const char*, const char*>> props = {})
    {
        eRef<State> state = stateWith(props);
        pf->begin(actor, state);
        pf->enter(state);
    }
};

const std::vector<std::string> kOpen = {
    "..........",
    "..........",
    "..........",
    "..........",
};

// ------------------------------------------------------------ begin, enter

TEST(NpcPathFinder, BeginBindsTheParentMapWithASearchAndAGroundTest)
{
    Walker w(kOpen);
    w.begin();
    EXPECT_EQ(w.pf->getMap(), w.a.map.operator->());
    ASSERT_TRUE(w.pf->aStar);
    EXPECT_EQ(w.pf->aStar->getMap(), w.a.map.operator->());
    // The size counts 12 for each cell of the search, here 480 for 10 by 4 cells. Without a search
    // it is 0.
    EXPECT_EQ(w.pf->computeSize(), 10u * 4u * 12u);
    EXPECT_EQ(w.pf->sphereRadius, 128.0f);
    EXPECT_EQ(w.pf->turningRadius, 128.0f);
    EXPECT_EQ(w.pf->groundTestRadius, 32.0f);
    EXPECT_EQ(w.pf->groundTestHeight, 64.0f);
    // None below the actor: one of its own, hung under it.
    eGroundTest* gt = w.pf->getGT();
    ASSERT_NE(gt, nullptr);
    EXPECT_STREQ(*gt->getName(), "npc ground test");
    EXPECT_EQ(gt->getParent(), w.actor.operator->());
    EXPECT_EQ(gt->cylinder->radius, 32.0f);
    EXPECT_EQ(gt->cylinder->height, 64.0f);
}

TEST(NpcPathFinder, BeginTakesTheStatesChoices)
{
    Walker found(kOpen);
    // This ground test has to hang below the actor before begin runs, since begin looks there
    // first and makes its own only when it finds none.
    auto* own = new eGroundTest("feet", 5.0f, 5.0f);
    found.actor->attachChild(own, -1);
    found.begin({{"useAStar", "false"}, {"turningRadius", "40"}});
    EXPECT_EQ(found.pf->getGT(), own) << "the one below the actor";
    EXPECT_EQ(found.pf->getMap(), found.a.map.operator->());
    EXPECT_FALSE(found.pf->aStar);
    EXPECT_EQ(found.pf->computeSize(), 0u);
    EXPECT_EQ(found.pf->turningRadius, 40.0f);

    Walker none(kOpen);
    // "off" switches a flag off just as "false" does in the case above. The child count then shows
    // that no ground test was hung under the actor either.
    none.begin({{"useGT", "off"}});
    EXPECT_EQ(none.pf->getGT(), nullptr);
    EXPECT_EQ(none.actor->getNumChildren(), 0);

    // Placed on its own: no map, and no complaint.
    Walker loose(kOpen);
    // The actor still hangs under the map here. Clearing the inherit flag alone makes begin ignore
    // the parent, which is why the same step serves later to get a finder without a map.
    loose.actor->flags &= ~unsigned(PIVOT_SRP_INHERIT);
    loose.begin();
    EXPECT_FALSE(loose.pf->map);
    EXPECT_FALSE(loose.pf->aStar);
}

TEST(NpcPathFinderDeathTest, AnActorPlacedByAParentThatIsNoMapIsFatal)
{
    eRef<eGroup> room(new eGroup);
    eRef<Actor> actor(new Actor("walker"));
    room->attachChild(actor, -1);
    eRef<ePathFinder> pf(new ePathFinder);
    eRef<State> state = stateWith({});
    // The statement runs in a child process, so the exit does not end the test and this process's
    // finder is still not begun afterwards. The negative radius below is therefore refused by
    // enter alone, with no map bound.
    EXPECT_EXIT(pf->begin(actor, state), testing::ExitedWithCode(1), "no npc map !!!");
    eRef<State> negative = stateWith({{"turningRadius", "-5"}});
    EXPECT_EXIT(pf->enter(negative), testing::ExitedWithCode(1), "pf.turningRadius is -5");
}

// ------------------------------------------------------------ search

TEST(NpcPathFinder, TheTrackRunsFromTheSecondPointBackToTheFirst)
{
    Walker w({
        "S.#.......",
        "..#..##...",
        "..#...#.G.",
        "......#...",
    });
    w.begin();
    const eNPCMap& m = *w.a.map;
    // Cells are 60 wide, so these offsets of less than 30 from the centre stay inside the start
    // and goal cells. The track must then hold the cell centres, not the points passed in.
    const ePoint3 from = centreOf(m, w.a.start) + P(7, -11, 0);
    const ePoint3 to = centreOf(m, w.a.goal) + P(-20, 3, 0);
    // The first argument is where the track ends and the second where it begins. Swapping them
    // would reverse the track.
    w.pf->initSearch(to, from);
    EXPECT_TRUE(w.pf->searchReady);
    std::vector<int> answers;
    int r;
    // An answer of 2 means the budget ran out and the search goes on with the next call, 1 means
    // the track is ready and 0 that there is nothing to search. The cap of 1000 answers turns an
    // endless search into a failure instead of a hang.
    do {
        r = w.pf->generatePath(4);
        answers.push_back(r);
    } while (r == 2 && answers.size() < 1000);
    EXPECT_EQ(r, 1);
    EXPECT_GT(answers.size(), 2u) << "spread over calls by the budget";
    const std::vector<ePoint3> track = pointsOf(w.pf->trackPoints);
    ASSERT_GE(track.size(), 2u);
    EXPECT_TRUE(same(track.front(), centreOf(m, w.a.start)));
    EXPECT_TRUE(same(track.back(), centreOf(m, w.a.goal)));
    // Neighbouring points lie exactly one cell apart, so the track steps along rows and columns
    // only. A diagonal step would measure about 1.41 cells.
    for (std::size_t i = 1; i < track.size(); ++i)
        EXPECT_FLOAT_EQ((track[i] - track[i - 1]).length(), m.cellSize) << i;

    // The raw path: a line a pair.
    eRef<eNPCPath> raw(w.pf->getRawPath());
    // Each segment joins two neighbouring points, so n points give n - 1 segments. The end is
    // compared at height 0 because the path is flat.
    EXPECT_EQ(raw->numSegments(), int(track.size()) - 1);
    EXPECT_TRUE(same(raw->getEndPoint(), P(track.back().x, track.back().y, 0)));
}

TEST(NpcPathFinder, OneCellGivesTwoEqualPointsAndBadEndsNoSearch)
{
    Walker w({
        "....#.",
        "......",
    });
    w.begin();
    const eNPCMap& m = *w.a.map;
    // With cells of 60, x from 60 to 120 and y from 0 to 60 is cell (1, 0), which holds both
    // points.
    w.pf->initSearch(P(70, 10), P(110, 50));
    ASSERT_EQ(w.pf->generatePath(100), 1);
    // The point is doubled so that even this track yields one segment. That segment has length 0,
    // and its out vector must be the zero vector rather than the result of dividing by that
    // length.
    ASSERT_EQ(w.pf->trackPoints.length(), 2);
    EXPECT_TRUE(same(w.pf->trackPoints[0], centreOf(m, {1, 0})));
    EXPECT_TRUE(same(w.pf->trackPoints[1], centreOf(m, {1, 0})));
    eRef<eNPCPath> raw(w.pf->getRawPath());
    ASSERT_EQ(raw->numSegments(), 1);
    EXPECT_EQ(raw->getSegment(0)->length, 0.0f);
    EXPECT_TRUE(same(raw->getOutVector(), P(0, 0, 0)));

    // Column 4 is the wall and spans x from 240 to 300, so 250 falls in it. The map is 120 high,
    // so y = 121 lies just past its far face.
    const struct {
        const char* what;
        ePoint3 a, b;
    } bad[] = {
        {"a on a wall", P(250, 10), P(10, 10)},
        {"b on a wall", P(10, 10), P(250, 10)},
        {"a off the map", P(-1, 10), P(10, 10)},
        {"b off the map", P(10, 10), P(10, 121)},
    };
    for (const auto& c : bad) {
        // A refused start has to clear searchReady but leave trackPoints alone. The two points
        // expected below are those of the one-cell search above, so this loop depends on running
        // after it.
        w.pf->initSearch(c.a, c.b);
        EXPECT_FALSE(w.pf->searchReady) << c.what;
        EXPECT_EQ(w.pf->generatePath(100), 0) << c.what;
        EXPECT_EQ(w.pf->trackPoints.length(), 2) << "the last track stays: " << c.what;
    }

    // A point on the map's far faces lies in its last column and row.
    w.pf->initSearch(P(10, 10), P(360, 120));
    EXPECT_TRUE(w.pf->searchReady);
    ASSERT_EQ(w.pf->generatePath(100), 1);
    // 360 / 60 is 6 and 120 / 60 is 2, each one past the last index, yet the point counts as
    // column 5, row 1. The track's first point shows this because it belongs to the second
    // argument.
    EXPECT_TRUE(same(w.pf->trackPoints[0], centreOf(m, {5, 1})));

    // Bound without a search: nothing starts.
    Walker noSearch(kOpen);
    noSearch.begin({{"useAStar", "false"}});
    noSearch.pf->initSearch(P(10, 10), P(200, 10));
    EXPECT_FALSE(noSearch.pf->searchReady);
    EXPECT_EQ(noSearch.pf->generatePath(100), 0);
}

// ------------------------------------------------------------ smooth

// n raw points in a row along row 1 of a map n + 2 cells long, or on a map
// all of wall.
struct Row {
    Walker w;
    // Three rows and n + 2 columns leave a spare cell on every side of the points, which sit in
    // columns 1 to n of the middle row. On open ground the map's edge then cannot disturb the
    // sight tests.
    explicit Row(int n, char cell = '.')
        : w(std::vector<std::string>{std::string(std::size_t(n + 2), cell), std::string(std::size_t(n + 2), cell),
                                     std::string(std::size_t(n + 2), cell)})
    {
        // The track is filled by hand after begin, so smooth and optimize can be tested on exact
        // points without a search.
        w.begin();
        for (int i = 0; i < n; ++i)
            w.pf->trackPoints.add(centreOf(*w.a.map, {i + 1, 1}));
    }
    // The indices into trackPoints of the kept points after the start.
    std::vector<int> smoothed(int window)
    {
        eArray<ePoint3> out;
        // This start lies off the map and equals no track point, so the first output can only be
        // the value passed in.
        const ePoint3 start = P(-5, -5, -5);
        w.pf->smooth(out, start, window);
        std::vector<int> kept;
        EXPECT_GE(out.length(), 1);
        if (out.length() >= 1) {
            EXPECT_TRUE(same(out[0], start));
        }
        for (int i = 1; i < out.length(); ++i)
            for (int k = 0; k < w.pf->trackPoints.length(); ++k)
                if (same(out[i], w.pf->trackPoints[k])) {
                    kept.push_back(k);
                    break;
                }
        // Each kept point must be an unchanged track point. One that was moved or made up matches
        // no index and leaves this count short.
        EXPECT_EQ(int(kept.size()), out.length() - 1);
        return kept;
    }
};

TEST(NpcPathFinder, SmoothKeepsTheFarthestVisiblePointsWithinTheWindow)
{
    // From index 0 the farthest step is 32, then 64 and 96. Only three points remain after that,
    // so the last step is cut to the final index, 99. The window of 200 is cut the same way at
    // once.
    EXPECT_EQ(Row(100).smoothed(32), (std::vector<int>{32, 64, 96, 99}));
    EXPECT_EQ(Row(100).smoothed(200), (std::vector<int>{99}));
    // A window of 1 allows no skipping, so all points after the first are kept. The optimize tests
    // below use it to choose their way points exactly.
    EXPECT_EQ(Row(5).smoothed(1), (std::vector<int>{1, 2, 3, 4}));
    std::vector<int> each;
    for (int i = 1; i < 12; ++i)
        each.push_back(i);
    EXPECT_EQ(Row(12, '#').smoothed(32), each) << "nothing visible: every point after the first";

    // Along a corridor with a bend, the corner is kept.
    Walker bend({
        "##########",
        "#........#",
        "########.#",
        "########.#",
        "########.#",
        "##########",
    });
    bend.begin();
    // Indices 0 to 7 run along row 1 to the corner at (8, 1), and 8 to 10 go down column 8. The
    // expected result is thus the start, index 7 and index 10.
    for (int x = 1; x <= 8; ++x)
        bend.pf->trackPoints.add(centreOf(*bend.a.map, {x, 1}));
    for (int y = 2; y <= 4; ++y)
        bend.pf->trackPoints.add(centreOf(*bend.a.map, {8, y}));
    eArray<ePoint3> out;
    bend.pf->smooth(out, P(0, 0), 32);
    ASSERT_EQ(out.length(), 3);
    EXPECT_TRUE(same(out[1], bend.pf->trackPoints[7]));
    EXPECT_TRUE(same(out[2], bend.pf->trackPoints[10]));
}

// The four cases are no point at all, a single point, a window of zero and a negative window. The
// last two have points to follow but no step to take, and must not loop.
TEST(NpcPathFinder, WithoutATrackOrAWindowBothStayAtTheStart)
{
    const struct {
        int n, window;
    } cases[] = {{0, 32}, {1, 32}, {5, 0}, {5, -3}};
    for (const auto& c : cases) {
        Row row(c.n);
        EXPECT_TRUE(row.smoothed(c.window).empty()) << c.n << ", " << c.window;
        eRef<eNPCPath> path(row.w.pf->optimize(P(70, 70), P(1, 0, 0), c.window));
        ePoint3 at;
        // A path with nowhere to go reports its end at distance 0 but still fills in the position,
        // so a caller that reads it gets the start.
        EXPECT_EQ(path->getPos(0.0f, at), eNPCPath::POS_PAST_END);
        EXPECT_TRUE(same(at, P(70, 70))) << c.n << ", " << c.window;
    }
}

// ------------------------------------------------------------ optimize

TEST(NpcPathFinder, OnOpenGroundTheFirstRadiusServesAndTheSmallerTurnWins)
{
    // Side 1 is a left turn and -1 a right turn, seen with +x ahead and +y to the left. The track
    // runs along +x, so a heading with negative y points right of it and is brought back by
    // turning left.
    const struct {
        const char* what;
        ePoint3 dir;
        float side;
    } cases[] = {
        {"straight ahead: equal turns, the left one", P(1, 0, 0), 1.0f},
        {"heading a little right of it: turn left", P(1, -0.2f, 0), 1.0f},
        {"heading a little left of it: turn right", P(1, 0.2f, 0), -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Row row(8);
        const ePoint3 start = row.w.pf->trackPoints[0];
        eRef<eNPCPath> path(row.w.pf->optimize(start, c.dir, 32));
        // A leg is made of an arc followed by a line, and the arc is there even when the heading
        // is already straight.
        ASSERT_EQ(path->numSegments(), 2);
        auto* arc = dynamic_cast<eNPCSegmentArc*>(path->getSegment(0));
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(arc->direction, c.side);
        const ePoint3 last = row.w.pf->trackPoints[7];
        // The first radius tried is the distance to the next kept point, here seven cells of 60 or
        // 420, not the finder's turningRadius of 128.
        EXPECT_EQ(arc->radius, (last - start).length());
        EXPECT_TRUE(same(path->getEndPoint(), P(last.x, last.y, 0)));
    }
}

TEST(NpcPathFinder, TwoLegsFollowTheBendWithTheFirstLegsHeading)
{
    Walker bend({
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
    });
    bend.begin();
    bend.pf->trackPoints.add(P(30, 30));
    bend.pf->trackPoints.add(P(500, 30));
    bend.pf->trackPoints.add(P(500, 330));
    // Every raw point is kept with a window of 1.
    eRef<eNPCPath> path(bend.pf->optimize(P(30, 30), P(1, 0, 0), 1));
    // Two legs, each an arc and a line, give segments 0 and 1 for the first and 2 and 3 for the
    // second.
    ASSERT_EQ(path->numSegments(), 4);
    EXPECT_TRUE(same(path->getEndPoint(), P(500, 330, 0)));
    // The second leg starts where the first ends, heading along it.
    auto* firstLine = dynamic_cast<eNPCSegmentLine*>(path->getSegment(1));
    auto* secondArc = dynamic_cast<eNPCSegmentArc*>(path->getSegment(2));
    ASSERT_TRUE(firstLine && secondArc);
    EXPECT_EQ(secondArc->direction, 1.0f) << "a left turn";
    EXPECT_NEAR(secondArc->eval(0.0f).x, firstLine->end.x, 1.0f);
    EXPECT_NEAR(secondArc->eval(0.0f).y, firstLine->end.y, 1.0f);
    // The distance asked for is the first leg's arc and line plus 1, so it falls just inside the
    // second arc, where the speed has to drop for the turn.
    EXPECT_LT(path->getSpeedFactor(firstLine->length + path->getSegment(0)->length + 1.0f), 1.0f);
}

// Heading along +x with the next point straight to the left, 240 away: the
// left circle holds the point until the radius falls to 120 or below, and
// the right turn the long way round is too wide; each retry shrinks the
// radius by 0.75.
TEST(NpcPathFinder, ALegToAPointBesideShrinksAndStopsShortOfAWayPoint)
{
    Walker w(std::vector<std::string>(20, std::string(20, '.')));
    w.begin();
    const ePoint3 p = P(600, 600);
    const ePoint3 beside = P(600, 840);

    // The last point is never moved: the arc shrinks to 101.25 and ends there.
    w.pf->trackPoints.add(p);
    w.pf->trackPoints.add(beside);
    eRef<eNPCPath> last(w.pf->optimize(p, P(1, 0, 0), 1));
    // The radius starts at the distance, 240, and shrinks to 180, 135 and 101.25. A circle
    // touching the start reaches two radii to the side: 270 still encloses the point, while 202.5
    // no longer does.
    ASSERT_EQ(last->numSegments(), 2);
    auto* arc = dynamic_cast<eNPCSegmentArc*>(last->getSegment(0));
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->direction, 1.0f);
    // An exact comparison is right here, as 240 times 27/64 has no rounding in a float.
    EXPECT_EQ(arc->radius, 101.25f);
    EXPECT_TRUE(same(last->getEndPoint(), beside));

    // A way point before the last is approached only half the radius on each
    // retry: the leg is made at 75.9375 and ends that half short of it, and
    // the next leg starts there.
    w.pf->trackPoints.add(P(900, 840));
    // The second call only adds a point to the same track, so it relies on the first optimize
    // having left trackPoints unchanged.
    eRef<eNPCPath> on(w.pf->optimize(p, P(1, 0, 0), 1));
    ASSERT_EQ(on->numSegments(), 4);
    arc = dynamic_cast<eNPCSegmentArc*>(on->getSegment(0));
    auto* line = dynamic_cast<eNPCSegmentLine*>(on->getSegment(1));
    ASSERT_TRUE(arc && line);
    // At 101.25 the target is pulled back to 240 - 50.625 = 189.375, still within the circle's
    // 202.5. At 75.9375 it lies at 202.03 against 151.875, so this try is the first to fit.
    EXPECT_EQ(arc->radius, 75.9375f);
    EXPECT_FLOAT_EQ(line->end.x, 600.0f);
    // The shortening is taken from the original way point with the final radius, not added up over
    // the retries: 840 - 37.96875 = 802.03125.
    EXPECT_FLOAT_EQ(line->end.y, 840.0f - 0.5f * 75.9375f);
    auto* next = dynamic_cast<eNPCSegmentArc*>(on->getSegment(2));
    ASSERT_NE(next, nullptr);
    EXPECT_NEAR(next->eval(0.0f).x, line->end.x, 0.5f);
    EXPECT_NEAR(next->eval(0.0f).y, line->end.y, 0.5f);
    EXPECT_TRUE(same(on->getEndPoint(), P(900, 840)));
}

// A start that is not a number does not shrink its arcs for ever.
TEST(NpcPathFinder, ABrokenStartStillGivesAPath)
{
    Row row(4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // What matters is that this call returns. Ordered comparisons with NaN are false, so a loop
    // that shrinks until the leg fits would have no reason to stop. The number of segments is left
    // open.
    eRef<eNPCPath> path(row.w.pf->optimize(P(nan, nan, nan), P(1, 0, 0), 32));
    EXPECT_GE(path->numSegments(), 0);
}

TEST(NpcPathFinder, ALegThatNoRadiusCanMakeGetsARadiusOneArcToTheUnmovedPoint)
{
    // The wall fills column 4 from top to bottom, so no arc and line can get from column 1 to
    // column 8, whatever the radius.
    Walker w({
        "....#.....",
        "....#.....",
        "....#.....",
        "....#.....",
    });
    w.begin();
    const ePoint3 a = centreOf(*w.a.map, {1, 1});
    const ePoint3 b = centreOf(*w.a.map, {8, 2});
    const ePoint3 c = centreOf(*w.a.map, {8, 0});
    w.pf->trackPoints.add(a);
    w.pf->trackPoints.add(b);
    w.pf->trackPoints.add(c);
    // The window of 1 keeps b although it cannot be seen from a. That forces the leg through the
    // wall and so the fallback.
    eRef<eNPCPath> path(w.pf->optimize(a, P(1, 0, 0), 1));
    ASSERT_EQ(path->numSegments(), 4);
    auto* arc = dynamic_cast<eNPCSegmentArc*>(path->getSegment(0));
    auto* line = dynamic_cast<eNPCSegmentLine*>(path->getSegment(1));
    ASSERT_TRUE(arc && line);
    EXPECT_EQ(arc->radius, 1.0f);
    // As a way point before the last, b is pulled back on retries. The fallback must drop that
    // offset, and the second leg then starts from b itself.
    EXPECT_TRUE(same(line->end, b)) << "the smoothed point itself, not one short of it";
}

// ------------------------------------------------------------ messages

TEST(NpcPathFinder, ScriptMessagesActOnlyOnTheirOwnKindOfObject)
{
    Walker w({
        "..........",
        "..........",
    });
    auto* gate = new eNaviPoint;
    gate->setName("gate");
    w.a.map->attachChild(gate, -1);
    // The obstacle inserted by name below takes its centre from this placement.
    gate->setWorld(eSRP(eQuat(0, 0, 0, 1), P(300, 40, 2), 1.0f));
    w.begin();

    eRef<eFloat> radius(new eFloat(50.0f));
    eRef<eString2> gateName(new eString2(eString("gate")));
    // The wrong kind of parameter still counts as handled, so the answer is 1. Only the unchanged
    // radius shows that nothing was done.
    EXPECT_EQ(send(w.pf, "setSphereRadius", gateName), 1);
    EXPECT_EQ(w.pf->sphereRadius, 128.0f) << "not a float: nothing";
    EXPECT_EQ(send(w.pf, "setSphereRadius", radius), 1);
    EXPECT_EQ(w.pf->sphereRadius, 50.0f);

    EXPECT_EQ(send(w.pf, "insertSphereToMap", radius), 1);
    EXPECT_TRUE(w.a.map->obstacles.empty()) << "not a name: nothing";
    EXPECT_EQ(send(w.pf, "insertSphereToMap", gateName), 1);
    ASSERT_EQ(w.a.map->obstacles.size(), 1u);
    const ePoint4 o = w.a.map->obstacles[0];
    // An obstacle holds its centre in x, y and z and its radius in w. The 50 comes from the
    // earlier "setSphereRadius", so a script has to send that before inserting.
    EXPECT_TRUE(o.x == 300 && o.y == 40 && o.z == 2 && o.w == 50);
    EXPECT_EQ(send(w.pf, "removeSphere", radius), 1);
    EXPECT_EQ(w.a.map->obstacles.size(), 1u);
    EXPECT_EQ(send(w.pf, "removeSphere", gateName), 1);
    EXPECT_TRUE(w.a.map->obstacles.empty());

    // "SetMap" binds with a search, the published "pf.setMap" is passed on,
    // and anything but a map is ignored.
    AsciiMap other = makeMap({"...", "..."});
    EXPECT_EQ(send(w.pf, "pf.setMap", other.map), -1);
    EXPECT_EQ(w.pf->getMap(), w.a.map.operator->());
    EXPECT_EQ(send(w.pf, "SetMap", radius), 1);
    EXPECT_EQ(w.pf->getMap(), w.a.map.operator->());
    EXPECT_EQ(send(w.pf, "SetMap", other.map), 1);
    EXPECT_EQ(w.pf->getMap(), other.map.operator->());
    // The size follows the new map, 3 * 2 * 12 = 72, which shows that the search was made anew and
    // does not keep the old map's cells.
    EXPECT_EQ(w.pf->computeSize(), 3u * 2u * 12u);

    eMsg plain("SetMap");
    // The name is right but this message carries no reference, so the handler must pass it on
    // before looking for a parameter.
    EXPECT_EQ(ePathFinder::_TypeInfo.handler(w.pf, &plain), -1) << "only reference messages";
    for (const char* status : {"goalReached", "pf.useGT", ""})
        EXPECT_EQ(w.pf->getStatus(eString(status), nullptr), 0) << status;
}

TEST(NpcPathFinderDeathTest, ObstaclesAtMissingPointsAreFatal)
{
    Walker w(kOpen);
    w.begin();
    eRef<eString2> name(new eString2(eString("nowhere")));
    // The closing $ pins the end of the text. Inserting stops after the actor's name, while
    // removing adds ". RemoveSphere", and that tells the two failures apart.
    EXPECT_EXIT(send(w.pf, "insertSphereToMap", name), testing::ExitedWithCode(1),
                "Cannot find navi point nowhere, in actor walker$");
    EXPECT_EXIT(send(w.pf, "removeSphere", name), testing::ExitedWithCode(1),
                "Cannot find navi point nowhere, in actor walker. RemoveSphere");
}

TEST(NpcPathFinder, WithoutAMapTheLogSaysSo)
{
    Walker w(kOpen);
    w.actor->flags &= ~unsigned(PIVOT_SRP_INHERIT);
    w.begin();
    std::ostringstream log;
    // The stream is redirected only after begin, so the text holds just what the two calls below
    // write. The old buffer must be put back before log is destroyed, and the checks in between
    // are EXPECTs, which do not leave the function early.
    std::streambuf* before = logStream().rdbuf(log.rdbuf());
    EXPECT_EQ(w.pf->getMap(), nullptr);
    eRef<eString2> name(new eString2(eString("gate")));
    // No point called "gate" exists, which is fatal when there is a map. Without one the message
    // ends at the failed map lookup, so it logs the second line and answers 1.
    EXPECT_EQ(send(w.pf, "insertSphereToMap", name), 1);
    logStream().rdbuf(before);
    EXPECT_EQ(log.str(), "walkercant get map !!! \nwalkercant get map !!! \n");
}

TEST(NpcPathFinder, TheEnumAnswerListsTheVocabularyInOrder)
{
    // Each override puts the kind of entry before its name, so the list below checks how an entry
    // is published as well as its order.
    struct Names : eEnumMsg {
        std::vector<std::string> seen;
        void enumName(const char* n) override { seen.push_back(std::string("name ") + n); }
        void enumMsg(const char* n, const eTypeInfo*) override { seen.push_back(std::string("msg ") + n); }
        void enumBProp2(const char* n, bool) override { seen.push_back(std::string("bool ") + n); }
        void enumFProp2(const char* n, float) override { seen.push_back(std::string("float ") + n); }
        void enumStatus(const char* n, const eTypeInfo*) override { seen.push_back(std::string("status ") + n); }
    } names;
    // The enumeration is asked with no object, so this branch of the handler must not touch an
    // instance. It answers -1 although it has filled the list.
    EXPECT_EQ(ePathFinder::_TypeInfo.handler(nullptr, &names), -1);
    EXPECT_EQ(names.seen, (std::vector<std::string>{"name pf", "msg pf.setMap", "float pf.turningRadius",
                                                    "bool pf.useAStar", "bool pf.useGT", "msg setSphereRadius",
                                                    "msg insertSphereToMap", "msg removeSphere"}));
}

// ------------------------------------------------------------ record

TEST(NpcPathFinderRecords, TheRecordComesBackWithoutTheSphereRadius)
{
    Walker w(kOpen);
    w.begin({{"turningRadius", "77"}});
    w.pf->initSearch(P(10, 10), P(400, 200));
    ASSERT_EQ(w.pf->generatePath(1000), 1);
    // Starting a second search without running it sets searchReady again while the finished track
    // stays. One record then covers both the points and a raised flag.
    w.pf->initSearch(P(10, 10), P(400, 200));
    w.pf->sphereRadius = 9.0f;

    eRef<ePathFinder> back = loadAs<ePathFinder>(saveBytes(w.pf));
    ASSERT_TRUE(back);
    EXPECT_EQ(pointsOf(back->trackPoints).size(), pointsOf(w.pf->trackPoints).size());
    for (int i = 0; i < back->trackPoints.length(); ++i)
        EXPECT_TRUE(same(back->trackPoints[i], w.pf->trackPoints[i])) << i;
    ASSERT_TRUE(back->map);
    // The loaded map with its actor: the level holds them in the game.
    eRef<eNPCMap> level(back->map.get());
    EXPECT_EQ(back->map->getWidth(), 10);
    ASSERT_TRUE(back->aStar);
    EXPECT_EQ(back->aStar->getMap(), back->map.get());
    EXPECT_TRUE(back->searchReady);
    ASSERT_TRUE(back->groundTest);
    EXPECT_STREQ(*back->groundTest->getName(), "npc ground test");
    EXPECT_EQ(back->groundTestRadius, 32.0f);
    EXPECT_EQ(back->groundTestHeight, 64.0f);
    EXPECT_EQ(back->turningRadius, 77.0f);
    // The radius is not in the record: it comes back as 0, neither the 9 set before saving nor the
    // 128 seen after begin.
    EXPECT_EQ(back->sphereRadius, 0.0f);
}

// A path finder's record written by hand: the gadget part, the points, the
// search, the map, the flag, the ground test and three floats. Each
// reference is null, or an eFloat where the one named by floatAt is.
enum Ref { NONE, SEARCH, MAP, PROBE };

fixture::Bytes pathFinderRecord(uint32_t pointCount, Ref floatAt = NONE)
{
    fixture::ArchiveWriter w;
    // A null reference is accepted in each place, so swapping exactly one for an eFloat makes that
    // place the cause of the failure.
    auto reference = [&](Ref which) {
        if (which != floatAt) {
            w.null();
            return;
        }
        w.newObject(eFloat_ClassID);
        w.f32(3.0f);
    };
    w.newObject(0xf0012020);
    w.null();
    w.string("pf");
    w.u32(pointCount);
    // The count is written as given, but at most four points follow. A huge count can then be
    // tested with a small record, and the loader has to refuse it from the number alone.
    for (uint32_t i = 0; i < pointCount && i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            w.f32(1.0f);
    reference(SEARCH);
    reference(MAP);
    w.u8(0);
    reference(PROBE);
    for (int k = 0; k < 3; ++k)
        w.f32(1.0f);
    return w.bytes();
}

TEST(NpcPathFinderRecords, BrokenRecordsAreFatal)
{
    // Two points with null search, map and ground test load without complaint. This proves the
    // handwritten layout before the broken variants below rely on it.
    eRef<ePathFinder> ok = loadAs<ePathFinder>(pathFinderRecord(2));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->trackPoints.length(), 2);

    const fixture::Bytes huge = pathFinderRecord(0x20000000u);
    EXPECT_EXIT(loadBytes(huge), testing::ExitedWithCode(1), "archive count 536870912 exceeds");
    const struct {
        Ref at;
        const char* text;
    } wrong[] = {
        {SEARCH, "archive object of class eFloat where eAStar is expected"},
        {MAP, "archive object of class eFloat where eNPCMap is expected"},
        {PROBE, "archive object of class eFloat where eGroundTest is expected"},
    };
    for (const auto& c : wrong) {
        // With no points the references follow the count directly. The loader checks each object's
        // class against the one it expects there and names both in the message.
        const fixture::Bytes bytes = pathFinderRecord(0, c.at);
        EXPECT_EXIT(loadBytes(bytes), testing::ExitedWithCode(1), c.text);
    }
}

} // namespace
