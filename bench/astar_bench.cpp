// The walk map's A* search on 64², 128² and 256² maps of random costs with
// blocks of wall, 20 searches a frame (as 20 walkers re-planning at once),
// beside Detour's findPath on a navigation mesh that Recast builds from the
// same ground: every passable cell is a floor quad of two triangles, a wall
// is floor left out. Both answer the same start and goal cells. The search
// also runs as the walkers spread it, 25 expansions a walker a frame, and
// initSearch (which zeroes every node) is timed alone. Counters give the
// expansions a second and the mean track length of both sides: the A* track
// in cell steps (× the cell size in world units), Detour's straightened
// path in world units and its corridor in polygons.
#include "ai/aStar.h"
#include "ai/enemyMap.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kSearchesPerFrame = 20;
constexpr int kWalkerBudget = 25; // int(25 × frame step) at a step of 1
constexpr float kCellSize = 60.0f;

struct Pair {
    int sx, sy, gx, gy;
};

// A map of random costs 0-14 with square blocks of wall over about a fifth
// of it, and 20 start/goal pairs that are connected through side steps.
struct Ground {
    int side = 0;
    eRef<eNPCMap> map;
    std::vector<Pair> pairs;
    std::vector<int> expansions; // per pair, counted once with budget 1
    std::vector<int> trackCells; // per pair
};

unsigned nextRandom(unsigned& seed)
{
    seed = seed * 214013u + 2531011u;
    return seed >> 8;
}

bool passable(const eNPCMap& m, int x, int y)
{
    return x >= 0 && y >= 0 && x < m.getWidth() && y < m.getHeight() && m.getCell(x, y).passable();
}

// Component numbers of the passable cells over side steps (-1 for walls).
std::vector<int> components(const eNPCMap& m)
{
    const int w = m.getWidth(), h = m.getHeight();
    std::vector<int> comp(std::size_t(w * h), -1);
    std::vector<int> stack;
    int next = 0;
    for (int i = 0; i < w * h; ++i) {
        if (comp[i] >= 0 || !passable(m, i % w, i / w))
            continue;
        comp[i] = next;
        stack.push_back(i);
        while (!stack.empty()) {
            const int c = stack.back();
            stack.pop_back();
            const int x = c % w, y = c / w;
            const int n[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& q : n)
                if (passable(m, q[0], q[1]) && comp[q[0] + w * q[1]] < 0) {
                    comp[q[0] + w * q[1]] = next;
                    stack.push_back(q[0] + w * q[1]);
                }
        }
        ++next;
    }
    return comp;
}

Ground makeGround(int side)
{
    Ground g;
    g.side = side;
    g.map = new eNPCMap;
    eNPCMap& m = *g.map;
    m.width = m.height = side;
    m.cellSize = kCellSize;
    m.box = eBox3(ePoint3(0, 0, -100), ePoint3(side * kCellSize, side * kCellSize, 100));
    m.cells.assign(std::size_t(side) * std::size_t(side), eNPCMapCell());
    unsigned seed = 1234u + unsigned(side);
    for (eNPCMapCell& c : m.cells)
        c.setCost(int(nextRandom(seed) % 15));
    int walled = 0;
    while (walled < side * side / 5) {
        const int b = 1 + int(nextRandom(seed) % 4);
        const int x0 = int(nextRandom(seed) % unsigned(side)), y0 = int(nextRandom(seed) % unsigned(side));
        for (int y = y0; y < std::min(side, y0 + b); ++y)
            for (int x = x0; x < std::min(side, x0 + b); ++x)
                if (m.getCell(x, y).passable()) {
                    m.getCell(x, y).setCost(15);
                    ++walled;
                }
    }
    // Pairs inside the largest component, at least a quarter of the map apart.
    const std::vector<int> comp = components(m);
    std::map<int, int> sizes;
    for (int c : comp)
        if (c >= 0)
            ++sizes[c];
    int largest = 0;
    for (auto [c, n] : sizes)
        if (n > sizes[largest])
            largest = c;
    while (int(g.pairs.size()) < kSearchesPerFrame) {
        Pair p{int(nextRandom(seed) % unsigned(side)), int(nextRandom(seed) % unsigned(side)),
               int(nextRandom(seed) % unsigned(side)), int(nextRandom(seed) % unsigned(side))};
        if (comp[p.sx + side * p.sy] == largest && comp[p.gx + side * p.gy] == largest &&
            std::abs(p.sx - p.gx) + std::abs(p.sy - p.gy) >= side / 4)
            g.pairs.push_back(p);
    }
    eAStar s(g.map);
    for (const Pair& p : g.pairs) {
        s.initSearch(unsigned(p.sx), unsigned(p.sy), unsigned(p.gx), unsigned(p.gy));
        int n = 0, r;
        while ((r = s.generatePath(1)) == 2)
            ++n;
        if (r != 1) {
            std::fprintf(stderr, "astar_bench: no track between connected cells\n");
            std::exit(1);
        }
        g.expansions.push_back(n);
        eMapPos pos;
        int cells = 1;
        while (s.getTrack(&pos))
            ++cells;
        g.trackCells.push_back(cells);
    }
    return g;
}

