// Writing texture palette files for the stand-in's TPL module (the layout is
// in sdk/tpl/tplFile.h). Used by tpltool, the tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TplImage {
    uint16_t width = 0, height = 0;
    uint32_t format = 0;           // a GX texture format without a colour table
    std::vector<uint8_t> texels;   // that format's tiled layout, GXGetTexBufferSize bytes
};

// One RGB5A3 texel of a colour: opaque (1, red, green, blue in 5 bits each)
// when the alpha rounds to 7 of 7, else 0, alpha in 3 bits, then red, green
// and blue in 4 bits each; every field rounded to nearest.
uint16_t rgb5a3Texel(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// A picture (width × height × 4 bytes: red, green, blue, alpha, rows from the
// top; 1 to 1,024 pixels a side) as RGB5A3 texels in 4 × 4 tiles, 16-bit
// texels in host order, the tiles' texels past the picture zero.
TplImage encodeRgb5a3(int width, int height, const std::vector<uint8_t>& rgba);

// The file of the images, in order, texels 32-byte aligned after the table.
// False with a reason when the images do not make a palette file.
bool writePalette(const std::vector<TplImage>& images, std::vector<uint8_t>& out, std::string& error);
