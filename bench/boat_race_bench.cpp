// The motorboat race per frame: four racer boats, each an eMotorowki driving
// its boat along a lane of its own round a closed track of 200 knots (radius
// 6,000, about 37,700 units round), one of them the hero instance with the
// head-up display, and the hero's boat going round beside them. A frame moves
// the hero and updates the four gadgets: each boat's walk, then the race work,
// which finds each racer on the track with a cyclic plane search (four a
// frame) and the hero with a fifth, then the place, the clock text and the
// decisions. Apart from it, the five cyclic searches alone, warm-started from
// the last frame's parameters as the race does.
#include "core/Application.h"
#include "core/Archive.h"
#include "core/messages.h"
#include "core/theLang.h"
#include "gadgets/eMotorowki.h"
#include "game/camera/GCamera.h"
#include "render/Bitmap.h"
#include "scene/BezierSpline.h"
#include "scene/Factory.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "ui/UI.h"
#include "ui/fonts.h"

#include "dvd/dvd.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

namespace {

constexpr int kRacers = 4;
constexpr int kKnots = 200;
constexpr int kFrames = 600;
constexpr float kRadius = 6000.0f;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// A closed counter-clockwise circle of radius r round the origin from
// (r, 0, 0), one Bezier arc between neighbouring knots.
eBezierSplineNode* circlePath(const std::string& name, float r)
{
    auto* s = new eSpline3D;
    const int segments = kKnots - 1;
    const float step = kTwoPi / float(segments);
    const float handle = 4.0f / 3.0f * std::tan(step / 4.0f) * r;
    for (int i = 0; i < kKnots; ++i) {
        const float a = step * float(i % segments);
        const ePoint3 p(r * std::cos(a), r * std::sin(a), 0.0f);
        const ePoint3 tangent(-std::sin(a), std::cos(a), 0.0f);
        s->addKnot(p, p - tangent * handle, p + tangent * handle);
    }
    s->length = kTwoPi * r;
    auto* node = new eBezierSplineNode;
    node->setName(name.c_str());
    node->addSpline(s);
    return node;
}

// A disc in a temporary folder holding the race's frame pictures.
class RaceDisc {
public:
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("pim2_boat_race_bench_" + std::to_string(getpid()));

    RaceDisc()
    {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "output");
        DVDHostSetRoot(root.string());
        eRef<eBitmap> bitmap(new eCheckerboard(32, 32, 4, 4, eBitmap::RGBA8, 0xFFFFFFFFu, 0xFF808080u));
        for (const char* name : {"misc/powerbars/ramka_prawa.tga", "misc/powerbars/ramka_srodkowa_bieg.tga"}) {
            eArchive ar;
            ar.saveBegin(eArchive::kCurrentVersion, false);
            eObject* picture = bitmap;
            ar.serializeObject(picture);
            ar.saveClose();
            const std::filesystem::path p = root / "output" / *compiledTextureName(name);
            std::filesystem::create_directories(p.parent_path());
            std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(ar.buffer), ar.fill);
        }
    }
    ~RaceDisc() { std::filesystem::remove_all(root); }
};

struct RaceApp : eApplication {
    eRef<eTransform> hero{new eTransform(eString("hero"), nullptr)};
    eNode* getHero() override { return hero; }
};

class BoatRace {
public:
    RaceDisc disc;
    RaceApp app;
    eRef<eScene> scene{new eScene};
    eRef<eOrtho2D> overlay{new eOrtho2D};
    eRef<eBezierSplineNode> track{circlePath("track", kRadius)};
    eRef<Actor> boats[kRacers];
    eMotorowki* racers[kRacers] = {};
    float heroParam = 0.0f;

