// The camera collision query (ecameraCDR::cameraCDR over the colliders a
// broad-phase box lists) for eyes in open space, behind a pillar and at the
// closed end of a corridor, over levels of about 1,000, 10,000 and 100,000
// triangles: square sites of undulating ground, each with a pillar and a
// corridor, cut into world-space meshes of at most 4,096 triangles with a
// static broad-phase box each. Beside it Bullet sweeps a sphere of the
// camera's radius (29) from the target point to the eye against a
// btBvhTriangleMeshShape of the same triangles (convexSweepTest through its
// collision world), the usual camera-collision approach. Only for the eyes
// the query pulls in (responses 60 and 75) do both answer the same question,
// how far the sphere gets; those are measured again on their own so that the
// two times can be compared, and the mean gap between the two distances is
// reported. The rotation responses are reported alone.
#include "collision/ALBox.h"
#include "game/camera/cameraCDR.h"
#include "render/Observer.h"
#include "scene/Scene.h"
#include "tracescene/traceScene.h"
#include "bulletWorld.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

using bulletworld::Triangle;

constexpr int kMeshTriangles = 4096;
constexpr float kSite = 1000;      // side of a site
constexpr int kEyesPerSite = 64;   // of each kind
constexpr float kHeight = 100;     // target point above the ground's base

enum Kind { OPEN, PILLAR, CORRIDOR, KINDS };

struct Eye {
    ePoint3 eye, target;
};

// Two triangles of the quad a, b, c, d (counter-clockwise seen from where
// the normal points).
void quad(std::vector<Triangle>& out, const ePoint3& a, const ePoint3& b, const ePoint3& c, const ePoint3& d)
{
    out.push_back({a, b, c});
    out.push_back({a, c, d});
}

// A wall from a to b (on the ground) of the given height, in columns x rows
// quads.
void wall(std::vector<Triangle>& out, const ePoint3& a, const ePoint3& b, float height, int columns, int rows)
{
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            const ePoint3 p0 = a + (b - a) * (float(i) / float(columns)), p1 = a + (b - a) * (float(i + 1) / float(columns));
            const float z0 = height * float(j) / float(rows), z1 = height * float(j + 1) / float(rows);
            quad(out, p0 + ePoint3(0, 0, z0), p1 + ePoint3(0, 0, z0), p1 + ePoint3(0, 0, z1), p0 + ePoint3(0, 0, z1));
        }
}

float groundAt(float x, float y)
{
    return 20.0f * std::sin(x * 0.011f) * std::cos(y * 0.013f);
}

struct Level {
    std::vector<Triangle> triangles;
    std::vector<std::vector<Triangle>> meshes;
    std::vector<Eye> eyes[KINDS];

    eRef<eScene> root;
    eRef<eObserver> camera; // its broad-phase box is sized around each query

    std::unique_ptr<bulletworld::World> bt;
    btSphereShape btCamera{ecameraCDR::kRadius};

    // sitesPerSide² sites sharing the triangle budget; what the features do
    // not take is ground.
    Level(int triangleBudget, int sitesPerSide)
    {
        tracescene::Random rng{uint32_t(triangleBudget)};
        const int sites = sitesPerSide * sitesPerSide;
        for (int sx = 0; sx < sitesPerSide; ++sx)
            for (int sy = 0; sy < sitesPerSide; ++sy)
                buildSite(ePoint3(float(sx) * kSite, float(sy) * kSite, 0), triangleBudget / sites, rng);
        for (const std::vector<Triangle>& m : meshes)
            triangles.insert(triangles.end(), m.begin(), m.end());
        buildScene();
        bt = std::make_unique<bulletworld::World>(triangles);
        bt->world->updateAabbs();
    }

    void addMesh(std::vector<Triangle>& tris)
    {
        for (size_t at = 0; at < tris.size(); at += kMeshTriangles)
            meshes.emplace_back(tris.begin() + long(at), tris.begin() + long(std::min(tris.size(), at + kMeshTriangles)));
        tris.clear();
    }

