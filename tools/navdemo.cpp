// navdemo DISC LEVEL: loads the level LEVEL (a path on the disc, such as
// levels/court/court.ar) headless as the level load does, which generates
// its walk maps, and prints on the standard output what came of them. For
// each map, in scene order: the generator's progress line, the grid's size
// and box, its navigation points with their cells, and three layers of the
// grid as text, north up (row numbers on the left, column numbers above):
// the kind, the cost (the cell's value: 15, a wall, as '#') and the floor
// height. Then the A* tracks from each navigation point to the next (the
// last to the first), each with its length, its cost and the cells it
// takes drawn over the cost layer. Last, each actor that holds a walk map
// upgrader (a barrier) is told "open"; the cells of its area are printed
// before and after the upgrader's "regenerateMap" has run its frames,
// with the tracks that changed. What the engine prints besides goes to
// the standard error.
#include "levelLoad.h"

#include "ai/aStar.h"
#include "ai/eEnemyMapUpgrader.h"
#include "ai/enemyMap.h"
#include "ai/naviPoint.h"
#include "core/messages.h"
#include "dvd/dvd.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

FILE* out = stdout;

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "navdemo: %s\n", what.c_str());
    std::exit(1);
}

// Every node of the subtree that passes `keep`, in pre-order.
template <class T, class Keep>
void collect(eNode* node, std::vector<T*>& found, Keep keep)
{
    if (T* t = keep(node))
        found.push_back(t);
    if (node->instanceOf(&eGroup::_TypeInfo)) {
        eGroup* g = static_cast<eGroup*>(node);
        for (int i = 0; i < g->children.count; ++i)
            collect(static_cast<eNode*>(g->children[i]), found, keep);
    }
}

// One layer of a window of the grid (columns x0 .. x1, rows y0 .. y1, all
// inclusive), north up, each cell `wide` characters from `cell`.
template <class Cell>
void layer(const eNPCMap* map, int x0, int x1, int y0, int y1, int wide, Cell cell)
{
    std::string tens = "      ", units = "      ";
    for (int x = x0; x <= x1; ++x) {
        tens += std::string(size_t(wide - 1), ' ') + (x >= 10 ? char('0' + x / 10 % 10) : ' ');
        units += std::string(size_t(wide - 1), ' ') + char('0' + x % 10);
    }
    std::fprintf(out, "%s\n%s\n", tens.c_str(), units.c_str());
    for (int y = y1; y >= y0; --y) {
        std::fprintf(out, "  %3d ", y);
        for (int x = x0; x <= x1; ++x)
            std::fprintf(out, "%s", cell(map->getCell(x, y), x, y).c_str());
        std::fprintf(out, "\n");
    }
}

std::string pad(std::string s, int wide)
{
    return std::string(size_t(wide) > s.size() ? size_t(wide) - s.size() : 0, ' ') + s;
}

std::string costText(const eNPCMapCell& c)
{
    const int v = c.value();
    return std::string(1, v == 15 ? '#' : "0123456789abcde"[v]);
}

void layers(const eNPCMap* map, int x0, int x1, int y0, int y1)
{
    std::fprintf(out, "kind (0 probed, 3 level data, 4 no ground, 5 unreached or occupied):\n");
    layer(map, x0, x1, y0, y1, 1, [](const eNPCMapCell& c, int, int) { return std::to_string(c.kind()); });
    std::fprintf(out, "cost (0-9, a-e for 10-14, # a wall):\n");
    layer(map, x0, x1, y0, y1, 1, [](const eNPCMapCell& c, int, int) { return costText(c); });
    std::fprintf(out, "floor height (units of 2 above the box's middle):\n");
    layer(map, x0, x1, y0, y1, 5,
          [](const eNPCMapCell& c, int, int) { return pad(std::to_string(c.floorHeight), 5); });
}

struct Track {
    int result = 0;
    std::vector<eMapPos> cells;
    int cost = 0;
};

// The A* track between two cells, start first.
Track search(eNPCMap* map, int sx, int sy, int gx, int gy)
{
    eRef<eAStar> astar(new eAStar(map));
    astar->initSearch(unsigned(sx), unsigned(sy), unsigned(gx), unsigned(gy));
    Track t;
    // Enough for every cell of the largest map.
    t.result = astar->generatePath(eNPCMap::kMaxSide * eNPCMap::kMaxSide);
    if (t.result != 1)
        return t;
    // The goal first, back to the start, which comes with false.
    for (bool more = true; more;) {
        eMapPos p;
        more = astar->getTrack(&p);
        t.cells.push_back(p);
    }
    std::reverse(t.cells.begin(), t.cells.end());
    for (size_t i = 1; i < t.cells.size(); ++i)
        t.cost += map->getCell(t.cells[i].x, t.cells[i].y).value() + 1;
    return t;
}

