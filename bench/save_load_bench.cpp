// The save and load pages' work: one save and one load of a slot through the
// pages and the card stand-in (the card file written to the host as the
// stand-in writes it: temporary file, flush, rename), from the accept on the
// slot to the menu closing. Each is reported in milliseconds and in page
// frames (scene steps the page takes, the blocking card work inside one of
// them), with the milliseconds also as a share of a 1/30 s frame.
#include "card/card.h"
#include "game/LevelList.h"
#include "game/mcGCN.h"
#include "game/pim2mainSave.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct NoListener : eMenuListener {
    int menuCallback(int) override { return 1; }
};

// A page with its title, six slots and cancel entry.
struct Page {
    eSaveMenuGroup group;
    eMenuItemGroup mainPage;
    eMenuItem title, slots[eSaveMenuGroup::SLOTS], cancel;
    explicit Page(bool save) : group(save)
    {
        group.addItem(&title);
        for (eMenuItem& s : slots)
            group.addItem(&s);
        group.slotItems = slots;
        cancel.set("cancel", 1689, &mainPage);
        group.addItem(&cancel);
    }
};

// A seven-level game on a card holding the save file with slot 2 used; the
// page prints go to /dev/null.
struct Fixture {
    fs::path dir;
    int savedStdout = -1;
    Fixture()
    {
        std::fflush(stdout);
        savedStdout = dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        if (!std::getenv("SAVE_LOAD_BENCH_LOUD"))
            dup2(null, 1);
        close(null);
        dir = fs::temp_directory_path() / ("pim2_save_load_bench_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        CARDHostSetFile((dir / "slotA.card").string());
        theMC = eMemoryCard();
        theMC.init();
        // The page's texts name their tags (an empty one reads as a failure).
        eTextMenu::save_success = eStringW("save_succes");
        eTextMenu::load_failed = eStringW("gcn_load_failed");
        theGame.levels.create(0, 0);
        for (int i = 0; i < 7; ++i) {
            eRef<eLevelDesc> level(new eLevelDesc(("lvl" + std::to_string(i + 1)).c_str()));
            level->maxItems[0] = 100;
            level->accessible = i < 4;
            theGame.levels.add(level);
        }
        theGame.setHubLevel(0);
        theGame.newGame();
        theGame.currentLevel = -1;
        theGame.lastLevel = 3;
        theGame.numItems[0] = 120;
        theGame.playTime = 345.0f * 60.0f;
    }
    ~Fixture()
    {
        std::fflush(stdout);
        dup2(savedStdout, 1);
        close(savedStdout);
        CARDHostReset();
        fs::remove_all(dir);
    }
};

// Enters the page and runs it until the slot list is up.
void openPage(Page& page)
{
    page.group.enter();
    for (int n = 0; n < 400 && page.group.state != eSaveMenuGroup::CHOOSE; ++n)
        if (!page.group.preupdate(1.0f))
            page.group.update(1.0f);
}

// Accept on slot s, yes to the question, frames until the menu closes; the
// frames taken.
int chooseAndRun(Page& page, int s, NoListener& listener)
{
    page.group.selection = s + 1;
    eMenuItemGroup* current = &page.group;
    page.group.enterItem(&current, &listener);
    if (page.group.state == eSaveMenuGroup::ASK)
        page.group.processAnswer(ANSWER_YES);
    int frames = 0, r = 0;
    while (!r && frames < 200) {
        ++frames;
        r = page.group.preupdate(1.0f);
        if (!r)
            r = page.group.update(1.0f);
    }
    if (!r) {
        std::fprintf(stderr, "save_load_bench: the page did not close (state %d, card state %d)\n", page.group.state,
                     page.group._state);
        std::abort();
    }
    return frames;
}

// Each iteration opens the page (not timed) and chooses slot 2 on it;
// reports the time per choice and the frames it took.
void measure(benchmark::State& state, Page& page, NoListener& listener)
{
    double seconds = 0.0;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        openPage(page);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        frames = chooseAndRun(page, 2, listener);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double ms = 1000.0 * seconds / double(state.iterations());
    state.counters["ms"] = ms;
    state.counters["page_frames"] = frames;
    state.counters["frames_of_card_work"] = ms / (1000.0 / 30.0);
}

// Saves over the slot (the overwrite question answered yes).
void BM_SaveThroughThePage(benchmark::State& state)
{
    Fixture fixture;
    NoListener listener;
    Page page(true);
    openPage(page);
    chooseAndRun(page, 2, listener);
    measure(state, page, listener);
}
BENCHMARK(BM_SaveThroughThePage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loads the slot (the load question answered yes).
void BM_LoadThroughThePage(benchmark::State& state)
{
    Fixture fixture;
    NoListener listener;
    {
        Page savePage(true);
        openPage(savePage);
        chooseAndRun(savePage, 2, listener);
    }
    Page page(false);
    measure(state, page, listener);
}
BENCHMARK(BM_LoadThroughThePage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
