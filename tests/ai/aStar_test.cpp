// The A* search on small walk maps drawn as text: tracks, answers per budget,
// the order of expansion, the size limit and the archive record.
#include "ai/aStar.h"
#include "ai/enemyMap.h"
#include "asciiMap.h"
#include "classRecord.h"
#include "core/Archive.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// What one search gave: the answers of generatePath up to the first that is
// not 2, and the track read back with getTrack (goal first).
struct SearchRun {
    std::vector<int> answers;
    std::vector<Cell> track;
    int goalG = -1;
};

SearchRun search(eAStar& s, const AsciiMap& a, int budget)
{
    SearchRun r;
    s.initSearch(unsigned(a.start.first), unsigned(a.start.second), unsigned(a.goal.first),
                 unsigned(a.goal.second));
    int answer;
    do {
        answer = s.generatePath(budget);
        r.answers.push_back(answer);
    } while (answer == 2 && r.answers.size() < 100000);
    if (answer == 1) {
        r.goalG = s.getNode(a.goal.first, a.goal.second).g;
        eMapPos p{0xEE, 0xEE};
        bool more = true;
        while (more && r.track.size() < 100000) {
            more = s.getTrack(&p);
            r.track.emplace_back(p.x, p.y);
        }
    }
    return r;
}

// A map, a search over it and what the search gave.
struct Searched {
    AsciiMap a;
    eRef<eAStar> s;
    SearchRun r;
};

Searched searchMap(const std::vector<std::string>& rows, int budget)
{
    Searched x{makeMap(rows), nullptr, {}};
    x.s = new eAStar(x.a.map);
    x.r = search(*x.s, x.a, budget);
    return x;
}

// The answers as counts: n2 twos followed by the last answer.
std::pair<int, int> answerCounts(const SearchRun& r)
{
    return {int(r.answers.size()) - 1, r.answers.back()};
}

// Every step of a track is to a side neighbour over passable cells, and the
// track runs from the goal to the start.
void expectValidTrack(const AsciiMap& a, const SearchRun& r)
{
    ASSERT_FALSE(r.track.empty());
    EXPECT_EQ(r.track.front(), a.goal);
    EXPECT_EQ(r.track.back(), a.start);
    for (std::size_t i = 0; i < r.track.size(); ++i) {
        const auto [x, y] = r.track[i];
        EXPECT_TRUE(a.map->getCell(x, y).passable()) << x << ", " << y;
        if (i > 0) {
            const auto [px, py] = r.track[i - 1];
            EXPECT_EQ(std::abs(x - px) + std::abs(y - py), 1) << "step " << i;
        }
    }
}

// The g a track costs by the search's rule: the value + 1 of every cell
// entered.
int trackCost(const AsciiMap& a, const SearchRun& r)
{
    int g = 0;
    for (std::size_t i = 0; i + 1 < r.track.size(); ++i)
        g += a.map->getCell(r.track[i].first, r.track[i].second).value() + 1;
    return g;
}

TEST(AStar, NeighboursSideBySideGiveGoalThenStartAtG1)
{
    const auto [a, s, r] = searchMap({"SG"}, 10);
    EXPECT_EQ(r.answers, std::vector<int>({1}));
    EXPECT_EQ(r.track, std::vector<Cell>({{1, 0}, {0, 0}}));
    EXPECT_EQ(r.goalG, 1);
    EXPECT_TRUE(s->found);
}

TEST(AStar, StartOnTheGoalAnswersOneAndGivesThatCellOnce)
{
    AsciiMap a = makeMap({"...", ".S.", "..."});
    a.goal = a.start;
    eRef<eAStar> s = new eAStar(a.map);
    const SearchRun r = search(*s, a, 1);
    EXPECT_EQ(r.answers, std::vector<int>({1}));
    EXPECT_EQ(r.track, std::vector<Cell>({{1, 1}}));
    // The cursor stays on the start: asking again gives it again.
    eMapPos p{0, 0};
    EXPECT_FALSE(s->getTrack(&p));
    EXPECT_EQ(Cell(p.x, p.y), Cell(1, 1));
}

// The expansion order decides the track among equal costs: the neighbours in
// the order -x, -y, +y, +x, and the node put last taken first among equal
// keys. On open ground the track therefore runs along x before it turns.
TEST(AStar, EqualKeysTakeTheLaterPutNodeFirst)
{
    const auto [a, s, r] = searchMap({"S..", "...", "..G"}, 1);
    EXPECT_EQ(answerCounts(r), std::make_pair(4, 1));
    EXPECT_EQ(r.track, std::vector<Cell>({{2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 0}}));
    EXPECT_EQ(r.goalG, 4);
}

