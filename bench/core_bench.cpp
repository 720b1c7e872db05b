// Engine core: strings against std::string, eArray against std::vector, and
// registry lookups with 1,000 extra classes registered (a level load looks up
// every object's class by id, and scripts look classes up by name).
#include "core/Array.h"
#include "core/String.h"
#include "core/lang.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// At 36 characters this is longer than the usual std::string keeps inside the object, so the
// std::string copy has to allocate.
const char* const kText = "levels/hub/objects/px_crate_large_01";

void BM_eStringCopy(benchmark::State& state)
{
    // Built outside the loop, so an iteration times one copy construction and the copy's
    // destruction.
    const eString s(kText);
    for (auto _ : state) {
        eString copy(s);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_eStringCopy);

void BM_stdStringCopy(benchmark::State& state)
{
    const std::string s(kText);
    for (auto _ : state) {
        std::string copy(s);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_stdStringCopy);

// Builds a 64-character text one character at a time.
void BM_eStringAppendChars(benchmark::State& state)
{
    for (auto _ : state) {
        // Starts empty in every iteration, with no capacity asked for, so the cost of growing to
        // 64 characters is part of the result.
        eString s;
        for (int i = 0; i < 64; ++i)
            s += char('a' + i % 26);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_eStringAppendChars);

void BM_stdStringAppendChars(benchmark::State& state)
{
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < 64; ++i)
            s += char('a' + i % 26);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_stdStringAppendChars);

// Joins a path from three parts, as file names are built.
void BM_eStringJoin(benchmark::State& state)
{
    const eString dir("levels/hub/"), name("px_crate_large_01");
    for (auto _ : state) {
        // Two concatenations, the first making an intermediate string of 28 characters, the second
        // the final 31.
        eString path = dir + name + ".ar";
        benchmark::DoNotOptimize(path);
    }
}
BENCHMARK(BM_eStringJoin);

void BM_stdStringJoin(benchmark::State& state)
{
    const std::string dir("levels/hub/"), name("px_crate_large_01");
    for (auto _ : state) {
        std::string path = dir + name + ".ar";
        benchmark::DoNotOptimize(path);
    }
}
BENCHMARK(BM_stdStringJoin);

// Equal texts in separate buffers: the whole text is compared.
void BM_eStringCompare(benchmark::State& state)
{
    const eString a(kText), b(kText);
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_eStringCompare);

void BM_stdStringCompare(benchmark::State& state)
{
    const std::string a(kText), b(kText);
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_stdStringCompare);

void BM_eArrayAppend(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        // A fresh array each time and no reserve: growth from empty and the final release are both
        // timed, as in the std::vector version.
        eArray<int> a;
        for (int i = 0; i < n; ++i)
            a.add(i);
        benchmark::DoNotOptimize(a.data);
    }
    // Counted per element, so the runs of 16, 1,000 and 100,000 can be compared directly.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_eArrayAppend)->Arg(16)->Arg(1000)->Arg(100000);

void BM_stdVectorAppend(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        std::vector<int> v;
        for (int i = 0; i < n; ++i)
            v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_stdVectorAppend)->Arg(16)->Arg(1000)->Arg(100000);

void BM_eArrayAppendRefs(benchmark::State& state)
{
    // One object is put in 1,000 times, so the loop creates no objects; beyond the array's own
    // work it pays for copying and dropping references.
    eRef<eRefCounter> object(new eRefCounter);
    for (auto _ : state) {
        eArray<eRef<eRefCounter>> a;
        for (int i = 0; i < 1000; ++i)
            a.add(object);
        benchmark::DoNotOptimize(a.data);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_eArrayAppendRefs);

// 1,000 classes registered after the engine's own.
constexpr int kClasses = 1000;
// Kept at namespace scope because the registry holds pointers to the records, which must outlive
// the benchmark that first registers them.
std::vector<std::string> names;
std::vector<eTypeInfo> records;

void registerClasses()
{
    // Both lookup benchmarks come through here, and the library may call each several times;
    // registering once keeps the class count the same for all of them.
    if (!records.empty())
        return;
    // Reserved before any address is taken. If records reallocated, the registered pointers would
    // dangle; if names did, so would c_str() pointers to short texts stored inside the string
    // objects.
    names.reserve(kClasses);
    records.reserve(kClasses);
    for (int i = 0; i < kClasses; ++i) {
        names.push_back("eBenchClass" + std::to_string(i));
        // Each class gets its own id, from 0x7B000000 for i = 0 to 0x7B0003E7 for i = 999.
        records.emplace_back(names.back().c_str(), 0x7B000000u + unsigned(i), &eRefCounter::_TypeInfo,
                             &eRefCounter::newObject, &eRefCounter::handler, false);
        eTypeInfo::registerTypeInfo(&records.back());
    }
}

// Every registered class looked up in turn, in registration order.
template <class Lookup>
void lookUpEach(benchmark::State& state, Lookup lookup)
{
    // Must come before the loop, which takes its keys from the registry; it also keeps
    // registration out of the timing.
    registerClasses();
    const eArray<eTypeInfo*>& all = *eTypeInfo::_RegisteredTypeInfos;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup(all[i]));
        // Wrapping round spreads the lookups over the whole registry, so the mean doesn't hang on
        // where one class happens to sit.
        if (++i == all.length())
            i = 0;
    }
    // The engine's own classes are counted too, so this exceeds kClasses when any are registered.
    state.counters["classes"] = all.length();
}

void BM_RegistryLookupByUID(benchmark::State& state)
{
    lookUpEach(state, [](const eTypeInfo* t) { return eTypeInfo::getTypeInfoByUID(t->uid); });
}
BENCHMARK(BM_RegistryLookupByUID);

void BM_RegistryLookupByName(benchmark::State& state)
{
    // The key is the record's own name pointer, not the same text in another buffer.
    lookUpEach(state, [](const eTypeInfo* t) { return eTypeInfo::getTypeInfoByName(t->name); });
}
BENCHMARK(BM_RegistryLookupByName);

} // namespace
