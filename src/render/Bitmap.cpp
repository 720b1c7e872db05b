/*
 * Holds an image and its optional palette, moves them through archives, converts them between
 * formats and resizes them. The pixel buffer covers dataWidth by dataHeight, which can be larger
 * than the visible width by height. serialize, clone, convertTo and scale call unload before they
 * touch the buffers, so that they work on the file layout. Loading by name turns a picture's name
 * into the path of a compiled archive and takes the bitmap at its root. eCheckerboard fills the
 * buffers that the base constructor allocates.
 */
#include "render/Bitmap.h"

#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/fileio.h"
#include "render/Quantizer.h"
#include "render/Texture.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <strings.h>

E_REGISTER_CLASS(eBitmap, 0x1001, eRefCounter, &eObject::handler)

int eBitmap::_InstanceCount = 0;

namespace {

// Palettes are written with every entry from the file or the quantizer, so
// a fresh one never shows stale bytes.
constexpr size_t kPaletteBytes = eBitmap::kPaletteSize;

bool knownFormat(eBitmap::BitmapFormat f)
{
    // serialize asks this before it sizes a buffer. bytesPerPixel gives 0 for a number it does not
    // know, so without the test such a record would pass as an empty image.
    switch (f) {
    case eBitmap::RGBA8:
    case eBitmap::RGB8:
    case eBitmap::PAL8_RGBA8:
    case eBitmap::PAL8_RGBX8:
    case eBitmap::RGBX8:
    case eBitmap::PAL8_RGBA8_IDTEX8:
    case eBitmap::PAL8_RGBX8_IDTEX8:
    case eBitmap::RGBA8_SWIZZLED:
    case eBitmap::RGBX8_SWIZZLED:
    case eBitmap::PAL8_UNNAMED_46:
    case eBitmap::PAL8_UNNAMED_47:
    case eBitmap::CMPR:
        return true;
    }
    return false;
}

// The image size of a format at a data size, wide enough to tell an
// impossible size from a real one.
uint64_t imageBytes(eBitmap::BitmapFormat f, int64_t dataWidth, int64_t dataHeight)
{
    // A side of zero or less makes an empty image; cast to unsigned, a negative side would turn
    // into a huge one.
    if (dataWidth <= 0 || dataHeight <= 0)
        return 0;
    // Two 31-bit sides multiply to less than 2^62, so even at 4 bytes a texel the result fits in
    // 64 bits.
    const uint64_t texels = uint64_t(dataWidth) * uint64_t(dataHeight);
    // CMPR takes half a byte per texel, which bytesPerPixel cannot express: 64 by 64 texels make
    // 2,048 bytes.
    if (f == eBitmap::CMPR)
        return texels / 2;
    return texels * unsigned(eBitmap::bytesPerPixel(f));
}

} // namespace

unsigned char* eBitmap::allocBuffer(size_t bytes)
{
    // 32 bytes is the console's cache line and the alignment its graphics chip needs for textures.
    // Memory from here has to go back through freeBuffer, since aligned new needs the matching
    // aligned delete.
    return static_cast<unsigned char*>(::operator new(bytes ? bytes : 1, std::align_val_t(32)));
}

void eBitmap::freeBuffer(void* buffer)
{
    if (buffer)
        ::operator delete(buffer, std::align_val_t(32));
}

eBitmap::eBitmap()
{
    ++_InstanceCount;
}

eBitmap::eBitmap(int w, int h, BitmapFormat f) : width(w), height(h), dataWidth(w), dataHeight(h), format(f)
{
    ++_InstanceCount;
    const uint64_t size = imageBytes(f, w, h);
    // Tested on the 64-bit size before it is narrowed: RGBA8 at 32768 by 16384 comes to 0x80000000
    // bytes and is refused. The buffers allocated below are not filled, so whoever creates the
    // bitmap must write them before reading.
    if (size > 0x7FFFFFFFu)
        errorf("eBitmap: a %ix%i bitmap of format %i is too large.", w, h, int(f));
    pixels = allocBuffer(size_t(size));
    if (hasPalette(f))
        palette = allocBuffer(kPaletteBytes);
}

eBitmap::~eBitmap()
{
    --_InstanceCount;
    unload();
    freeData();
}

void eBitmap::freeData()
{
    // The sizes and the format stay as they were. Null pointers make a second call harmless and
    // let the other methods see that there is no image.
    freeBuffer(pixels);
    freeBuffer(palette);
    pixels = nullptr;
    palette = nullptr;
}

int eBitmap::bytesPerPixel(BitmapFormat f)
{
    switch (f) {
    case RGBA8:
    case RGBX8:
    case RGBA8_SWIZZLED:
    case RGBX8_SWIZZLED:
        return 4;
    case RGB8:
        return 3;
    case PAL8_RGBA8:
    case PAL8_RGBX8:
    case PAL8_RGBA8_IDTEX8:
    case PAL8_RGBX8_IDTEX8:
    case PAL8_UNNAMED_46:
    case PAL8_UNNAMED_47:
        return 1;
    case CMPR:
        // No whole number of bytes fits a CMPR texel; imageBytes handles the format apart and
        // scale refuses it.
        return 0;
    }
    return 0;
}

const char* eBitmap::typeName(BitmapFormat f)
{
    switch (f) {
    case RGBA8:
        return "RGBA8";
    case RGB8:
        return "RGB8";
    case PAL8_RGBA8:
        return "PAL8_RGBA8";
    case PAL8_RGBX8:
        return "PAL8_RGBX8";
    case RGBX8:
        return "RGBX8";
    case PAL8_RGBA8_IDTEX8:
        return "PAL8_RGBA8_IDTEX8";
    case PAL8_RGBX8_IDTEX8:
        return "PAL8_RGBX8_IDTEX8";
    case RGBA8_SWIZZLED:
        return "RGBA8_SWIZZLED";
    case RGBX8_SWIZZLED:
        return "RGBX8_SWIZZLED";
    case CMPR:
        return "CMPR";
    default:
        return "unknown";
    }
}

bool eBitmap::hasPalette(BitmapFormat f)
{
    return f == PAL8_RGBA8 || f == PAL8_RGBX8 || f == PAL8_RGBA8_IDTEX8 || f == PAL8_RGBX8_IDTEX8 ||
           f == PAL8_UNNAMED_46 || f == PAL8_UNNAMED_47;
}

bool eBitmap::hasPalette() const
{
    return hasPalette(format);
}

bool eBitmap::hasAlpha() const
{
    // Answers from the format alone and does not look at the pixels. The RGBX formats say no
    // although they carry a fourth byte.
    return format == RGBA8 || format == PAL8_RGBA8 || format == PAL8_RGBA8_IDTEX8 || format == RGBA8_SWIZZLED;
}

unsigned eBitmap::getImageSize() const
{
    // Counts the whole buffer, not just the visible part: an image 60 wide in a buffer 64 wide
    // counts 64 texels a row.
    return unsigned(imageBytes(format, dataWidth, dataHeight));
}

unsigned eBitmap::computeSize() const
{
    return getImageSize() + (hasPalette() ? unsigned(kPaletteBytes) : 0u);
}

bool eBitmap::isValid() const
{
    // A power of two has a single bit set, which v & (v - 1) clears: 64 & 63 is 0, while 96 & 95
    // leaves 64.
    const auto power = [](int v) { return v >= 1 && v <= 2048 && (v & (v - 1)) == 0; };
    return power(width) && power(height) && pixels;
}

eString eBitmap::toString() const
{
    int bits = 8 * bytesPerPixel(format);
    if (format == CMPR || format == PAL8_UNNAMED_46 || format == PAL8_UNNAMED_47)
        bits = 8;
    eString s;
    s.printf("handle: %3i - %3ix%3i/%2i %30s - %s", texObjects ? int(texObjects->handle) : 0, int(width),
             int(height), bits, *name, getTypeName());
    return s;
}

// ---- record and copy

