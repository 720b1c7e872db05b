// Where an edge, already cut to a cylinder's height span, passes through the
// cylinder's side: the side contacts of the cylinder-triangle tests.
#pragma once

#include "core/Point.h"

// The cylinder's axis is the z axis; it has the given radius and height
// about the mid-height mid. Returns how many crossings of the edge a-b with
// the side were accepted (0, 1 or 2): the first in first, the second in
// second. Both may be written when not accepted.
int roll_edge_(ePoint3& first, ePoint3& second, const ePoint3& a, const ePoint3& b, const float& radius,
               const float& height, float mid);
