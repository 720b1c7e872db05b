// Particle sets per drawn frame: ten sets of 2,048 live particles (spin and
// wobble on, every curve with three keys) under ten emitters of a scene,
// each frame advancing the effect clock, preparing every set (age pass and
// the four controllers) and drawing its quad list from an observer that
// sees them all, into the software graphics processor. BM_ParticleFrame/0
// stops at the assembled primitives, /1 also rasterises (a 640 x 448
// frame); BM_ParticlePrepare is the preparation alone.
// Counters: ms per 1,000 particles, and the allocations of one frame
// (global operator new and the console heap): the sets allocate nothing
// per frame.
#include <benchmark/benchmark.h>

#include <chrono>

#include "core/mem.h"
#include "core/random.h"
#include "effects/emiter.h"
#include "effects/particleSet.h"
#include "gx/gx_record.h"
#include "os/os.h"
#include "render/DrawContext.h"
#include "render/Observer.h"
#include "render/gcn/backend.h"
#include "scene/Scene.h"

#include "benchFrame.h"

namespace {

constexpr int kSets = 10;
constexpr int kParticles = 2048;

// Particles in a box in front of the observer, leaving in all directions.
class BoxEmiter : public eParticleEmiter {
public:
    ePoint3 centre;
    void createParticle(eParticle& p, float birthTime, float) override
    {
        p.position = ePoint3(centre.x + 400.0f * (eRnd::draw() - 0.5f), centre.y + 400.0f * (eRnd::draw() - 0.5f),
                             centre.z + 300.0f * (eRnd::draw() - 0.5f));
        p.birthTime = birthTime;
        const float z = 2.0f * eRnd::draw() - 1.0f;
        p.direction = ePoint3(0.6f * (1.0f - z * z), 0.8f * (1.0f - z * z), z);
    }
};

void threeKeys(eLinearCtrl& curve, float a, float b, float c)
{
    curve.removeAllKeys();
    curve.addKey({0.0f, a});
    curve.addKey({0.5f, b});
    curve.addKey({1.0f, c});
}

struct ParticleScene {
    eRef<eScene> scene = new eScene;
    eRef<eObserver> observer = new eObserver("observer", ePoint3(0.0f, -900.0f, 0.0f), 0.0f, 0.0f);
    eDrawContext dc;
    BoxEmiter* emiters[kSets] = {};
    eParticleSet* sets[kSets] = {};

    ParticleScene()
    {
        observer->nearPlane = 2.0f;
        observer->farPlane = 20000.0f;
        eRnd::randomSeed = 18;
        for (int i = 0; i < kSets; ++i) {
            auto* place = new eTransform("place", scene);
            auto* emiter = new BoxEmiter;
            emiter->centre = ePoint3(float(i % 5) * 120.0f - 240.0f, float(i) * 30.0f, float(i / 5) * 150.0f - 75.0f);
            place->attachChild(emiter, -1);
            auto* set = new eParticleSet;
            emiter->attachChild(set, -1);
            set->rate = 1000.0f;
            set->life = 100000.0f; // none dies while measured
            set->continuous = set->rotate = set->oscillate = true;
            set->sizeVariation = set->speedVariation = set->rotationVariation = 0.3f;
            set->maxCount = kParticles;
            set->setTotalCount(kParticles);
            threeKeys(set->posCtrl->distanceCurve, 0.0f, 40.0f, 10.0f);
            threeKeys(set->posCtrl->heightCurve, 0.0f, 5.0f, -5.0f);
            threeKeys(set->posCtrl->sizeCurve, 2.0f, 6.0f, 1.0f);
            threeKeys(set->rotCtrl->spinCurve, 0.0f, 90.0f, 30.0f);
            threeKeys(set->colorCtrl->alphaCurve, 0.2f, 1.0f, 0.0f);
            set->colorCtrl->colorCurve.addKey({0.0f, ePoint3(1.0f, 0.8f, 0.2f)});
            set->colorCtrl->colorCurve.addKey({0.5f, ePoint3(1.0f, 0.3f, 0.1f)});
            set->colorCtrl->colorCurve.addKey({1.0f, ePoint3(0.2f, 0.2f, 0.2f)});
            for (eLinearCtrl* c : {&set->oscCtrl->amplitudeX, &set->oscCtrl->amplitudeY, &set->oscCtrl->frequencyX,
                                   &set->oscCtrl->frequencyY})
                threeKeys(*c, 0.0f, 8.0f, 2.0f);
            set->compileControllers();
            emiter->globalCtrl.eval(3.0f);
            set->addParticles(*emiter->globalCtrl.getGlobalParams());
            emiters[i] = emiter;
            sets[i] = set;
        }
    }

    void advance()
    {
        for (BoxEmiter* e : emiters)
            e->globalCtrl.eval(0.5f);
    }
    void prepareAll()
    {
        for (int i = 0; i < kSets; ++i) {
            eGlobalParams params = *emiters[i]->globalCtrl.getGlobalParams();
            sets[i]->prepare(params, &dc);
        }
    }
};

long heapBlocks()
{
    return long(OSHostLiveBlocks());
}

void BM_ParticleFrame(benchmark::State& state)
{
    const bool rasterize = state.range(0) != 0;
    setUpFrame(640, 448);
    drawInit();
    GXHostSetRasterize(rasterize);
    ParticleScene s;
    // Two frames first: the first binds and sizes what drawing keeps.
    for (int i = 0; i < 2; ++i) {
        s.advance();
        s.scene->draw(&s.dc, s.observer);
    }
    int drawn = 0;
    for (eParticleSet* set : s.sets)
        drawn += set->activeCount;

    const unsigned long long allocsBefore = eMem_Allocations.load();
    const long blocksBefore = heapBlocks();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s.advance();
        s.scene->draw(&s.dc, s.observer);
    }
    GXDrawDone();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double frames = double(state.iterations());
    state.counters["particles"] = drawn;
    state.counters["prepared_per_frame"] = s.dc.frameStats[STAT_PARTICLE_SYSTEMS];
    state.counters["ms_per_1000_particles"] = ms / frames / (drawn / 1000.0);
    state.counters["new_per_frame"] = double(eMem_Allocations.load() - allocsBefore) / frames;
    state.counters["heap_blocks_change"] = double(heapBlocks() - blocksBefore);
    GXHostSetRasterize(true);
}
BENCHMARK(BM_ParticleFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ParticlePrepare(benchmark::State& state)
{
    setUpFrame(640, 448);
    drawInit();
    ParticleScene s;
    s.advance();
    s.prepareAll();
    const unsigned long long allocsBefore = eMem_Allocations.load();
    const long blocksBefore = heapBlocks();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s.advance();
        s.prepareAll();
        benchmark::DoNotOptimize(s.sets[0]->positions[0].x);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double frames = double(state.iterations());
    state.counters["ms_per_1000_particles"] = ms / frames / (kSets * kParticles / 1000.0);
    state.counters["new_per_frame"] = double(eMem_Allocations.load() - allocsBefore) / frames;
    state.counters["heap_blocks_change"] = double(heapBlocks() - blocksBefore);
}
BENCHMARK(BM_ParticlePrepare)->Unit(benchmark::kMillisecond);

} // namespace
