// Debug key toggles: 256 byte counters, indexed by the key code's low byte; a
// key is toggled on while its counter is odd. The developer key handler and
// the script gadget Key change them; drawing, dumps and statistics test fixed
// key numbers.
#pragma once

bool eisKeyToggled(int key);
unsigned char egetKeyToggleCount(int key);
void esetKeyToggleCount(int key, unsigned char count);
