// The hero's update per frame while swimming over the trace benchmark's
// 100,000-triangle level (as heroLevel.h lays it out), 120 frames at 60 Hz:
// eWaterPhysics with its pressure held at 1 (minPressureValue 1) and a top
// speed of 100 units a time unit, so that every frame's move of 50 runs the
// full five sub-steps of the sphere response query, then the water-limit
// probe of 2,000 units. The swimmer keeps 100 over the ground, its sphere of
// 60 grazing the terrain and the houses, and the stick held a little right,
// so that the turning, the bone-less rotation and the contact turns all run.
// A run whose moves fall short of the five sub-steps is reported as an
// error, not timed; "contacts" is the share of frames in which the sphere
// was pushed.
//
// Beside it, Bullet's btKinematicCharacterController (heroLevel.h's setup,
// without gravity, as a swimmer has none) slides the same path on the same
// triangles: each frame it is asked for the move the swimmer made over the
// ground in that frame (recorded in a first, untimed run) and runs one
// 1/60 s step.
#include "heroLevel.h"

#include "core/messages.h"
#include "game/hero/waterphysics.h"

#include <chrono>
#include <cmath>
#include <vector>

namespace {

using namespace herolevel;

constexpr int kFrames = 120;

const char* const kHeroScript = "?actor SwimBench\n"
                                "{\n"
                                "    prop misc.cylinder.radius = 30\n"
                                "    prop misc.cylinder.height = 115\n"
                                "    gadget eHistory history\n"
                                "    gadget ePadGadget pad\n"
                                "    default state Swim\n"
                                "    {\n"
                                "        gadget eWaterPhysics swim\n"
                                "        prop ctrl.yawName = \"\"\n"
                                "        prop ctrl.minPressureValue = 1\n"
                                "        prop ctrl.maxSpeed = 100\n"
                                "        prop ctrl.dSpeed = 100\n"
                                "        prop ctrl.actorYawStep = 3\n"
                                "    }\n"
                                "}\n";

struct Pool : Level {
    std::vector<ePoint3> moves;
    // The share of the recorded frames in which the sphere touched something.
    float contactShare = 0;

    Pool() : Level(kHeroScript, 100, 0, 0)
    {
        auto* swim = static_cast<eWaterPhysics*>(hero->findGadget(&eWaterPhysics::_TypeInfo));
        int contacts = 0;
        restartHero();
        record(kFrames, [&](int f) {
            heroFrame(f);
            contacts += swim && swim->moveOnTheWall;
        });
        moves = asked;
        contactShare = float(contacts) / float(kFrames);
    }
    void heroFrame(int f) { Level::heroFrame(f, 30, 0); }
    float meanMove() const
    {
        float sum = 0;
        for (const ePoint3& a : moves)
            sum += std::sqrt(a.x * a.x + a.y * a.y);
        return sum / float(kFrames);
    }
};

// The timed run of heroLevel.h, also keeping the mean time of a frame (in
// seconds) in `perFrame` for the ratio.
template <class Restart, class Frame>
void timedRun(benchmark::State& state, double& perFrame, Restart restart, Frame frame)
{
    double seconds = 0;
    timeRun(state, kFrames, restart, [&](int f) {
        const auto t0 = std::chrono::steady_clock::now();
        frame(f);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    });
    perFrame = seconds / (double(state.iterations()) * kFrames);
}

double ourFrame = 0, bulletFrame = 0;

Pool& level()
{
    static Pool l;
    return l;
}

void BM_HeroSwimFrame(benchmark::State& state)
{
    Pool& l = level();
    state.counters["move"] = l.meanMove();
    state.counters["contacts"] = l.contactShare;
    // Five sub-steps need a move over 40 in every frame but the first.
    if (l.meanMove() < 40.0f) {
        state.SkipWithError("the run's moves are too short for five sub-steps");
        return;
    }
    timedRun(state, ourFrame, [&] { l.restartHero(); }, [&](int f) { l.heroFrame(f); });
}

void BM_BulletCharacterSwimFrame(benchmark::State& state)
{
    Pool& l = level();
    state.counters["move"] = l.meanMove();
    timedRun(state, bulletFrame, [&] { l.restartCharacter(); },
             [&](int f) { l.characterFrame(l.moves[size_t(f)]); });
    // Ours over Bullet's, per frame (ours runs first).
    if (ourFrame > 0 && bulletFrame > 0)
        state.counters["ours/bullet"] = ourFrame / bulletFrame;
}

BENCHMARK(BM_HeroSwimFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletCharacterSwimFrame)->Unit(benchmark::kMillisecond);

} // namespace
