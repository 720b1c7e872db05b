// A frame of a shoal: eBoids with 8, 64 and 256 boids (the numBoids copies
// of one boid actor) in a 1024 × 1024 × 512 box, the hero at its edge, one
// update a frame at a frame step of 1. Finding mates scans every boid for
// each boid, so the frame grows with the square of the count while the mate
// rules stay capped at 8 mates. Counters: boids, and the mates a boid had in
// the last frame on average ("mates").
#include "ai/Boids.h"
#include "core/Application.h"
#include "core/random.h"
#include "render/TriMesh.h"
#include "script/Actor.h"

#include <benchmark/benchmark.h>

namespace {

class ShoalApp : public eApplication {
public:
    eRef<Actor> hero{new Actor("hero")};
    eNode* getHero() override { return hero; }
};

void BM_BoidsFrame(benchmark::State& st)
{
    ShoalApp app;
    eRnd::randomSeed = 18;
    const eSRP heroAt(eQuat(0, 0, 0, 1), ePoint3(512, 0, 0), 1.0f);
    app.hero->setLocalSRP(heroAt);
    app.hero->setWorld(heroAt);
    eRef<Actor> owner(new Actor("shoal"));
    owner->attachChild(new Actor("fish"), -1);
    const eBox3 box(ePoint3(-512, -512, -256), ePoint3(512, 512, 256));
    auto* pond = new eTriMesh("pond", owner, nullptr, box);
    pond->setBoxBound(box);
    eRef<eBoids> boids(new eBoids);
    boids->setName("fish");
    boids->numBoids = int(st.range(0)) - 1;
    boids->begin(owner, nullptr);
    boids->enter(nullptr);
    owner->lastStep = 1.0f;
    long long mates = 0;
    for (auto _ : st) {
        boids->update(owner);
        benchmark::ClobberMemory();
    }
    for (int i = 0; i < boids->boids.length(); ++i) {
        boids->getNearestMate(i);
        mates += boids->mateCount;
    }
    st.counters["boids"] = double(boids->boids.length());
    st.counters["mates"] = double(mates) / double(boids->boids.length());
    boids->end(owner, nullptr);
}
BENCHMARK(BM_BoidsFrame)->Arg(8)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace
