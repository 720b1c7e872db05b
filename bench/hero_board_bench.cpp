// The hero's board frame over the trace benchmark's 100,000-triangle level
// (as heroLevel.h lays it out): the level's meshes that are mostly ground
// (normals within 45 degrees of up) are snow track (SWAMP_FLOOR), the rest
// (the houses) walls of no surface type. After a restart the rider is
// pushed off at the cap and rides 120 frames at 60 Hz with the stick pushed
// ahead, which raises the cap from 100 towards 140: every frame is the
// board's motion, four to six sub-steps of the hero query against walls and
// the board's trace of the track. A run whose moves fall short of four
// sub-steps is reported as an error, not timed.
//
// Beside it, Bullet's btKinematicCharacterController (heroLevel.h's setup,
// gravity 980 units/s²) slides the same path on the same triangles: each
// frame it is asked for the move the board made over the ground in that
// frame (recorded in a first, untimed run) and runs one 1/60 s step.
// BM_BoardFrameSideBySide runs both in every iteration and reports both
// times a frame and their ratio.
#include "heroLevel.h"

#include "core/messages.h"
#include "game/hero/SnowboardPhysics.h"
#include "game/hero/history.h"
#include "render/Material.h"

#include <chrono>
#include <cmath>

namespace {

using namespace herolevel;

constexpr int kFrames = 120;
constexpr uint32_t kSwampFloor = 0x40000004;

const char* const kHeroScript = "?actor BoardBench\n"
                                "{\n"
                                "    prop misc.cylinder.radius = 30\n"
                                "    prop misc.cylinder.height = 115\n"
                                "    gadget eHistory history\n"
                                "    gadget ePadGadget pad\n"
                                "    gadget eSnowboardOrientation board\n"
                                "    when world.ride() shift Ride\n"
                                "    default state Stand\n"
                                "    {\n"
                                "    }\n"
                                "    state Ride\n"
                                "    {\n"
                                "        gadget eSnowboardPhysics snow\n"
                                "        prop ctrl.minVelocity = 100\n"
                                "        prop ctrl.maxVelocity = 140\n"
                                "    }\n"
                                "}\n";

struct Board : Level {
    eRef<eMaterial> snow{new eMaterial};
    eHistory* history = nullptr;
    // Frames of the recorded run that ended on the track.
    int onTrack = 0;

    Board() : Level(kHeroScript, 0, 980, 1000)
    {
        snow->physicProp.surfaceType = kSwampFloor;
        markTrack();
        history = static_cast<eHistory*>(hero->findGadget(&eHistory::_TypeInfo));
        restart();
        record(kFrames, [&](int f) {
            heroFrame(f);
            onTrack += history && history->groundType >= 0;
        });
    }

    // The level's meshes hold the triangles in order, kMeshTriangles each;
    // those mostly facing up become track.
    void markTrack()
    {
        std::vector<Triangle> triangles;
        {
            const tracescene::Scene source = tracescene::build(kTriangles, false, 1, false);
            triangles = tracescene::worldTriangles(source);
        }
        size_t at = 0;
        for (int i = 0; i < root->children.count; ++i) {
            auto* mesh = dynamic_cast<eTriMesh*>(static_cast<eNode*>(root->children[i]));
            if (!mesh)
                continue;
            const size_t end = std::min(triangles.size(), at + kMeshTriangles);
            size_t flat = 0;
            for (size_t k = at; k < end; ++k) {
                const Triangle& t = triangles[k];
                const ePoint3 n = ((t[1] - t[0]) ^ (t[2] - t[0])).normalize();
                flat += std::fabs(n.z) > 0.7071f;
            }
            if (2 * flat > end - at)
                mesh->setMaterial(snow);
            at = end;
        }
    }

    void heroFrame(int f) { Level::heroFrame(f, 0, 56); }

    // The rider back at the start, on the board and pushed off.
    void restart()
    {
        restartHero();
        eMsg ride("ride");
        hero->handler(hero, &ride);
        if (auto* board = dynamic_cast<eSnowboardPhysics*>(hero->findGadget(&eSnowboardPhysics::_TypeInfo))) {
            eMsg go("go");
            eSnowboardPhysics::handler(board, &go);
        }
    }

    float meanMove() const
    {
        float sum = 0;
        for (const ePoint3& a : asked)
            sum += std::sqrt(a.x * a.x + a.y * a.y);
        return sum / float(kFrames);
    }
};

Board& level()
{
    static Board l;
    return l;
}

void BM_HeroBoardFrame(benchmark::State& state)
{
    Board& l = level();
    state.counters["move"] = l.meanMove();
    state.counters["onTrack"] = l.onTrack;
    if (l.meanMove() < 40.0f) {
        state.SkipWithError("the run's moves are too short for its sub-steps");
        return;
    }
    timeRun(state, kFrames, [&] { l.restart(); }, [&](int f) { l.heroFrame(f); });
}

void BM_BulletCharacterBoardFrame(benchmark::State& state)
{
    Board& l = level();
    state.counters["move"] = l.meanMove();
    timeRun(state, kFrames, [&] { l.restartCharacter(); }, [&](int f) { l.characterFrame(l.asked[size_t(f)]); });
}

// Both on the same path in every iteration (the restarts untimed): the
// time of a frame each, and how many times Bullet's time ours takes.
void BM_BoardFrameSideBySide(benchmark::State& state)
{
    Board& l = level();
    using Clock = std::chrono::steady_clock;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        l.restart();
        const auto t0 = Clock::now();
        for (int f = 0; f < kFrames; ++f)
            l.heroFrame(f);
        const auto t1 = Clock::now();
        l.restartCharacter();
        const auto t2 = Clock::now();
        for (int f = 0; f < kFrames; ++f)
            l.characterFrame(l.asked[size_t(f)]);
        const auto t3 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t3 - t2).count();
    }
    const double frames = double(state.iterations()) * kFrames;
    state.counters["ours_us_per_frame"] = 1e6 * ours / frames;
    state.counters["bullet_us_per_frame"] = 1e6 * theirs / frames;
    state.counters["ratio_ours_over_bullet_time"] = ours / theirs;
    state.counters["onTrack"] = l.onTrack;
}

BENCHMARK(BM_HeroBoardFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletCharacterBoardFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardFrameSideBySide)->Unit(benchmark::kMillisecond);

} // namespace
