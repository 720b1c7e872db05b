// The script runtime over 1,000 actors that run one shared script,
// Bench { default Walk { default Look, Turn }, Idle }, with five gadgets
// declared across its three levels (two in Bench, two in Walk, one in Look)
// and a published float member that Bench, Walk and Look set by properties.
// Measured: one scene update step (every active state's gadgets updated,
// outermost first), one scene restart (path emptied, gadgets restarted with
// the properties pushed around each state, the default chain entered), and a
// message sent to each actor and routed down its active path, once with no
// gadget answering (the route runs through all five and on to the actor's
// own vocabulary) and once answered by the innermost gadget; beside it the
// route alone. Times are per actor, or per routed message.
#include "../tests/scene/testScene.h"
#include "../tools/stateTree.h"
#include "core/messages.h"
#include "script/Actor.h"
#include "script/Namespace.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kActors = 1000;
constexpr int kGadgets = 5;

// Counts what it hears, so no call can be left out; its update reads the
// member that properties set.
class BenchGadget : public Gadget {
    E_TYPE(BenchGadget)
public:
    enum { LEVEL = 1 };
    float level = 0.0f;
    float levelSum = 0.0f;
    long updates = 0, enters = 0, heard = 0;
    // What vhandler answers; -1 passes the message on.
    int answer = -1;

    void enter(State*) override { ++enters; }
    void update(eAnimate*) override
    {
        ++updates;
        levelSum += level;
    }
    int vhandler(eMsg*) override
    {
        ++heard;
        return answer;
    }
    static int classHandler(eObject* self, eMsg* msg)
    {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumAutoFProp3("level", LEVEL, 0.0f);
        return eObject::handler(self, msg);
    }
};

E_REGISTER_CLASS(BenchGadget, 0x7e5b0001, Gadget, &BenchGadget::classHandler)
GadgetMembers benchMembers(&BenchGadget::_TypeInfo, {gadgetMember<&BenchGadget::level>(BenchGadget::LEVEL)});

Property* levelProperty(State* s, int gadget, float value, Property* parent)
{
    auto* p = new Property("level");
    p->setGadgetIndex(gadget);
    p->setMemberOffset(BenchGadget::LEVEL);
    p->setFloatValue(value);
    p->setParent(parent);
    s->addProp(p);
    return p;
}

eRef<Namespace> buildScript()
{
    eRef<Namespace> ns(new Namespace);
    ns->setName("Bench");
    ns->setDepth(0);
    State* walk = addState(ns, "Walk", true);
    State* look = addState(walk, "Look", true);
    addState(walk, "Turn", false);
    addState(ns, "Idle", false);
    ns->setNumGadgets(kGadgets);
    const char* const names[kGadgets] = {"g0", "g1", "g2", "g3", "g4"};
    State* const declaredIn[kGadgets] = {ns, ns, walk, walk, look};
    for (int i = 0; i < kGadgets; ++i)
        declaredIn[i]->addGadget(GadgetDesc(&BenchGadget::_TypeInfo, i, names[i]));
    Property* outer = levelProperty(ns, 0, 1.0f, nullptr);
    levelProperty(walk, 0, 2.0f, outer);
    levelProperty(look, 4, 3.0f, nullptr);
    return ns;
}

// The scene of actors, begun and restarted, so each is in Bench::Walk::Look.
struct World {
    eRef<TestScene> scene{new TestScene};
    eRef<Namespace> script{buildScript()};
    std::vector<Actor*> actors;

    World()
    {
        for (int i = 0; i < kActors; ++i) {
            auto* a = new Actor("bench");
            a->setNamespace(script);
            // Advanced, hence its script run, by the scene's update.
            a->resume();
            scene->attachChild(a, -1);
            actors.push_back(a);
        }
        for (Actor* a : actors)
            a->begin();
        scene->restart(nullptr);
    }
    BenchGadget* gadget(Actor* a, int i) { return static_cast<BenchGadget*>(static_cast<Gadget*>(a->gadgets[i])); }
    long total(long BenchGadget::*count)
    {
        long n = 0;
        for (Actor* a : actors)
            for (int i = 0; i < kGadgets; ++i)
                n += gadget(a, i)->*count;
        return n;
    }
    // Every actor on the full default path, or the benchmark says so.
    bool onPath()
    {
        for (Actor* a : actors)
            if (!a->isInState("Walk::Look"))
                return false;
        return true;
    }
};

