#include "platform/debugHooks.h"

void glePrintf(int, int, const char*, ...) {}
