// Debug drawing hooks of the engine's developer builds; they show nothing on
// this console, so callers may format freely.
#pragma once

// Debug text at a screen position.
void glePrintf(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Debug text at a screen position, as it is.
void gleText(int x, int y, const char* text);
// Text of the statistics overlay at a screen position.
void glutBitmapTextXY(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
