// Pictures for the tools: PNG (any kind libpng reads) or binary PPM in, as
// rows of red, green, blue, alpha bytes; RGBA PNG out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // width × height × 4, rows from the top
};

// False with a message in error when the file cannot be read as a picture.
bool readImage(const std::string& path, Image& out, std::string& error);
bool writePng(const std::string& path, const Image& image, std::string& error);
