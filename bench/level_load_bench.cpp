// level_load_bench [benchmark flags] [--disc DIR] [host flags]: each level of
// the disc's level list loaded as the game loads it (ePim2Gamelet::loadLevel,
// after the program's own start-up), one benchmark per level. Each iteration
// frees the level before and loads it from its packed stream behind the
// loading screen. The counters split the load into the loader's phases
// (milliseconds per load: stream, archive, proxies, passes, begin, compile)
// and give the game heap's bytes in use when the load began and its peak
// during it (MB). The disc defaults to the build's own (DIR/disc).
#include "game/LevelList.h"
#include "game/pim2main.h"
#include "game/pim2mainLoadTiming.h"
#include "host/host.h"
#include "platform/gcn_starter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

ePim2Gamelet* theApp = nullptr;

void BM_LevelLoad(benchmark::State& state, int level)
{
    double stream = 0, archive = 0, proxies = 0, passes = 0, begin = 0, compile = 0;
    unsigned long long startBytes = 0, peakBytes = 0;
    for (auto _ : state) {
        // As in the game, a frame has been shown: the load draws its loading screen.
        theApp->_frameDrawn = true;
        theApp->loadLevel(level);
        const ePim2LoadTiming& t = thePim2LoadTiming;
        stream += t.stream;
        archive += t.archive;
        proxies += t.proxies;
        passes += t.passes;
        begin += t.begin;
        compile += t.compile;
        startBytes = std::max(startBytes, t.startBytes);
        peakBytes = std::max(peakBytes, t.peakBytes);
    }
    const auto perLoad = [&](double seconds) {
        return benchmark::Counter(1000.0 * seconds, benchmark::Counter::kAvgIterations);
    };
    state.counters["stream_ms"] = perLoad(stream);
    state.counters["archive_ms"] = perLoad(archive);
    state.counters["proxies_ms"] = perLoad(proxies);
    state.counters["passes_ms"] = perLoad(passes);
    state.counters["begin_ms"] = perLoad(begin);
    state.counters["compile_ms"] = perLoad(compile);
    state.counters["start_MB"] = double(startBytes) / 1048576.0;
    state.counters["peak_MB"] = double(peakBytes) / 1048576.0;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::vector<char*> args(argv, argv + argc);
    static char discFlag[] = "--disc";
    static char discDir[] = PIM2_BINARY_DIR "/disc";
    if (std::none_of(args.begin(), args.end(), [](const char* a) { return std::strcmp(a, "--disc") == 0; }))
        args.insert(args.begin() + 1, {discFlag, discDir});
    args.push_back(nullptr);
    int n = int(args.size()) - 1;
    char** list = args.data();
    hostTakeFlags(n, list);
    hostStart();
    theApp = static_cast<ePim2Gamelet*>(startUp(n, list));
    for (int level = 1; level <= theGame.levels.count; ++level) {
        const std::string name = "BM_LevelLoad/" + std::to_string(level) + ":" + *theGame.levels[level - 1]->name;
        benchmark::RegisterBenchmark(name.c_str(), BM_LevelLoad, level)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    theApp->freeLevel();
    benchmark::Shutdown();
    return 0;
}