const Ground& ground(int side)
{
    static std::map<int, std::unique_ptr<Ground>> grounds;
    auto& g = grounds[side];
    if (!g)
        g = std::make_unique<Ground>(makeGround(side));
    return *g;
}

double mean(const std::vector<int>& v)
{
    double s = 0;
    for (int x : v)
        s += x;
    return v.empty() ? 0.0 : s / double(v.size());
}

void BM_AStarFrame(benchmark::State& state)
{
    const Ground& g = ground(int(state.range(0)));
    eAStar s(g.map);
    for (auto _ : state) {
        for (const Pair& p : g.pairs) {
            s.initSearch(unsigned(p.sx), unsigned(p.sy), unsigned(p.gx), unsigned(p.gy));
            benchmark::DoNotOptimize(s.generatePath(INT_MAX));
        }
    }
    double expanded = 0;
    for (int n : g.expansions)
        expanded += n;
    state.counters["expansions/s"] =
        benchmark::Counter(expanded * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["expansions/search"] = expanded / kSearchesPerFrame;
    state.counters["track cells"] = mean(g.trackCells);
    state.counters["track length"] = (mean(g.trackCells) - 1.0) * kCellSize;
}
BENCHMARK(BM_AStarFrame)->ArgName("side")->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_AStarInitSearch(benchmark::State& state)
{
    const Ground& g = ground(int(state.range(0)));
    eAStar s(g.map);
    const Pair& p = g.pairs.front();
    for (auto _ : state)
        s.initSearch(unsigned(p.sx), unsigned(p.sy), unsigned(p.gx), unsigned(p.gy));
    state.counters["node bytes"] = double(g.side * g.side * sizeof(eAstarNode));
}
BENCHMARK(BM_AStarInitSearch)->ArgName("side")->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);

// 20 walkers, each with its own search, spending 25 expansions a frame and
// starting the next pair when a search ends: the cost of one game frame.
void BM_AStarWalkersFrame(benchmark::State& state)
{
    const Ground& g = ground(int(state.range(0)));
    std::vector<std::unique_ptr<eAStar>> walkers;
    std::vector<std::size_t> next(kSearchesPerFrame);
    for (int i = 0; i < kSearchesPerFrame; ++i) {
        walkers.push_back(std::make_unique<eAStar>(g.map));
        next[i] = std::size_t(i);
        const Pair& p = g.pairs[next[i]];
        walkers[i]->initSearch(unsigned(p.sx), unsigned(p.sy), unsigned(p.gx), unsigned(p.gy));
    }
    long long searches = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSearchesPerFrame; ++i) {
            if (walkers[i]->generatePath(kWalkerBudget) != 2) {
                ++searches;
                next[i] = (next[i] + 1) % g.pairs.size();
                const Pair& p = g.pairs[next[i]];
                walkers[i]->initSearch(unsigned(p.sx), unsigned(p.sy), unsigned(p.gx), unsigned(p.gy));
            }
        }
    }
    state.counters["searches/s"] = benchmark::Counter(double(searches), benchmark::Counter::kIsRate);
    state.counters["frames/search"] =
        searches ? double(state.iterations()) * kSearchesPerFrame / double(searches) : 0.0;
}
BENCHMARK(BM_AStarWalkersFrame)->ArgName("side")->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);

// Detour's side: the mesh Recast builds from the passable cells' floor
// triangles (Recast's y is up: map x is Recast x, map y is Recast z).
struct NavMesh {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    int polys = 0;
    double buildMs = 0;

