// Sphere response queries (the swimmer's and the boat's collision) over a
// level of about 100,000 triangles, as the game runs them: the query's
// broad-phase box moved to the sphere, the colliders it lists visited, the
// items resolved into one push-out. Beside it FCL (a benchmark-only
// reference) answers the same spheres against the same triangles in world
// space, held in one OBBRSS model built once, asked for up to 16 contacts
// with their normals and depths (the most our query keeps). The spheres sit
// near random triangles, about the size of the game's characters. After the
// runs, both rates and their ratio are printed.
#include "collision/ALBox.h"
#include "game/hero/sphereResponseIA.h"
#include "render/Observer.h"
#include "tracescene/traceScene.h"

#include <benchmark/benchmark.h>
#include <fcl/fcl.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTriangles = 100000;
constexpr int kQueries = 16384;

struct Ball {
    ePoint3 centre;
    float radius;
};

struct Level {
    tracescene::Scene scene = tracescene::build(kTriangles, true, 1, false);
    std::vector<std::array<ePoint3, 3>> triangles = tracescene::worldTriangles(scene);
    std::vector<Ball> balls;
    std::shared_ptr<fcl::BVHModel<fcl::OBBRSSd>> model = std::make_shared<fcl::BVHModel<fcl::OBBRSSd>>();

    Level()
    {
        tracescene::Random rng(11);
        for (int i = 0; i < kQueries; ++i) {
            const std::array<ePoint3, 3>& t = triangles[rng.next() % triangles.size()];
            const ePoint3 c = (t[0] + t[1] + t[2]) * (1.0f / 3.0f) +
                              ePoint3(rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 2));
            balls.push_back({c, rng.uniform(0.5f, 2.0f)});
        }
        model->beginModel(int(triangles.size()), int(triangles.size() * 3));
        for (const auto& t : triangles)
            model->addTriangle(fcl::Vector3d(t[0].x, t[0].y, t[0].z), fcl::Vector3d(t[1].x, t[1].y, t[1].z),
                               fcl::Vector3d(t[2].x, t[2].y, t[2].z));
        model->endModel();
    }
};

Level& level()
{
    static Level l;
    return l;
}

// Runs one query a benchmark iteration, cycling through the balls; counts
// how many met something.
template <class Run>
void runAll(benchmark::State& state, Run run)
{
    const std::vector<Ball>& balls = level().balls;
    size_t i = 0;
    long met = 0;
    for (auto _ : state) {
        met += run(balls[i]);
        if (++i == balls.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["met"] = benchmark::Counter(double(met) / double(state.iterations()));
    if (met == 0)
        state.SkipWithError("no contact: nothing was listed");
}

void BM_SphereResponse(benchmark::State& state)
{
    Level& l = level();
    l.scene.root->setAsCurrent();
    eRef<eObserver> owner(new eObserver);
    l.scene.root->attachChild(owner, -1);
    new eALBox(owner, eBox3(ePoint3(0, 0, 0), ePoint3(0, 0, 0)));
    eSphereResponseIA q;
    q.excludedNode = owner;
    runAll(state, [&](const Ball& b) {
        q.initialize(b.radius, b.centre);
        owner->alBox->set(q.getBox());
        q.iterateColliders(owner->alBox);
        q.computeResponse();
        benchmark::DoNotOptimize(q.getResponse());
        return q.resultFlag;
    });
    l.scene.root->detachChild(owner);
}
BENCHMARK(BM_SphereResponse);

void BM_FclSphereMesh(benchmark::State& state)
{
    fcl::CollisionObjectd mesh(level().model, fcl::Transform3d::Identity());
    fcl::CollisionRequestd request(16, true);
    runAll(state, [&](const Ball& b) {
        fcl::Transform3d at = fcl::Transform3d::Identity();
        at.translation() = fcl::Vector3d(b.centre.x, b.centre.y, b.centre.z);
        fcl::CollisionObjectd ball(std::make_shared<fcl::Sphered>(b.radius), at);
        fcl::CollisionResultd result;
        fcl::collide(&ball, &mesh, request, result);
        return result.isCollision();
    });
}
BENCHMARK(BM_FclSphereMesh);

// The console's table, and the rates kept for the closing comparison.
class RateReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const auto it = r.counters.find("items_per_second");
            if (it != r.counters.end() && !r.error_occurred)
                rates[r.benchmark_name()] = it->second.value;
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto ours = reporter.rates.find("BM_SphereResponse");
    const auto fcl = reporter.rates.find("BM_FclSphereMesh");
    if (ours != reporter.rates.end() && fcl != reporter.rates.end())
        std::printf("sphere response queries a second: ours %.0f, FCL %.0f, ours / FCL %.2f\n", ours->second,
                    fcl->second, ours->second / fcl->second);
    return 0;
}
