// World-space batching. BM_WSSort: one frame's sort of 4,096 batched meshes
// (2,048 per draw pass, the buffers' limit) from a group wholly in view: keys
// from 40 materials over 24 uploaded textures, then both buffers sorted.
// BM_DrawWalk: one frame of a level of 5,000 nodes (50 plain groups under
// the scene, each holding 49 textured cubes in world space and a transform
// with 49 more, which are never batched) drawn from an observer that sees
// part of it, with batching off (arg 0: every mesh draws itself) and on
// (arg 1: the groups' own cubes are batched, at most 2,450, within one
// pass's limit); the stand-in assembles primitives but does not rasterise.
// Counters: the graphics calls of one frame, and ms per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "gx/gx_record.h"
#include "render/DrawContext.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "render/WSGroup.h"
#include "render/gcn/backend.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"

namespace {

struct Rng {
    uint32_t seed = 12345;
    uint32_t operator()(uint32_t n)
    {
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) % n;
    }
};

struct Materials {
    std::vector<eRef<eBitmap>> bitmaps;
    std::vector<eRef<eMaterial>> list;

    explicit Materials(int count)
    {
        Rng next;
        for (int i = 0; i < 24; ++i) {
            eRef<eBitmap> b(new eBitmap(16, 16, eBitmap::RGBA8));
            for (unsigned k = 0; k < b->getImageSize(); ++k)
                b->pixels[k] = (unsigned char)(k * 5 + i * 31);
            b->upload();
            bitmaps.push_back(b);
        }
        // Opaque, alpha-tested, two-sided, blended (2) and additive (4).
        const uint8_t kinds[8] = {0, 0, 0, 8, 1, 2, 4, 2};
        for (int i = 0; i < count; ++i) {
            eRef<eMaterial> m(new eMaterial);
            m->flags = kinds[next(8)];
            const int textures = next(6) == 0 ? 2 : 1;
            for (int t = 0; t < textures; ++t)
                m->textures.add(eRef<eTexture>(new eTexture(bitmaps[next(24)])));
            m->state = new eMaterialState;
            m->state->a3d = false;
            if (next(10) == 0)
                m->physicProp.surfaceType = 0x10000000;
            list.push_back(m);
        }
    }
};

// A cube of side 2 x half about at, as a triangle list with its own
// vertices, already in world space.
eRef<eGeoSet> cube(const ePoint3& at, float half)
{
    eRef<eGeoSet> s = new eGeoSet;
    s->beginEdit(eGeoSet::POSITIONS | eGeoSet::NORMALS | eGeoSet::TEXCOORDS | eGeoSet::COLORS);
    s->setVertexCount(24);
    for (int f = 0; f < 6; ++f) {
        const int axis = f / 2;
        const float side = f % 2 ? half : -half;
        for (int k = 0; k < 4; ++k) {
            float c[3];
            c[axis] = side;
            c[(axis + 1) % 3] = k & 1 ? half : -half;
            c[(axis + 2) % 3] = k & 2 ? half : -half;
            const int v = 4 * f + k;
            s->positions[0]->data[v] = ePoint3(at.x + c[0], at.y + c[1], at.z + c[2]);
            ePoint3 n(0, 0, 0);
            (&n.x)[axis] = side > 0 ? 1.0f : -1.0f;
            s->normals[0]->data[v] = n;
            s->texCoords[0]->data[v] = ePoint2(k & 1 ? 1.0f : 0.0f, k & 2 ? 1.0f : 0.0f);
            s->colors->data[v] = {200, 200, 200, 255};
        }
    }
    s->setTriangleCount(12);
    for (int f = 0; f < 6; ++f) {
        const unsigned short q[6] = {0, 1, 2, 2, 1, 3};
        for (int k = 0; k < 6; ++k)
            s->indices->data[6 * f + k] = (unsigned short)(4 * f + q[k]);
    }
    s->endEdit();
    return s;
}

eTriMesh* addMesh(eGroup* parent, eMaterial* m, eGeoSet* set)
{
    auto* mesh = new eTriMesh;
    mesh->setMaterial(m);
    mesh->geoSet = set;
    parent->attachChild(mesh, -1);
    return mesh;
}

void BM_WSSort(benchmark::State& state)
{
    GXInit(nullptr, 0);
    drawInit();
    Materials materials(40);
    Rng next;
    eRef<eWSGroup> group(new eWSGroup);
    // Half of each pass: opaque materials to pass 1, blended to pass 2.
    int perPass[2] = {0, 0};
    while (perPass[0] + perPass[1] < 2 * eWSBuffers::kMaxMeshes) {
        eMaterial* m = materials.list[next(40)];
        const int pass = m->isTransparent() ? 1 : 0;
        if (perPass[pass] == eWSBuffers::kMaxMeshes)
            continue;
        ++perPass[pass];
        addMesh(group, m, nullptr);
    }
    eDrawContext dc;
    for (auto _ : state) {
        group->cullState = 64;
        group->innerDraw(&dc);
        group->cullState = 64;
        eDrawContext_sortWS(&dc);
        benchmark::DoNotOptimize(wsBuffers.meshes[0][0].key);
        wsBuffers.meshCount[0] = wsBuffers.meshCount[1] = 0;
    }
    state.SetItemsProcessed(state.iterations() * 2 * eWSBuffers::kMaxMeshes);
}
BENCHMARK(BM_WSSort);

void BM_DrawWalk(benchmark::State& state)
{
    const bool batched = state.range(0) != 0;
    GXInit(nullptr, 0);
    drawInit();
    GXHostSetRasterize(false);
    Materials materials(40);
    Rng next;
    eRef<eScene> scene(new eScene);
    int nodes = 1;
    for (int g = 0; g < 50; ++g) {
        auto* group = new eGroup("g", scene);
        auto* moving = new eTransform("t", group);
        moving->local = moving->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f));
        nodes += 2;
        for (int k = 0; k < 98; ++k) {
            const ePoint3 at(float(g % 10) * 200.0f + float(k % 10) * 18.0f,
                             float(g / 10) * 200.0f + float(k / 10) * 18.0f, 0.0f);
            addMesh(k % 2 ? static_cast<eGroup*>(moving) : group, materials.list[next(40)], cube(at, 6.0f));
            ++nodes;
        }
    }
    if (batched) {
        createWSGroups(scene);
        eWSGroup::postBegin();
    }
    // Uploading the materials binds their textures through the context.
    eDrawContext dc;
    compileScene(scene);
    eRef<eObserver> observer(new eObserver("observer", ePoint3(900, -600, 700), 35, 0));
    observer->nearPlane = 2;
    observer->farPlane = 5000;
    scene->draw(&dc, observer);
    GXHostRecord(true);
    scene->draw(&dc, observer);
    const double gxCalls = double(GXHostCallLog().size());
    GXHostRecord(false);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        scene->draw(&dc, observer);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["nodes"] = nodes;
    state.counters["gx_calls"] = gxCalls;
    state.counters["ms_per_frame"] = ms / double(state.iterations());
    GXHostSetRasterize(true);
    eWSGroup::_TotalCount = 0;
}
BENCHMARK(BM_DrawWalk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
