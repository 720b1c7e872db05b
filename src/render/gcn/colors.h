// Float colours to the console's 8-bit colour.
#pragma once

#include "core/Point.h"
#include "gx/gx.h"

// The integer part of 255·v, low byte (2.0 gives 254, the low byte of 510).
// The integer saturates at the int32 range and NaN gives 0, so no input makes
// the conversion undefined; values in 0..1 are as plain truncation gives them.
unsigned char toGXByte(float v);
// v clamped to 0..1; NaN gives 0.
float clamp01(float v);

// Not clamped: (255·r, 255·g, 255·b, 255).
GXColor toGXColor(const ePoint3& c);
// Not clamped: all four components.
GXColor toGXColor(const ePoint4& c);
// Each component clamped to 0..1 first.
GXColor toGXColor01(const ePoint4& c);
