// The court's walkers in npcdemo's reviewed runs on the sample disc
// (data/game/npcdemo_walk.csv, npcdemo_fight.csv and npcdemo_movers.csv,
// which ctests npcdemo_walk, npcdemo_fight and npcdemo_movers hold the live
// runs to) against the court's walk map as the level load generates it: no
// walker ever stands off the map or on a wall cell (but for the open half
// beyond a wall's end, below), neither walking nor thrown back by the
// hero's blows. And the bomber's balloon bombs in the throwers' run
// (npcdemo_projectiles) against the same map: each lands on a passable
// cell, or on a navigation point when it flew to one, with its crosshair
// at its smallest and gone.
#include "ai/MapGenerator.h"
#include "ai/enemyMap.h"
#include "ai/naviPoint.h"
#include "core/Application.h"
#include "discScene.h"
#include "dvd/dvd.h"
#include "game/pim2validateEverything.h"
#include "render/Observer.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');)
        out.push_back(f);
    return out;
}

// Each named creature's positions in a reviewed run, in frame order.
std::map<std::string, std::vector<ePoint3>> readTracks(const char* file)
{
    std::map<std::string, std::vector<ePoint3>> tracks;
    std::istringstream csv(readFile(file));
    std::string line;
    EXPECT_TRUE(std::getline(csv, line));
    // A run that shows flock members has two more columns.
    EXPECT_EQ(line.rfind("frame,name,x,y,z,yaw,state,goal,events,hero,energy", 0), 0u) << line;
    while (std::getline(csv, line)) {
        const std::vector<std::string> f = fields(line);
        EXPECT_GE(f.size(), 8u) << line;
        if (f.size() >= 5)
            tracks[f[1]].push_back(ePoint3(std::stof(f[2]), std::stof(f[3]), std::stof(f[4])));
    }
    return tracks;
}

// The one place a walker may stand on a wall cell. A leg that no arc, down
// to the smallest radius, gets past the map test is still taken, as a
// straight line to its way point (the path finder's last resort). In the
// walk run the patroller's leg east of the middle wall's end is one: the
// leg before it stops short of its way point, and the line from there to
// the gap runs through the cell in which the wall ends. A wall ending
// mid-cell marks the whole cell, but the half beyond the wall's end (the
// wall coming in from one side along a row or column, open ground on the
// other) is open floor, and the line stays in it. Any other wall cell, or
// the half of this one that the wall runs through, is a fault.
bool beyondWallEnd(const eNPCMap* map, int ix, int iy, const ePoint3& p)
{
    const float size = map->getCellSize();
    const float fx = (p.x - map->getBox().min.x) / size - float(ix);
    const float fy = (p.y - map->getBox().min.y) / size - float(iy);
    const auto open = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < map->getWidth() && y < map->getHeight() && map->getCell(x, y).value() < 15;
    };
    // f is the position across the cell along the axis (dx, dy).
    const auto endsHere = [&](float f, int dx, int dy) {
        const bool ahead = open(ix + dx, iy + dy), behind = open(ix - dx, iy - dy);
        return (f >= 0.5f && ahead && !behind) || (f < 0.5f && behind && !ahead);
    };
    return endsHere(fx, 1, 0) || endsHere(fy, 0, 1);
}

// The court as the level load leaves it, with its generated walk map.
struct Court {
    eApplication app;
    eRef<eScene> scene = readDiscScene("levels/court/court.ar");
    const eNPCMap* map = nullptr;

    Court()
    {
        if (!scene)
            return;
        scene->setAsCurrent();
        app.setObserver(new eObserver("Observer", ePoint3(0, 0, 0), 0, 0));
        DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
        validateEverything(scene);
        regenerateNPCMaps(scene);
        eNode* node = scene->findNode(eString("arenaMap"));
        if (node && node->instanceOf(&eNPCMap::_TypeInfo))
            map = static_cast<eNPCMap*>(node);
    }
};

} // namespace

