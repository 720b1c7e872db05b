// The path camera's work: the frame's step (two scans bounded by the travel
// budget and a bisection) at 60 Hz (dt 0.5 scene units, path speed 200, so
// 100 units of path a frame) with a target walking 8 units a frame beside a
// winding path of 1,000 and of 20,000 units, kept 600 ahead along the path;
// and the first placement after a cut (`reset2`, about seven samples a knot
// span with the refinements) on a 50-knot path. No outside library scans a
// path under a travel budget, so there is no reference beside these.
#include "game/camera/PathCameraCtrl.h"
#include "render/Observer.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

class WalkingTarget : public eCameraTarget {
public:
    ePoint3 at{0.0f, 0.0f, 0.0f};
    ePoint3 getTargetPos() override { return at; }
};

// Along x, length about `length`, waving 5% of it to the side, in `knots`
// knots with tangents a third of the span.
eBezierSplineNode* windingPath(float length, int knots)
{
    auto* path = new eBezierSplineNode;
    auto* s = new eSpline3D;
    const float span = length / float(knots - 1);
    const auto at = [&](int i) {
        return ePoint3(span * float(i), 0.05f * length * std::sin(0.7f * float(i)), 0.0f);
    };
    for (int i = 0; i < knots; ++i) {
        const ePoint3 prev = at(i > 0 ? i - 1 : i), next = at(i < knots - 1 ? i + 1 : i);
        const ePoint3 tangent = (next - prev) * (i > 0 && i < knots - 1 ? 1.0f / 6.0f : 1.0f / 3.0f);
        s->addKnot(at(i), at(i) - tangent, at(i) + tangent);
    }
    s->length = length;
    path->addSpline(s);
    return path;
}

struct Rig {
    eRef<eCamera> camera{new eCamera(eString("pathCam"))};
    eRef<ePathCamCtrl> ctrl;
    eRef<WalkingTarget> target{new WalkingTarget};
    eObserver view{"Observer", ePoint3(0, 0, 0), 0, 0};

    Rig(float length, int knots)
    {
        ctrl = new ePathCamCtrl(camera);
        camera->attachCtrl(ctrl);
        ctrl->path = windingPath(length, knots);
        camera->optimalDistance = 600.0f;
        camera->pathSpeed = 200.0f;
        ctrl->setCameraTarget(target);
    }
};

void BM_PathStep(benchmark::State& state)
{
    const float length = float(state.range(0));
    Rig rig(length, 11);
    // The walk covers the middle of the path, back and forth.
    const float lo = 0.1f, hi = 0.9f, speed = 8.0f / length;
    float s = lo, dir = 1.0f;
    rig.target->at = rig.ctrl->path->getWSPoint(s) + ePoint3(0, 300, 0);
    rig.ctrl->reset2(&rig.view, PATH_SEARCH_FWD);
    for (auto _ : state) {
        s += dir * speed;
        if (s > hi || s < lo)
            dir = -dir;
        rig.target->at = rig.ctrl->path->getWSPoint(s) + ePoint3(0, 300, 0);
        rig.ctrl->eval(&rig.view, 0.5f, 0.0f);
        benchmark::DoNotOptimize(rig.ctrl->parameter);
    }
}
BENCHMARK(BM_PathStep)->Arg(1000)->Arg(20000);

void BM_Reset2FiftyKnots(benchmark::State& state)
{
    Rig rig(10000.0f, 50);
    // Beside the path's middle: W is met on both sides of it.
    rig.target->at = rig.ctrl->path->getWSPoint(0.5f) + ePoint3(0, 200, 0);
    for (auto _ : state) {
        rig.ctrl->reset2(&rig.view, PATH_SEARCH_BIDIR);
        benchmark::DoNotOptimize(rig.ctrl->parameter);
    }
}
BENCHMARK(BM_Reset2FiftyKnots);

} // namespace
