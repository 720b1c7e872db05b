// A small DXT1 (the console's CMPR source layout) encoder for the texture
// tool: 4x4 blocks of 8 bytes, row by row; two little-endian RGB565 colours,
// then four index bytes with the first texel in the lowest two bits. Texels
// with alpha below 128 become the transparent colour.
#pragma once

#include "image.h"

// Width and height must be multiples of 4.
std::vector<uint8_t> encodeDxt1(const Image& image);
