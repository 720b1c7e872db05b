// Pictures for the tools: PNG (any kind libpng reads) or binary PPM in, as
// rows of red, green, blue, alpha bytes; RGBA PNG out.
#pragma once

#include <cmath>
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

// A colour of a painted picture, each channel 0 to 1.
struct Rgba {
    float r, g, b, a = 1.0f;
};

// A picture of w × h whose every pixel colour(x, y) gives, channels clamped
// to 0 to 1 and rounded to bytes.
template <class F>
Image paintImage(int w, int h, F colour)
{
    Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(size_t(w) * h * 4);
    const auto byte = [](float v) { return uint8_t(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba c = colour(x, y);
            uint8_t* p = &img.rgba[(size_t(y) * w + x) * 4];
            p[0] = byte(c.r);
            p[1] = byte(c.g);
            p[2] = byte(c.b);
            p[3] = byte(c.a);
        }
    return img;
}

// One picture of an art tool's list for ebtool: the PNG file written, the
// texture format and the name the game loads it by.
struct ListedPicture {
    std::string file;
    Image image;
    std::string format;
    std::string name;
};

// Writes every picture as OUT/<file> and the list OUT/<listName> of lines
// "file format name"; false with a message in error when a file is not
// written.
bool writePictureList(const std::string& out, const std::string& listName, const std::vector<ListedPicture>& pictures,
                      std::string& error);
