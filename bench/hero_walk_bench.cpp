// The hero's update per frame as the game runs it (its pad gadget reading
// the stick, its walking mode turning and moving it, and the hero query and
// responses the mode runs against the level) on a scripted walk of 1,200
// frames at 60 Hz over the trace benchmark's 100,000-triangle level (as
// heroLevel.h lays it out). The stick holds a direction for 150 frames at a
// time round a loop; the hero turns towards each as the pad lets it.
//
// Beside it Bullet's btKinematicCharacterController (heroLevel.h's setup,
// gravity 980 units/s²) walks the same path on the same triangles: each
// frame it is asked for the move the hero made over the ground in that frame
// (recorded in a first, untimed run; the walk's start is chosen where both
// find the same way past the houses, some 12 units apart on average), and
// runs one 1/60 s step.
#include "heroLevel.h"

#include <cmath>
#include <vector>

namespace {

using namespace herolevel;

constexpr int kFrames = 1200;
constexpr int kLeg = 150;

// The walk's own velocity (the mode's `velocity` without root motion) per
// frame at full stick.
constexpr float kStride = 15.0f * kStep;

const char* const kHeroScript = "?actor WalkBench\n"
                                "{\n"
                                "    prop misc.cylinder.radius = 30\n"
                                "    prop misc.cylinder.height = 115\n"
                                "    gadget eHistory history\n"
                                "    gadget ePadGadget pad\n"
                                "    gadget eWalkingPhysics walking\n"
                                "    prop ctrl.useDummy = false\n"
                                "}\n";

// The stick of each leg (x right, y away from the player, full deflection
// 56): round a loop, then across it.
const int kSticks[][2] = {{0, 56}, {56, 0}, {0, -56}, {-56, 0}, {40, 40}, {-40, -40}, {-56, 0}, {0, 56}};

struct Walk : Level {

    // Gravity 980 units/s² for Bullet's character.
    Walk() : Level(kHeroScript, 0, 980, 2000)
    {
        restartHero();
        record(kFrames, [&](int f) { heroFrame(f); });
    }

    void heroFrame(int f) { Level::heroFrame(f, kSticks[(f / kLeg) % 8][0], kSticks[(f / kLeg) % 8][1]); }
};

Walk& level()
{
    static Walk l;
    return l;
}

// How far a path went, over the ground.
double travelled(const std::vector<ePoint3>& path)
{
    double sum = 0;
    for (size_t i = 1; i < path.size(); ++i)
        sum += std::hypot(double(path[i].x - path[i - 1].x), double(path[i].y - path[i - 1].y));
    return sum;
}

// The mean horizontal distance between the two walkers, frame by frame.
double apart(const Walk& l)
{
    double sum = 0;
    for (size_t i = 0; i < l.ourPath.size(); ++i)
        sum += std::hypot(double(l.ourPath[i].x - l.bulletPath[i].x), double(l.ourPath[i].y - l.bulletPath[i].y));
    return sum / double(l.ourPath.size());
}

void BM_HeroWalkFrame(benchmark::State& state)
{
    Walk& l = level();
    timeRun(state, kFrames, [&] { l.restartHero(); }, [&](int f) { l.heroFrame(f); });
    state.counters["walked"] = travelled(l.ourPath);
    // Most of the way at the walk's pace, not stuck at a wall.
    if (travelled(l.ourPath) < 0.5 * kFrames * kStride)
        state.SkipWithError("the hero did not walk its path");
}
BENCHMARK(BM_HeroWalkFrame)->Unit(benchmark::kMillisecond);

void BM_BulletCharacterFrame(benchmark::State& state)
{
    Walk& l = level();
    timeRun(state, kFrames, [&] { l.restartCharacter(); }, [&](int f) { l.characterFrame(l.asked[size_t(f)]); });
    state.counters["walked"] = travelled(l.bulletPath);
    state.counters["apart"] = apart(l);
    if (apart(l) > 50.0)
        state.SkipWithError("Bullet's character did not follow the hero's path");
}
BENCHMARK(BM_BulletCharacterFrame)->Unit(benchmark::kMillisecond);

} // namespace
