// The level load's four passes over a generated level of 20,000 nodes: 800
// pivots with two tracks, each holding four transforms with curves per track
// (two boxed meshes under each), a transform whose curves never change with
// one mesh, and a group of nine static meshes without boxes; 40 of those
// groups are parts of visibility sets behind a start zone and 40 zones that
// show them; 200 loaded copies of an occluder stand in four groups of 50
// (their ground traces find no ground). Boxes start where the meshes stand,
// as a saved level holds them. Each pass runs on a freshly built
// level (the passes change it), its keys in the arena as a load leaves them;
// only the pass is timed.
#include "collision/ALBox.h"
#include "dvd/dvd.h"
#include "game/ctrlsLayoutInVM.h"
#include "game/pim2occluders.h"
#include "game/pim2validateEverything.h"
#include "game/pim2vs.h"
#include "platform/vmuser.h"
#include "render/Geometry.h"
#include "scene/Pivot.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/Zone.h"
#include "scene/engineRegistration.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <unistd.h>

namespace {

constexpr int kUnits = 800; // 25 nodes each
constexpr int kParts = 40;
constexpr int kOccluderGroups = 4, kCopies = 50;
constexpr int kKeys = 4; // per curve: the copies must fit beside the loaded keys

// Keys placed in the arena, as a level's load reads them.
template <class K> eLeafCtrl<K>* leaf(int seed, float start, K (*key)(float, int))
{
    auto* l = new eLeafCtrl<K>;
    K* p = static_cast<K*>(vmalloc(sizeof(K) * kKeys));
    for (int i = 0; i < kKeys; ++i)
        new (p + i) K(key(start + 2.0f * float(i), seed + i));
    auto& a = l->getKeyArray();
    a.data = p;
    a.count = a.capacity = kKeys;
    return l;
}

eKey<ePoint3> pointKey(float t, int s)
{
    const ePoint3 v(std::sin(float(s)), std::cos(float(s)), 0.1f * float(s % 7));
    return eKey<ePoint3>(t, v, v, v);
}

eKey<eQuat> turnKey(float t, int s)
{
    const eQuat q(ePoint3(0, 0, 1), (s * 900) & 0xFFFF, true);
    return eKey<eQuat>(t, q, q, q);
}

eKey<float> floatKey(float t, int s)
{
    return eKey<float>(t, 1.0f + 0.01f * float(s % 5), 0, 0);
}

eCtrl<eSRP>* curves(int seed, float start)
{
    return new eSRPCombineCtrl(leaf<eKey<ePoint3>>(seed, start, pointKey), leaf<eKey<eQuat>>(seed, start, turnKey),
        leaf<eKey<float>>(seed, start, floatKey));
}

// A mesh around its origin; its box, as a saved level holds it, where the
// mesh stands in the world.
void mesh(eGroup* parent, bool boxed, const ePoint3& at)
{
    auto* g = new eGeometry("mesh", parent, nullptr);
    const eBox3 box(ePoint3(-1, -1, -1), ePoint3(1, 1, 1));
    g->setBoxBound(box);
    if (boxed)
        g->setALBox(new eALBox(g, eBox3(box.min + at, box.max + at)));
}

eScene* buildLevel()
{
    vmbeginLoad();
    auto* scene = new eScene;
    for (int u = 0; u < kUnits; ++u) {
        auto* p = new ePivot("unit", scene);
        const ePoint3 at(float(u % 40) * 50, float(u / 40) * 50, 0);
        p->local = eSRP(eQuat(0, 0, 0, 1), at, 1.0f);
        p->setInitialSRP(p->local);
        p->addTrack(new eTrack("a", 0, 16, LOOP_REPEAT));
        p->addTrack(new eTrack("b", 16, 32, LOOP_REPEAT));
        for (int i = 0; i < 4; ++i) {
            auto* t = new eTransform("moving", p);
            auto* m = new eSRPMultiCtrl;
            m->addTrack(curves(u * 8 + i, 0));
            m->addTrack(curves(u * 8 + i + 4, 16));
            t->ctrl = static_cast<eCtrl<eSRP>*>(m);
            mesh(t, true, at);
            mesh(t, true, at);
        }
        auto* fixed = new eTransform("fixed", p);
        auto* offset = new ePoint3LeafCtrl;
        offset->constValue = ePoint3(5, 0, 0);
        fixed->ctrl = new eSRPCombineCtrl(offset, nullptr, nullptr);
        mesh(fixed, true, at + ePoint3(5, 0, 0));
        auto* statics = new eGroup("statics", p);
        if (u < kParts)
            statics->setName(("VS-part" + std::to_string(u)).c_str());
        for (int i = 0; i < 9; ++i)
            mesh(statics, false, at);
    }
    const eBox3 room(ePoint3(-10, -10, -10), ePoint3(10, 10, 10));
    auto* start = new eBoxZone(room);
    start->setName("ZS:*");
    scene->attachChild(start, -1);
    for (int i = 0; i < kParts; ++i) {
        auto* zone = new eBoxZone(room);
        zone->setName(("MF:part" + std::to_string(i)).c_str());
        scene->attachChild(zone, -1);
    }
    for (int g = 0; g < kOccluderGroups; ++g) {
        auto* group = new eGroup("occluders", scene);
        for (int i = 0; i < kCopies; ++i) {
            auto* copy = new eProxy("boulder", group, "objects/boulder.ar", eProxy::GEOPROXY);
            copy->local = copy->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(float(i) * 20, float(g) * 200, 0), 1.0f));
            mesh(copy, false, copy->local.position);
            copy->flags |= eProxy::LOADED;
        }
    }
    return scene;
}

