/*
 * Empty weak bodies let callers link without any drawing or level code; a strong definition of the
 * same function elsewhere replaces its stub at link time.
 */
#include "platform/debugHooks.h"

#define HOOK __attribute__((weak))

HOOK void glePrintf(int, int, const char*, ...) {}
HOOK void gleText(int, int, const char*) {}
HOOK void glutBitmapTextXY(int, int, const char*, ...) {}

HOOK void glePivot(float) {}
HOOK void gleSphere(const ePoint3&, float, bool) {}
HOOK void gleLine(const ePoint3&, const ePoint3&) {}
HOOK void gleArrow(const ePoint3&, const ePoint3&) {}
HOOK void gleBox(const eBox3&, bool) {}

HOOK void pim3_init() {}
HOOK void reloadTextures(bool) {}
HOOK void pim3_postBegin() {}
HOOK void pim3_preCreateWSGroup(eScene*) {}