    BoatRace()
    {
        if (!theFont)
            createTheFont();
        for (const char* tag : {"race_lap", "race_place", "wyscig_try_again", "wyscig_wrong_way"})
            if (!theLang.hasTag(tag))
                theLang.table.add(eString(tag), eStringW(eString(tag)));
        scene->setAsCurrent();
        scene->lastStep = 1.0f;
        overlay->setName("OrthoNode");
        scene->attachChild(overlay, -1);
        scene->attachChild(track, -1);
        for (int i = 0; i < kRacers; ++i) {
            // Lanes 40 apart, each boat a little faster than the one inside it.
            const std::string lane = "boat" + std::to_string(i);
            auto* group = new eGroup(lane.c_str(), scene);
            group->attachChild(circlePath(lane + "_path", kRadius - 60.0f + 40.0f * float(i)), -1);
            const std::string script = "?actor Boat" + std::to_string(i) + " {\n    gadget eMotorowki boat\n" +
                                       "    prop boat.playerID = " + std::to_string(i) + "\n" +
                                       "    prop boat.processHero = " + (i == 0 ? "true" : "false") + "\n" +
                                       "    prop boat.useDummy = false\n    prop boat.useGravity = false\n" +
                                       "    prop boat.speed = " + std::to_string(38 + i) + "\n}\n";
            boats[i] = Actor::load(script.c_str());
            group->attachChild(boats[i], -1);
            boats[i]->resume();
            boats[i]->begin();
            boats[i]->restart(boats[i]->getAnimate());
            boats[i]->lastStep = 1.0f;
            racers[i] = static_cast<eMotorowki*>(boats[i]->findGadget(&eMotorowki::_TypeInfo));
        }
        for (eMotorowki* r : racers) {
            if (!r)
                continue;
            eRefMsg setTrack("setTrackSpline", track);
            r->vhandler(&setTrack);
        }
        if (racers[0]) {
            eMsg start("startTimeCounter");
            racers[0]->vhandler(&start);
        }
    }
    ~BoatRace()
    {
        for (eRef<Actor>& b : boats)
            if (b && b->getParent())
                b->getParent()->detachChild(b);
        theFactory.purge();
    }
    bool ready(benchmark::State& state) const
    {
        for (eMotorowki* r : racers)
            if (!r || !r->spline) {
                state.SkipWithError("a racer found no boat lane");
                return false;
            }
        return true;
    }
    // The hero's boat 40 units further round, swaying across the track.
    void moveHero(int frame)
    {
        heroParam = std::fmod(heroParam + 40.0f / track->getPath()->length, 1.0f);
        const float a = kTwoPi * heroParam;
        const float r = kRadius + 50.0f * std::sin(float(frame) * 0.05f);
        app.hero->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(r * std::cos(a), r * std::sin(a), 0.0f), 1.0f));
    }
    void frame(int f)
    {
        moveHero(f);
        for (int i = 0; i < kRacers; ++i) {
            racers[i]->update(boats[i]->getAnimate());
            boats[i]->setWorld(boats[i]->local);
        }
    }
};

void perFrame(benchmark::State& state)
{
    const double frames = double(state.iterations()) * kFrames;
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["s/frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["searches/s"] = benchmark::Counter(frames * (kRacers + 1), benchmark::Counter::kIsRate);
}

// The whole race frame, 600 frames a run (the race goes on across runs).
void BM_BoatRaceFrame(benchmark::State& state)
{
    BoatRace race;
    if (!race.ready(state))
        return;
    int f = 0;
    for (auto _ : state)
        for (int i = 0; i < kFrames; ++i)
            race.frame(f++);
    // Every racer must have raced: its slot tracked.
    for (float t : eMotorowki::playersTime)
        if (t < 0.0f)
            state.SkipWithError("a racer slot was never tracked");
    state.counters["hero lap"] = double(eMotorowki::pimLapNumber);
    perFrame(state);
}
BENCHMARK(BM_BoatRaceFrame)->Unit(benchmark::kMillisecond);

// The five cyclic searches of a frame alone, each from its last parameter.
void BM_BoatRaceSearches(benchmark::State& state)
{
    BoatRace race;
    if (!race.ready(state))
        return;
    float params[kRacers + 1] = {};
    int f = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i, ++f) {
            race.moveHero(f);
            for (int k = 0; k < kRacers; ++k) {
                // The boats stand still here: the search follows the hero's
                // distance round the track instead, one lane each.
                const float a = kTwoPi * race.heroParam + 0.01f * float(k);
                const float r = kRadius - 60.0f + 40.0f * float(k);
                cyclicSplinePlaneIntegrate(params[k], race.track, ePoint3(r * std::cos(a), r * std::sin(a), 0.0f),
                                           1.0f);
            }
            cyclicSplinePlaneIntegrate(params[kRacers], race.track, race.app.hero->world.position, 1.0f);
        }
        benchmark::DoNotOptimize(params);
    }
    perFrame(state);
}
BENCHMARK(BM_BoatRaceSearches)->Unit(benchmark::kMillisecond);

} // namespace
