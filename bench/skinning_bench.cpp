// Skinning 10,000 vertices of three bones each, against a plain GLM loop doing
// the same weighted point and direction transforms with the same palette,
// bones, weights and normalisation; and blending 10,000 vertices between two
// morph targets, beside GLM's mix over the same arrays. The "vertex" counter
// is the time per vertex.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include <random>
#include <vector>

#include "render/GeoSet.h"
#include "render/Morpher.h"
#include "render/PhyTriMesh.h"
#include "scene/Scene.h"

namespace {

// Each timed iteration below must process exactly this many vertices, because perVertex divides by
// it.
constexpr int kVertices = 10000;
// Bone indices are stored as unsigned char, so this must not go above 256.
constexpr int kBones = 40;

// Holds one set of random data in two layouts, engine objects and GLM arrays, so both skinning
// benchmarks work on equal numbers.
struct SkinInputs {
    eRef<eGeoSet> set = new eGeoSet;
    eRef<ePhyTriMesh> skin = new ePhyTriMesh;
    eMatrix4 palette[kBones];
    std::vector<glm::mat4> gPalette;
    std::vector<glm::vec3> gP, gN, gOutP, gOutN;

    SkinInputs()
    {
        // The fixed seed repeats the same data on each run of a given build.
        std::mt19937 gen(11);
        std::uniform_real_distribution<float> u(-1, 1);
        std::uniform_int_distribution<int> bone(0, kBones - 1);
        for (eMatrix4& m : palette) {
            for (float& e : m.m)
                e = u(gen);
            // Keeps every matrix affine: a point keeps w = 1 and a direction w = 0, so the GLM
            // loop can drop w without a divide.
            m.m[3] = m.m[7] = m.m[11] = 0.0f, m.m[15] = 1.0f;
            glm::mat4 g;
            // For example m[12], the x translation, lands in g[3][0].
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    g[r][c] = m.m[4 * r + c]; // GLM's columns are the engine's rows
            gPalette.push_back(g);
            skin->addBone(nullptr, m);
        }
        set->beginEdit(eGeoSet::POSITIONS | eGeoSet::NORMALS);
        set->setVertexCount(kVertices);
        skin->bindPositions = new e3fXArray(kVertices);
        skin->bindNormals = new e3fXArray(kVertices);
        skin->physiqueVertices = new eGeoArray<ePhyVertex>(kVertices);
        for (int i = 0; i < kVertices; ++i) {
            // The order in which constructor arguments draw from gen is up to the compiler, so the
            // GLM copies are taken from the finished p and n, not drawn again. The normals are not
            // unit length.
            const ePoint3 p(u(gen) * 10, u(gen) * 10, u(gen) * 10), n(u(gen), u(gen), u(gen));
            skin->bindPositions->data[i] = p;
            skin->bindNormals->data[i] = n;
            // a falls between 0.2 and 0.8, and the other two weights share the rest equally: a =
            // 0.5 gives 0.5, 0.25, 0.25. The three sum to 1 and none is zero.
            const float a = 0.2f + 0.3f * (u(gen) + 1), b = 0.5f * (1 - a);
            // The bones are drawn independently, so a vertex may name the same one twice; both
            // loops still do three transforms.
            skin->physiqueVertices->data[i] = ePhyVertex{
                {(unsigned char)bone(gen), (unsigned char)bone(gen), (unsigned char)bone(gen)}, 0, {a, b, 1 - a - b}};
            gP.emplace_back(p.x, p.y, p.z);
            gN.emplace_back(n.x, n.y, n.z);
        }
        // Sized here so that the timed GLM loop never allocates.
        gOutP.resize(kVertices);
        gOutN.resize(kVertices);
        skin->ownerGeoSet = set;
        set->setModifier(skin);
    }
};

// Built on the first call, which both benchmarks make before their timed loop, and then shared.
SkinInputs& skinInputs()
{
    static SkinInputs in;
    return in;
}

void perVertex(benchmark::State& state)
{
    // The rate is vertices times iterations over elapsed time, and kInvert turns it into seconds
    // per vertex: 50 microseconds an iteration shows as 5 ns.
    state.counters["vertex"] =
        benchmark::Counter(kVertices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Skinning_Engine(benchmark::State& state)
{
    SkinInputs& in = skinInputs();
    for (auto _ : state) {
        in.skin->skinning(in.palette, in.set);
        // Exposes the output pointer so that, with the clobber after it, the writes count as used
        // and cannot be removed.
        benchmark::DoNotOptimize(in.set->positions[0]->data);
        benchmark::ClobberMemory();
    }
    perVertex(state);
}
BENCHMARK(BM_Skinning_Engine);

// The same three weighted transforms per vertex, as one writes them with GLM.
void BM_Skinning_GLM(benchmark::State& state)
{
    SkinInputs& in = skinInputs();
    const ePhyVertex* verts = in.skin->physiqueVertices->data;
    for (auto _ : state) {
        for (int v = 0; v < kVertices; ++v) {
            const ePhyVertex& pv = verts[v];
            // With w = 1 the translation moves the point; with w = 0 it leaves the normal alone.
            const glm::vec4 P(in.gP[v], 1.0f), N(in.gN[v], 0.0f);
            glm::vec3 p(0.0f), n(0.0f);
            for (int k = 0; k < 3; ++k) {
                const glm::mat4& m = in.gPalette[pv.bone[k]];
                p += pv.weight[k] * glm::vec3(m * P);
                n += pv.weight[k] * glm::vec3(m * N);
            }
            // Weighted normals can cancel to zero; the test below then keeps the zero vector
            // instead of dividing 0 by 0.
            const float sq = glm::dot(n, n);
            in.gOutP[v] = p;
            in.gOutN[v] = sq != 0.0f ? n / std::sqrt(sq) : n;
        }
        benchmark::DoNotOptimize(in.gOutP.data());
        benchmark::ClobberMemory();
    }
    perVertex(state);
}
BENCHMARK(BM_Skinning_GLM);

struct MorphInputs {
    eRef<eScene> scene = new eScene;
    eRef<eGeoSet> set = new eGeoSet;
    eRef<eMorpherMod> morph = new eMorpherMod;
    std::vector<glm::vec3> a, b, out;

    MorphInputs()
    {
        std::mt19937 gen(13);
        std::uniform_real_distribution<float> u(-1, 1);
        set->beginEdit(eGeoSet::POSITIONS | eGeoSet::NORMALS);
        set->setVertexCount(kVertices);
        // Pass 0 fills the first target and a, pass 1 the second target and b.
        for (int k = 0; k < 2; ++k) {
            auto* t = new eMorpherTarget;
            t->positions = new e3fXArray(kVertices);
            t->normals = new e3fXArray(kVertices);
            for (int i = 0; i < kVertices; ++i) {
                t->positions->data[i] = ePoint3(u(gen), u(gen), u(gen));
                t->normals->data[i] = ePoint3(u(gen), u(gen), u(gen));
                (k ? b : a).emplace_back(t->positions->data[i].x, t->positions->data[i].y, t->positions->data[i].z);
            }
            morph->addTarget(t);
        }
        out.resize(kVertices);
        set->setModifier(morph);
        // One frame into a blink; the scene clock stands, so every
        // evaluation blends at the same weight.
        morph->blinkTime = 61.0f;
        morph->lastSceneTime = scene->clock;
    }
};

void BM_MorphBlend_Engine(benchmark::State& state)
{
    // The library may call this function several times while it settles the iteration count;
    // static keeps the setup to one.
    static MorphInputs in;
    for (auto _ : state) {
        in.morph->evalState(in.set);
        benchmark::DoNotOptimize(in.set->positions[0]->data);
        benchmark::ClobberMemory();
    }
    perVertex(state);
}
BENCHMARK(BM_MorphBlend_Engine);

// Positions only with GLM's mix: the engine's run blends the normals too.
void BM_MorphBlend_GLMPositions(benchmark::State& state)
{
    // A separate instance from the engine benchmark's, but the same seed gives it equal positions.
    static MorphInputs in;
    // mix returns a * (1 - t) + b * t, here about 41% of a and 59% of b.
    const float t = 0.58778524f;
    for (auto _ : state) {
        for (int i = 0; i < kVertices; ++i)
            in.out[i] = glm::mix(in.a[i], in.b[i], t);
        benchmark::DoNotOptimize(in.out.data());
        benchmark::ClobberMemory();
    }
    perVertex(state);
}
BENCHMARK(BM_MorphBlend_GLMPositions);

} // namespace
