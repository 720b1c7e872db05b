// eBitmap: an image in main memory (size, pixel format, pixel bytes, an
// optional 256-entry palette, a name) and, once uploaded, its console texture
// objects. eCheckerboard makes small plain or checkered bitmaps in code.
#pragma once

#include "core/lang.h"
#include "core/String.h"
#include "gx/gx.h"

#include <cstdint>

class eArchive;
class eBitmapEvaluator;

// The console side of an uploaded bitmap. Kept apart from the palette field,
// so that the file layout is never confused with console structures.
struct eBitmapConsole {
    // A small number naming the upload, stable while it lasts (shown by
    // toString; world-space batching sorts by its low bits).
    unsigned handle = 0;
    GXTexObj tex[2];
    GXTlutObj tlut[2];
    // Palette formats: the two tables of 256 16-bit entries (green·256 + red,
    // alpha·256 + blue), in one 32-byte aligned block; null otherwise.
    uint16_t* tables = nullptr;
};

class eBitmap : public eRefCounter {
    E_TYPE(eBitmap)
public:
    enum BitmapFormat : int32_t {
        RGBA8 = 0,
        RGB8 = 1,
        PAL8_RGBA8 = 2,
        PAL8_RGBX8 = 3,
        RGBX8 = 4,
        PAL8_RGBA8_IDTEX8 = 5,
        PAL8_RGBX8_IDTEX8 = 6,
        RGBA8_SWIZZLED = 44,
        RGBX8_SWIZZLED = 45,
        PAL8_UNNAMED_46 = 46,
        PAL8_UNNAMED_47 = 47,
        CMPR = 77,
    };
    static constexpr int kPaletteSize = 1024;

    static int _InstanceCount;

    int32_t width = 0, height = 0;
    // The size the pixel buffer is allocated for.
    int32_t dataWidth = 0, dataHeight = 0;
    // Console objects while uploaded, else null.
    eBitmapConsole* texObjects = nullptr;
    unsigned char* pixels = nullptr;
    // 256 entries of red, green, blue, alpha for palette formats (file
    // layout only; null while uploaded and for other formats).
    unsigned char* palette = nullptr;
    BitmapFormat format = RGBA8;
    eString name;
    bool uploaded = false;
    eRef<eBitmapEvaluator> evaluator;

    // Every field zero, as the archive makes it.
    eBitmap();
    // A pixel buffer of getImageSize() bytes and, for palette formats, a
    // palette; both left unset.
    eBitmap(int width, int height, BitmapFormat format);
    ~eBitmap() override;

    unsigned getImageSize() const;
    unsigned computeSize() const;
    bool hasAlpha() const;
    bool hasPalette() const;
    static bool hasPalette(BitmapFormat format);
    // Bytes per pixel by the format table (0 for unknown formats; CMPR 0 as
    // its size is computed by halves).
    static int bytesPerPixel(BitmapFormat format);
    static const char* typeName(BitmapFormat format);
    const char* getTypeName() const { return typeName(format); }

    virtual bool isValid() const;
    virtual eString toString() const;

    void convertTo(BitmapFormat target);
    void scale(int newWidth, int newHeight);

    void serialize(eArchive& ar) override;
    eObject* clone(eCloner& cloner) override;

    // Loads the compiled file standing for a ".tga" or ".bmp" name.
    static eRef<eBitmap> load(const char* name);

    // To and from the console's texture layout.
    void upload();
    void unload();
    bool isUploaded() const { return texObjects != nullptr; }

    // Pixel, palette and console buffers: 32-byte aligned, as the graphics
    // processor reads them; freeBuffer(null) does nothing.
    static unsigned char* allocBuffer(size_t bytes);
    static void freeBuffer(void* buffer);

protected:
    // Frees pixels and palette.
    void freeData();
};

class eCheckerboard : public eBitmap {
public:
    // Colours: red in the lowest byte, then green, blue, alpha in the highest.
    eCheckerboard(int width, int height, int cellWidth, int cellHeight, BitmapFormat format, uint32_t colour1,
                  uint32_t colour2);
    ~eCheckerboard() override;
};

// The compiled texture file that stands for an authoring name: the build
// path + "tex/" + name, every '.' made '_', then ".eb".
eString compiledTextureName(const char* name);
// Load the compiled file for name; the root must be a bitmap.
eBitmap* tgaLoad(const char* name);
eBitmap* bmpLoad(const char* name);

// The console tile layouts: RGBA8 in 4x4 tiles (32 bytes of alpha, red then
// 32 of green, blue) and 16-bit texels in 4x4 tiles of 32 bytes. Whole tiles
// only: width / 4 × height / 4.
void gcnSwizzleRGBA8(unsigned char* dst, const unsigned char* src, int width, int height);
void gcnSwizzle16(unsigned char* dst, const unsigned char* src, int width, int height);

extern unsigned eBitmap_ClassID;
