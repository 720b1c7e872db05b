// Script code execution: 1,000,000 instructions of a typical mix of blocks,
// ifs with and without else, and/not conditions, empty placeholders, a super
// call and a closing shift, with messages and status questions to a gadget
// of the actor for leaves. Reported in ns per instruction
// executed (branches not taken are not counted). Also a broadcast over a
// scene of 1,000 actors without scripts, in ns per actor reached.
#include "core/String.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Gadget.h"
#include "script/State.h"
#include "script/code.h"

#include <benchmark/benchmark.h>

namespace {

long leafStatements = 0;
long leafConditions = 0;

// The gadget the mix's messages and status questions go to: it counts what
// reaches it and answers "yes" with true.
class BenchGadget : public Gadget {
    E_TYPE(BenchGadget)
public:
    int vhandler(eMsg*) override
    {
        ++leafStatements;
        return 1;
    }
    int getStatus(const eString& name, eObject*) override
    {
        ++leafConditions;
        return name == "yes";
    }
};

BlockInstruction* block(std::initializer_list<VoidInstruction*> statements)
{
    auto* b = new BlockInstruction;
    for (VoidInstruction* s : statements)
        b->add(s);
    return b;
}

// Executes 25 instructions per run: 6 leaf statements and 4 leaf conditions
// among them.
constexpr int kPerRun = 25;
constexpr long kLeafStatementsPerRun = 6, kLeafConditionsPerRun = 4;

eRef<VoidInstruction> typicalCode(State* target)
{
    // Messages and questions to the actor's gadget, as scripts send them.
    auto s = [] { return new MsgInstruction(0, "go", nullptr); };
    auto t = [] { return new StatusInstruction(0, "yes", nullptr); };
    auto f = [] { return new StatusInstruction(0, "no", nullptr); };
    return block({
        // 8: if, and, t, not, f, block, s, s
        new IfInstruction(new AndInstruction(t(), new NotInstruction(f())), block({s(), s()})),
        // 5: if/else, f, block, s, empty
        new IfElseInstruction(f(), s(), block({s(), new EmptyVoidInstruction})),
        // 3: if, empty condition, s
        new IfInstruction(new EmptyBoolInstruction, s()),
        // 3: if, and, f (the right side and the statement are not run)
        new IfInstruction(new AndInstruction(f(), t()), s()),
        // 4: super, block, s, s
        new SuperInstruction(block({s(), s()})),
        // 1: the shift that ends the code
        new ShiftInstruction(target, target),
    }); // + 1: the block itself
}

void BM_ExecuteTypicalMix(benchmark::State& state)
{
    eRef<State> target(new State("target", nullptr));
    eRef<VoidInstruction> code = typicalCode(target);
    eRef<Actor> actor(new Actor("bench"));
    actor->gadgets.add(eRef<Gadget>(new BenchGadget));
    ExecContext ctx(actor);
    constexpr int kRuns = 1000000 / kPerRun;
    leafStatements = leafConditions = 0;
    for (auto _ : state)
        for (int i = 0; i < kRuns; ++i)
            benchmark::DoNotOptimize(code->execute(&ctx));
    if (leafStatements != kLeafStatementsPerRun * kRuns * long(state.iterations()) ||
        leafConditions != kLeafConditionsPerRun * kRuns * long(state.iterations()))
        state.SkipWithError("the mix did not run the instructions it is counted with");
    const double instructions = double(kRuns) * kPerRun;
    state.SetItemsProcessed(int64_t(instructions) * state.iterations());
    // Time per instruction, printed with its unit (2.1ns).
    state.counters["per_instruction"] =
        benchmark::Counter(instructions, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BroadcastOver1000Actors(benchmark::State& state)
{
    constexpr int kActors = 1000;
    eRef<eScene> scene(new eScene);
    for (int i = 0; i < kActors; ++i)
        scene->attachChild(new Actor(eString(i)), -1);
    if (scene->actors.count != kActors)
        state.SkipWithError("the scene does not list its actors");
    eRef<BcastInstruction> bcast(new BcastInstruction("ping"));
    ExecContext ctx(static_cast<Actor*>(static_cast<eNode*>(scene->actors[0])));
    for (auto _ : state)
        benchmark::DoNotOptimize(bcast->execute(&ctx));
    state.SetItemsProcessed(int64_t(kActors) * state.iterations());
    state.counters["per_actor"] =
        benchmark::Counter(kActors, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

E_REGISTER_CLASS(BenchGadget, 0x7e5b00c0, Gadget, &eObject::handler)

BENCHMARK(BM_ExecuteTypicalMix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BroadcastOver1000Actors)->Unit(benchmark::kMicrosecond);
