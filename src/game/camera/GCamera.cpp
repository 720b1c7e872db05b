/*
 * Finds where a function along a closed spline crosses zero, starting from a known parameter. A
 * walk in steps brackets the sign change, halving narrows it, and each parameter goes through the
 * wrap so the seam is crossed like any other place. The plane search is the same walk fed with the
 * distance along the tangent.
 */
#include "game/camera/GCamera.h"

#include "scene/BezierSpline.h"

#include <algorithm>
#include <cmath>

// ---- the search along closed paths

float cyclicWrap(float x)
{
    if (x < 0.0f) {
        x += 1.0f;
        // A tiny negative x rounds to 1: that is the seam, 0.
        if (x >= 1.0f)
            x = 0.0f;
    } else if (x >= 1.0f) {
        // One turn only: 1.05 becomes 0.05, but 2.3 would stay outside the range, so callers keep
        // steps below a turn.
        x -= 1.0f;
    }
    return x;
}

float planeDistFunc(float t, const void* p, eSpline3D* s)
{
    const ePoint3& point = *static_cast<const ePoint3*>(p);
    const ePoint3 P = s->getValue(t);
    ePoint3 n = s->derivative(t);
    n.lengthUnify();
    return n * (point - P);
}

void cyclicSplinePlaneIntegrateGeneric(float& t, eBezierSplineNode* node, const void* ctx,
                                       float (*f)(float, const void*, eSpline3D*), float tolerance)
{
    eSpline3D* s = node ? node->getPath() : nullptr;
    if (!s)
        return;
    const float L = s->length;
    const float F = f(t, ctx, s);
    // Nothing to walk towards.
    if (!std::isfinite(F))
        return;
    // The step from the function's own value makes a warm start short.
    float step;
    if (L < 100.0f)
        step = 0.1f;
    else if (std::fabs(F) < 1.0f)
        step = 1.0f / L;
    else
        step = std::min(std::fabs(F) / L, 0.2f);
    // A positive value means the zero lies ahead, so f must fall as t rises through it.
    if (F < 0.0f)
        step = -step;

    float prev = t, cur = t, vp = F;
    bool bracketed = false;
    for (int i = 0; i < 200; ++i) {
        const float v = f(cur = cyclicWrap(cur + step), ctx, s);
        // Written as a negation so that a zero or a NaN ends the walk too.
        if (!(vp * v > 0.0f)) {
            bracketed = true;
            break;
        }
        prev = cur;
        vp = v;
    }
    if (!bracketed)
        return;

    for (int i = 0; i < 51; ++i) {
        float mid;
        // Ends half a turn or more apart straddle the seam: 0.95 and 0.05 give 0, not 0.5.
        if (std::fabs(cur - prev) < 0.5f)
            mid = (prev + cur) / 2.0f;
        else if (prev > 0.5f)
            mid = ((prev - 1.0f) + cur) / 2.0f;
        else
            mid = (prev + (cur - 1.0f)) / 2.0f;
        mid = cyclicWrap(mid);
        // The floats between the ends are used up, so this is taken even above the tolerance.
        if (mid == prev || mid == cur) {
            t = mid;
            return;
        }
        const float v = f(mid, ctx, s);
        if (std::fabs(v) < tolerance) {
            t = mid;
            return;
        }
        if (v * vp < 0.0f) {
            cur = mid;
        } else {
            prev = mid;
            vp = v;
        }
    }
}

void cyclicSplinePlaneIntegrate(float& t, eBezierSplineNode* node, const ePoint3& p, float tolerance)
{
    cyclicSplinePlaneIntegrateGeneric(t, node, &p, planeDistFunc, tolerance);
}