bool sameTrack(const Track& a, const Track& b)
{
    if (a.result != b.result || a.cost != b.cost || a.cells.size() != b.cells.size())
        return false;
    for (size_t i = 0; i < a.cells.size(); ++i)
        if (a.cells[i].x != b.cells[i].x || a.cells[i].y != b.cells[i].y)
            return false;
    return true;
}

struct Leg {
    std::string from, to;
    int sx, sy, gx, gy;
    Track track;
};

void printLeg(eNPCMap* map, const Leg& leg)
{
    std::fprintf(out, "track %s (%d, %d) -> %s (%d, %d): ", leg.from.c_str(), leg.sx, leg.sy, leg.to.c_str(), leg.gx,
                 leg.gy);
    if (leg.track.result != 1) {
        std::fprintf(out, "none (%d)\n", leg.track.result);
        return;
    }
    std::fprintf(out, "%zu cells, cost %d\n", leg.track.cells.size(), leg.track.cost);
    const Track& t = leg.track;
    layer(map, 0, map->getWidth() - 1, 0, map->getHeight() - 1, 1, [&t](const eNPCMapCell& c, int x, int y) {
        for (size_t i = 0; i < t.cells.size(); ++i)
            if (t.cells[i].x == x && t.cells[i].y == y)
                return std::string(i == 0 ? "S" : i + 1 == t.cells.size() ? "G" : "*");
        return costText(c);
    });
}

// The legs from each navigation point to the next, the last to the first.
std::vector<Leg> legs(eNPCMap* map)
{
    std::vector<Leg> found;
    const int n = map->getNumNaviPoints();
    for (int i = 0; i < n && n > 1; ++i) {
        eNaviPoint* a = map->getNaviPoint(i);
        eNaviPoint* b = map->getNaviPoint((i + 1) % n);
        Leg leg{std::string(*a->getName()), std::string(*b->getName()), 0, 0, 0, 0, {}};
        if (!map->getMapPos(leg.sx, leg.sy, a->world.position) || !map->getMapPos(leg.gx, leg.gy, b->world.position)) {
            std::fprintf(out, "track %s -> %s: a point off the map\n", leg.from.c_str(), leg.to.c_str());
            continue;
        }
        leg.track = search(map, leg.sx, leg.sy, leg.gx, leg.gy);
        found.push_back(leg);
    }
    return found;
}

void describe(eNPCMap* map, const std::string& progress)
{
    const eBox3& b = map->getBox();
    std::fprintf(out, "\nmap %s\n%s\n", map->nameForMessages(), progress.c_str());
    std::fprintf(out, "%d x %d cells of %g, box (%g, %g, %g) - (%g, %g, %g), start (%g, %g, %g), %s\n",
                 map->getWidth(), map->getHeight(), map->getCellSize(), b.min.x, b.min.y, b.min.z, b.max.x, b.max.y,
                 b.max.z, map->getMapStartPoint().x, map->getMapStartPoint().y, map->getMapStartPoint().z,
                 map->generated ? "generated" : "not generated");
    for (int i = 0; i < map->getNumNaviPoints(); ++i) {
        eNaviPoint* p = map->getNaviPoint(i);
        const ePoint3 at = p->world.position;
        int ix = -1, iy = -1;
        map->getMapPos(ix, iy, at);
        std::fprintf(out, "point %s at (%g, %g, %g), cell (%d, %d)\n", *p->getName(), at.x, at.y, at.z, ix, iy);
    }
    layers(map, 0, map->getWidth() - 1, 0, map->getHeight() - 1);
}

// The cells of a barrier's area: the upgrader's area round its actor's cell,
// as far as the grid goes.
void area(eNPCMap* map, int ix, int iy, int w, int h)
{
    const int x0 = std::max(ix - w / 2, 0), x1 = std::min(ix - w / 2 + w - 1, map->getWidth() - 1);
    const int y0 = std::max(iy - h / 2, 0), y1 = std::min(iy - h / 2 + h - 1, map->getHeight() - 1);
    layers(map, x0, x1, y0, y1);
}

