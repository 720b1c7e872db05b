// The hero's update per frame in three ground modes over the trace
// benchmark's 100,000-triangle level (as heroLevel.h lays it out), the stick
// pushed ahead for 120 frames at 60 Hz:
// - ice: eIcePhysics with the whole level counting as ice (iceBaseGround 0,
//   the level's surfaces) and a speed band of 110 to 120 units a time unit,
//   so that every frame's move of 50 or more runs its five sub-steps of the
//   hero query;
// - swamp: eSwampRidePhysics with its speed held at 80 or more and strong
//   turning and forward inertias, so that the ride soon moves 30 or more a
//   frame and every such frame runs its ground probe and six sub-steps
//   (seven queries);
// - push: ePushPhysics linked to a crate standing in front of the hero: the
//   room test at the crate's target, then the response through the crate.
//   The bench hero has no body, so no pushing animation moves him: each
//   frame is the room test and one sub-step of the query.
// A run whose moves fall short of the sub-steps it claims is reported as an
// error, not timed.
//
// Beside each, Bullet's btKinematicCharacterController (heroLevel.h's setup,
// gravity 980 units/s²) slides the same path on the same triangles: each
// frame it is asked for the move the hero made over the ground in that frame
// (recorded in a first, untimed run) and runs one 1/60 s step.
#include "heroLevel.h"

#include "core/messages.h"
#include "game/hero/pushableObject.h"

#include <cmath>
#include <vector>

namespace {

using namespace herolevel;

constexpr int kFrames = 120;

// One hero for the three modes (one level a process): told "slide", "ride"
// or "push" after a restart, he shifts into that mode's state.
const char* const kHeroScript = "?actor ModesBench\n"
                                "{\n"
                                "    prop misc.cylinder.radius = 30\n"
                                "    prop misc.cylinder.height = 115\n"
                                "    gadget eHistory history\n"
                                "    gadget ePadGadget pad\n"
                                "    when world.slide() shift Slide\n"
                                "    when world.ride() shift Ride\n"
                                "    when world.push() shift Push\n"
                                "    default state Stand\n"
                                "    {\n"
                                "    }\n"
                                "    state Slide\n"
                                "    {\n"
                                "        gadget eIcePhysics ice\n"
                                "        prop ctrl.iceBaseGround = 0\n"
                                "        prop ctrl.inertia = 20\n"
                                "        prop ctrl.minVelocity = 110\n"
                                "        prop ctrl.maxVelocity = 120\n"
                                "    }\n"
                                "    state Ride\n"
                                "    {\n"
                                "        gadget eSwampRidePhysics ride\n"
                                "        prop ctrl.turningInertia = 40\n"
                                "        prop ctrl.forwardInertia = 40\n"
                                "        prop ctrl.minimumV = 80\n"
                                "    }\n"
                                "    state Push\n"
                                "    {\n"
                                "        gadget ePushPhysics push\n"
                                "    }\n"
                                "}\n";

const char* const kCrateScript = "?actor BenchCrate\n"
                                 "{\n"
                                 "    prop misc.box.x = 120\n"
                                 "    prop misc.box.y = 120\n"
                                 "    prop misc.box.z = 200\n"
                                 "    gadget eActorCollision collision\n"
                                 "    gadget ePushableObject push\n"
                                 "    default state Still\n"
                                 "    {\n"
                                 "        prop cylinder.r = 45\n"
                                 "        prop cylinder.h = 40\n"
                                 "    }\n"
                                 "}\n";

enum Mode { ICE, SWAMP, PUSH, MODES };
const char* const kModeMessages[MODES] = {"slide", "ride", "push"};

// The level with the hero and, 70 ahead of his start, the crate; each mode's
// moves over the ground per frame, recorded in a first run.
struct Modes : Level {
    eRef<Actor> crate;
    ePushPhysics* pushMode = nullptr;
    ePushableObject* object = nullptr;
    std::vector<ePoint3> moves[MODES];

