// The preprocessor over scripts with many names: every identifier read is
// looked up among the defines and macros, so lookups must not grow with
// their number.
#include "script/PPTokenizer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// 100,000 defines, each used on the line after it (about 2.9 MB).
const std::string& definesScript()
{
    static const std::string text = [] {
        std::string s = "?";
        for (int i = 0; i < 100000; ++i) {
            const std::string n = std::to_string(i);
            s += "#define d" + n + " " + n + "\nv d" + n + "\n";
        }
        return s;
    }();
    return text;
}

// 30,000 macros in two versions each (one and two arguments), each version
// called once.
const std::string& macrosScript()
{
    static const std::string text = [] {
        std::string s = "?";
        for (int i = 0; i < 15000; ++i) {
            const std::string n = std::to_string(i);
            s += "#macro m" + n + "(a) { a }\n#macro m" + n + "(a, b) { a b }\n";
            s += "m" + n + "(1) m" + n + "(2, 3)\n";
        }
        return s;
    }();
    return text;
}

void readAll(benchmark::State& state, const std::string& text)
{
    long long tokens = 0;
    for (auto _ : state) {
        PPTokenizer t(text.c_str());
        while (t.getToken(true)->type != Token::END_OF_FILE)
            ++tokens;
    }
    state.SetItemsProcessed(tokens);
    state.SetBytesProcessed(state.iterations() * (long long)text.size());
}

void BM_PreprocessDefines(benchmark::State& state)
{
    readAll(state, definesScript());
}
BENCHMARK(BM_PreprocessDefines)->Unit(benchmark::kMillisecond);

void BM_PreprocessMacros(benchmark::State& state)
{
    readAll(state, macrosScript());
}
BENCHMARK(BM_PreprocessMacros)->Unit(benchmark::kMillisecond);

} // namespace
