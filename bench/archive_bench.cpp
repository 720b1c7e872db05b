// Archive speed: loading and saving a graph of 100,000 small objects of 64
// classes, with shared names and references back to earlier objects.
#include "core/Archive.h"
#include "core/Array.h"
#include "core/fileio.h"

#include "dvd/dvd.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace {

// Builds one fixed graph of small objects and times writing it to an archive, then reading it back
// from memory and from a file. Type records are registered during static initialisation, before
// any benchmark builds or loads a graph. makeGraph creates the objects through the factory table
// and hangs them on a BenchRoot, whose serialize carries the whole graph in both directions. The
// load benchmarks get their bytes from saveGraph, so saving and loading deal with the same
// content.
constexpr int kClasses = 64;
constexpr int kObjects = 100000;

// Class names fixed at compile time, so the records are constant and ready
// before any registration runs.
template <int N>
struct ClassName {
    // Always two digits, so N = 7 gives BenchObj07 and N must stay below 100.
    static constexpr char text[] = {'B', 'e', 'n', 'c', 'h', 'O', 'b', 'j', char('0' + N / 10), char('0' + N % 10), 0};
};

// A small record: a name, a number, a value and a reference to an earlier object.
class BenchBase : public eRefCounter {
public:
    eString name;
    int number = 0;
    float value = 0;
    // A plain pointer that owns nothing by itself; in the graph built here the root's references
    // keep the target alive.
    eRefCounter* link = nullptr;
    void serialize(eArchive& ar) override
    {
        // The order of these calls is the record's layout, shared by saving and loading, so a
        // change here changes both.
        ar << name;
        ar.swap4(&number);
        ar.swap4(&value);
        ar.serializeObject(link);
    }
};

template <int N>
class BenchObj : public BenchBase {
public:
    static eTypeInfo _TypeInfo;
    const eTypeInfo* getType() const override { return &_TypeInfo; }
    static eObject* newObject() { return new BenchObj; }
};

// constinit makes the compiler reject a record that isn't constant. The number differs per class:
// N up to 63 ends at 0x7EB0003F, clear of the root's 0x7EB00100.
template <int N>
constinit eTypeInfo BenchObj<N>::_TypeInfo(ClassName<N>::text, 0x7EB00000u + N, &eRefCounter::_TypeInfo, &BenchObj<N>::newObject,
                                 &eObject::handler, false);

using Factory = eObject* (*)();
// Registers the classes in order of N and returns their factories in the same order, so entry i
// creates a BenchObj<i>.
template <int... N>
std::vector<Factory> registerAll(std::integer_sequence<int, N...>)
{
    (eTypeInfo::registerTypeInfo(&BenchObj<N>::_TypeInfo), ...);
    return {&BenchObj<N>::newObject...};
}
const std::vector<Factory> factories = registerAll(std::make_integer_sequence<int, kClasses>());

// The root: a count, then every object in object form.
class BenchRoot : public eRefCounter {
public:
    static eTypeInfo _TypeInfo;
    const eTypeInfo* getType() const override { return &_TypeInfo; }
    static eObject* newObject() { return new BenchRoot; }
    eArray<eRef<BenchBase>> objects;

    void serialize(eArchive& ar) override
    {
        // When saving this is the count to write; when loading swap4 overwrites it with the stored
        // one.
        unsigned n = unsigned(objects.count);
        ar.swap4(&n);
        if (ar.isLoading()) {
            n = ar.checkCount(n, 4);
            // The array must have its n elements before the loop below, which reads one object
            // into each existing slot.
            objects.create(int(n), int(n));
        }
        for (eRef<BenchBase>& o : objects)
            ar << o;
    }
};
constinit eTypeInfo BenchRoot::_TypeInfo("BenchRoot", 0x7EB00100u, &eRefCounter::_TypeInfo, &BenchRoot::newObject,
                               &eObject::handler, false);
// The variable is there only so that its initialiser registers the root's type at startup.
[[maybe_unused]] const unsigned rootRegistered = eTypeInfo::registerTypeInfo(&BenchRoot::_TypeInfo);

