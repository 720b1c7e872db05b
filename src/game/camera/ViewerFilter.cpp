/*
 * Splits the eye's offset from the centre into distance, yaw and pitch, moves the stored three
 * towards them by limited steps, and rebuilds the eye from the stored values. That state lasts
 * between calls, so restart must come before a filter call that should jump rather than glide.
 */
#include "game/camera/ViewerFilter.h"

#include "core/cameraMath.h"

#include <cmath>
#include <cstdint>

namespace {

// 16-bit angle units: 65,536 to a turn.
constexpr float kToAngle16 = 10430.378f;
constexpr float kFromAngle16 = 2.0f * 3.14159265f / 65536.0f;
// The angle step: 10 degrees per scene time unit.
constexpr float kAngleRate = 0.1745329f;

int16_t toAngle16(float radians)
{
    return int16_t(int32_t(radians * kToAngle16));
}

// The stored angle moved towards the new one by at most |step| units, the
// short way round.
float stepAngle(float stored, float target, int16_t step)
{
    const uint16_t from = uint16_t(toAngle16(stored));
    const uint16_t to = uint16_t(toAngle16(target));
    // The 16-bit wrap picks the short way: from 65,000 to 500 gives 1,036, not -64,500.
    const int16_t diff = int16_t(uint16_t(to - from));
    const int limit = std::abs(int(step));
    uint16_t result;
    if (std::abs(int(diff)) < limit)
        result = to;
    else
        result = uint16_t(diff > 0 ? from + limit : from - limit);
    return float(int16_t(result)) * kFromAngle16;
}

} // namespace

void eViewerFilter::restart(const ePoint3&, const ePoint3&)
{
    firstCall = true;
}

void eViewerFilter::filter(ePoint3& out, const ePoint3& eye, const ePoint3& centre, float dt, int)
{
    const ePoint3 v = eye - centre;
    const float d = v.length();
    const float newYaw = std::atan2(v.y, v.x);
    const float newPitch = computePitch(v);
    if (firstCall) {
        distance = d;
        yaw = newYaw;
        pitch = newPitch;
        firstCall = false;
    }

    const float step = std::fabs(40000.0f * dt);
    const float gap = d - distance;
    // A gap smaller than the step is closed exactly, so the distance cannot overshoot.
    if (std::fabs(gap) < step)
        distance = d;
    else
        distance += gap > 0.0f ? step : -step;
    if (distance < 0.0f)
        distance = 0.0f;

    const int16_t m = toAngle16(kAngleRate * dt);
    // At dt = 1 the step is 1,820 units. When it truncates to 0, yaw and pitch hold still while
    // the distance still moves.
    if (m != 0) {
        yaw = stepAngle(yaw, newYaw, m);
        pitch = stepAngle(pitch, newPitch, m);
    }

    const float c = distance * std::cos(pitch);
    out = centre + ePoint3(c * std::cos(yaw), c * std::sin(yaw), distance * std::sin(pitch));
}
