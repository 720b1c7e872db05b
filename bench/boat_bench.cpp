// The motorboat's frame over the trace benchmark's 100,000-triangle level (as
// heroLevel.h lays it out), 120 frames at 60 Hz: the boat at full throttle
// (useAnalog off, a top speed of 100) moves 50 units a frame, so every frame
// sweeps five sphere tests and ends with the centre test, then probes the
// ground over 2,800 units; the stick is held a little right so the boat
// turns. Its sphere (radius 60, centred 72 above the boat) rides 30 below the
// boat's start height over the terrain, so the spheres graze the ground and
// the houses. A run whose moves fall short of five sub-steps is reported as
// an error, not timed.
//
// Beside it FCL (benchmark-only) answers the same six spheres of each frame
// (the sweep's as placed before their pushes, and the centre one) against
// the same triangles in one OBBRSS model built once, asked for up to 16
// contacts with normals and depths, as our query keeps. Both times per frame
// and their ratio are printed after the runs.
#include "heroLevel.h"

#include "game/hero/whalePhysics.h"

#include <fcl/fcl.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace herolevel;

constexpr int kFrames = 120;
constexpr float kBoatRadius = 60;

const char* const kBoatScript = "?actor BoatBench\n"
                                "{\n"
                                "    prop misc.cylinder.radius = 30\n"
                                "    prop misc.cylinder.height = 115\n"
                                "    gadget eHistory history\n"
                                "    gadget ePadGadget pad\n"
                                "    gadget eWhaleManager manager\n"
                                "    prop manager.collisionRadius = 60\n"
                                "    default state Boat\n"
                                "    {\n"
                                "        gadget eGravity gravity\n"
                                "        gadget eWhalePhysics boat\n"
                                "        prop ctrl.maxSpeed = 100\n"
                                "        prop ctrl.dspeed = 100\n"
                                "        prop ctrl.useAnalog = false\n"
                                "    }\n"
                                "}\n";

struct Ball {
    ePoint3 centre;
    float radius;
};

struct Lake : Level {
    eWhalePhysics* boat = nullptr;
    // The six spheres of each recorded frame.
    std::vector<std::array<Ball, 6>> spheres;
    std::shared_ptr<fcl::BVHModel<fcl::OBBRSSd>> model = std::make_shared<fcl::BVHModel<fcl::OBBRSSd>>();
    float meanMove = 0;

    Lake()
        : Level(kBoatScript, -30, 0, 0, [](Actor* hero) {
              auto* wake = new eNode;
              wake->setName("+killwasser");
              hero->attachChild(wake, -1);
          })
    {
        boat = static_cast<eWhalePhysics*>(hero->findGadget(&eWhalePhysics::_TypeInfo));
        restartHero();
        float moved = 0;
        for (int f = 0; f < kFrames; ++f) {
            heroFrame(f);
            const ePoint3 old = boat->startSRP.position, d = boat->displacement;
            moved += std::sqrt(d.x * d.x + d.y * d.y);
            const int n = ePhysics::subStepCount(d);
            const ePoint3 ahead = boat->startSRP.rotation * ePoint3(0, -300, 1.2f * kBoatRadius);
            std::array<Ball, 6> frame{};
            for (int i = 0; i < n && i < 5; ++i)
                frame[size_t(i)] = {old + d * (float(i + 1) / float(n)) + ahead, kBoatRadius};
            frame[5] = {boat->targetSRP.position + ePoint3(0, 0, 1.2f * kBoatRadius), kBoatRadius};
            spheres.push_back(frame);
        }
        meanMove = moved / float(kFrames);

        const tracescene::Scene source = tracescene::build(kTriangles, false, 1, false);
        const std::vector<Triangle> triangles = tracescene::worldTriangles(source);
        model->beginModel(int(triangles.size()), int(triangles.size() * 3));
        for (const Triangle& t : triangles) {
            const ePoint3 a = t[0] * kScale, b = t[1] * kScale, c = t[2] * kScale;
            model->addTriangle(fcl::Vector3d(a.x, a.y, a.z), fcl::Vector3d(b.x, b.y, b.z),
                               fcl::Vector3d(c.x, c.y, c.z));
        }
        model->endModel();
    }
    void heroFrame(int f) { Level::heroFrame(f, 30, 0); }
};

Lake& lake()
{
    static Lake l;
    return l;
}

void BM_BoatFrame(benchmark::State& state)
{
    Lake& l = lake();
    state.counters["move"] = l.meanMove;
    // Five sub-steps need a move over 40 in every frame.
    if (l.meanMove < 40.0f) {
        state.SkipWithError("the run's moves are too short for five sub-steps");
        return;
    }
    timeRun(state, kFrames, [&] { l.restartHero(); }, [&](int f) { l.heroFrame(f); });
}

void BM_FclSixSpheres(benchmark::State& state)
{
    Lake& l = lake();
    fcl::CollisionObjectd mesh(l.model, fcl::Transform3d::Identity());
    fcl::CollisionRequestd request(16, true);
    long met = 0;
    timeRun(state, kFrames, [] {}, [&](int f) {
        for (const Ball& b : l.spheres[size_t(f)]) {
            fcl::Transform3d at = fcl::Transform3d::Identity();
            at.translation() = fcl::Vector3d(b.centre.x, b.centre.y, b.centre.z);
            fcl::CollisionObjectd ball(std::make_shared<fcl::Sphered>(b.radius), at);
            fcl::CollisionResultd result;
            fcl::collide(&ball, &mesh, request, result);
            met += result.isCollision();
        }
    });
    state.counters["met"] = double(met) / double(state.iterations() * kFrames * 6);
}

BENCHMARK(BM_BoatFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FclSixSpheres)->Unit(benchmark::kMicrosecond);

// The console's table, and the frame times kept for the closing comparison.
class FrameReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> perFrame;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const auto it = r.counters.find("items_per_second");
            if (it != r.counters.end() && !r.error_occurred && it->second.value > 0)
                perFrame[r.benchmark_name()] = 1e6 / it->second.value;
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FrameReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto ours = reporter.perFrame.find("BM_BoatFrame");
    const auto fcl = reporter.perFrame.find("BM_FclSixSpheres");
    if (ours != reporter.perFrame.end() && fcl != reporter.perFrame.end())
        std::printf("boat frame: ours %.2f us (six spheres, one probe, the whole update), FCL six spheres %.2f us, "
                    "ours / FCL %.2f\n",
                    ours->second, fcl->second, ours->second / fcl->second);
    return 0;
}
