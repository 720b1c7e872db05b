// The hero's hanging modes in a dense level: a 24 x 24 grid of ceiling tiles
// (EARWALK, 10 units wide, 150 above) over a grid of floor tiles, each tile
// its own mesh with a static broad-phase box, and 120 collision cylinders
// beside the hero's way, all within the hero's box. Measured: one update of
// the ceiling-hanging mode whose move of 50 takes its ten sub-steps of the
// hero's query (each with the ceiling found above it), and one way check of
// the ledge mode over a horizontal way of 100, ten steps of the query.
#include "collision/ALBox.h"
#include "collision/ShapeNodes.h"
#include "game/hero/behaviour.h"
#include "game/hero/ear.h"
#include "game/hero/edge.h"
#include "game/hero/history.h"
#include "game/hero/padgadget.h"
#include "render/Material.h"
#include "render/TriMesh.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/Property.h"
#include "tracescene/traceScene.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kTiles = 24;
constexpr float kTile = 10.0f;
constexpr float kCeiling = 150.0f;

// The ceiling mode wanting the same move every update: 50 along x.
class SteadyEarWalk : public eEarWalkPhysics {
    E_TYPE(SteadyEarWalk)
public:
    ePoint3 padResponse() override
    {
        eEarWalkPhysics::padResponse();
        targetSRP.position = startSRP.position + ePoint3(50.0f, 0.0f, 0.0f);
        return targetSRP.position - startSRP.position;
    }
};

E_REGISTER_CLASS(SteadyEarWalk, 0x7e5a0b01, eEarWalkPhysics, &eEarWalkPhysics::handler)

eMaterial* material(uint32_t type)
{
    auto* m = new eMaterial;
    m->physicProp.surfaceType = type;
    return m;
}

void tile(eScene* scene, eMaterial* mat, float x, float y, float z)
{
    const float h = kTile / 2;
    auto* m = new eTriMesh;
    m->setGeoSet(tracescene::geoSet({ePoint3(x - h, y - h, z), ePoint3(x + h, y - h, z), ePoint3(x + h, y + h, z),
                                     ePoint3(x - h, y - h, z), ePoint3(x + h, y + h, z), ePoint3(x - h, y + h, z)}));
    m->setNoCollisionFlags(0);
    m->material = mat;
    scene->attachChild(m, -1);
    new eALBox(m, eBox3(ePoint3(x - h, y - h, z), ePoint3(x + h, y + h, z)));
}

struct Level {
    eRef<eScene> scene{new eScene};

    Level()
    {
        scene->setNoCollisionFlags(0);
        eMaterial* earwalk = material(3);
        eMaterial* floor = material(0);
        for (int i = 0; i < kTiles; ++i)
            for (int j = 0; j < kTiles; ++j) {
                const float x = (float(i) - kTiles / 2 + 0.5f) * kTile, y = (float(j) - kTiles / 2 + 0.5f) * kTile;
                tile(scene, earwalk, x, y, kCeiling);
                tile(scene, floor, x, y, 0.0f);
            }
        // Cylinders on both sides of the way (y = 0), out of the hull's reach.
        for (int i = 0; i < 20; ++i)
            for (int row = 0; row < 6; ++row) {
                const float y = (row < 3 ? -1.0f : 1.0f) * (45.0f + 20.0f * float(row % 3));
                auto* t = new eTransform("cylinderPlace", scene);
                t->local = t->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(-100.0f + 10.0f * float(i), y, 0.0f), 1.0f));
                t->setNoCollisionFlags(0);
                eCylNode* c = tracescene::cylinderUnder(t, 3.0f, 100.0f);
                new eALBox(c, c->freshBoxBound());
            }
    }
};

// A hero whose root declares the history, the pad gadget, the gravity and
// the mode given, with a box 200 wide and 400 high.
struct Hero {
    eRef<Namespace> ns{new Namespace};
    eRef<Actor> actor{new Actor("hero")};
    int mode = -1;

    Hero(eScene* scene, const eTypeInfo* type)
    {
        ns->setName("Hero");
        ns->setDepth(0);
        actor->setScriptName("hero.def");
        actor->setNoCollisionFlags(0);
        scene->attachChild(actor, -1);
        int n = 0;
        const eTypeInfo* types[] = {&eHistory::_TypeInfo, &ePadGadget::_TypeInfo, &eGravity::_TypeInfo, type};
        for (const eTypeInfo* t : types)
            ns->addGadget(GadgetDesc(t, n++, t->getName()));
        mode = n - 1;
        for (const char* axis : {"box.x", "box.y", "box.z"})
            ns->addStringProp("misc", new StringProperty(axis, axis[4] == 'z' ? "400" : "200"));
        ns->setNumGadgets(n);
        ns->fixProperties();
        actor->setNamespace(ns);
        actor->begin();
        actor->restart(actor->getAnimate());
    }
    template <class G>
    G* gadget()
    {
        return dynamic_cast<G*>(static_cast<Gadget*>(actor->gadgets[mode]));
    }
};

void BM_CeilingHangUpdate(benchmark::State& state)
{
    Level level;
    Hero hero(level.scene, &SteadyEarWalk::_TypeInfo);
    auto* mode = hero.gadget<SteadyEarWalk>();
    const ePoint3 start(-25.0f, 0.0f, kCeiling - mode->hangHeight);
    for (auto _ : state) {
        hero.actor->local.position = start;
        mode->lastCeilingPoint = start + ePoint3(0.0f, 0.0f, mode->hangHeight);
        hero.actor->lastStep = 1.0f;
        mode->update(hero.actor->getAnimate());
        benchmark::DoNotOptimize(hero.actor->local.position);
    }
    if (!(hero.actor->local.position.x == start.x + 50.0f))
        state.SkipWithError("the hero did not hang its way along the ceiling");
}
BENCHMARK(BM_CeilingHangUpdate);

void BM_WayCheck(benchmark::State& state)
{
    Level level;
    Hero hero(level.scene, &eEdgePhysics::_TypeInfo);
    auto* mode = hero.gadget<eEdgePhysics>();
    const ePoint3 from(-50.0f, 0.0f, 20.0f), to(50.0f, 0.0f, 40.0f);
    bool blocked = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(blocked = mode->checkCutCollision(from, to));
    if (blocked)
        state.SkipWithError("the way is blocked: fewer than ten steps were measured");
}
BENCHMARK(BM_WayCheck);

} // namespace