struct TrackCase {
    const char* name;
    std::vector<std::string> rows;
    int budget;
    std::vector<Cell> track; // goal first; empty: only check that it is valid
    int goalG;
};

class AStarTracks : public testing::TestWithParam<TrackCase> {};

TEST_P(AStarTracks, FindsTheTrack)
{
    const TrackCase& c = GetParam();
    const auto [a, s, r] = searchMap(c.rows, c.budget);
    ASSERT_EQ(r.answers.back(), 1);
    expectValidTrack(a, r);
    if (!c.track.empty()) {
        EXPECT_EQ(r.track, c.track);
    }
    EXPECT_EQ(r.goalG, c.goalG);
    EXPECT_EQ(trackCost(a, r), c.goalG);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, AStarTracks,
    testing::Values(
        // One gap in a wall line: the track goes through it, never diagonally.
        TrackCase{"gap",
                  {"..S..", "#.###", "....G"},
                  3,
                  {{4, 2}, {3, 2}, {2, 2}, {1, 2}, {1, 1}, {1, 0}, {2, 0}},
                  6},
        // A corridor of cost 14 beside an open detour: a step through the
        // corridor costs 15, one on the detour 1, so the detour wins.
        TrackCase{"costly_corridor",
                  {"S.EEE.G", ".#####.", "......."},
                  1,
                  {{6, 0}, {6, 1}, {6, 2}, {5, 2}, {4, 2}, {3, 2}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}},
                  10},
        // The same corridor with no detour: it is crossed at 15 a cell.
        TrackCase{"corridor_only",
                  {"S.EEE.G", "#######"},
                  1,
                  {{6, 0}, {5, 0}, {4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}},
                  1 + 15 + 15 + 15 + 1 + 1},
        // Over cheap costs the estimate (2 a step) dominates: the track runs
        // straight over a cell of cost 3 (g 7) rather than round it (g 6).
        TrackCase{"cheap_cell_crossed",
                  {".....", "S.3.G", "....."},
                  1,
                  {{4, 1}, {3, 1}, {2, 1}, {1, 1}, {0, 1}},
                  1 + 4 + 1 + 1}),
    [](const testing::TestParamInfo<TrackCase>& info) { return info.param.name; });

struct NoTrackCase {
    const char* name;
    std::vector<std::string> rows;
    int budget;
    int twos; // answers of 2 before the final 0
};

class AStarNoTrack : public testing::TestWithParam<NoTrackCase> {};

TEST_P(AStarNoTrack, AnswersZero)
{
    const NoTrackCase& c = GetParam();
    const auto [a, s, r] = searchMap(c.rows, c.budget);
    EXPECT_EQ(answerCounts(r), std::make_pair(c.twos, 0));
    EXPECT_FALSE(s->found);
    eMapPos p{7, 9};
    EXPECT_FALSE(s->getTrack(&p));
    EXPECT_EQ(Cell(p.x, p.y), Cell(7, 9));
}

INSTANTIATE_TEST_SUITE_P(Maps, AStarNoTrack,
                         testing::Values(
                             // A visited start or goal counts as a wall whatever its cost.
                             NoTrackCase{"visited_start", {"s..G"}, 10, 0},
                             NoTrackCase{"visited_goal", {"S..g"}, 10, 0},
                             // The goal walled off: one node a call, so one 2 for each of
                             // the five reachable cells, then the empty list gives 0.
                             NoTrackCase{"unreachable_budget_1", {"S....#G"}, 1, 5},
                             // A budget of 0 expands one node a call as well.
                             NoTrackCase{"unreachable_budget_0", {"..S..#G"}, 0, 5},
                             // With a budget larger than the area, no 2 at all.
                             NoTrackCase{"unreachable_large_budget", {"..S", "###", "G.."}, 100, 0}),
                         [](const testing::TestParamInfo<NoTrackCase>& info) { return info.param.name; });

TEST(AStar, WallTestIsMadeAtEveryCall)
{
    AsciiMap a = makeMap({"S.....", "......", ".....G"});
    eRef<eAStar> s = new eAStar(a.map);
    s->initSearch(0, 0, 5, 2);
    EXPECT_EQ(s->generatePath(1), 2);
    a.map->getCell(5, 2).setVisited(true);
    EXPECT_EQ(s->generatePath(1), 0);
    a.map->getCell(5, 2).setVisited(false);
    EXPECT_EQ(s->generatePath(1), 2);
}

