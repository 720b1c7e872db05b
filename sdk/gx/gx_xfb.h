// The display copy's encoding of one row, on the widest vector unit the host
// has.
#pragma once
#include "types.h"

// Encodes the pixel pairs of a row of wd embedded frame buffer words (the odd
// last pixel pairs with itself) into Y Cb Y Cr bytes at out, for the pairs
// that start below limit: the bytes of GXHostEncodeXfbPair, pair by pair.
void gxEncodeXfbRow(const u32* row, u32 wd, u32 limit, u8* out);
