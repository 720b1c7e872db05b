// Material binding: setMaterial over a drawn-frame-like sequence of 1,000
// calls (about 50 materials: opaque, blended, additive, alpha-tested,
// two-sided; one or two passes; runs of the same material), under fog. Reports
// ns per call, and the graphics calls issued and the share of calls that
// changed the binding, counted once with the stand-in's recorder. Time per
// call: the iteration's time / 1,000 (or 1 / items_per_second).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "gx/gx_record.h"
#include "render/DrawContext.h"
#include "render/Observer.h"
#include "render/gcn/backend.h"

namespace {

struct Scene {
    std::vector<eRef<eBitmap>> bitmaps;
    std::vector<eRef<eMaterial>> materials;
    // (material index, pass) in drawing order.
    std::vector<std::pair<int, int>> calls;
    eRef<eObserver> observer{new eObserver};
    eRef<eFogEnv> fog{new eFogEnv};
    eDrawContext dc;

    Scene()
    {
        uint32_t seed = 12345;
        auto next = [&](uint32_t n) {
            seed = seed * 214013u + 2531011u;
            return (seed >> 16) % n;
        };
        for (int i = 0; i < 30; ++i) {
            const bool palette = i % 5 == 0;
            eRef<eBitmap> b(new eBitmap(32, 32, palette ? eBitmap::PAL8_RGBA8 : eBitmap::RGBA8));
            for (unsigned k = 0; k < b->getImageSize(); ++k)
                b->pixels[k] = (unsigned char)(k * 7 + i);
            if (palette)
                for (int k = 0; k < eBitmap::kPaletteSize; ++k)
                    b->palette[k] = (unsigned char)(k + i);
            b->name = "levels/bench.tga";
            bitmaps.push_back(b);
        }
        // Flags by share: opaque, blend, additive, alpha test, two-sided, blend + test.
        const uint8_t kinds[20] = {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 8, 8, 8, 1, 1, 10};
        for (int i = 0; i < 50; ++i) {
            eRef<eMaterial> m(new eMaterial);
            m->flags = kinds[next(20)];
            const int passes = next(5) == 0 ? 2 : 1;
            for (int p = 0; p < passes; ++p)
                m->textures.add(eRef<eTexture>(new eTexture(bitmaps[next(30)])));
            if (next(3) != 0)
                m->state = new eMaterialState;
            materials.push_back(m);
        }
        // Meshes: a few materials are common; a third of the meshes repeat the
        // previous one's material; each draws all its passes.
        int last = 0;
        while (calls.size() < 1000) {
            const int m = next(3) == 0 ? last : (next(2) == 0 ? (int)next(8) : (int)next(50));
            for (int p = 0; p < materials[m]->textures.count && calls.size() < 1000; ++p)
                calls.push_back({m, p});
            last = m;
        }
        GXInit(nullptr, 0);
        drawInit();
        observer->nearPlane = 2;
        observer->farPlane = 5000;
        dc.observer = observer;
        fog->start = 100;
        fog->end = 1000;
        fog->colour = ePoint3(0.5f, 0.6f, 0.7f);
        dc.setFogEnv(fog);
        for (eMaterial* m : materials)
            m->upload();
    }

    void run()
    {
        for (const auto& [m, pass] : calls)
            dc.setMaterial(materials[m], pass);
    }
};

void BM_SetMaterial(benchmark::State& state)
{
    Scene scene;
    scene.run();
    // One counted run: graphics calls and changes per setMaterial.
    scene.dc.materialRequests = scene.dc.materialChanges = 0;
    GXHostRecord(true);
    scene.run();
    const double gxCalls = (double)GXHostCallLog().size();
    GXHostRecord(false);
    const double n = (double)scene.calls.size();
    const double changed = scene.dc.materialChanges / n;
    for (auto _ : state) {
        scene.run();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)scene.calls.size());
    state.counters["gx_calls_per_call"] = gxCalls / n;
    state.counters["changed_share"] = changed;
}
BENCHMARK(BM_SetMaterial);

} // namespace
