// Script compilation: a 2,000-line script that extends a base script (its
// base compiled once and held by the archive cache, as a level holds it), in
// ms per compilation; and a level's 200 small scripts, each loaded by name as
// the level's actors are (the cache emptied first, so each compiles once), in
// ms per level. The scripts are generated here: states and gadget
// declarations, nested two deep.
#include "core/fileio.h"
#include "dvd/dvd.h"
#include "scene/Factory.h"
#include "script/Actor.h"
#include "script/Parser.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

constexpr int kLevelScripts = 200;

// A state with two gadgets, and, every third one, a child state with one.
std::string state(const std::string& n, bool isDefault, bool inner, int& lines)
{
    std::string out = std::string(isDefault ? "    default" : "   ") + " state " + n + " (\"" + n + "\")\n    {\n";
    out += "        gadget Float " + n + "Value\n        gadget Timer " + n + "Timer\n";
    lines += 4;
    if (inner) {
        out += "        state " + n + "Inner\n        {\n            gadget Float " + n + "InnerValue\n        }\n";
        lines += 4;
    }
    out += "    }\n\n";
    lines += 2;
    return out;
}

// A script of at least that many lines.
std::string script(const std::string& name, const char* base, int minLines, const std::string& prefix)
{
    std::string out = "actor " + name + (base ? std::string(" extends ") + base : std::string()) + "\n{\n";
    int lines = 3;
    for (int i = 0; lines < minLines; ++i)
        out += state(prefix + std::to_string(i), i == 0, i % 3 == 0, lines);
    return out + "}\n";
}

void write(const std::string& name, const std::string& text)
{
    eFS::saveFile(name.c_str(), text.data(), int(text.size()));
}

class Disc {
public:
    Disc() : root(std::filesystem::temp_directory_path() / ("pim2_compile_bench_" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "output");
        DVDHostSetRoot(root.string());
        write("bench/base.def", script("Base", nullptr, 300, "b"));
        const std::string big = script("Big", "base", 2000, "s");
        bigLines = int(std::count(big.begin(), big.end(), '\n'));
        write("bench/big.def", big);
        write("level/common.def", script("Common", nullptr, 20, "c"));
        // Small scripts of 15 to 40 lines; every fourth extends the common one.
        for (int i = 0; i < kLevelScripts; ++i)
            write(name(i), script("Small" + std::to_string(i), i % 4 == 0 ? "common" : nullptr, 15 + i % 26, "x"));
    }
    ~Disc() { std::filesystem::remove_all(root); }

    int bigLines = 0;

    static std::string name(int i) { return "level/s" + std::to_string(i) + ".def"; }

private:
    std::filesystem::path root;
};

Disc& disc()
{
    static Disc d;
    return d;
}

void BM_Compile2000LinesWithExtends(benchmark::State& state)
{
    state.counters["lines"] = double(disc().bigLines);
    theFactory.purge();
    for (auto _ : state) {
        eRef<Namespace> ns = emox_parser::parseActor("bench/big.def");
        benchmark::DoNotOptimize(ns->getNumGadgets());
    }
    theFactory.purge();
}

void BM_LoadALevelsTwoHundredScripts(benchmark::State& state)
{
    disc();
    for (auto _ : state) {
        theFactory.purge();
        for (int i = 0; i < kLevelScripts; ++i) {
            eRef<Actor> actor = Actor::load(Disc::name(i).c_str());
            benchmark::DoNotOptimize(actor->getNamespace());
        }
    }
    theFactory.purge();
    state.counters["per_script"] = benchmark::Counter(
        kLevelScripts, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_Compile2000LinesWithExtends)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadALevelsTwoHundredScripts)->Unit(benchmark::kMillisecond);
