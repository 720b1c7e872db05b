// The engine's maths against GLM on the same work: matrix multiply and
// inverse, quaternion slerp and placement composition. Each pair runs over the
// same inputs; compare the times of a pair, not across pairs.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <random>
#include <vector>

#include "core/Matrix.h"
#include "core/Quat.h"
#include "core/SRP.h"

namespace {

constexpr int N = 256;

// Parallel arrays: index i holds the same matrix or rotation in the engine's form and in GLM's.
// Anything pushed to one of a pair must be pushed to the other in the same step.
struct Inputs {
    std::vector<eMatrix4> m;
    std::vector<glm::mat4> gm;
    std::vector<eQuat> q;
    std::vector<glm::quat> gq;
    std::vector<eSRP> srp;
    std::vector<float> t;

    Inputs()
    {
        // A fixed seed gives every run the same inputs, so times can be compared between runs.
        std::mt19937 gen(7);
        std::uniform_real_distribution<float> u(-1, 1);
        for (int i = 0; i < N; ++i) {
            eMatrix4 a;
            glm::mat4 g;
            // Elements 0, 5, 10 and 15 are the diagonal; they fall between 2 and 4, the rest
            // between -1 and 1.
            for (int e = 0; e < 16; ++e)
                a.m[e] = u(gen) + (e % 5 == 0 ? 3.0f : 0.0f); // well away from singular
            // g[r] is a GLM column, so row r of the engine's matrix becomes column r here: m[12]
            // lands in g[3][0].
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    g[r][c] = a.m[4 * r + c]; // the transpose: GLM acts on column vectors
            m.push_back(a);
            gm.push_back(g);
            eQuat r(u(gen), u(gen), u(gen), u(gen));
            // glm::slerp expects unit quaternions, so r is unified before either copy is stored.
            r.unify();
            q.push_back(r);
            gq.push_back(glm::quat(r.w, -r.x, -r.y, -r.z)); // GLM's sense is the conjugate
            // Positions lie within ±10 on each axis and scales between 0.5 and 1.5, so no scale
            // comes near zero.
            srp.push_back(eSRP(r, ePoint3(u(gen), u(gen), u(gen)) * 10.0f, 1.0f + 0.5f * u(gen)));
            t.push_back(0.5f + 0.5f * u(gen));
        }
    }
};

const Inputs& inputs()
{
    // Built on the first call and shared from then on; each benchmark fetches it before its loop,
    // which keeps the construction out of the timings.
    static Inputs in;
    return in;
}

void BM_MatrixMultiply_Engine(benchmark::State& state)
{
    const Inputs& in = inputs();
    eMatrix4 r;
    int i = 0;
    for (auto _ : state) {
        // Neighbouring inputs are paired, and the modulo pairs the last, 255, with 0. The same
        // index arithmetic runs on both sides of a comparison.
        r.multiply(in.m[i], in.m[(i + 1) % N]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) % N;
    }
}

void BM_MatrixMultiply_Glm(benchmark::State& state)
{
    const Inputs& in = inputs();
    glm::mat4 r;
    int i = 0;
    for (auto _ : state) {
        r = in.gm[i] * in.gm[(i + 1) % N];
        benchmark::DoNotOptimize(r);
        i = (i + 1) % N;
    }
}

void BM_MatrixInverse_Engine(benchmark::State& state)
{
    const Inputs& in = inputs();
    int i = 0;
    for (auto _ : state) {
        eMatrix4 r = in.m[i].getInverse();
        benchmark::DoNotOptimize(r);
        i = (i + 1) % N;
    }
}

void BM_MatrixInvertInPlace_Engine(benchmark::State& state)
{
    const Inputs& in = inputs();
    int i = 0;
    for (auto _ : state) {
        // The copy is part of the measured time. It is needed because invert overwrites its matrix
        // and the shared inputs must stay as they were.
        eMatrix4 r = in.m[i];
        r.invert();
        benchmark::DoNotOptimize(r);
        i = (i + 1) % N;
    }
}

void BM_MatrixInverse_Glm(benchmark::State& state)
{
    const Inputs& in = inputs();
    int i = 0;
    for (auto _ : state) {
        glm::mat4 r = glm::inverse(in.gm[i]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) % N;
    }
}

void BM_QuatSlerp_Engine(benchmark::State& state)
{
    const Inputs& in = inputs();
    eQuat r;
    int i = 0;
    for (auto _ : state) {
        r.slerp(in.q[i], in.q[(i + 1) % N], in.t[i]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) % N;
    }
}

void BM_QuatSlerp_Glm(benchmark::State& state)
{
    const Inputs& in = inputs();
    glm::quat r;
    int i = 0;
    for (auto _ : state) {
        // Conjugating both ends leaves the angle between them unchanged, so this interpolates over
        // the same arc as the engine's inputs.
        r = glm::slerp(in.gq[i], in.gq[(i + 1) % N], in.t[i]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) % N;
    }
}

void BM_SRPCompose_Engine(benchmark::State& state)
{
    const Inputs& in = inputs();
    int i = 0;
    for (auto _ : state) {
        eSRP r = in.srp[i] + in.srp[(i + 1) % N];
        benchmark::DoNotOptimize(r);
        i = (i + 1) % N;
    }
}

// The same composition with GLM's types: a, then b.
struct GlmSRP {
    glm::quat rotation;
    glm::vec3 position;
    float scale;
};

void BM_SRPCompose_Glm(benchmark::State& state)
{
    const Inputs& in = inputs();
    // Converted before the loop, with the same conjugation as in Inputs, so only the composition
    // is timed.
    std::vector<GlmSRP> g;
    for (const eSRP& s : in.srp)
        g.push_back({glm::quat(s.rotation.w, -s.rotation.x, -s.rotation.y, -s.rotation.z),
                     glm::vec3(s.position.x, s.position.y, s.position.z), s.scale});
    int i = 0;
    for (auto _ : state) {
        const GlmSRP& a = g[i];
        const GlmSRP& b = g[(i + 1) % N];
        // Applying a and then b to a point gives the rotation b * a, while a's position is turned
        // and scaled by b before b's position is added. Without rotation, a at (1, 0, 0) and b at
        // (0, 3, 0) with scale 2 compose to position (2, 3, 0).
        GlmSRP r{b.rotation * a.rotation, b.rotation * a.position * b.scale + b.position, a.scale * b.scale};
        benchmark::DoNotOptimize(r);
        i = (i + 1) % N;
    }
}

} // namespace

// Benchmarks run in the order registered, so keeping the members of a comparison together puts
// their times side by side in the report.
BENCHMARK(BM_MatrixMultiply_Engine);
BENCHMARK(BM_MatrixMultiply_Glm);
BENCHMARK(BM_MatrixInverse_Engine);
BENCHMARK(BM_MatrixInvertInPlace_Engine);
BENCHMARK(BM_MatrixInverse_Glm);
BENCHMARK(BM_QuatSlerp_Engine);
BENCHMARK(BM_QuatSlerp_Glm);
BENCHMARK(BM_SRPCompose_Engine);
BENCHMARK(BM_SRPCompose_Glm);