void eBitmap::serialize(eArchive& ar)
{
    if (!ar.isLoading()) {
        // The record holds the file layout, never the console's.
        unload();
        ar.swap4(&width);
        ar.swap4(&height);
        if (ar.version() >= 107) {
            ar.swap4(&dataWidth);
            ar.swap4(&dataHeight);
        }
        // Passed through a 32-bit copy, so the record gets four bytes whatever the size of the
        // enum.
        int32_t f = format;
        ar.swap4(&f);
        if (const unsigned size = getImageSize()) {
            if (!pixels)
                errorf("eBitmap::serialize: \"%s\" has no pixels to save.", *name);
            ar.swap(pixels, size);
        }
        if (hasPalette()) {
            if (!palette)
                errorf("eBitmap::serialize: \"%s\" has no palette to save.", *name);
            ar.swap(palette, unsigned(kPaletteBytes));
        }
        ar << name;
        if (ar.version() >= 100)
            ar << evaluator;
        return;
    }

    // A bitmap can be loaded over an earlier image, so the old buffers are released before the
    // fields that describe them change.
    unload();
    freeData();
    ar.swap4(&width);
    ar.swap4(&height);
    if (ar.version() >= 107) {
        ar.swap4(&dataWidth);
        ar.swap4(&dataHeight);
    } else {
        // Records before version 107 hold no separate buffer size; the buffer is then exactly as
        // large as the image.
        dataWidth = width;
        dataHeight = height;
    }
    int32_t f = 0;
    ar.swap4(&f);
    format = BitmapFormat(f);
    // Every later use trusts these: the buffer must hold the image it names.
    if (!knownFormat(format))
        errorf("%s: bitmap of unknown format %i.", ar.name(), int(f));
    // The visible image must lie within its buffer: 60 by 60 in 64 by 64 passes, 64 by 64 in 60 by
    // 64 is fatal. scale relies on this when it steps through rows by dataWidth.
    if (width < 0 || height < 0 || dataWidth < width || dataHeight < height)
        errorf("%s: bitmap of size %ix%i in a buffer of %ix%i.", ar.name(), int(width), int(height), int(dataWidth),
               int(dataHeight));
    const uint64_t size = imageBytes(format, dataWidth, dataHeight);
    if (size > 0x7FFFFFFFu)
        errorf("%s: bitmap of %ix%i is too large.", ar.name(), int(dataWidth), int(dataHeight));
    // Stands before the allocation, so the count is checked before any memory is taken for it.
    ar.checkCount(unsigned(size), 1);
    pixels = allocBuffer(size_t(size));
    // The record holds no byte count. The size follows from the fields just read, so it must be
    // computed as it was on saving or the rest of the record would be read out of step.
    if (size)
        ar.swap(pixels, unsigned(size));
    if (hasPalette()) {
        palette = allocBuffer(kPaletteBytes);
        ar.swap(palette, unsigned(kPaletteBytes));
    }
    ar << name;
    // Without a stored evaluator the field is set to null, so that one from an earlier load does
    // not stay behind.
    if (ar.version() >= 100)
        ar << evaluator;
    else
        evaluator = nullptr;
}

eObject* eBitmap::clone(eCloner&)
{
    // Copies are made from the file layout.
    unload();
    eBitmap* copy = new eBitmap;
    copy->width = width;
    copy->height = height;
    copy->dataWidth = dataWidth;
    copy->dataHeight = dataHeight;
    copy->format = format;
    const unsigned size = getImageSize();
    // The copy gets buffers of its own, so either bitmap can be converted or freed without
    // touching the other. Without pixels it still carries the sizes and the format.
    if (pixels) {
        copy->pixels = allocBuffer(size);
        std::memcpy(copy->pixels, pixels, size);
    }
    if (palette) {
        copy->palette = allocBuffer(kPaletteBytes);
        std::memcpy(copy->palette, palette, kPaletteBytes);
    }
    return copy;
}

// ---- conversion and scaling

void eBitmap::convertTo(BitmapFormat target)
{
    if (target == format)
        return;
    // Works from the pair of old and new format. The helpers below rebuild the buffers where the
    // layout differs, and format is set only at the end, when the data match it; a pair not listed
    // is fatal.
    unload();
    const int from = format;
    const int to = target;
    // No pixels: nothing to convert but the format value.
    const size_t count = pixels ? size_t(dataWidth) * size_t(dataHeight) : 0;
    const auto needPalette = [&] {
        if (count && !palette)
            errorf("eBitmap::convertTo: \"%s\" has no palette.", *name);
    };
    // Frees the old buffer, so fresh must be complete before this is called.
    const auto replacePixels = [&](unsigned char* fresh) {
        freeBuffer(pixels);
        pixels = fresh;
    };
    // Each index picks a palette entry of 4 bytes, of which the first 3 or all 4 are copied: index
    // 5 with 3 bytes reads palette bytes 20 to 22. The palette is freed only after the last pixel
    // has been looked up.
    const auto expandPalette = [&](int bytes) {
        needPalette();
        unsigned char* out = count ? allocBuffer(count * size_t(bytes)) : nullptr;
        for (size_t i = 0; i < count; ++i)
            std::memcpy(out + i * size_t(bytes), palette + 4 * pixels[i], size_t(bytes));
        replacePixels(out);
        freeBuffer(palette);
        palette = nullptr;
    };
    // The quantizer's results are copied into buffers from allocBuffer, because freeBuffer will
    // release them later. With no pixels the palette is all zeros.
    const auto quantize = [&] {
        unsigned char* fresh = allocBuffer(kPaletteBytes);
        std::memset(fresh, 0, kPaletteBytes);
        if (count) {
            eQuantizer q;
            q.quantize8(pixels, dataWidth, dataHeight, 256);
            unsigned char* indices = allocBuffer(count);
            std::memcpy(indices, q.indices, count);
            std::memcpy(fresh, q.palette, kPaletteBytes);
            replacePixels(indices);
        }
        freeBuffer(palette);
        palette = fresh;
    };

    // Both formats are folded into one number, and the case labels use the same sum. Pairs stay
    // distinct while format values are below 100: from 2 to 5 would give 205.
    switch (from * 100 + to) {
    case RGBA8 * 100 + RGBX8:
    case RGBX8 * 100 + RGBA8:
    case PAL8_RGBA8 * 100 + PAL8_RGBX8:
    case PAL8_RGBX8 * 100 + PAL8_RGBA8:
        // The bytes are laid out alike on both sides; only the meaning of the fourth one changes,
        // so setting the format is enough.
        break;
    case PAL8_RGBA8_IDTEX8 * 100 + PAL8_RGBA8:
    case PAL8_RGBX8_IDTEX8 * 100 + PAL8_RGBX8:
        warningf("not supported: eBitmap::convertTo: unknown combination (%i -> %i)", from, to);
        break;
    case RGB8 * 100 + RGBA8:
    case RGB8 * 100 + RGBX8: {
        unsigned char* out = count ? allocBuffer(count * 4) : nullptr;
        for (size_t i = 0; i < count; ++i) {
            std::memcpy(out + 4 * i, pixels + 3 * i, 3);
            // The source has no fourth byte, so 255, fully opaque, fills it.
            out[4 * i + 3] = 255;
        }
        replacePixels(out);
        break;
    }
    case RGBA8 * 100 + RGB8:
    case RGBX8 * 100 + RGB8: {
        unsigned char* out = count ? allocBuffer(count * 3) : nullptr;
        for (size_t i = 0; i < count; ++i)
            std::memcpy(out + 3 * i, pixels + 4 * i, 3);
        replacePixels(out);
        break;
    }
    case RGBA8 * 100 + PAL8_RGBA8:
    case RGBA8 * 100 + PAL8_RGBX8:
    case RGBX8 * 100 + PAL8_RGBA8:
    case RGBX8 * 100 + PAL8_RGBX8:
        quantize();
        break;
    case RGB8 * 100 + PAL8_RGBA8:
    case RGB8 * 100 + PAL8_RGBX8:
        // Widened to four bytes first, the pixel size that quantize is given in the cases above.
        // The inner calls set the format, so this returns without reaching the assignment at the
        // end.
        convertTo(RGBX8);
        convertTo(target);
        return;
    case PAL8_RGBA8 * 100 + RGB8:
    case PAL8_RGBX8 * 100 + RGB8:
        expandPalette(3);
        break;
    case PAL8_RGBA8 * 100 + RGBA8:
    case PAL8_RGBA8 * 100 + RGBX8:
    case PAL8_RGBX8 * 100 + RGBA8:
    case PAL8_RGBX8 * 100 + RGBX8:
        expandPalette(4);
        break;
    default:
        errorf("eBitmap::convertTo: unknown combination (%i -> %i)", from, to);
    }
    format = target;
}

void eBitmap::scale(int newWidth, int newHeight)
{
    if (newWidth <= 0 || newHeight <= 0) {
        // (0, 0) drops the image and keeps the sizes; a size of nothing on
        // one axis cannot hold an image either.
        unload();
        freeData();
        return;
    }
    // Compares the visible size, so an image that already fits keeps any padding in its buffer.
    if (newWidth == width && newHeight == height)
        return;
    int bpp = bytesPerPixel(format);
    if (format == CMPR || bpp == 0)
        errorf("eBitmap::scale: \"%s\" of format %s cannot be scaled.", *name, getTypeName());
    unload();
    const size_t newSize = size_t(newWidth) * size_t(newHeight) * size_t(bpp);
    if (newSize > 0x7FFFFFFFu)
        errorf("eBitmap::scale: %ix%i is too large.", newWidth, newHeight);
    unsigned char* out = allocBuffer(newSize);
    if (!pixels || width <= 0 || height <= 0) {
        // Nothing to sample: transparent black.
        std::memset(out, 0, newSize);
    } else if (bpp == 1) {
        // Palette indices cannot be averaged, because the mean of two indices names an unrelated
        // colour. Each target pixel takes one source pixel instead: from 100 to 30 wide, target 7
        // reads source 7 * 100 / 30 = 23. Rows are stepped by dataWidth, which may exceed width.
        for (int y = 0; y < newHeight; ++y)
            for (int x = 0; x < newWidth; ++x)
                out[size_t(y) * size_t(newWidth) + size_t(x)] =
                    pixels[size_t(int64_t(y) * height / newHeight) * size_t(dataWidth) +
                           size_t(int64_t(x) * width / newWidth)];
    } else {
        // Block average when shrinking; along an enlarged axis each target
        // pixel takes the one source pixel it falls on (a block of 0 would
        // divide by zero and leave the image black).
        const int blockW = width >= newWidth ? width / newWidth : 1;
        // The division rounds down, so the blocks stay inside the image: from 10 to 4 the block is
        // 2, and targets 0 to 3 cover source positions 0 to 7.
        const int blockH = height >= newHeight ? height / newHeight : 1;
        const unsigned pixelsInBlock = unsigned(blockW) * unsigned(blockH);
        for (int y = 0; y < newHeight; ++y) {
            // On an enlarged axis the position is scaled instead: from 4 to 10 rows, target row 7
            // reads source row 7 * 4 / 10 = 2.
            const int64_t y0 = height >= newHeight ? int64_t(y) * blockH : int64_t(y) * height / newHeight;
            for (int x = 0; x < newWidth; ++x) {
                const int64_t x0 = width >= newWidth ? int64_t(x) * blockW : int64_t(x) * width / newWidth;
                unsigned sums[4] = {0, 0, 0, 0};
                for (int j = 0; j < blockH; ++j) {
                    const unsigned char* row = pixels + size_t(y0 + j) * size_t(dataWidth) * size_t(bpp);
                    for (int i = 0; i < blockW; ++i)
                        for (int c = 0; c < bpp; ++c)
                            sums[c] += row[size_t(x0 + i) * size_t(bpp) + size_t(c)];
                }
                unsigned char* to = out + (size_t(y) * size_t(newWidth) + size_t(x)) * size_t(bpp);
                // Each channel is averaged apart and rounded down: 10, 11, 11 and 11 add up to 43
                // and give 10.
                for (int c = 0; c < bpp; ++c)
                    to[c] = (unsigned char)(sums[c] / pixelsInBlock);
            }
        }
    }
    // The old pixels were the source until here, so they are freed only now. The new buffer has no
    // padding, so both pairs of sizes become equal; a palette stays valid because the indices keep
    // their meaning.
    freeBuffer(pixels);
    pixels = out;
    width = dataWidth = newWidth;
    height = dataHeight = newHeight;
}

// ---- loading by name

eRef<eBitmap> eBitmap::load(const char* name)
{
    const size_t n = name ? std::strlen(name) : 0;
    // The shortest name that passes has five characters, as in "a.tga". This also keeps the step
    // back to the last three characters inside the string; a null name counts as length 0.
    if (n < 5)
        errorf("eBitmap::load: invalid bitmap name \"%s\".", name ? name : "");
    const char* ext = name + n - 3;
    if (strcasecmp(ext, "tga") == 0)
        return eRef<eBitmap>(tgaLoad(name));
    if (strcasecmp(ext, "bmp") == 0)
        return eRef<eBitmap>(bmpLoad(name));
    errorf("eBitmap::load: invalid bitmap name \"%s\".", name);
}

eString compiledTextureName(const char* name)
{
    // The old extension stays as part of the name, which keeps a tga and a bmp of the same name
    // apart: with build path "b/", "wall.tga" becomes "b/tex/wall_tga.eb". The new ending is added
    // after the replacement, so its dot survives.
    eString path = eFS::getBuildPath() + "tex/" + name;
    path.replace('.', '_');
    return path + ".eb";
}

eBitmap* tgaLoad(const char* name)
{
    const eString path = compiledTextureName(name);
    eObject* root = eArchive::load(*path, 84, 137, false);
    // The file is outside data: its root must really be a bitmap.
    if (!root || !root->instanceOf(&eBitmap::_TypeInfo))
        errorf("%s: the root object is %s, not a bitmap.", *path, root ? root->getType()->name : "null");
    // Valid only because of the type test above.
    return static_cast<eBitmap*>(root);
}

eBitmap* bmpLoad(const char* name)
{
    // The compiled path already carries the source extension, and the archive behind it is read
    // the same way for both kinds.
    return tgaLoad(name);
}

// ---- eCheckerboard

eCheckerboard::eCheckerboard(int w, int h, int cellWidth, int cellHeight, BitmapFormat f, uint32_t colour1,
                             uint32_t colour2)
    : eBitmap(w, h, f)
{
    // The loops below divide by the cell sizes, so zero has to be stopped here.
    if (cellWidth <= 0 || cellHeight <= 0)
        errorf("eCheckerboard: cells of %ix%i.", cellWidth, cellHeight);
    // Writes the lowest byte first whatever the machine's byte order: 0x11223344 is stored as 44
    // 33 22 11.
    const auto bytesOf = [](uint32_t c, unsigned char* to) {
        for (int i = 0; i < 4; ++i)
            to[i] = (unsigned char)(c >> (8 * i));
    };
    if (f == RGBA8 || f == RGBX8) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // A cell whose column and row are both even or both odd gets colour1. With cells
                // of 8 by 8, pixel (9, 3) lies in column 1, row 0 and gets colour2.
                const bool same = ((x / cellWidth) & 1) == ((y / cellHeight) & 1);
                bytesOf(same ? colour1 : colour2, pixels + (size_t(y) * size_t(w) + size_t(x)) * 4);
            }
    } else if (f == PAL8_RGBA8 || f == PAL8_RGBX8) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool same = ((x / cellWidth) & 1) == ((y / cellHeight) & 1);
                pixels[size_t(y) * size_t(w) + size_t(x)] = same ? 1 : 2;
            }
        // The pixels use only entries 1 and 2, which start at bytes 4 and 8; the other entries
        // stay at 255 in every byte.
        std::memset(palette, 255, kPaletteBytes);
        bytesOf(colour1, palette + 4);
        bytesOf(colour2, palette + 8);
    }
}

eCheckerboard::~eCheckerboard() = default;