// The generator's fixed seed makes the same graph on every call. The first step gives
// 2,644,521,496, so object 0 is of class 40352 % 64 = 32 and is named node_062.
eRef<BenchRoot> makeGraph()
{
    eRef<BenchRoot> root(new BenchRoot);
    std::vector<eString> names;
    for (int i = 0; i < 100; ++i) {
        char text[24];
        std::snprintf(text, sizeof text, "node_%03d", i);
        names.emplace_back(text);
    }
    unsigned seed = 12345;
    for (int i = 0; i < kObjects; ++i) {
        seed = seed * 214013u + 2531011u;
        auto* o = static_cast<BenchBase*>(factories[(seed >> 16) % kClasses]());
        o->name = names[(seed >> 8) % names.size()];
        o->number = i;
        o->value = float(i) * 0.5f;
        // Object 0 has nothing to link to, and the test also avoids a remainder by zero. Later
        // links pick an index below i, so when the root writes its objects in order, each target
        // has come before the link to it.
        if (i > 0)
            o->link = root->objects[int((seed >> 4) % unsigned(i))];
        root->objects.add(o);
    }
    return root;
}

// Copies the bytes out after saveClose, since the archive is local and ends with this function.
std::vector<unsigned char> saveGraph(BenchRoot* root)
{
    eArchive ar;
    ar.saveBegin(eArchive::kCurrentVersion, false);
    ar.serializeObject(root);
    ar.saveClose();
    return std::vector<unsigned char>(ar.buffer, ar.buffer + ar.fill);
}

void BM_ArchiveSave(benchmark::State& state)
{
    eRef<BenchRoot> root = makeGraph();
    size_t bytes = 0;
    for (auto _ : state) {
        eArchive ar;
        ar.saveBegin(eArchive::kCurrentVersion, false);
        BenchRoot* r = root;
        ar.serializeObject(r);
        ar.saveClose();
        // The graph doesn't change between iterations, so the last size stands for all of them in
        // the byte rate.
        bytes = ar.fill;
        benchmark::DoNotOptimize(ar.buffer);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_ArchiveSave)->Unit(benchmark::kMillisecond);

void BM_ArchiveLoadFromMemory(benchmark::State& state)
{
    // The temporary graph lives until saveGraph has returned; only its bytes remain for the loop.
    const std::vector<unsigned char> bytes = saveGraph(makeGraph());
    eArchiveMemoryBlock block;
    // The block only points at bytes, which must stay unchanged and alive while loads run.
    block.data = bytes.data();
    block.size = unsigned(bytes.size());
    for (auto _ : state) {
        // The reference is dropped at the end of each iteration, so the time covers releasing the
        // loaded graph as well as reading it.
        eRef<BenchRoot> root(static_cast<BenchRoot*>(eArchive::load(block.name(), 84, 137, false)));
        benchmark::DoNotOptimize(root->objects.count);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ArchiveLoadFromMemory)->Unit(benchmark::kMillisecond);

// Through the file service: 256 KB reads from the disc folder.
void BM_ArchiveLoadFromDisc(benchmark::State& state)
{
    const std::vector<unsigned char> bytes = saveGraph(makeGraph());
    // The process id keeps benchmarks running side by side out of each other's folder.
    const std::filesystem::path disc =
        std::filesystem::temp_directory_path() / ("pim2_archive_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(disc / "output");
    // The temporary stream closes at the end of this statement, so the file is fully written out
    // before the first load opens it.
    std::ofstream(disc / "output" / "graph.ar", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Must come before the loads, which name the file without its folder.
    DVDHostSetRoot(disc.string());
    for (auto _ : state) {
        eRef<BenchRoot> root(static_cast<BenchRoot*>(eArchive::load("graph.ar", 84, 137, false)));
        benchmark::DoNotOptimize(root->objects.count);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
    // Runs after the timed loop, since every iteration reads the file again.
    std::filesystem::remove_all(disc);
}
BENCHMARK(BM_ArchiveLoadFromDisc)->Unit(benchmark::kMillisecond);

} // namespace
