// The hero's update per frame while he falls (his pad gadget reading the
// stick, his airborne mode steering him, its collision response in sub-steps
// against the level and, with nothing under the hull, the precipice check's
// cylinder query down 20,000 units through the extra box's colliders) over
// the trace benchmark's 100,000-triangle level (as heroLevel.h lays it out).
// He drops from 4,000 above the ground with the stick pushed ahead, 120
// frames at 60 Hz, and lands in none of them. The same fall with the
// precipice check switched off (the mode's allowPrecipiceCheck) gives the
// check's share.
//
// Beside it Bullet's btKinematicCharacterController (heroLevel.h's setup)
// falls from the same point over the same triangles with the hero's
// acceleration (1,800 units/s²: the fall drops g t² for g = 1 unit a time
// unit squared), asked each frame for the hero's horizontal move of that
// frame.
#include "heroLevel.h"

#include "game/hero/jumping.h"

#include <vector>

namespace {

using namespace herolevel;

constexpr int kFrames = 120;
constexpr float kDrop = 4000;

const char* const kHeroScript = "?actor FallBench\n"
                                "{\n"
                                "    prop misc.cylinder.radius = 30\n"
                                "    prop misc.cylinder.height = 115\n"
                                "    gadget eHistory history\n"
                                "    gadget ePadGadget pad\n"
                                "    default state Fall\n"
                                "    {\n"
                                "        gadget eExtraAlbox extra\n"
                                "        gadget eGravity gravity\n"
                                "        prop gravity.gravity = 1\n"
                                "        gadget eJumpPhysics air\n"
                                "        prop ctrl.setMaxVelocity = 4\n"
                                "    }\n"
                                "}\n";

struct Fall : Level {
    eJumpPhysics* air = nullptr;

    Fall() : Level(kHeroScript, kDrop, 1800, 100000)
    {
        air = static_cast<eJumpPhysics*>(hero->findGadget(&eJumpPhysics::_TypeInfo));
        restartHero(true);
        record(kFrames, [&](int f) { heroFrame(f); });
    }

    void restartHero(bool precipice)
    {
        Level::restartHero();
        if (air)
            air->allowPrecipiceCheck = precipice;
    }

    void heroFrame(int f) { Level::heroFrame(f, 0, 56); }
};

Fall& level()
{
    static Fall l;
    return l;
}

// How far the faller dropped; a fall that landed is not this benchmark's.
void checkFall(benchmark::State& state, const std::vector<ePoint3>& path, float ground)
{
    const float dropped = path.front().z - path.back().z;
    state.counters["dropped"] = dropped;
    if (dropped < 1000.0f || path.back().z < ground + 100.0f)
        state.SkipWithError("the fall did not stay in the air over the level");
}

void BM_HeroFallFrame(benchmark::State& state)
{
    Fall& l = level();
    if (!l.air) {
        state.SkipWithError("no airborne mode in the hero");
        return;
    }
    const bool precipice = state.range(0) != 0;
    timeRun(state, kFrames, [&] { l.restartHero(precipice); }, [&](int f) { l.heroFrame(f); });
    checkFall(state, l.ourPath, l.ground);
}
BENCHMARK(BM_HeroFallFrame)->ArgName("precipice")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_BulletCharacterFallFrame(benchmark::State& state)
{
    Fall& l = level();
    timeRun(state, kFrames, [&] { l.restartCharacter(); }, [&](int f) { l.characterFrame(l.asked[size_t(f)]); });
    checkFall(state, l.bulletPath, l.ground);
}
BENCHMARK(BM_BulletCharacterFallFrame)->Unit(benchmark::kMillisecond);

} // namespace
