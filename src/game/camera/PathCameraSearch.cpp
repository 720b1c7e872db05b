// The path camera's searches: the distance it keeps, the first placement
// after a cut and the budget-bounded step of every frame. D(t) below is the
// target's distance from the path point at t, W the camera's optimal
// distance.
#include "game/camera/PathCameraCtrl.h"

#include "core/Application.h"
#include "core/debugKeys.h"
#include "platform/debugHooks.h"
#include "render/Observer.h"

#include <cmath>
#include <cstdio>

namespace {

// Parameter step of the frame's scans.
constexpr float kScanStep = 0.001f;
// A bisection ends below this bracket or this distance.
constexpr float kBracketEnd = 0.000001f;
constexpr float kZeroDistance = 0.00001f;
constexpr int kMaxMidpoints = 102;
constexpr int kMaxNesting = 3;

// Midpoints of the last bisection, for the developer curves.
int _LastMidpoints = 0;

// Developer key 41 shows the step's distances as text; the toggle count of
// key 92 at 4 (of 13) feeds the debug curves.
constexpr int kKeyStepText = 41;
constexpr int kKeyCurves = 92;
constexpr int kCurvesPage = 4;

void showStep(int line, float W, float D, float t)
{
    char text[96];
    std::snprintf(text, sizeof text, "optimal %.2f actual %.2f t %.4f", double(W), double(D), double(t));
    gleText(10, 40 + 12 * line, text);
}

float optimalDistance(const eCamera* c)
{
    return c ? c->optimalDistance : eCamera::kDefaultOptimalDistance;
}

} // namespace

float ePathCamCtrl::targetDistance(const ePoint3& a, const ePoint3& b, float t)
{
    ePoint3 d = a - b;
    if (!distanceWithHeight)
        d.z = 0.0f;
    if (distanceMode == 1)
        return d.length();
    // Ahead of or behind the path point, along the path.
    ePoint3 along = path->getWSDeriv(t);
    if (!distanceWithHeight)
        along.z = 0.0f;
    along.lengthUnify();
    return std::fabs(d * along);
}

float ePathCamCtrl::findFirstOptimalInRange(eObserver* obs, float from, float to, float step)
{
    if (_RecursionDepth > kMaxNesting) {
        if (!_RecursionWarned) {
            _RecursionWarned = true;
            std::printf("ePathCamCtrl::findFirstOptimalInRange(): possible inf recursion. (%g, %g)\n", from, to);
        }
        // No candidate: a parameter would be taken for a root.
        return -1.0f;
    }
    ++_RecursionDepth;
    const ePoint3 T = targetPos();
    const float W = optimalDistance(camera);
    float root = -1.0f, rootDist = -1.0f;
    float prevValue = targetDistance(T, path->getWSPoint(from), from) - W;
    float prevDelta = 0.0f;
    float t = from;
    for (;;) {
        const float value = targetDistance(T, path->getWSPoint(t), t) - W;
        if (prevValue * value < 0.0f) {
            // The samples straddle W: bisect between them.
            parameter = t - step;
            acceptBetterRoot(obs, root, rootDist, binarySearch(t, value > 0.0f));
        }
        const float delta = value - prevValue;
        if (delta * prevDelta < 0.0f && value >= 0.0f) {
            // An extremum at or above W may hide two close solutions
            // between the samples.
            acceptBetterRoot(obs, root, rootDist, findFirstOptimalInRange(obs, t - 2.0f * step, t - step, step / 6.0f));
            acceptBetterRoot(obs, root, rootDist, findFirstOptimalInRange(obs, t - step, t, step / 6.0f));
        }
        prevDelta = delta;
        prevValue = value;
        if (!(t < to))
            break;
        const float next = t + step;
        // A step below the float resolution would never arrive.
        if (!(next > t))
            break;
        t = next > to ? to : next;
    }
    --_RecursionDepth;
    return root;
}