// A map where the order of expansion shows in the count and the track. By
// the rules (neighbours in the order -x, -y, +y, +x, the node put last taken
// first among equal keys, an open node keeping its place when its g drops)
// the goal comes out of the list after 12 expansions at g 17. Taking the
// earlier of equal keys first would need 15 and find g 16; re-sorting an
// improved open node would need 13.
TEST(AStar, ExactExpansionCountWithBudgetOne)
{
    const auto [a, s, r] = searchMap({"S#3.131",
                                      "..#135.",
                                      "5.#....",
                                      "9..3.5.",
                                      "5.1#15.",
                                      "1113.1G"},
                                     1);
    expectValidTrack(a, r);
    EXPECT_EQ(answerCounts(r), std::make_pair(12, 1));
    EXPECT_EQ(r.goalG, 17);
    EXPECT_EQ(r.track, std::vector<Cell>({{6, 5}, {5, 5}, {4, 5}, {3, 5}, {2, 5}, {2, 4}, {2, 3}, {1, 3}, {1, 2},
                                          {1, 1}, {0, 1}, {0, 0}}));
    // The same search in slices of 5 goes on from the same lists.
    const SearchRun r5 = search(*s, a, 5);
    EXPECT_EQ(r5.answers, std::vector<int>({2, 2, 1}));
    EXPECT_EQ(r5.track, r.track);
}

// g and h are wide enough for a long costly track: a serpentine corridor of
// cost 14 whose track costs far more than 15 bits hold is found whole, and
// reading it back ends at the start.
TEST(AStar, LongCostlyTrackDoesNotWrap)
{
    std::vector<std::string> rows;
    const int w = 100, h = 61;
    for (int y = 0; y < h; ++y) {
        std::string row(w, '#');
        if (y % 2 == 0)
            row = std::string(w, 'E');
        else if (y % 4 == 1)
            row[w - 1] = 'E';
        else
            row[0] = 'E';
        rows.push_back(row);
    }
    rows[0][0] = 'S';
    rows[h - 1][(h / 2) % 2 ? 0 : w - 1] = 'G';
    const auto [a, s, r] = searchMap(rows, 100000);
    ASSERT_EQ(r.answers, std::vector<int>({1}));
    const int cells = (h / 2 + 1) * w + h / 2;
    EXPECT_EQ(int(r.track.size()), cells);
    expectValidTrack(a, r);
    EXPECT_GT(r.goalG, 32767);
    EXPECT_EQ(r.goalG, trackCost(a, r));
}

// A cost override that goes negative lets nodes reparent one another in a
// loop that the track never leaves; reading the track still ends, after as
// many cells as the grid has.
class NegativeCostAStar : public eAStar {
public:
    using eAStar::eAStar;
    int getCost(unsigned, unsigned, unsigned, unsigned) override { return -1; }
};

TEST(AStar, TrackReadingStopsAtTheGridsCellCount)
{
    AsciiMap a = makeMap({"S..G"});
    eRef<NegativeCostAStar> s = new NegativeCostAStar(a.map);
    const SearchRun r = search(*s, a, 100);
    ASSERT_EQ(r.answers, std::vector<int>({1}));
    EXPECT_EQ(r.track.size(), 4u);
    EXPECT_NE(r.track.back(), a.start);
}

TEST(AStar, SidesUpTo256Build)
{
    eRef<eNPCMap> m = new eNPCMap;
    m->width = 256;
    m->height = 3;
    m->cells.assign(256 * 3, eNPCMapCell());
    eRef<eAStar> s = new eAStar(m);
    EXPECT_EQ(s->getWidth(), 256);
    s->initSearch(0, 1, 255, 1);
    EXPECT_EQ(s->generatePath(1000), 1);
    EXPECT_EQ(s->getNode(255, 1).g, 255);
}

TEST(AStarDeathTest, MapTooLargeIsFatal)
{
    for (auto [w, h] : {std::pair{257, 3}, std::pair{3, 257}}) {
        eRef<eNPCMap> m = new eNPCMap;
        m->width = w;
        m->height = h;
        m->cells.assign(std::size_t(w) * std::size_t(h), eNPCMapCell());
        EXPECT_EXIT(eAStar s(m), testing::ExitedWithCode(1), "Enemy map too large !");
    }
}

