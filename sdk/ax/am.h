// AM module of the console stand-in: the auxiliary-RAM manager. It hands out
// the block given to AMInit linearly, in whole 32-byte units, and keeps a
// block of silence at its start.
#pragma once
#include "types.h"

// Bytes of silence reserved at the start of the block: zero ADPCM frames,
// which decode to zero whatever the decoder's coefficients.
#define AM_ZERO_BUFFER_SIZE 256
// Entries of the manager's table of placed blocks.
#define AM_MAX_ENTRIES 1024

// Resets the manager over aramBytes of auxiliary RAM from aramBase; whatever
// was placed before is forgotten, and the block of silence is written again.
void AMInit(u32 aramBase, u32 aramBytes);
// Copies length bytes (rounded up to whole 32-byte units; the bytes past
// length are zero) into the next free space and returns its auxiliary-RAM
// byte address once the copy is done. 0 when the block or the table is full,
// or before AMInit.
u32 AMPushData(void* buffer, u32 length);
// Auxiliary-RAM byte address of the block of silence.
u32 AMGetZeroBuffer(void);

// ---- Host side ----
// Bytes of the block in use (the silence included), and blocks placed.
u32 AMHostUsed(void);
u32 AMHostEntries(void);