    void buildSite(const ePoint3& o, int budget, tracescene::Random& rng)
    {
        std::vector<Triangle> tris;
        // A pillar 60 across and 300 high at (250, 250).
        const ePoint3 pc = o + ePoint3(250, 250, 0);
        const ePoint3 c[4] = {pc + ePoint3(-30, -30, 0), pc + ePoint3(30, -30, 0), pc + ePoint3(30, 30, 0),
                              pc + ePoint3(-30, 30, 0)};
        for (int i = 0; i < 4; ++i)
            wall(tris, c[i], c[(i + 1) % 4], 300, 1, 1);
        quad(tris, c[0] + ePoint3(0, 0, 300), c[1] + ePoint3(0, 0, 300), c[2] + ePoint3(0, 0, 300),
             c[3] + ePoint3(0, 0, 300));
        // A corridor along +y at x = 650: walls 120 apart from y 300 to 900,
        // 170 high, a ceiling, and a closed end at y = 300.
        const float cx = 650, half = 60, y0 = 300, y1 = 900, top = 170;
        wall(tris, o + ePoint3(cx - half, y1, 0), o + ePoint3(cx - half, y0, 0), top, 12, 4);
        wall(tris, o + ePoint3(cx + half, y0, 0), o + ePoint3(cx + half, y1, 0), top, 12, 4);
        wall(tris, o + ePoint3(cx - half, y0, 0), o + ePoint3(cx + half, y0, 0), top, 4, 4);
        for (int i = 0; i < 12; ++i) {
            const float ya = y0 + (y1 - y0) * float(i) / 12, yb = y0 + (y1 - y0) * float(i + 1) / 12;
            quad(tris, o + ePoint3(cx - half, ya, top), o + ePoint3(cx - half, yb, top),
                 o + ePoint3(cx + half, yb, top), o + ePoint3(cx + half, ya, top));
        }
        addMesh(tris);

        // Ground: an undulating grid of what is left of the budget.
        const int left = std::max(2, budget - int(meshes.back().size()) - 10);
        const int n = std::max(1, int(std::sqrt(float(left) / 2)));
        const float step = kSite / float(n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                auto g = [&](int a, int b) {
                    const float x = o.x + step * float(a), y = o.y + step * float(b);
                    return ePoint3(x, y, groundAt(x, y));
                };
                quad(tris, g(i, j), g(i + 1, j), g(i + 1, j + 1), g(i, j + 1));
            }
        addMesh(tris);

        for (int k = 0; k < kEyesPerSite; ++k) {
            // Open: over the ground in the site's free corner, looking any way.
            {
                const ePoint3 t = o + ePoint3(rng.uniform(150, 350), rng.uniform(550, 850), 0);
                const float a = rng.uniform(0, 6.2831853f);
                const ePoint3 target(t.x, t.y, groundAt(t.x, t.y) + kHeight);
                eyes[OPEN].push_back({target + ePoint3(300 * std::sin(a), 300 * std::cos(a), rng.uniform(30, 90)), target});
            }
            // Pillar: the target 150 past the pillar, the eye 300 behind it,
            // the line of sight passing up to 60 beside the pillar's axis.
            {
                const ePoint3 target = pc + ePoint3(rng.uniform(-20, 20), 150, kHeight);
                const ePoint3 eye = target + ePoint3(rng.uniform(-60, 60), -rng.uniform(280, 320), rng.uniform(20, 80));
                eyes[PILLAR].push_back({eye, target});
            }
            // Corridor: the target inside, the eye behind the closed end.
            {
                const ePoint3 target = o + ePoint3(cx + rng.uniform(-20, 20), rng.uniform(450, 550), kHeight);
                const ePoint3 eye = target + ePoint3(rng.uniform(-30, 30), -rng.uniform(280, 320), rng.uniform(10, 50));
                eyes[CORRIDOR].push_back({eye, target});
            }
        }
    }