TEST(WalkCourt, NoWalkerStandsOnAWallCell)
{
    Court court;
    ASSERT_TRUE(court.map);
    const eNPCMap* map = court.map;

    // The flyer flies over walls: it stands nowhere. In the fight the
    // chestnut chases the hero and both it and the warden are thrown back.
    // Among the movers the flock steers round its walking leader, the
    // follower chases the hero and is thrown back, and birds flee him.
    const struct {
        const char* run;
        std::vector<const char*> walkers;
    } runs[] = {
        {PIM2_TEST_DATA "/game/npcdemo_walk.csv", {"patroller", "sentry", "scout", "waiter"}},
        {PIM2_TEST_DATA "/game/npcdemo_fight.csv", {"chestnut", "warden"}},
        {PIM2_TEST_DATA "/game/npcdemo_movers.csv",
         {"flockLeader", "flock1", "flock2", "flock3", "flock4", "flock5", "follower", "bird2", "bird4"}},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.run);
        std::map<std::string, std::vector<ePoint3>> tracks = readTracks(run.run);
        for (const char* name : run.walkers) {
            SCOPED_TRACE(name);
            const std::vector<ePoint3>& track = tracks[name];
            ASSERT_FALSE(track.empty());
            float walked = 0;
            for (size_t i = 0; i < track.size(); ++i) {
                const ePoint3& p = track[i];
                int ix = -1, iy = -1;
                ASSERT_TRUE(map->getMapPos(ix, iy, p)) << "frame " << i << " off the map";
                if (map->getCell(ix, iy).value() >= 15 && !beyondWallEnd(map, ix, iy, p))
                    ADD_FAILURE() << "frame " << i << " on the wall cell " << ix << ", " << iy;
                if (i > 0)
                    walked += std::hypot(p.x - track[i - 1].x, p.y - track[i - 1].y);
            }
            // Each of them gets about, so that the run shows something.
            EXPECT_GT(walked, 300.0f);
        }
    }
}

TEST(ProjectileCourt, EveryBalloonBombLandsOnAPassableCellOrOnTheNavigationPointItFlewTo)
{
    Court court;
    ASSERT_TRUE(court.map);
    const eNPCMap* map = court.map;
    std::istringstream csv(readFile(PIM2_TEST_DATA "/game/npcdemo_projectiles.csv"));
    std::string line;
    ASSERT_TRUE(std::getline(csv, line));
    // Each bomb's flight, from the state it flew in the frame before.
    std::map<std::string, std::string> flight;
    int toCell = 0, toPoint = 0;
    while (std::getline(csv, line)) {
        const std::vector<std::string> f = fields(line);
        ASSERT_GE(f.size(), 9u) << line;
        if (f[1].rfind("balloonBomb", 0) != 0)
            continue;
        if (f[8].find("targetReached") != std::string::npos) {
            SCOPED_TRACE(line);
            const ePoint3 p(std::stof(f[2]), std::stof(f[3]), std::stof(f[4]));
            EXPECT_EQ(f[7], "crosshair 1.500 0.000 hidden");
            if (flight[f[1]] == "ToCell") {
                ++toCell;
                int ix = -1, iy = -1;
                ASSERT_TRUE(map->getMapPos(ix, iy, p));
                EXPECT_TRUE(map->getCell(ix, iy).passable());
                EXPECT_NEAR(p.z, map->getWorldPos(ix, iy).z, 0.001f);
            } else {
                ASSERT_EQ(flight[f[1]], "ToPoint");
                ++toPoint;
                bool onPoint = false;
                for (int i = 0; i < map->getNumNaviPoints(); ++i) {
                    const ePoint3 q = map->getNaviPoint(i)->world.position;
                    onPoint = onPoint || (std::fabs(q.x - p.x) < 0.001f && std::fabs(q.y - p.y) < 0.001f &&
                                          std::fabs(q.z - p.z) < 0.001f);
                }
                EXPECT_TRUE(onPoint);
            }
        }
        flight[f[1]] = f[6];
    }
    // The run shows both kinds of flight.
    EXPECT_GT(toCell, 0);
    EXPECT_GT(toPoint, 0);
}
