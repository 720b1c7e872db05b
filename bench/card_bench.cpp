// Memory card speed: one save of a record to a slot of the 40,960-byte save
// file, as the save screen makes it: open, read the whole file, write it whole
// and set its status, each change written to the host card file atomically
// (temporary file, flush to the disk, rename). The flush dominates and
// depends on the host's disk; the same save without the host write is
// measured beside it.
#include "card/card.h"
#include "game/LevelList.h"
#include "game/SaveGame.h"
#include "game/mcGCN.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// A card holding the save file with five slots used, and a 3-level record.
struct Card {
    fs::path dir;
    eMemoryCard mc;
    Card()
    {
        dir = fs::temp_directory_path() / ("pim2_card_bench_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        CARDHostSetFile((dir / "slotA.card").string());
        CARDInit();
        mc.state = 0;
        if (mc.testDeviceStatus(true) != 2)
            std::abort();
        eLevelList list;
        for (const char* name : {"alpha", "hub", "gamma"})
            list.levels.add(new eLevelDesc(name));
        list.lastLevel = 1;
        mc.record.beginSave();
        list.serialize(mc.record);
        mc.record.endSave();
        for (const char* slot : {"0", "1", "2", "4", "5"})
            if (mc.saveFile(slot, nullptr, mc.record, false) != 0)
                std::abort();
    }
    ~Card()
    {
        CARDHostReset();
        fs::remove_all(dir);
    }
};

void BM_SaveFile(benchmark::State& state)
{
    Card card;
    const u32 writes = CARDHostWriteCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(card.mc.saveFile("3_bench", nullptr, card.mc.record, false));
    state.counters["host_writes_per_save"] =
        benchmark::Counter(double(CARDHostWriteCount() - writes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same save with the host write failing at once (before the temporary
// file is made): the game's and the stand-in's work alone.
void BM_SaveFileWithoutHostWrite(benchmark::State& state)
{
    Card card;
    for (auto _ : state) {
        CARDHostFailWrite(CARD_HOST_WRITE_OPEN);
        benchmark::DoNotOptimize(card.mc.saveFile("3_bench", nullptr, card.mc.record, false));
    }
}
BENCHMARK(BM_SaveFileWithoutHostWrite)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
