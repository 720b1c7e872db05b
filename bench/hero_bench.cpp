// One update of the hero's walking mode (its whole frame: platform link, pad
// response, the swept ground, wall and ceiling response with the hero's
// query, placement and events) on a floor among 500 collision cylinder nodes
// and 200 actors with a cylinder shape each. Two layouts: "spread", the
// cylinders on grids over a 1,600 by 1,300 floor, so that the broad phase
// hands the hero only its neighbours, as in a level; and "around", every
// cylinder in the corners of the hero query's own box (the hull's square
// bound), just clear of the round hull, so that the query tests all 700 in
// full and none gives a contact.
#include "floorScene.h"
#include "stateTree.h"

#include "collision/ALBox.h"
#include "collision/QueryShapes.h"
#include "collision/ShapeNodes.h"
#include "game/hero/history.h"
#include "game/hero/padgadget.h"
#include "game/hero/walking.h"
#include "render/TriMesh.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/Actor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

constexpr int kNodes = 500;
constexpr int kShapes = 200;

const eQuat kIdentity(0, 0, 0, 1);

Property* gadgetProp(const char* key, int gadget, int member)
{
    auto* p = new Property(key);
    p->setGadgetIndex(gadget);
    p->setMemberOffset(member);
    return p;
}

// A root script of that name with the gadgets every root declares.
eRef<Namespace> rootScript(const char* name)
{
    eRef<Namespace> ns(new Namespace);
    ns->setName(name);
    ns->setDepth(0);
    declareRootGadgets(ns);
    return ns;
}

// Hero { history, pad; default Walk { walking } } with the hero's box.
eRef<Namespace> heroScript()
{
    eRef<Namespace> ns = rootScript("Hero");
    ns->addGadget(GadgetDesc(&eHistory::_TypeInfo, 3, "history"));
    ns->addGadget(GadgetDesc(&ePadGadget::_TypeInfo, 4, "pad"));
    State* walk = addState(ns, "Walk", true);
    walk->addGadget(GadgetDesc(&eWalkingPhysics::_TypeInfo, 5, "walking"));
    ns->setNumGadgets(6);
    ns->addStringProp("misc", new StringProperty("cylinder.radius", "30"));
    ns->addStringProp("misc", new StringProperty("cylinder.height", "115"));
    ns->fixProperties();
    return ns;
}

// Post { can }: an upright cylinder shape of radius 1.5 and height 10 that
// answers the hero, and a box around it.
eRef<Namespace> postScript()
{
    eRef<Namespace> ns = rootScript("Post");
    ns->addGadget(GadgetDesc(&eCollisionCylinder::_TypeInfo, 3, "can"));
    ns->setNumGadgets(4);
    Property* r = gadgetProp("r", 3, eCollisionCylinder::R);
    r->setFloatValue(1.5f);
    Property* h = gadgetProp("h", 3, eCollisionCylinder::H);
    h->setFloatValue(10.0f);
    Property* answers = gadgetProp("heroResponse", 3, eCollision::HERO_RESPONSE);
    answers->setBoolValue(true);
    for (Property* p : {r, h, answers})
        ns->addProp(p);
    ns->addStringProp("misc", new StringProperty("cylinder.radius", "1.5"));
    ns->addStringProp("misc", new StringProperty("cylinder.height", "10"));
    addState(ns, "Still", true);
    ns->fixProperties();
    return ns;
}

void cylinderNode(eScene* scene, const ePoint3& at)
{
    auto* place = new eTransform("cylinderPlace", scene);
    place->local = place->world = place->previousWorld = eSRP(kIdentity, at, 1.0f);
    auto* node = new eCylNode;
    node->setNoCollisionFlags(0);
    place->attachChild(node, -1);
    node->setRadius(1.5f);
    node->setHeight(10);
    new eALBox(node, node->freshBoxBound());
}

void post(eScene* scene, const eRef<Namespace>& script, const ePoint3& at)
{
    auto* actor = new Actor("post");
    actor->local = actor->setWorld(eSRP(kIdentity, at, 1.0f));
    actor->setNamespace(script);
    scene->attachChild(actor, -1);
}

// Where the i-th of n cylinders stands: on a grid whose cells are centred on
// the origin, or within 8 degrees of a diagonal, 35 to 40 from the hero's
// axis (inside the hull's square bound of half side 30, outside its radius
// of 30), at heights up to 120 above its feet.
ePoint3 spot(bool around, int i, int n, int columns, float spacing)
{
    if (around) {
        const float degrees = 45.0f + 90.0f * float(i % 4) - 8.0f + 2.0f * float((i / 4) % 9);
        const float angle = degrees * 3.14159265f / 180.0f;
        const float r = 35.0f + float((i / 36) % 6);
        return ePoint3(r * std::cos(angle), r * std::sin(angle), float(i % 13) * 10.0f);
    }
    const int rows = n / columns;
    return ePoint3((float(i % columns - columns / 2) + 0.5f) * spacing,
                   (float(i / columns - rows / 2) + 0.5f) * spacing, 0.0f);
}

void BM_HeroUpdateAmongCylinders(benchmark::State& state)
{
    const bool around = state.range(0) != 0;
    eRef<eScene> scene = floorScene(1600, 1300, 8);

    for (int i = 0; i < kNodes; ++i)
        cylinderNode(scene, spot(around, i, kNodes, 25, 64.0f));
    eRef<Namespace> postNs = postScript();
    for (int i = 0; i < kShapes; ++i) {
        // The shapes' grid lies between the nodes'; in the corners they
        // stand 5 higher.
        const ePoint3 at = around ? spot(true, i, kShapes, 0, 0) + ePoint3(0, 0, 5)
                                  : spot(false, i, kShapes, 20, 128.0f) + ePoint3(0, 0, 5);
        post(scene, postNs, at);
    }

    auto* hero = new Actor("hero");
    hero->local = hero->setWorld(eSRP(kIdentity, ePoint3(0, 0, 10), 1.0f));
    hero->addTrack(new eTrack("default", 0.0f, 0.0f, LOOP_QUARTZ));
    hero->play(0, 0.0f, 0.0f);
    hero->setNamespace(heroScript());
    scene->attachChild(hero, 0);

    beginScene(scene);
    scene->restart(scene);
    scene->update(0.5f, 0.0f);
    auto* walking = static_cast<eWalkingPhysics*>(hero->findGadget(&eWalkingPhysics::_TypeInfo));
    auto* history = static_cast<eHistory*>(hero->findGadget(&eHistory::_TypeInfo));
    if (!walking || !history) {
        state.SkipWithError("the hero lacks its walking mode or history");
        return;
    }
    const ePoint3 start = hero->local.position;
    const unsigned visitsBefore = eMurokIA_isectCylNode;
    for (auto _ : state)
        walking->update(hero->getAnimate());
    // The cylinder nodes the query took past the broad phase, per update.
    state.counters["nodes"] = double(eMurokIA_isectCylNode - visitsBefore) / double(state.iterations());
    // Standing on the floor, where it started: nothing pushed it.
    if (history->groundType != 0 || hero->local.position.z != 0.0f)
        state.SkipWithError("the hero does not stand on the floor");
    else if (hero->local.position.x != start.x || hero->local.position.y != start.y)
        state.SkipWithError("a cylinder pushed the hero");
}
BENCHMARK(BM_HeroUpdateAmongCylinders)->ArgName("around")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
