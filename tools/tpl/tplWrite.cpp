/*
 * Turns RGBA pictures into tiled RGB5A3 texels and packs finished images into one palette file in
 * memory. encodeRgb5a3 converts each pixel through rgb5a3Texel, and writePalette lays out the
 * header, the entry table and the texel data, then parses its own result before reporting success.
 * Multi-byte values are copied in host byte order.
 */
#include "tpl/tplWrite.h"

#include "gx/gx.h"
#include "tpl/tplFile.h"

#include <cstring>

namespace {

// Adding 127 before the division rounds to nearest: alpha 237 with max 7 gives 1786 / 255 = 7, but
// 236 gives 1779 / 255 = 6, so 237 is the lowest alpha stored as opaque.
uint32_t quantise(uint32_t v, uint32_t max)
{
    return (v * max + 127) / 255;
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    std::memcpy(&out[at], &v, 4);
}

void put16(std::vector<uint8_t>& out, size_t at, uint16_t v)
{
    std::memcpy(&out[at], &v, 2);
}

} // namespace

uint16_t rgb5a3Texel(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const uint32_t a3 = quantise(a, 7);
    if (a3 == 7)
        return uint16_t(0x8000 | quantise(r, 31) << 10 | quantise(g, 31) << 5 | quantise(b, 31));
    return uint16_t(a3 << 12 | quantise(r, 15) << 8 | quantise(g, 15) << 4 | quantise(b, 15));
}

TplImage encodeRgb5a3(int width, int height, const std::vector<uint8_t>& rgba)
{
    TplImage im;
    im.width = uint16_t(width);
    im.height = uint16_t(height);
    im.format = GX_TF_RGB5A3;
    im.texels.assign(GXGetTexBufferSize(im.width, im.height, GX_TF_RGB5A3, GX_FALSE, 0), 0);
    const int tilesX = (width + 3) / 4;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            // A tile takes 32 bytes. At width 6 there are 2 tiles a row, so pixel (5, 1) falls in
            // tile 1, at byte 32 + (4 + 1) * 2 = 42.
            const size_t tile = size_t(y / 4) * tilesX + x / 4;
            put16(im.texels, tile * 32 + size_t((y % 4) * 4 + x % 4) * 2, rgb5a3Texel(p[0], p[1], p[2], p[3]));
        }
    }
    return im;
}

bool writePalette(const std::vector<TplImage>& images, std::vector<uint8_t>& out, std::string& error)
{
    if (images.empty() || images.size() > TPL_FILE_MAX_IMAGES) {
        error = "a palette holds 1 to " + std::to_string(TPL_FILE_MAX_IMAGES) + " images";
        return false;
    }
    const size_t tableEnd = TPL_FILE_HEADER_SIZE + images.size() * TPL_FILE_ENTRY_SIZE;
    size_t at = (tableEnd + 31) & ~size_t(31);
    std::vector<size_t> offsets;
    for (const TplImage& im : images) {
        offsets.push_back(at);
        at += (im.texels.size() + 31) & ~size_t(31);
    }
    // Checked before any offset is narrowed to the table's 32-bit fields.
    if (at > 0xFFFFFFFFu) {
        error = "the images are too large for a palette file";
        return false;
    }
    out.assign(at, 0);
    std::memcpy(out.data(), "PTPL", 4);
    put32(out, 4, TPL_FILE_VERSION);
    put32(out, 8, uint32_t(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        const TplImage& im = images[i];
        const size_t e = TPL_FILE_HEADER_SIZE + i * TPL_FILE_ENTRY_SIZE;
        put16(out, e, im.width);
        put16(out, e + 2, im.height);
        put32(out, e + 4, im.format);
        put32(out, e + 8, uint32_t(offsets[i]));
        put32(out, e + 12, uint32_t(im.texels.size()));
        // An empty last image has an offset equal to the file's size, which must not be indexed.
        if (!im.texels.empty())
            std::memcpy(&out[offsets[i]], im.texels.data(), im.texels.size());
    }
    // The reader's own check: what is written here is what it accepts.
    std::vector<TPLFileImage> parsed;
    if (const char* why = TPLParseFile(out.data(), uint32_t(out.size()), parsed)) {
        error = why;
        out.clear();
        return false;
    }
    return true;
}