// A disc folder holding only the occluder list, naming the boulder.
void writeOccluderList()
{
    const std::filesystem::path disc = std::filesystem::temp_directory_path() / "loadpasses_bench_disc";
    std::filesystem::create_directories(disc / "output" / "objects");
    std::ofstream(disc / "output" / "objects" / "px_simple_occ.txt") << "objects/boulder\n";
    DVDHostSetRoot(disc.string());
}

void ready()
{
    static const bool once = (engineRegistration(), vminit(), writeOccluderList(), true);
    (void)once;
}

template <class Pass> void timePass(benchmark::State& state, Pass pass)
{
    ready();
    for (auto _ : state) {
        state.PauseTiming();
        eRef<eScene> scene(buildLevel());
        state.ResumeTiming();
        pass(static_cast<eScene*>(scene));
        state.PauseTiming();
        scene = nullptr;
        state.ResumeTiming();
    }
}

// The passes print progress and reports; the benchmark's report wants none.
template <class F> void quietly(F f)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const int out = dup(1), err = dup(2);
    const int sink = open("/dev/null", O_WRONLY);
    dup2(sink, 1);
    dup2(sink, 2);
    close(sink);
    f();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(out, 1);
    dup2(err, 2);
    close(out);
    close(err);
}

void BM_CreateVS(benchmark::State& state)
{
    timePass(state, [](eScene* scene) { quietly([scene] { createVS(scene); }); });
}

void BM_ValidateEverything(benchmark::State& state)
{
    timePass(state, [](eScene* scene) { validateEverything(scene); });
}

void BM_ChangeCtrlsLayoutInVM(benchmark::State& state)
{
    timePass(state, [](eScene*) { quietly([] { changeCtrlsLayoutInVM(); }); });
}

void BM_ConvertProxiesToPX_OCC(benchmark::State& state)
{
    timePass(state, [](eScene* scene) { quietly([scene] { convertProxiesToPX_OCC(scene); }); });
}

} // namespace

BENCHMARK(BM_CreateVS)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ValidateEverything)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ConvertProxiesToPX_OCC)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ChangeCtrlsLayoutInVM)->Unit(benchmark::kMillisecond)->Iterations(5);
