// Numbers in the text of the lab tools (probedemo, herolab): rounded to
// three decimals, with no negative zero, so that the text is the same on
// every host.
#pragma once

#include "core/Point.h"

#include <cmath>
#include <cstdio>
#include <string>

inline double shown(float v)
{
    const double r = std::round(double(v) * 1000.0) / 1000.0;
    return r == 0.0 ? 0.0 : r;
}

// "(x y z)".
inline std::string point(const ePoint3& p)
{
    char s[96];
    std::snprintf(s, sizeof s, "(%.3f %.3f %.3f)", shown(p.x), shown(p.y), shown(p.z));
    return s;
}
