#include "core/debugKeys.h"

namespace {
// All 0 at start. The application object keeps these as its key toggle table.
unsigned char keyToggleCount[256];
} // namespace

bool eisKeyToggled(int key) { return (keyToggleCount[key & 255] & 1) != 0; }

unsigned char egetKeyToggleCount(int key) { return keyToggleCount[key & 255]; }

void esetKeyToggleCount(int key, unsigned char count) { keyToggleCount[key & 255] = count; }
