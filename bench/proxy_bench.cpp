// Proxy upload speed: a level of 2,000 proxies over 50 object archives is
// loaded from the disc and its proxies uploaded through the archive cache,
// so each file is read once and the other 39 users of it receive copies.
// Measured for geometry proxies (kept, holding what they load) and for
// proxies whose object takes their place, and for the level load alone.
#include "core/Archive.h"
#include "dvd/dvd.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

constexpr int kFiles = 50;
constexpr int kProxies = 2000;

const eQuat kIdentity(0, 0, 0, 1);

// An object of a dozen nodes: a transform with four placed parts of two groups each.
eTransform* object(int file)
{
    auto* root = new eTransform("object" + eString(file), nullptr);
    for (int p = 0; p < 4; ++p) {
        auto* part = new eTransform("part" + eString(p), root);
        part->local = part->setWorld(eSRP(kIdentity, ePoint3(float(p), 0, 0), 1.0f));
        new eGroup("a", part);
        new eGroup("b", part);
    }
    return root;
}

// The disc: the object archives, under both folders the loaders read, and
// per category a level whose proxies name them in turn.
class Disc {
public:
    Disc() : root(std::filesystem::temp_directory_path() / ("pim2_proxy_bench_" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "output");
        DVDHostSetRoot(root.string());
        for (int f = 0; f < kFiles; ++f) {
            eRef<eTransform> o(object(f));
            const std::string name = "objects/o" + std::to_string(f) + ".ar";
            eArchive::save(*("particle/" + eString(name.c_str())), o, eArchive::kCurrentVersion, false);
            // A geometry file's root group is dropped: it holds the object.
            eRef<eGroup> file(new eGroup("file", nullptr));
            file->attachChild(o, -1);
            eArchive::save(*("build/gcn/" + eString(name.c_str())), file, eArchive::kCurrentVersion, false);
        }
        for (int category : {eProxy::PARTICLE, eProxy::GEOPROXY}) {
            eRef<eScene> level(new eScene);
            for (int i = 0; i < kProxies; ++i) {
                const std::string target = "objects/o" + std::to_string(i % kFiles) + ".ar";
                auto* p = new eProxy("p" + eString(i), level, target.c_str(), category);
                p->local = p->setWorld(eSRP(kIdentity, ePoint3(float(i), 0, 0), 1.0f));
            }
            eArchive::save(levelName(category), level, eArchive::kCurrentVersion, false);
        }
    }
    ~Disc() { std::filesystem::remove_all(root); }

    static const char* levelName(int category) { return category == 0 ? "levels/p0.ar" : "levels/p5.ar"; }

private:
    std::filesystem::path root;
};

Disc& disc()
{
    static Disc d;
    return d;
}

eRef<eScene> loadLevel(int category)
{
    eObject* o = eArchive::load(Disc::levelName(category), eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
    return eRef<eScene>(static_cast<eScene*>(o));
}

void BM_LevelLoad(benchmark::State& state)
{
    disc();
    for (auto _ : state) {
        eRef<eScene> level = loadLevel(int(state.range(0)));
        benchmark::DoNotOptimize(static_cast<eScene*>(level));
    }
    state.SetItemsProcessed(state.iterations() * kProxies);
}
BENCHMARK(BM_LevelLoad)->Arg(eProxy::GEOPROXY)->Unit(benchmark::kMillisecond);

// Load, upload, then the level and the cache go, as at a level's end.
void BM_LevelLoadAndUpload(benchmark::State& state)
{
    disc();
    const int category = int(state.range(0));
    int children = 0;
    for (auto _ : state) {
        eRef<eScene> level = loadLevel(category);
        eProxy::uploadProxies(level, 0xFFFFFFFF, true);
        children = level->getNumChildren();
        level = nullptr;
        theFactory.purge();
    }
    if (children != kProxies)
        state.SkipWithError("the upload lost proxies");
    state.SetItemsProcessed(state.iterations() * kProxies);
}
BENCHMARK(BM_LevelLoadAndUpload)
    ->Arg(eProxy::GEOPROXY)
    ->Arg(eProxy::PARTICLE)
    ->ArgName("category")
    ->Unit(benchmark::kMillisecond);

} // namespace