    void buildScene()
    {
        root = new eScene;
        root->setNoCollisionFlags(0);
        root->setAsCurrent();
        for (const std::vector<Triangle>& m : meshes)
            bulletworld::addBoxedMeshes(root, m, kMeshTriangles);
        camera = new eObserver;
        root->attachChild(camera, -1);
        new eALBox(camera, eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    }

    // One query as the follow camera makes it: the camera node's box around
    // eye and target, then cameraCDR. Answers the response code; eye is the
    // corrected eye.
    int query(const Eye& e, ePoint3& eye)
    {
        eBox3 box(e.eye, e.eye);
        box.include(e.target, e.target);
        box.min = box.min - ePoint3(58, 58, 58);
        box.max = box.max + ePoint3(58, 58, 58);
        camera->alBox->set(box);
        ecameraCDR::ResponseContext rc;
        ecameraCDR::cameraCDR(eye, &rc, e.eye, e.eye, e.target, e.target, camera->alBox, 0.0f, false, false, 0.0f,
                              false, 0.0f);
        return int(rc._responseType);
    }

    // Bullet's distance from the target at which the sphere stops, or the
    // whole distance when it reaches the eye.
    float sweep(const Eye& e)
    {
        const btVector3 from(e.target.x, e.target.y, e.target.z), to(e.eye.x, e.eye.y, e.eye.z);
        btCollisionWorld::ClosestConvexResultCallback hit(from, to);
        bt->world->convexSweepTest(&btCamera, btTransform(btQuaternion::getIdentity(), from),
                                 btTransform(btQuaternion::getIdentity(), to), hit);
        return hit.m_closestHitFraction * (to - from).length();
    }
};

// Sizes: about 1,000, 10,000 and 100,000 triangles.
Level& level(int size)
{
    static std::map<int, std::unique_ptr<Level>> levels;
    std::unique_ptr<Level>& l = levels[size];
    if (!l) {
        const int sides[] = {1, 2, 6};
        const int budgets[] = {1000, 10000, 100000};
        l = std::make_unique<Level>(budgets[size], sides[size]);
    }
    // The scene that is current is the one queried.
    l->root->setAsCurrent();
    return *l;
}

// The eyes the query pulls in, with the distance it answers.
struct PullIns {
    std::vector<Eye> eyes;
    std::vector<float> distance;
};

PullIns& pullIns(int size)
{
    static std::map<int, PullIns> all;
    PullIns& p = all[size];
    if (p.eyes.empty()) {
        Level& l = level(size);
        for (int k = 0; k < KINDS; ++k)
            for (const Eye& e : l.eyes[k]) {
                ePoint3 eye;
                const int code = l.query(e, eye);
                if (code == ecameraCDR::RT_RD || code == ecameraCDR::RT_SEP_RD) {
                    p.eyes.push_back(e);
                    p.distance.push_back((eye - e.target).length());
                }
            }
    }
    return p;
}

// The time of one query: the iteration's time over its queries.
benchmark::Counter perQuery(size_t queries)
{
    return benchmark::Counter(double(queries), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CameraCDR(benchmark::State& state)
{
    Level& l = level(int(state.range(0)));
    const std::vector<Eye>& eyes = l.eyes[state.range(1)];
    std::map<int, int> codes;
    for (const Eye& e : eyes) {
        ePoint3 eye;
        ++codes[l.query(e, eye)];
    }
    for (auto _ : state)
        for (const Eye& e : eyes) {
            ePoint3 eye;
            benchmark::DoNotOptimize(l.query(e, eye));
        }
    state.counters["triangles"] = double(l.triangles.size());
    state.counters["per_query"] = perQuery(eyes.size());
    // The share of each response among these eyes.
    for (const auto& [code, n] : codes)
        state.counters["rt" + std::to_string(code)] = double(n) / double(eyes.size());
}

void BM_BulletSweep(benchmark::State& state)
{
    Level& l = level(int(state.range(0)));
    const std::vector<Eye>& eyes = l.eyes[state.range(1)];
    for (auto _ : state)
        for (const Eye& e : eyes)
            benchmark::DoNotOptimize(l.sweep(e));
    state.counters["per_query"] = perQuery(eyes.size());
}

// The pull-in eyes alone, ours and Bullet's, and how far apart the two
// distances are.
void BM_CameraCDR_PullIn(benchmark::State& state)
{
    Level& l = level(int(state.range(0)));
    const PullIns& p = pullIns(int(state.range(0)));
    for (auto _ : state)
        for (const Eye& e : p.eyes) {
            ePoint3 eye;
            benchmark::DoNotOptimize(l.query(e, eye));
        }
    state.counters["eyes"] = double(p.eyes.size());
    state.counters["per_query"] = perQuery(p.eyes.size());
}

void BM_BulletSweep_PullIn(benchmark::State& state)
{
    Level& l = level(int(state.range(0)));
    const PullIns& p = pullIns(int(state.range(0)));
    double gap = 0;
    for (size_t i = 0; i < p.eyes.size(); ++i)
        gap += std::fabs(l.sweep(p.eyes[i]) - p.distance[i]);
    for (auto _ : state)
        for (const Eye& e : p.eyes)
            benchmark::DoNotOptimize(l.sweep(e));
    state.counters["eyes"] = double(p.eyes.size());
    state.counters["mean_gap"] = p.eyes.empty() ? 0.0 : gap / double(p.eyes.size());
    state.counters["per_query"] = perQuery(p.eyes.size());
}

void kinds(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"size", "kind"});
    for (int size = 0; size < 3; ++size)
        for (int kind = 0; kind < KINDS; ++kind)
            b->Args({size, kind});
}

} // namespace

BENCHMARK(BM_CameraCDR)->Apply(kinds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletSweep)->Apply(kinds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CameraCDR_PullIn)->ArgName("size")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletSweep_PullIn)->ArgName("size")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
