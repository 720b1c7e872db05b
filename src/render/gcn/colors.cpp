/*
 * Turns float colours into 8-bit ones channel by channel, wrapping modulo 256 unless the caller
 * takes the path that clamps first.
 */
#include "render/gcn/colors.h"

#include <cstdint>

unsigned char toGXByte(float v)
{
    const float f = 255.0f * v;
    int32_t i;
    if (!(f == f))
        i = 0;
    else if (f >= 2147483648.0f)
        i = INT32_MAX;
    else if (f <= -2147483648.0f)
        i = INT32_MIN;
    else
        i = static_cast<int32_t>(f);
    return static_cast<unsigned char>(static_cast<uint32_t>(i));
}

float clamp01(float v)
{
    // Negated so that NaN, which fails every ordered comparison, also lands here.
    if (!(v > 0.0f))
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

GXColor toGXColor(const ePoint3& c)
{
    return {toGXByte(c.x), toGXByte(c.y), toGXByte(c.z), 255};
}

GXColor toGXColor(const ePoint4& c)
{
    return {toGXByte(c.x), toGXByte(c.y), toGXByte(c.z), toGXByte(c.w)};
}

GXColor toGXColor01(const ePoint4& c)
{
    return toGXColor(ePoint4(clamp01(c.x), clamp01(c.y), clamp01(c.z), clamp01(c.w)));
}
