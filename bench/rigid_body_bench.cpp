// Simple rigid bodies on the sample disc's square (level 2): 50 crates on
// the actor-gadget yard's floor, loaded and started as the level load does,
// each kept sliding (a push a frame, turning with the frame) so that every
// update probes the ground and runs its box query over the colliders its
// broad-phase box lists (the floor, the yard's actors, its neighbours). A
// frame updates the 50 gadgets and settles the crates as the scene's update
// would; the time is per frame, the items bodies.
#include "gadgets/simpleCR.h"
#include "levelLoad.h"

#include "collision/ALBox.h"
#include "dvd/dvd.h"
#include "host/host.h"
#include "platform/demo_mw.h"
#include "render/gcn/backend.h"
#include "ui/fonts.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kBodies = 50;
// The yard's middle (tools/mkscene_actorgadgets.cpp).
const ePoint3 kYard(1100, 1000, -8000);

struct Body {
    eRef<Actor> actor;
    eRef<eSimpleCR> cr;
};

// The build's disc, or the one PIM2_DISC names (a release build has none of
// its own until its disc is built).
std::string discFolder()
{
    const char* given = std::getenv("PIM2_DISC");
    return given && *given ? given : PIM2_BINARY_DIR "/disc";
}

void BM_RigidBodiesFrame(benchmark::State& state)
{
    // The console's start-up as the game runs it (the square's text writers
    // want the graphics and the font) and the level, once for every run of
    // the benchmark: the engine registers its classes only once.
    static struct Square {
        ToolLoad* load = nullptr;
        eRef<eScene> scene;
        Square()
        {
            hostStart();
            DEMOInitCW(nullptr);
            drawInit();
            createTheFont();
            load = new ToolLoad;
            const std::string disc = discFolder();
            DVDHostSetRoot(disc);
            scene = startDiscScene("rigid_body_bench", disc.c_str(), "levels/hub/hub.ar");
        }
    } square;
    eScene* scene = square.scene;
    if (!scene) {
        state.SkipWithError("no square on the build's disc");
        return;
    }
    eGroup* yard = static_cast<eGroup*>(scene->findNode(eString("actorGadgets")));
    if (!yard) {
        state.SkipWithError("the square has no actor-gadget yard");
        return;
    }
    // Every run adds its own crates and takes them away again.
    std::vector<Body> bodies(kBodies);
    for (int i = 0; i < kBodies; ++i) {
        Body& b = bodies[size_t(i)];
        b.actor = new Actor("benchCrate");
        yard->attachChild(b.actor, -1);
        const ePoint3 at = kYard + ePoint3(float(i % 10) * 40.0f - 180.0f, float(i / 10) * 40.0f - 100.0f, 0.0f);
        const eSRP placed(eQuat(0, 0, 0, 1), at, 1.0f);
        b.actor->setLocalSRP(placed);
        b.actor->setWorld(placed);
        b.actor->setNoCollisionFlags(0);
        b.actor->setALBox(new eALBox(b.actor, eBox3(at - ePoint3(45, 45, 20), at + ePoint3(45, 45, 80))));
        b.actor->lastStep = 1.2f;
        b.cr = new eSimpleCR;
        b.cr->maxVelocity = 120.0f;
        b.cr->maxAngularVelocity = 5.0f;
        b.cr->setName("body");
        b.cr->begin(b.actor, nullptr);
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        const float a = 0.05f * float(frame);
        for (Body& b : bodies) {
            // Kept moving, round and round the yard's middle.
            b.cr->velocity = ePoint3(30.0f * std::cos(a), 30.0f * std::sin(a), 0.0f);
            b.cr->update(b.actor);
            b.actor->previousWorld = b.actor->getWorldSRP();
            b.actor->setWorld(b.actor->getLocalSRP());
            b.actor->getALBox()->setPos(b.actor->getWorldSRP().position + ePoint3(0, 0, 30));
        }
    }
    state.SetItemsProcessed(state.iterations() * kBodies);
    for (Body& b : bodies) {
        b.cr->end(b.actor, nullptr);
        b.actor->detach();
    }
}
BENCHMARK(BM_RigidBodiesFrame)->Unit(benchmark::kMicrosecond);

} // namespace
