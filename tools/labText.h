// Numbers in the text of the lab tools (probedemo, herolab): rounded to
// three decimals, with no negative zero, so that the text is the same on
// every host.
#pragma once

#include "core/Point.h"
#include "core/Quat.h"

#include <cmath>
#include <cstdio>
#include <string>

inline double shown(float v)
{
    const double r = std::round(double(v) * 1000.0) / 1000.0;
    return r == 0.0 ? 0.0 : r;
}

// One number, "x".
inline std::string decimal(float v)
{
    char s[32];
    std::snprintf(s, sizeof s, "%.3f", shown(v));
    return s;
}

// "(x y z)".
inline std::string point(const ePoint3& p)
{
    char s[96];
    std::snprintf(s, sizeof s, "(%.3f %.3f %.3f)", shown(p.x), shown(p.y), shown(p.z));
    return s;
}

// The heading of an actor's forward axis (local -y) in degrees
// counter-clockwise from +x, turned as the engine turns its moves.
inline double yawDegrees(const eQuat& rotation)
{
    const ePoint3 forward = rotation * ePoint3(0, -1, 0);
    const double yaw = std::atan2(double(forward.y), double(forward.x)) * 180.0 / 3.14159265358979323846;
    return std::round(yaw * 1000.0) / 1000.0 == 0.0 ? 0.0 : std::round(yaw * 1000.0) / 1000.0;
}
