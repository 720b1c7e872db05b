// The path movers' arc-length walk (eBezierSplineNode::integrate, one call
// a mover a frame) on paths of stored length 50, 500 and 5,000, beside
// GSL's adaptive quadrature (QAGS) of |B'(t)| over the same span: each
// integrate call walks a tenth of the path from a parameter that goes round
// the path; the quadrature measures the arc length from that parameter to
// the one integrate reached, to the same tolerance of 0.1. Counters: calls a
// second, the path evaluations per call, and the mean distance between the
// length integrate meant to walk and the one the quadrature measured.
#include "scene/BezierSpline.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kTolerance = 0.1f;
constexpr int kStarts = 64;

// The shape: five knots along x with the middle ones off to alternate sides.
const ePoint3 kShape[5] = {{0, 0, 0}, {1, 0.3f, 0}, {2, -0.3f, 0.1f}, {3, 0.3f, 0}, {4, 0, 0}};

double speedAt(double t, void* params)
{
    auto* path = static_cast<eBezierSplineNode*>(params);
    const int segments = path->getPath()->knots.count - 1;
    // The derivative is per segment parameter: the path's own runs
    // segments times as fast.
    return double(path->derivative(float(t)).length()) * double(segments);
}

struct Quadrature {
    gsl_integration_workspace* work = gsl_integration_workspace_alloc(1000);
    Quadrature() { gsl_set_error_handler_off(); }
    ~Quadrature() { gsl_integration_workspace_free(work); }
    double length(eBezierSplineNode* path, double a, double b)
    {
        gsl_function f{&speedAt, path};
        double result = 0.0, error = 0.0;
        gsl_integration_qags(&f, a, b, kTolerance, 0.0, 1000, work, &result, &error);
        return result;
    }
};

// The shape scaled so its arc length is length, which is also stored.
eRef<eBezierSplineNode> pathOfLength(float length)
{
    const auto build = [](float scale) {
        auto* s = new eSpline3D;
        for (int i = 0; i < 5; ++i) {
            const ePoint3 p = kShape[i] * scale;
            const ePoint3 prev = kShape[i > 0 ? i - 1 : 0] * scale, next = kShape[i < 4 ? i + 1 : 4] * scale;
            const ePoint3 handle = (next - prev) * (1.0f / 6.0f);
            s->addKnot(p, p - handle, p + handle);
        }
        eRef<eBezierSplineNode> node(new eBezierSplineNode);
        node->addSpline(s);
        return node;
    };
    Quadrature q;
    eRef<eBezierSplineNode> unit = build(1.0f);
    const float scale = length / float(q.length(unit, 0.0, 1.0));
    eRef<eBezierSplineNode> node = build(scale);
    node->getPath()->length = length;
    return node;
}

std::vector<float> starts()
{
    std::vector<float> t;
    for (int i = 0; i < kStarts; ++i)
        t.push_back(0.85f * float(i) / float(kStarts));
    return t;
}

void BM_Integrate(benchmark::State& state)
{
    const float length = float(state.range(0));
    eRef<eBezierSplineNode> path = pathOfLength(length);
    const std::vector<float> from = starts();
    ePoint3 p;
    size_t k = 0;
    for (auto _ : state) {
        const float t = path->integrate(from[k], length * 0.1f, p, kTolerance);
        benchmark::DoNotOptimize(t);
        k = (k + 1) % from.size();
    }
    // The accuracy, outside the timing.
    Quadrature q;
    double miss = 0.0;
    for (float t0 : from) {
        const float t1 = path->integrate(t0, length * 0.1f, p, kTolerance);
        miss += std::fabs(q.length(path, t0, t1) - double(length) * 0.1);
    }
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["length miss"] = miss / double(from.size());
}
BENCHMARK(BM_Integrate)->Arg(50)->Arg(500)->Arg(5000);

void BM_GslArcLength(benchmark::State& state)
{
    const float length = float(state.range(0));
    eRef<eBezierSplineNode> path = pathOfLength(length);
    const std::vector<float> from = starts();
    std::vector<float> to;
    ePoint3 p;
    for (float t0 : from)
        to.push_back(path->integrate(t0, length * 0.1f, p, kTolerance));
    Quadrature q;
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(q.length(path, from[k], to[k]));
        k = (k + 1) % from.size();
    }
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GslArcLength)->Arg(50)->Arg(500)->Arg(5000);

} // namespace