    Modes() : Level(kHeroScript, 0, 980, 1000)
    {
        crate = Actor::load(kCrateScript);
        crate->setName("crate");
        const eSRP at(eQuat(0, 0, 0, 1), start.position + ePoint3(0, 70, 0), 1.0f);
        crate->local = crate->setWorld(at);
        crate->setInitialSRP(at);
        root->attachChild(crate, -1);
        setupNoCollisionFlags(crate);
        beginScene(crate);
        pushMode = static_cast<ePushPhysics*>(hero->findGadget(&ePushPhysics::_TypeInfo));
        object = static_cast<ePushableObject*>(crate->findGadget(&ePushableObject::_TypeInfo));
        for (int m = 0; m < MODES; ++m) {
            asked.clear();
            ourPath.clear();
            bulletPath.clear();
            restart(Mode(m));
            record(kFrames, [&](int f) { heroFrame(f); });
            moves[m] = asked;
        }
    }

    void heroFrame(int f) { Level::heroFrame(f, 0, 56); }

    // The hero back at the start in the mode's state; pushing, linked to
    // the crate back in its place.
    void restart(Mode mode)
    {
        restartHero();
        crate->local = crate->setWorld(crate->getInitialSRP());
        eMsg shift(kModeMessages[mode]);
        hero->handler(hero, &shift);
        if (mode != PUSH || !pushMode || !object)
            return;
        pushMode->_object = object;
        pushMode->_pushRotation = hero->world.rotation;
        pushMode->_pushOffset = crate->world.position - hero->world.position;
        pushMode->_approach = ePoint3(0, 0, 0);
        object->_pushing = false;
        object->startPush();
    }

    // The hero's mean move over the ground per frame in a mode.
    float meanMove(Mode mode) const
    {
        float sum = 0;
        for (const ePoint3& a : moves[mode])
            sum += std::sqrt(a.x * a.x + a.y * a.y);
        return sum / float(kFrames);
    }
};

Modes& level()
{
    static Modes l;
    return l;
}

// The hero's frames in a mode; `least` is the mean move per frame its
// claimed query count needs.
void heroFrames(benchmark::State& state, Mode mode, float least)
{
    Modes& l = level();
    state.counters["move"] = l.meanMove(mode);
    if (l.meanMove(mode) < least) {
        state.SkipWithError("the run's moves are too short for its sub-steps");
        return;
    }
    timeRun(state, kFrames, [&] { l.restart(mode); }, [&](int f) { l.heroFrame(f); });
}

void bulletFrames(benchmark::State& state, Mode mode)
{
    Modes& l = level();
    state.counters["move"] = l.meanMove(mode);
    timeRun(state, kFrames, [&] { l.restartCharacter(); },
            [&](int f) { l.characterFrame(l.moves[mode][size_t(f)]); });
}

void BM_HeroIceFrame(benchmark::State& state) { heroFrames(state, ICE, 50.0f); }
void BM_BulletCharacterIceFrame(benchmark::State& state) { bulletFrames(state, ICE); }
void BM_HeroSwampFrame(benchmark::State& state) { heroFrames(state, SWAMP, 30.0f); }
void BM_BulletCharacterSwampFrame(benchmark::State& state) { bulletFrames(state, SWAMP); }
void BM_HeroPushFrame(benchmark::State& state)
{
    if (!level().pushMode || !level().object) {
        state.SkipWithError("no pushing mode or pushable object");
        return;
    }
    heroFrames(state, PUSH, 0.0f);
}
void BM_BulletCharacterPushFrame(benchmark::State& state) { bulletFrames(state, PUSH); }

BENCHMARK(BM_HeroIceFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletCharacterIceFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeroSwampFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletCharacterSwampFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeroPushFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletCharacterPushFrame)->Unit(benchmark::kMillisecond);

} // namespace