    ~NavMesh()
    {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

[[noreturn]] void recastFailed(const char* step)
{
    std::fprintf(stderr, "astar_bench: Recast failed at %s\n", step);
    std::exit(1);
}

std::unique_ptr<NavMesh> buildNavMesh(const Ground& g)
{
    const eNPCMap& m = *g.map;
    const int side = g.side;
    std::vector<float> verts;
    std::vector<int> tris;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            if (!m.getCell(x, y).passable())
                continue;
            const int v = int(verts.size() / 3);
            const float x0 = x * kCellSize, x1 = x0 + kCellSize, z0 = y * kCellSize, z1 = z0 + kCellSize;
            for (float c : {x0, 0.0f, z0, x0, 0.0f, z1, x1, 0.0f, z1, x1, 0.0f, z0})
                verts.push_back(c);
            // Counter-clockwise seen from above (+y), as Recast wants floors.
            for (int i : {v, v + 1, v + 2, v, v + 2, v + 3})
                tris.push_back(i);
        }
    const int ntris = int(tris.size() / 3);
    std::vector<unsigned char> areas(std::size_t(ntris), 0);

    rcConfig cfg{};
    cfg.cs = kCellSize / 4; // four voxels a cell keep one-cell walls closed
    cfg.ch = 1.0f;
    cfg.walkableSlopeAngle = 45.0f;
    cfg.walkableHeight = 3;
    cfg.walkableClimb = 1;
    cfg.walkableRadius = 0; // cells are the agents' own measure: no erosion
    cfg.maxEdgeLen = 0;
    cfg.maxSimplificationError = 0.5f;
    cfg.minRegionArea = 0;
    cfg.mergeRegionArea = 400;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    const float bmin[3] = {0.0f, -2.0f, 0.0f};
    const float bmax[3] = {side * kCellSize, 10.0f, side * kCellSize};
    rcVcopy(cfg.bmin, bmin);
    rcVcopy(cfg.bmax, bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    auto nav = std::make_unique<NavMesh>();
    rcContext ctx(false);
    const auto t0 = std::chrono::steady_clock::now();
    rcHeightfield* hf = rcAllocHeightfield();
    if (!rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        recastFailed("heightfield");
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), int(verts.size() / 3), tris.data(), ntris,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, verts.data(), int(verts.size() / 3), tris.data(), areas.data(), ntris, *hf,
                              cfg.walkableClimb))
        recastFailed("rasterisation");
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
        recastFailed("compact heightfield");
    rcFreeHeightField(hf);
    if (!rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        recastFailed("regions");
    rcContourSet* cset = rcAllocContourSet();
    if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        recastFailed("contours");
    rcPolyMesh* pmesh = rcAllocPolyMesh();
    if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
        recastFailed("polygon mesh");
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = 1;

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    // The ground is flat: Detour makes the detail triangles from the polygons.
    params.walkableHeight = float(cfg.walkableHeight) * cfg.ch;
    params.walkableRadius = 0.0f;
    params.walkableClimb = float(cfg.walkableClimb) * cfg.ch;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize))
        recastFailed("Detour data");
    nav->polys = pmesh->npolys;
    rcFreePolyMesh(pmesh);
    nav->mesh = dtAllocNavMesh();
    if (dtStatusFailed(nav->mesh->init(data, dataSize, DT_TILE_FREE_DATA)))
        recastFailed("Detour mesh");
    nav->query = dtAllocNavMeshQuery();
    if (dtStatusFailed(nav->query->init(nav->mesh, 65535)))
        recastFailed("Detour query");
    nav->buildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return nav;
}

const NavMesh& navMesh(int side)
{
    static std::map<int, std::unique_ptr<NavMesh>> meshes;
    auto& n = meshes[side];
    if (!n)
        n = buildNavMesh(ground(side));
    return *n;
}

// A cell's centre on the floor, in Recast's axes.
void cellCentre(int x, int y, float out[3])
{
    out[0] = (float(x) + 0.5f) * kCellSize;
    out[1] = 0.0f;
    out[2] = (float(y) + 0.5f) * kCellSize;
}

struct DetourPair {
    dtPolyRef start = 0, goal = 0;
    float startPos[3], goalPos[3];
};

void BM_DetourFindPath(benchmark::State& state)
{
    const Ground& g = ground(int(state.range(0)));
    const NavMesh& nav = navMesh(g.side);
    dtQueryFilter filter;
    const float extents[3] = {kCellSize / 2, 4.0f, kCellSize / 2};
    std::vector<DetourPair> pairs;
    for (const Pair& p : g.pairs) {
        DetourPair d;
        float c[3];
        cellCentre(p.sx, p.sy, c);
        nav.query->findNearestPoly(c, extents, &filter, &d.start, d.startPos);
        cellCentre(p.gx, p.gy, c);
        nav.query->findNearestPoly(c, extents, &filter, &d.goal, d.goalPos);
        if (!d.start || !d.goal) {
            std::fprintf(stderr, "astar_bench: a cell centre has no polygon\n");
            std::exit(1);
        }
        pairs.push_back(d);
    }
    std::vector<dtPolyRef> corridor(65536);
    int polys = 0, partial = 0;
    double length = 0;
    for (const DetourPair& d : pairs) {
        int n = 0;
        const dtStatus st = nav.query->findPath(d.start, d.goal, d.startPos, d.goalPos, &filter, corridor.data(), &n,
                                                int(corridor.size()));
        partial += (st & DT_PARTIAL_RESULT) ? 1 : 0;
        polys += n;
        std::vector<float> straight(3 * 4096);
        int ns = 0;
        nav.query->findStraightPath(d.startPos, d.goalPos, corridor.data(), n, straight.data(), nullptr, nullptr,
                                    &ns, 4096);
        for (int i = 1; i < ns; ++i)
            length += std::hypot(straight[3 * i] - straight[3 * i - 3], straight[3 * i + 2] - straight[3 * i - 1]);
    }
    for (auto _ : state) {
        for (const DetourPair& d : pairs) {
            int n = 0;
            benchmark::DoNotOptimize(nav.query->findPath(d.start, d.goal, d.startPos, d.goalPos, &filter,
                                                         corridor.data(), &n, int(corridor.size())));
        }
    }
    state.counters["mesh polys"] = nav.polys;
    state.counters["mesh build ms"] = nav.buildMs;
    state.counters["corridor polys"] = double(polys) / kSearchesPerFrame;
    state.counters["path length"] = length / kSearchesPerFrame;
    state.counters["partial paths"] = partial;
}
BENCHMARK(BM_DetourFindPath)->ArgName("side")->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace
