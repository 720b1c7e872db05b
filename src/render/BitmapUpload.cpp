// eBitmap to and from the console's texture layouts, and the tile swizzles.
#include "render/Bitmap.h"

#include "core/Logf.h"
#include "os/os.h"

#include <algorithm>
#include <cstring>

namespace {

// The largest side the upload takes (isValid's largest).
constexpr int kMaxSide = 2048;
constexpr int kTableBytes = 2 * 256 * 2;

// A small number per upload; wraps before it gets wide and skips 0, which
// means "not uploaded".
unsigned g_lastHandle = 0;

unsigned nextHandle()
{
    g_lastHandle = g_lastHandle >= 0xffff ? 1 : g_lastHandle + 1;
    return g_lastHandle;
}

// RGBA8: 4x4 tiles of 64 bytes, alpha and red of the 16 texels row by row,
// then green and blue. rowBytes is the source row length (the data width).
template <bool Opaque>
void tileRGBA8(unsigned char* dst, const unsigned char* src, int width, int height, size_t rowBytes)
{
    for (int ty = 0; ty < height / 4; ++ty)
        for (int tx = 0; tx < width / 4; ++tx, dst += 64)
            for (int y = 0; y < 4; ++y) {
                const unsigned char* s = src + (size_t)(ty * 4 + y) * rowBytes + (size_t)tx * 16;
                unsigned char* ar = dst + y * 8;
                unsigned char* gb = ar + 32;
                for (int x = 0; x < 4; ++x, s += 4) {
                    ar[2 * x] = Opaque ? 255 : s[3];
                    ar[2 * x + 1] = s[0];
                    gb[2 * x] = s[1];
                    gb[2 * x + 1] = s[2];
                }
            }
}

void untileRGBA8(unsigned char* dst, const unsigned char* src, int width, int height)
{
    size_t rowBytes = (size_t)width * 4;
    for (int ty = 0; ty < height / 4; ++ty)
        for (int tx = 0; tx < width / 4; ++tx, src += 64)
            for (int y = 0; y < 4; ++y) {
                unsigned char* d = dst + (size_t)(ty * 4 + y) * rowBytes + (size_t)tx * 16;
                const unsigned char* ar = src + y * 8;
                const unsigned char* gb = ar + 32;
                for (int x = 0; x < 4; ++x, d += 4) {
                    d[0] = ar[2 * x + 1];
                    d[1] = gb[2 * x];
                    d[2] = gb[2 * x + 1];
                    d[3] = ar[2 * x];
                }
            }
}

// Tiles of four rows of 8 bytes, tiles row by row: C8 (8 x 4 texels) and
// 16-bit texels (4 x 4). Either direction: the row image, rowBytes a row, is
// read or written.
template <bool ToTiles>
void copyTiles(unsigned char* tiles, unsigned char* rows, int tilesX, int tilesY, size_t rowBytes)
{
    constexpr int kRowPart = 8, kTileRows = 4;
    for (int ty = 0; ty < tilesY; ++ty)
        for (int tx = 0; tx < tilesX; ++tx)
            for (int y = 0; y < kTileRows; ++y, tiles += kRowPart) {
                unsigned char* r = rows + (size_t)(ty * kTileRows + y) * rowBytes + (size_t)tx * kRowPart;
                if (ToTiles)
                    std::memcpy(tiles, r, kRowPart);
                else
                    std::memcpy(r, tiles, kRowPart);
            }
}

// The four 2-bit fields of an index byte in reverse order.
inline unsigned char reverseFields(unsigned char b)
{
    return (unsigned char)((b & 3) << 6 | (b & 0x0c) << 2 | (b & 0x30) >> 2 | b >> 6);
}

// DXT1 blocks between file order (blocks row by row, colours little-endian,
// the first texel of a row in the low bits) and console order (2x2 groups of
// blocks top-left, top-right, bottom-left, bottom-right; colours big-endian;
// the first texel in the high bits). The byte changes undo themselves, so one
// routine serves both ways.
template <bool ToConsole>
void reorderCmpr(unsigned char* console, unsigned char* file, int width, int height, int fileBlocksX)
{
    for (int gy = 0; gy < height / 8; ++gy)
        for (int gx = 0; gx < width / 8; ++gx)
            for (int k = 0; k < 4; ++k, console += 8) {
                int bx = gx * 2 + (k & 1), by = gy * 2 + (k >> 1);
                unsigned char* f = file + ((size_t)by * fileBlocksX + bx) * 8;
                unsigned char* d = ToConsole ? console : f;
                const unsigned char* s = ToConsole ? f : console;
                d[0] = s[1];
                d[1] = s[0];
                d[2] = s[3];
                d[3] = s[2];
                for (int i = 4; i < 8; ++i)
                    d[i] = reverseFields(s[i]);
            }
}

bool startsWithAny(const eString& name, std::initializer_list<const char*> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const char* p) { return name.startsWith(p); });
}

} // namespace

void gcnSwizzleRGBA8(unsigned char* dst, const unsigned char* src, int width, int height)
{
    tileRGBA8<false>(dst, src, width, height, (size_t)width * 4);
}

void gcnSwizzle16(unsigned char* dst, const unsigned char* src, int width, int height)
{
    // A row of a 4x4 tile of 2-byte texels is 8 bytes, as in C8's 8x4 tiles.
    copyTiles<true>(dst, const_cast<unsigned char*>(src), width / 4, height / 4, (size_t)width * 2);
}

// Whole tiles only: a size that is not a multiple of the tile would make the
// console read past the data, so it is refused.
static void requireTiles(const eBitmap& b, int tw, int th)
{
    if (b.width % tw || b.height % th)
        errorf("%s: %s size %ix%i is not a whole number of %ix%i tiles", *b.name, b.getTypeName(), b.width, b.height,
               tw, th);
}

void eBitmap::upload()
{
    if (texObjects)
        return;
    // What the layouts below read must lie inside the pixel buffer (at least
    // getImageSize() bytes, rows of the data width).
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        errorf("%s: cannot upload a bitmap of %ix%i", *name, width, height);
    if (width > dataWidth || height > dataHeight)
        errorf("%s: size %ix%i exceeds the pixel data's %ix%i", *name, width, height, dataWidth, dataHeight);
    if (!pixels || (hasPalette() && !palette))
        errorf("%s: no pixel data to upload", *name);
    if (bytesPerPixel(format) == 0 && format != CMPR)
        errorf("%s: cannot upload format %i", *name, (int)format);

    if ((format == RGBA8 || format == RGBX8) && startsWithAny(name, {"misc", "particle"}) && width * height >= 4096)
        convertTo(format == RGBA8 ? PAL8_RGBA8 : PAL8_RGBX8);

    auto* con = new eBitmapConsole;
    size_t bytes = 0;
    unsigned char* tiled = nullptr;
    if (format == CMPR) {
        if (width < 8 || height < 8)
            errorf("%s: at least 8x8 required", *name);
        requireTiles(*this, 8, 8);
        if (dataWidth % 4)
            errorf("%s: CMPR data width %i is not a whole number of blocks", *name, dataWidth);
        bytes = (size_t)width * height / 2;
        tiled = allocBuffer(bytes);
        reorderCmpr<true>(tiled, pixels, width, height, dataWidth / 4);
        GXInitTexObj(&con->tex[0], tiled, (u16)width, (u16)height, GX_TF_CMPR, GX_REPEAT, GX_REPEAT, GX_FALSE);
    } else if (hasPalette()) {
        if (width < 8 || height < 4)
            scale(std::max(8, width), std::max(4, height));
        requireTiles(*this, 8, 4);
        bytes = (size_t)width * height;
        tiled = allocBuffer(bytes);
        copyTiles<true>(tiled, pixels, width / 8, height / 4, (size_t)dataWidth);
        if (format == PAL8_RGBX8)
            for (int i = 0; i < 256; ++i)
                palette[i * 4 + 3] = 255;
        // Two IA8 palettes: intensity in the low byte, alpha in the high one.
        // Stored as 16-bit values, as the graphics processor reads them.
        con->tables = reinterpret_cast<uint16_t*>(allocBuffer(kTableBytes));
        for (int i = 0; i < 256; ++i) {
            const unsigned char* p = palette + i * 4;
            con->tables[i] = (uint16_t)(p[1] << 8 | p[0]);
            con->tables[256 + i] = (uint16_t)(p[3] << 8 | p[2]);
        }
        freeBuffer(palette);
        palette = nullptr;
        DCFlushRange(con->tables, kTableBytes);
        for (int k = 0; k < 2; ++k) {
            GXInitTlutObj(&con->tlut[k], con->tables + 256 * k, GX_TL_IA8, 256);
            GXInitTexObjCI(&con->tex[k], tiled, (u16)width, (u16)height, GX_TF_C8, GX_REPEAT, GX_REPEAT, GX_FALSE,
                           k == 0 ? GX_TLUT0 : GX_TLUT1);
        }
    } else {
        if (width < 4 || height < 4)
            scale(std::max(4, width), std::max(4, height));
        if (format == RGB8)
            convertTo(RGBX8);
        requireTiles(*this, 4, 4);
        bytes = (size_t)width * height * 4;
        tiled = allocBuffer(bytes);
        if (format == RGBX8)
            tileRGBA8<true>(tiled, pixels, width, height, (size_t)dataWidth * 4);
        else
            tileRGBA8<false>(tiled, pixels, width, height, (size_t)dataWidth * 4);
        GXInitTexObj(&con->tex[0], tiled, (u16)width, (u16)height, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    }
    // The tiled buffer holds exactly the image; the data size follows it.
    freeBuffer(pixels);
    pixels = tiled;
    dataWidth = width;
    dataHeight = height;
    DCFlushRange(pixels, (u32)bytes);
    con->handle = nextHandle();
    texObjects = con;
    uploaded = true;
}

void eBitmap::unload()
{
    if (!texObjects)
        return;
    size_t texels = (size_t)width * height;
    unsigned char* rows;
    if (format == CMPR) {
        rows = allocBuffer(texels / 2);
        reorderCmpr<false>(pixels, rows, width, height, width / 4);
    } else if (hasPalette()) {
        rows = allocBuffer(texels);
        copyTiles<false>(pixels, rows, width / 8, height / 4, (size_t)width);
        palette = allocBuffer(kPaletteSize);
        const uint16_t* t = texObjects->tables;
        for (int i = 0; i < 256; ++i) {
            unsigned char* p = palette + i * 4;
            p[0] = (unsigned char)t[i];
            p[1] = (unsigned char)(t[i] >> 8);
            p[2] = (unsigned char)t[256 + i];
            p[3] = (unsigned char)(t[256 + i] >> 8);
        }
    } else {
        rows = allocBuffer(texels * 4);
        untileRGBA8(rows, pixels, width, height);
    }
    freeBuffer(pixels);
    pixels = rows;
    freeBuffer(texObjects->tables);
    delete texObjects;
    texObjects = nullptr;
    uploaded = false;
}