// Time per actor (or message) over the whole run, printed as a time
// ("52.1ns").
benchmark::Counter perItem(benchmark::State& state, int items)
{
    return benchmark::Counter(double(state.iterations()) * items,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SceneUpdate(benchmark::State& state)
{
    World w;
    if (!w.onPath()) {
        state.SkipWithError("actors are not in Bench::Walk::Look");
        return;
    }
    const long before = w.total(&BenchGadget::updates);
    const eSRP identity(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
    float time = 0.0f;
    for (auto _ : state) {
        w.scene->update(nullptr, 1.0f, time, &identity, false);
        time += 1.0f;
    }
    const long updates = w.total(&BenchGadget::updates) - before;
    if (updates != long(state.iterations()) * kActors * kGadgets)
        state.SkipWithError("not every gadget of the active path was updated once per step");
    state.counters["per_actor"] = perItem(state, kActors);
    state.counters["updates_per_actor"] = double(updates) / (double(state.iterations()) * kActors);
}
BENCHMARK(BM_SceneUpdate);

void BM_SceneRestart(benchmark::State& state)
{
    World w;
    const long before = w.total(&BenchGadget::enters);
    for (auto _ : state)
        w.scene->restart(nullptr);
    if (!w.onPath())
        state.SkipWithError("actors are not in Bench::Walk::Look");
    // Bench's two hear Bench, Walk and Look; Walk's two hear Walk and Look;
    // Look's one hears Look.
    const long enters = w.total(&BenchGadget::enters) - before;
    if (enters != long(state.iterations()) * kActors * (2 * 3 + 2 * 2 + 1))
        state.SkipWithError("the gadgets did not hear the default chain entered");
    state.counters["per_actor"] = perItem(state, kActors);
    benchmark::DoNotOptimize(w.gadget(w.actors[0], 0)->level);
}
BENCHMARK(BM_SceneRestart);

// Arg 0: nobody answers; arg 1: Look's gadget answers 1.
void BM_RouteMsg(benchmark::State& state)
{
    const bool innermostAnswers = state.range(0) != 0;
    World w;
    for (Actor* a : w.actors)
        w.gadget(a, 4)->answer = innermostAnswers ? 1 : -1;
    eRef<eNode> sender(new eNode("sender", nullptr));
    eMsg msg("ping");
    long answers = 0;
    for (auto _ : state)
        for (Actor* a : w.actors)
            answers += sender->send(a, &msg);
    const long heard = w.total(&BenchGadget::heard);
    if (heard != long(state.iterations()) * kActors * kGadgets)
        state.SkipWithError("the message did not reach every gadget of the active path");
    const long expected = long(state.iterations()) * kActors * (innermostAnswers ? 1 : -1);
    if (answers != expected)
        state.SkipWithError("unexpected answers");
    state.counters["per_msg"] = perItem(state, kActors);
}
BENCHMARK(BM_RouteMsg)->Arg(0)->Arg(1);

// The route alone, as the actor's handler starts it, nobody answering:
// what BM_RouteMsg/0 spends besides is the actor's own vocabulary and the
// pivot's, asked after the script passed.
void BM_RouteOnly(benchmark::State& state)
{
    World w;
    eMsg msg("ping");
    long answers = 0;
    for (auto _ : state)
        for (Actor* a : w.actors) {
            ExecContext ctx(a);
            answers += w.script->routeMsg(&msg, &ctx);
        }
    if (w.total(&BenchGadget::heard) != long(state.iterations()) * kActors * kGadgets ||
        answers != -long(state.iterations()) * kActors)
        state.SkipWithError("the message did not pass every gadget of the active path");
    state.counters["per_msg"] = perItem(state, kActors);
}
BENCHMARK(BM_RouteOnly);

} // namespace
