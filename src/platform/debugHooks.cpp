#include "platform/debugHooks.h"

void glePrintf(int, int, const char*, ...) {}

void gleText(int, int, const char*) {}

void glutBitmapTextXY(int, int, const char*, ...) {}
