// Screen quads: drawSprite2D, one textured quad in screen coordinates (the
// loading screen uses it).
#pragma once

// One triangle strip of four vertices at depth 0: (x, y) with (s0, t0),
// (x + w, y) with (s1, t0), (x, y + h) with (s0, t1), (x + w, y + h) with
// (s1, t1); in whatever projection, material and colour the caller set.
void drawSprite2D(float x, float y, float w, float h, float s0, float t0, float s1, float t1);
