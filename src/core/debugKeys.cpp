/*
 * Accessors over eApplication's counters; masking with 255 keeps every index in range, so key 256
 * uses counter 0.
 */
#include "core/debugKeys.h"

#include "core/Application.h"

bool eisKeyToggled(int key) { return (eApplication::_KeyToggleCount[key & 255] & 1) != 0; }

unsigned char egetKeyToggleCount(int key) { return eApplication::_KeyToggleCount[key & 255]; }

void esetKeyToggleCount(int key, unsigned char count) { eApplication::_KeyToggleCount[key & 255] = count; }