TEST(AStarDeathTest, CellOffTheMapIsFatal)
{
    AsciiMap a = makeMap({"S..", "..G"});
    eRef<eAStar> s = new eAStar(a.map);
    EXPECT_EXIT(s->initSearch(0, 0, 3, 1), testing::ExitedWithCode(1), "not both on the 3 x 2 map");
}

// The search follows its map when the generator has resized it since the
// search was built.
TEST(AStar, NewSearchFollowsTheMapsSize)
{
    AsciiMap a = makeMap({"S"});
    eRef<eAStar> s = new eAStar(a.map);
    AsciiMap b = makeMap({"S...", "...G"});
    a.map->width = b.map->width;
    a.map->height = b.map->height;
    a.map->cells = b.map->cells;
    s->initSearch(0, 0, 3, 1);
    EXPECT_EQ(s->generatePath(100), 1);
    EXPECT_EQ(s->getNode(3, 1).g, 4);
}

TEST(AStar, SearchWithoutItsMapFindsNothing)
{
    AsciiMap a = makeMap({"S..G"});
    eRef<eAStar> s = new eAStar(a.map);
    s->initSearch(0, 0, 3, 0);
    a.map = nullptr; // the map dies with its scene
    EXPECT_EQ(s->getMap(), nullptr);
    EXPECT_EQ(s->generatePath(100), 0);
}

TEST(AStar, TypeRecord)
{
    expectClassRecord({"eAStar", 0x12ab200, "eRefCounter"});
    eRef<eAStar> s = static_cast<eAStar*>(eTypeInfo::getTypeInfoByName("eAStar")->newObject());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getMap(), nullptr);
    EXPECT_EQ(s->getWidth(), 0);
}

// The record: the map as an object reference, then goal x, goal y, start x,
// start y. Loading rebuilds the nodes for the map and keeps no search.
TEST(AStar, RecordRoundTrip)
{
    AsciiMap a = makeMap({"......", "..S...", ".....G"});
    eRef<eAStar> s = new eAStar(a.map);
    s->initSearch(2, 1, 5, 2);
    ASSERT_EQ(s->generatePath(100), 1);

    eArchive out;
    out.saveBegin(eArchive::kCurrentVersion, false);
    eSerializable* root = s;
    out.serializeObject(root);
    out.saveClose();
    ASSERT_GE(out.fill, 4u);
    const unsigned char* tail = out.buffer + out.fill - 4;
    EXPECT_EQ(std::vector<int>(tail, tail + 4), std::vector<int>({5, 2, 2, 1}));

    eArchiveMemoryBlock block;
    block.data = out.buffer;
    block.size = out.fill;
    eRef<eAStar> back = dynamic_cast<eAStar*>(eArchive::load(block.name(), 84, eArchive::kCurrentVersion, false));
    ASSERT_NE(back, nullptr);
    eRef<eNPCMap> map = back->getMap(); // the loaded map has no other owner
    ASSERT_NE(map, nullptr);
    EXPECT_NE(map, a.map);
    EXPECT_EQ(back->getWidth(), 6);
    EXPECT_EQ(back->getHeight(), 3);
    EXPECT_EQ(back->goalX, 5);
    EXPECT_EQ(back->goalY, 2);
    EXPECT_EQ(back->startX, 2);
    EXPECT_EQ(back->startY, 1);
    EXPECT_FALSE(back->found);
    eMapPos p{9, 9};
    EXPECT_FALSE(back->getTrack(&p));
    EXPECT_EQ(Cell(p.x, p.y), Cell(9, 9));
    EXPECT_EQ(back->getNode(5, 2).g, 0);
    EXPECT_EQ(back->generatePath(100), 0);

    // The loaded search works over the loaded map.
    back->initSearch(2, 1, 5, 2);
    EXPECT_EQ(back->generatePath(100), 1);
    EXPECT_EQ(back->getNode(5, 2).g, 4);

    // A record whose start lies off its map's grid loads, and answers no
    // track until a search starts.
    std::vector<unsigned char> bytes(out.buffer, out.buffer + out.fill);
    bytes[bytes.size() - 2] = 200;
    block.data = bytes.data();
    eRef<eAStar> off = dynamic_cast<eAStar*>(eArchive::load(block.name(), 84, eArchive::kCurrentVersion, false));
    ASSERT_NE(off, nullptr);
    eRef<eNPCMap> offMap = off->getMap();
    EXPECT_EQ(off->startX, 200);
    EXPECT_EQ(off->generatePath(100), 0);
}

} // namespace