bool ePathCamCtrl::acceptBetterRoot(eObserver* obs, float& root, float& rootDist, float u)
{
    if (u < 0.0f || !(u == u))
        return false;
    const float dist = obs ? (path->getWSPoint(u) - obs->local.position).length() : 0.0f;
    bool better;
    if (root < 0.0f)
        better = true;
    else if (searchType == PATH_SEARCH_BIDIR)
        better = dist < rootDist;
    else if (searchType == PATH_SEARCH_FWD)
        better = u < root;
    else
        better = u > root;
    if (better) {
        root = u;
        rootDist = dist;
    }
    return better;
}

float ePathCamCtrl::binarySearch(float t2, bool rising)
{
    const ePoint3 T = targetPos();
    const float W = optimalDistance(camera);
    float lo = parameter < t2 ? parameter : t2;
    float hi = parameter < t2 ? t2 : parameter;
    float mid = lo;
    int n = 1;
    for (;; ++n) {
        mid = (lo + hi) / 2.0f;
        const float d = targetDistance(T, path->getWSPoint(mid), mid);
        if (d < kZeroDistance)
            break;
        if (rising ? d < W : d > W)
            lo = mid;
        else
            hi = mid;
        if (std::fabs(lo - hi) < kBracketEnd)
            break;
        if (n == kMaxMidpoints) {
            std::printf("binarySearch(): possible deadlock. broken.\n");
            break;
        }
    }
    _LastMidpoints = n;
    parameter = mid;
    return mid;
}

namespace {

// What one of the frame's two scans found: the smallest D (or the largest)
// and its t.
struct Scan {
    float t;
    float best;
    int steps;
};

} // namespace

float ePathCamCtrl::findNextOptimal(eObserver*, float dt)
{
    if (!hasPath())
        return 0.0f;
    const ePoint3 T = targetPos();
    const float W = optimalDistance(camera);
    const float d0 = targetDistance(T, path->getWSPoint(parameter), parameter);
    const float budget = dt * (camera ? camera->pathSpeed : 0.0f);
    if (d0 == W || !(d0 == d0))
        return parameter;
    // Too far: look for the nearest point; too near: the farthest.
    const bool smallest = d0 > W;
    const auto scan = [&](float dir, bool extended, float end) {
        Scan s{parameter, smallest ? 1e20f : -1e20f, 0};
        float t = parameter, travelled = 0.0f;
        ePoint3 prev = path->getWSPoint(t);
        while (travelled < budget) {
            float next = t + dir * kScanStep;
            if (!extended && (dir > 0.0f ? next > end : next < end))
                next = end;
            // A step below the float resolution goes nowhere.
            if (extended && next == t)
                break;
            const ePoint3 p = path->getWSPoint(next);
            const float moved = (p - prev).length();
            t = next;
            ++s.steps;
            travelled += moved;
            prev = p;
            const float d = targetDistance(T, p, t);
            if (smallest ? d < s.best : d > s.best) {
                s.best = d;
                s.t = t;
            }
            if (smallest ? s.best < W : s.best > W)
                break;
            if (!extended && t == end)
                break;
            // Past the ends the path runs straight along its end tangent:
            // where that is zero the point stands still for ever.
            if (moved == 0.0f && (t < 0.0f || t > 1.0f))
                break;
        }
        return s;
    };
    const Scan forward = scan(1.0f, extendAfterEnd, 1.0f);
    const Scan backward = scan(-1.0f, extendBeforeStart, 0.0f);
    const float before = parameter;
    if (smallest)
        binarySearch(forward.best < backward.best ? forward.t : backward.t, !(forward.best < backward.best));
    else
        binarySearch(forward.best > backward.best ? forward.t : backward.t, forward.best > backward.best);
    const bool text = egetKeyToggleCount(kKeyStepText) & 1;
    const bool curves = egetKeyToggleCount(kKeyCurves) % 13 == kCurvesPage;
    if (text || curves) {
        const float d = targetDistance(T, path->getWSPoint(parameter), parameter);
        if (text) {
            showStep(0, W, d0, before);
            showStep(1, W, d, parameter);
        }
        if (curves) {
            userYName = "forward scan";
            userYData = float(forward.steps);
            userRName = "backward scan";
            userRData = float(backward.steps);
            userGName = "5 x (D - W)";
            userGData = 5.0f * (d - W);
            userBName = "t";
            userBData = parameter;
            userPName = "midpoints";
            userPData = float(_LastMidpoints);
        }
    }
    return parameter;
}