// Runs startLevel with the standard output caught: the generator's progress
// lines (one a map, "regenerateNPCMaps(): NAME [...]") are kept, in order,
// the rest goes to the standard error.
std::vector<std::string> startCaught(eScene* scene, const char* disc)
{
    std::fflush(stdout);
    FILE* caught = std::tmpfile();
    const int saved = dup(1);
    if (!caught || saved < 0 || dup2(fileno(caught), 1) < 0)
        fail("cannot catch the standard output");
    startLevel(scene, disc);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::rewind(caught);
    std::vector<std::string> progress;
    std::string line;
    for (int c; (c = std::fgetc(caught)) != EOF;) {
        if (c != '\n') {
            line += char(c);
            continue;
        }
        if (line.rfind("regenerateNPCMaps(): ", 0) == 0)
            progress.push_back(line);
        else
            std::fprintf(stderr, "%s\n", line.c_str());
        line.clear();
    }
    if (!line.empty())
        std::fprintf(stderr, "%s\n", line.c_str());
    std::fclose(caught);
    return progress;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: navdemo DISC LEVEL\n");
        return 1;
    }
    const char* disc = argv[1];
    // The text alone on the standard output: what the engine prints while it
    // starts and runs goes to the standard error.
    std::fflush(stdout);
    const int textFd = dup(1);
    out = textFd >= 0 ? fdopen(textFd, "w") : nullptr;
    if (!out || dup2(2, 1) < 0) {
        std::fprintf(stderr, "navdemo: cannot set the standard output aside\n");
        return 1;
    }

    ToolLoad load;
    const std::string path = std::string(disc) + "/output/" + argv[2];
    eRef<eScene> scene = readSceneFile("navdemo", path.c_str());
    if (!scene)
        return 1;
    DVDHostSetRoot(disc);
    const std::vector<std::string> progress = startCaught(scene, disc);

    std::vector<eNPCMap*> maps;
    collect<eNPCMap>(scene, maps, [](eNode* n) {
        return n->instanceOf(&eNPCMap::_TypeInfo) ? static_cast<eNPCMap*>(n) : nullptr;
    });
    std::fprintf(out, "navdemo: %s, %zu walk map%s\n", argv[2], maps.size(), maps.size() == 1 ? "" : "s");
    std::vector<std::vector<Leg>> before;
    for (size_t m = 0; m < maps.size(); ++m) {
        describe(maps[m], m < progress.size() ? progress[m] : "(no progress line)");
        before.push_back(legs(maps[m]));
        for (const Leg& leg : before.back())
            printLeg(maps[m], leg);
    }

    std::vector<Actor*> barriers;
    collect<Actor>(scene, barriers, [](eNode* n) {
        return n->instanceOf(&Actor::_TypeInfo) && static_cast<Actor*>(n)->findGadget(&eEnemyMapUpgrader::_TypeInfo)
                   ? static_cast<Actor*>(n)
                   : nullptr;
    });
    for (Actor* barrier : barriers) {
        auto* upgrader = static_cast<eEnemyMapUpgrader*>(barrier->findGadget(&eEnemyMapUpgrader::_TypeInfo));
        eNPCMap* map = upgrader->map.get();
        const ePoint3 at = barrier->world.position;
        int ix = -1, iy = -1;
        if (!map || !map->getMapPos(ix, iy, at)) {
            std::fprintf(out, "\nbarrier %s at (%g, %g, %g): on no map\n", *barrier->getName(), at.x, at.y, at.z);
            continue;
        }
        std::fprintf(out, "\nbarrier %s at (%g, %g, %g), cell (%d, %d) of %s, area %d x %d\n", *barrier->getName(),
                     at.x, at.y, at.z, ix, iy, map->nameForMessages(), upgrader->areaWidth, upgrader->areaHeight);
        std::fprintf(out, "before:\n");
        area(map, ix, iy, upgrader->areaWidth, upgrader->areaHeight);
        eMsg open("open");
        barrier->vhandler(&open);
        int frames = 0;
        const eString finished("isRegenerationFinished");
        // A frame of the game at 60 Hz: half a step of the animations. The
        // upgrader takes a step a frame, a cell of its area a step.
        for (; frames < 1000; ++frames) {
            scene->update(0.5f, 0.5f * float(frames));
            if (upgrader->getStatus(finished, nullptr))
                break;
        }
        std::fprintf(out, "after \"regenerateMap\", finished in %d frames:\n", frames + 1);
        area(map, ix, iy, upgrader->areaWidth, upgrader->areaHeight);
        int changed = 0;
        for (size_t m = 0; m < maps.size(); ++m) {
            if (maps[m] != map)
                continue;
            for (const Leg& leg : legs(map)) {
                bool same = false;
                for (const Leg& old : before[m])
                    same = same || (old.from == leg.from && old.to == leg.to && sameTrack(old.track, leg.track));
                if (same)
                    continue;
                if (changed++ == 0)
                    std::fprintf(out, "tracks that changed:\n");
                printLeg(map, leg);
            }
        }
        if (changed == 0)
            std::fprintf(out, "no track changed\n");
    }
    if (std::fflush(out) != 0) {
        std::fprintf(stderr, "navdemo: writing failed\n");
        return 1;
    }
    return 0;
}
