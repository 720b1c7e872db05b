// Script code execution: 1,000,000 instructions of a typical mix of blocks,
// ifs with and without else, and/not conditions, empty placeholders, a super
// call and a closing shift, with leaf statements and conditions standing for
// the messages and statuses a script sends. Reported in ns per instruction
// executed (branches not taken are not counted). Also a broadcast over a
// scene of 1,000 actors without scripts, in ns per actor reached.
#include "core/String.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/State.h"
#include "script/code.h"

#include <benchmark/benchmark.h>

namespace {

long leafStatements = 0;
long leafConditions = 0;

// A statement with the cost of a counted call, as a message to a gadget.
class BenchStatement : public VoidInstruction {
    E_TYPE(BenchStatement)
public:
    ShiftInfo* execute(ExecContext*) override
    {
        ++leafStatements;
        return nullptr;
    }
};

class BenchCondition : public BoolInstruction {
    E_TYPE(BenchCondition)
public:
    bool answer = true;
    explicit BenchCondition(bool answer = true) : answer(answer) {}
    bool execute(ExecContext*) override
    {
        ++leafConditions;
        return answer;
    }
    eString toString(Actor*) override { return "c"; }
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
    auto s = [] { return new BenchStatement; };
    auto t = [] { return new BenchCondition(true); };
    auto f = [] { return new BenchCondition(false); };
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
    ExecContext ctx(nullptr);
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

E_REGISTER_CLASS(BenchStatement, 0x7e5b00c0, VoidInstruction, &eObject::handler)
E_REGISTER_CLASS(BenchCondition, 0x7e5b00c1, BoolInstruction, &eObject::handler)

BENCHMARK(BM_ExecuteTypicalMix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BroadcastOver1000Actors)->Unit(benchmark::kMicrosecond);
