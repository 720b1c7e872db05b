// Bitmaps to and from the console's texture layouts: the tiled bytes against
// hand-written fixtures, the way back to the file layout, the size rules, and
// one picture of every layout drawn by the graphics stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gx_util.h"
#include "render/Bitmap.h"

using ::testing::ExitedWithCode;

namespace {

using Bytes = std::vector<unsigned char>;

// The pixel bytes must fill the image exactly. A palette is not filled here; tests that need one
// copy it in. The default name lies outside the misc and particle folders, whose large textures
// upload turns into palette textures.
eRef<eBitmap> makeBitmap(int w, int h, eBitmap::BitmapFormat f, const Bytes& pixels, const char* name = "levels/t.tga")
{
    eRef<eBitmap> b(new eBitmap(w, h, f));
    EXPECT_EQ(b->getImageSize(), pixels.size());
    std::memcpy(b->pixels, pixels.data(), pixels.size());
    b->name = name;
    return b;
}

// Takes the size from the format at the time of the call: an RGB8 bitmap that upload turned into
// RGBX8 yields four bytes per texel here.
Bytes pixelsOf(const eBitmap& b)
{
    return Bytes(b.pixels, b.pixels + b.getImageSize());
}

// 8 x 8, every byte different: red 8y + x, green 64 + 8y + x, blue 128 + 8y + x,
// alpha 192 + 8y + x.
Bytes rgbaFixture(int channels)
{
    Bytes p;
    // n is 8y + x and each channel adds 64, so no two bytes are equal and a misplaced one shows.
    // The texel at x 1, y 2 has n = 17 and the bytes 0x11, 0x51, 0x91, 0xd1.
    for (int n = 0; n < 64; ++n)
        for (int c = 0; c < channels; ++c)
            p.push_back((unsigned char)(64 * c + n));
    return p;
}

// rgbaFixture in 4 x 4 tiles: alpha and red of the tile's texels, then green and blue.
const Bytes kRgbaTiles = {
    0xc0, 0x00, 0xc1, 0x01, 0xc2, 0x02, 0xc3, 0x03, 0xc8, 0x08, 0xc9, 0x09, 0xca, 0x0a, 0xcb, 0x0b, //
    0xd0, 0x10, 0xd1, 0x11, 0xd2, 0x12, 0xd3, 0x13, 0xd8, 0x18, 0xd9, 0x19, 0xda, 0x1a, 0xdb, 0x1b, //
    0x40, 0x80, 0x41, 0x81, 0x42, 0x82, 0x43, 0x83, 0x48, 0x88, 0x49, 0x89, 0x4a, 0x8a, 0x4b, 0x8b, //
    0x50, 0x90, 0x51, 0x91, 0x52, 0x92, 0x53, 0x93, 0x58, 0x98, 0x59, 0x99, 0x5a, 0x9a, 0x5b, 0x9b, //
    0xc4, 0x04, 0xc5, 0x05, 0xc6, 0x06, 0xc7, 0x07, 0xcc, 0x0c, 0xcd, 0x0d, 0xce, 0x0e, 0xcf, 0x0f, //
    0xd4, 0x14, 0xd5, 0x15, 0xd6, 0x16, 0xd7, 0x17, 0xdc, 0x1c, 0xdd, 0x1d, 0xde, 0x1e, 0xdf, 0x1f, //
    0x44, 0x84, 0x45, 0x85, 0x46, 0x86, 0x47, 0x87, 0x4c, 0x8c, 0x4d, 0x8d, 0x4e, 0x8e, 0x4f, 0x8f, //
    0x54, 0x94, 0x55, 0x95, 0x56, 0x96, 0x57, 0x97, 0x5c, 0x9c, 0x5d, 0x9d, 0x5e, 0x9e, 0x5f, 0x9f, //
    0xe0, 0x20, 0xe1, 0x21, 0xe2, 0x22, 0xe3, 0x23, 0xe8, 0x28, 0xe9, 0x29, 0xea, 0x2a, 0xeb, 0x2b, //
    0xf0, 0x30, 0xf1, 0x31, 0xf2, 0x32, 0xf3, 0x33, 0xf8, 0x38, 0xf9, 0x39, 0xfa, 0x3a, 0xfb, 0x3b, //
    0x60, 0xa0, 0x61, 0xa1, 0x62, 0xa2, 0x63, 0xa3, 0x68, 0xa8, 0x69, 0xa9, 0x6a, 0xaa, 0x6b, 0xab, //
    0x70, 0xb0, 0x71, 0xb1, 0x72, 0xb2, 0x73, 0xb3, 0x78, 0xb8, 0x79, 0xb9, 0x7a, 0xba, 0x7b, 0xbb, //
    0xe4, 0x24, 0xe5, 0x25, 0xe6, 0x26, 0xe7, 0x27, 0xec, 0x2c, 0xed, 0x2d, 0xee, 0x2e, 0xef, 0x2f, //
    0xf4, 0x34, 0xf5, 0x35, 0xf6, 0x36, 0xf7, 0x37, 0xfc, 0x3c, 0xfd, 0x3d, 0xfe, 0x3e, 0xff, 0x3f, //
    0x64, 0xa4, 0x65, 0xa5, 0x66, 0xa6, 0x67, 0xa7, 0x6c, 0xac, 0x6d, 0xad, 0x6e, 0xae, 0x6f, 0xaf, //
    0x74, 0xb4, 0x75, 0xb5, 0x76, 0xb6, 0x77, 0xb7, 0x7c, 0xbc, 0x7d, 0xbd, 0x7e, 0xbe, 0x7f, 0xbf, //
};

// The same with every alpha byte 255.
Bytes opaqueTiles()
{
    Bytes t = kRgbaTiles;
    // A tile takes 64 bytes. Its first 32 hold alpha and red in turn, so alpha sits at the even
    // places; the second 32 hold green and blue and stay as they are.
    for (size_t tile = 0; tile < t.size(); tile += 64)
        for (size_t i = 0; i < 32; i += 2)
            t[tile + i] = 0xff;
    return t;
}

Bytes opaqueRows()
{
    Bytes p = rgbaFixture(4);
    for (size_t i = 3; i < p.size(); i += 4)
        p[i] = 0xff;
    return p;
}

// Bytes 0 .. 127 in row order of a 16-byte-wide image, in tiles of four rows of
// 8 bytes: the C8 layout of 16 x 8 indices and the 16-bit layout of 8 x 8 texels.
const Bytes kEightByFourTiles = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, //
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, //
    0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f, //
    0x28, 0x29, 0x2a, 0x2b, 0x2c, 0x2d, 0x2e, 0x2f, 0x38, 0x39, 0x3a, 0x3b, 0x3c, 0x3d, 0x3e, 0x3f, //
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, //
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, //
    0x48, 0x49, 0x4a, 0x4b, 0x4c, 0x4d, 0x4e, 0x4f, 0x58, 0x59, 0x5a, 0x5b, 0x5c, 0x5d, 0x5e, 0x5f, //
    0x68, 0x69, 0x6a, 0x6b, 0x6c, 0x6d, 0x6e, 0x6f, 0x78, 0x79, 0x7a, 0x7b, 0x7c, 0x7d, 0x7e, 0x7f, //
};

Bytes countingBytes(int n)
{
    Bytes b(n);
    for (int i = 0; i < n; ++i)
        b[i] = (unsigned char)i;
    return b;
}

// Entry i: red i, green 255 - i, blue i ^ 0x5a, alpha 7i.
Bytes paletteFixture()
{
    Bytes p;
    // Alpha wraps at 256: for entry 255, 7 * 255 = 1785 leaves 249, or 0xf9. Entry 1 is 1, 254,
    // 0x5b, 7.
    for (int i = 0; i < 256; ++i)
        for (int v : {i, 255 - i, i ^ 0x5a, 7 * i})
            p.push_back((unsigned char)v);
    return p;
}

// DXT1 file block k of the fixtures: colour bytes 16k .. 16k + 3, index bytes
// 0x1b, 0xe4, 0x36, k.
Bytes cmprFileBlocks(int n)
{
    Bytes b;
    // The last index byte is the block number, so each block can be recognised after the
    // regrouping. The other index bytes change when their fields are reversed, so a missing
    // reversal shows.
    for (int k = 0; k < n; ++k)
        for (int v : {16 * k, 16 * k + 1, 16 * k + 2, 16 * k + 3, 0x1b, 0xe4, 0x36, k})
            b.push_back((unsigned char)v);
    return b;
}

void expectObject(const GXTexObj& o, const eBitmap& b, u32 format)
{
    EXPECT_EQ(o.image, b.pixels);
    EXPECT_EQ(o.width, b.width);
    EXPECT_EQ(o.height, b.height);
    EXPECT_EQ(o.format, format);
    EXPECT_EQ(o.wrapS, GX_REPEAT);
    EXPECT_EQ(o.wrapT, GX_REPEAT);
    EXPECT_EQ(o.mipmap, GX_FALSE);
}

void expectUnloaded(const eBitmap& b)
{
    EXPECT_EQ(b.texObjects, nullptr);
    EXPECT_FALSE(b.uploaded);
}

} // namespace

TEST(BitmapUpload, ThirtyTwoBitLayoutsTileAndComeBack)
{
    // RGB8 is widened to RGBX8 by upload and stays RGBX8 after unload. For both formats without
    // alpha the fourth byte is stored as 255, whatever the pixels held.
    struct Case {
        eBitmap::BitmapFormat format;
        Bytes pixels, tiles;
        eBitmap::BitmapFormat formatAfter;
        Bytes back;
    } cases[] = {
        {eBitmap::RGBA8, rgbaFixture(4), kRgbaTiles, eBitmap::RGBA8, rgbaFixture(4)},
        {eBitmap::RGBX8, rgbaFixture(4), opaqueTiles(), eBitmap::RGBX8, opaqueRows()},
        {eBitmap::RGB8, rgbaFixture(3), opaqueTiles(), eBitmap::RGBX8, opaqueRows()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(eBitmap::typeName(c.format));
        eRef<eBitmap> b = makeBitmap(8, 8, c.format, c.pixels);
        b->upload();
        ASSERT_NE(b->texObjects, nullptr);
        EXPECT_TRUE(b->uploaded);
        EXPECT_NE(b->texObjects->handle, 0u);
        EXPECT_EQ(b->format, c.formatAfter);
        EXPECT_EQ(b->palette, nullptr);
        EXPECT_EQ(b->texObjects->tables, nullptr);
        EXPECT_EQ(pixelsOf(*b), c.tiles);
        expectObject(b->texObjects->tex[0], *b, GX_TF_RGBA8);
        b->unload();
        expectUnloaded(*b);
        EXPECT_EQ(b->format, c.formatAfter);
        EXPECT_EQ(pixelsOf(*b), c.back);
    }
    Bytes direct(kRgbaTiles.size());
    gcnSwizzleRGBA8(direct.data(), rgbaFixture(4).data(), 8, 8);
    EXPECT_EQ(direct, kRgbaTiles);
}

TEST(BitmapUpload, SixteenBitSwizzleTilesFourByFour)
{
    Bytes out(128);
    // 8 x 8 texels of two bytes are 128 bytes. A tile row is 4 texels or 8 bytes, so the result
    // matches the tiling of one-byte indices in 16 x 8; the two bytes of a texel keep their order.
    gcnSwizzle16(out.data(), countingBytes(128).data(), 8, 8);
    EXPECT_EQ(out, kEightByFourTiles);
}

TEST(BitmapUpload, PaletteLayoutsTileTheIndicesAndSplitThePalette)
{
    // Table 0 packs green above red, table 1 alpha above blue. Entry 255 has red 0xff, green 0x00,
    // blue 0xa5 and alpha 0xf9, which gives 0x00ff and 0xf9a5; with RGBX8 the alpha byte becomes
    // 0xff.
    struct Case {
        eBitmap::BitmapFormat format;
        // Table entries 0, 1 and 255.
        uint16_t table0[3], table1[3];
    } cases[] = {
        {eBitmap::PAL8_RGBA8, {0xff00, 0xfe01, 0x00ff}, {0x005a, 0x075b, 0xf9a5}},
        {eBitmap::PAL8_RGBX8, {0xff00, 0xfe01, 0x00ff}, {0xff5a, 0xff5b, 0xffa5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(eBitmap::typeName(c.format));
        // 16 x 8, so that tiles lie side by side as well as one above the other.
        eRef<eBitmap> b = makeBitmap(16, 8, c.format, countingBytes(128));
        Bytes palette = paletteFixture();
        std::memcpy(b->palette, palette.data(), palette.size());
        b->upload();
        ASSERT_NE(b->texObjects, nullptr);
        EXPECT_EQ(b->palette, nullptr);
        EXPECT_EQ(b->format, c.format);
        EXPECT_EQ(pixelsOf(*b), kEightByFourTiles);
        const eBitmapConsole& con = *b->texObjects;
        ASSERT_NE(con.tables, nullptr);
        const int entries[3] = {0, 1, 255};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(con.tables[entries[i]], c.table0[i]) << entries[i];
            EXPECT_EQ(con.tables[256 + entries[i]], c.table1[i]) << entries[i];
        }
        for (int k = 0; k < 2; ++k) {
            expectObject(con.tex[k], *b, GX_TF_C8);
            EXPECT_TRUE(con.tex[k].ci);
            EXPECT_EQ(con.tex[k].tlut, (u32)k);
            EXPECT_EQ(con.tlut[k].table, con.tables + 256 * k);
            EXPECT_EQ(con.tlut[k].format, GX_TL_IA8);
            EXPECT_EQ(con.tlut[k].entries, 256);
        }
        b->unload();
        expectUnloaded(*b);
        EXPECT_EQ(pixelsOf(*b), countingBytes(128));
        ASSERT_NE(b->palette, nullptr);
        // The palette's own alpha was replaced by 255 on upload and cannot come back, so the
        // expected palette gets 255 too.
        if (c.format == eBitmap::PAL8_RGBX8)
            for (size_t i = 3; i < palette.size(); i += 4)
                palette[i] = 0xff;
        EXPECT_EQ(Bytes(b->palette, b->palette + eBitmap::kPaletteSize), palette);
    }
}

TEST(BitmapUpload, CmprGroupsBlocksAndComesBackInFileOrder)
{
    // 16 x 8: file blocks 0 1 2 3 over 4 5 6 7; the console takes the groups
    // (0 1 4 5) and (2 3 6 7), colours byte-swapped, index fields reversed.
    const Bytes consoleOrder = {
        0x01, 0x00, 0x03, 0x02, 0xe4, 0x1b, 0x9c, 0x00, 0x11, 0x10, 0x13, 0x12, 0xe4, 0x1b, 0x9c, 0x40, //
        0x41, 0x40, 0x43, 0x42, 0xe4, 0x1b, 0x9c, 0x10, 0x51, 0x50, 0x53, 0x52, 0xe4, 0x1b, 0x9c, 0x50, //
        0x21, 0x20, 0x23, 0x22, 0xe4, 0x1b, 0x9c, 0x80, 0x31, 0x30, 0x33, 0x32, 0xe4, 0x1b, 0x9c, 0xc0, //
        0x61, 0x60, 0x63, 0x62, 0xe4, 0x1b, 0x9c, 0x90, 0x71, 0x70, 0x73, 0x72, 0xe4, 0x1b, 0x9c, 0xd0, //
    };
    // Block 1 shows the steps, in hexadecimal: colours 10 11 12 13 become 11 10 13 12. Index byte
    // 1b holds the fields 0 1 2 3, reversed 3 2 1 0, or e4; 36 is 0 3 1 2 and gives 2 1 3 0, or
    // 9c; the block number 01 gives 40.
    eRef<eBitmap> b = makeBitmap(16, 8, eBitmap::CMPR, cmprFileBlocks(8));
    b->upload();
    ASSERT_NE(b->texObjects, nullptr);
    EXPECT_EQ(pixelsOf(*b), consoleOrder);
    expectObject(b->texObjects->tex[0], *b, GX_TF_CMPR);
    EXPECT_EQ(b->texObjects->tables, nullptr);
    b->unload();
    expectUnloaded(*b);
    EXPECT_EQ(pixelsOf(*b), cmprFileBlocks(8));

    // A second upload starts again from the file order.
    eRef<eBitmap> small = makeBitmap(8, 8, eBitmap::CMPR, cmprFileBlocks(4));
    // An 8 x 8 image is one group of blocks 0 1 2 3, while the first group above is 0 1 4 5, so
    // only the first two blocks, 16 bytes, can be compared.
    const Bytes smallConsole(consoleOrder.begin(), consoleOrder.begin() + 16);
    // Swapping bytes and reversing fields undo themselves when done twice, so an upload that began
    // from console order would give file-order bytes; the second round would show that.
    for (int round = 0; round < 2; ++round) {
        small->upload();
        EXPECT_EQ(Bytes(small->pixels, small->pixels + 16), smallConsole) << round;
        small->unload();
        EXPECT_EQ(pixelsOf(*small), cmprFileBlocks(4)) << round;
    }
}

TEST(BitmapUpload, UploadingTwiceKeepsTheFirstLayout)
{
    eRef<eBitmap> b = makeBitmap(8, 8, eBitmap::RGBA8, rgbaFixture(4));
    b->upload();
    unsigned handle = b->texObjects->handle;
    // Tiling the tiled bytes again would scramble them, so the second call must leave both pixels
    // and handle alone.
    b->upload();
    EXPECT_EQ(b->texObjects->handle, handle);
    EXPECT_EQ(pixelsOf(*b), kRgbaTiles);
    eRef<eBitmap> other = makeBitmap(8, 8, eBitmap::RGBA8, rgbaFixture(4));
    other->upload();
    EXPECT_NE(other->texObjects->handle, handle);
}

// Misc and particle textures of at least 4,096 texels become palette textures;
// with at most 256 colours the way back gives the same pixels.
TEST(BitmapUpload, LargeMiscAndParticleTexturesArePalettised)
{
    // 64 x 64 is exactly 4,096 texels and counts as large; 32 x 32 has 1,024 and stays direct. In
    // the last row misc is only the file's name, not its folder, so the format stays.
    struct Case {
        const char* name;
        int size;
        eBitmap::BitmapFormat format, uploadedAs;
    } cases[] = {
        {"particle/spark.tga", 64, eBitmap::RGBA8, eBitmap::PAL8_RGBA8},
        {"misc/menu.bmp", 64, eBitmap::RGBX8, eBitmap::PAL8_RGBX8},
        {"particle/spark.tga", 32, eBitmap::RGBA8, eBitmap::RGBA8},
        {"levels/wall.tga", 64, eBitmap::RGBA8, eBitmap::RGBA8},
        {"levels/misc.tga", 64, eBitmap::RGBA8, eBitmap::RGBA8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.size);
        // 32 colours: 4 reds across, 4 greens down, alpha alternating by column.
        Bytes pixels;
        // The division comes before the factor 60, which makes flat bands: for size 64 and x = 20,
        // 80 / 64 is 1 and the red is 60. RGBX8 has alpha 255 throughout and so only 16 colours.
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x)
                for (int v : {x * 4 / c.size * 60, y * 4 / c.size * 60, 200,
                              c.format == eBitmap::RGBX8 ? 255 : 128 + (x & 1) * 127})
                    pixels.push_back((unsigned char)v);
        eRef<eBitmap> b = makeBitmap(c.size, c.size, c.format, pixels, c.name);
        b->upload();
        EXPECT_EQ(b->format, c.uploadedAs);
        bool pal = c.uploadedAs != c.format;
        EXPECT_EQ(b->texObjects->tex[0].format, pal ? (u32)GX_TF_C8 : (u32)GX_TF_RGBA8);
        EXPECT_EQ(b->texObjects->tables != nullptr, pal);
        b->unload();
        // unload leaves a palettised bitmap in its palette format, so it is converted back before
        // the bytes are compared.
        b->convertTo(c.format);
        EXPECT_EQ(pixelsOf(*b), pixels);
    }
}

TEST(BitmapUpload, SmallBitmapsAreEnlargedFirst)
{
    // 32-bit: to 4 x 4 as scale makes it.
    Bytes px = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    eRef<eBitmap> b = makeBitmap(2, 2, eBitmap::RGBA8, px);
    eRef<eBitmap> scaled = makeBitmap(2, 2, eBitmap::RGBA8, px);
    scaled->scale(4, 4);
    b->upload();
    EXPECT_EQ(b->width, 4);
    EXPECT_EQ(b->height, 4);
    b->unload();
    EXPECT_EQ(pixelsOf(*b), pixelsOf(*scaled));

    // Palette: 4 x 2 indices to 8 x 4 by nearest sample, one tile.
    eRef<eBitmap> p = makeBitmap(4, 2, eBitmap::PAL8_RGBA8, countingBytes(8));
    std::memset(p->palette, 0, eBitmap::kPaletteSize);
    p->upload();
    EXPECT_EQ(p->width, 8);
    EXPECT_EQ(p->height, 4);
    const Bytes enlarged = {0, 0, 1, 1, 2, 2, 3, 3, 0, 0, 1, 1, 2, 2, 3, 3,
                            4, 4, 5, 5, 6, 6, 7, 7, 4, 4, 5, 5, 6, 6, 7, 7};
    // 8 x 4 is exactly one palette tile, and inside a tile the rows follow each other, so tiled
    // and file order are the same bytes, here and after unload.
    EXPECT_EQ(pixelsOf(*p), enlarged);
    p->unload();
    EXPECT_EQ(pixelsOf(*p), enlarged);

    // CMPR is never enlarged (below).
}

// A pixel buffer wider than the image: rows are read at the data width, and
// only the image comes back.
TEST(BitmapUpload, RowsAreReadAtTheDataWidth)
{
    Bytes wide(16 * 8 * 4);
    Bytes image = rgbaFixture(4);
    // A buffer row is 16 * 4 = 64 bytes and an image row 8 * 4 = 32; the right half of each buffer
    // row stays zero.
    for (int y = 0; y < 8; ++y)
        std::memcpy(&wide[(size_t)y * 64], &image[(size_t)y * 32], 32);
    eRef<eBitmap> b = makeBitmap(16, 8, eBitmap::RGBA8, wide);
    // Only width changes, the data width stays 16. Reading rows at the image width would take the
    // zero half of row 0 for row 1.
    b->width = 8;
    b->upload();
    EXPECT_EQ(pixelsOf(*b), kRgbaTiles);
    b->unload();
    EXPECT_EQ(b->dataWidth, 8);
    EXPECT_EQ(pixelsOf(*b), image);
}

TEST(BitmapUploadDeathTest, SizesThatDoNotTileAreFatal)
{
    // RGB8 is reported as RGBX8 because the conversion comes before the size check. 4096 x 8
    // divides into whole tiles and is refused all the same. The 32-bit and palette sizes are at
    // least one tile each way, so enlarging does not step in first.
    struct Case {
        int w, h;
        eBitmap::BitmapFormat format;
        const char* message;
    } cases[] = {
        {4, 4, eBitmap::CMPR, "c: at least 8x8 required"},
        {16, 4, eBitmap::CMPR, "c: at least 8x8 required"},
        {12, 8, eBitmap::CMPR, "c: CMPR size 12x8 is not a whole number of 8x8 tiles"},
        {8, 12, eBitmap::CMPR, "c: CMPR size 8x12 is not a whole number of 8x8 tiles"},
        {6, 4, eBitmap::RGBA8, "c: RGBA8 size 6x4 is not a whole number of 4x4 tiles"},
        {4, 6, eBitmap::RGB8, "c: RGBX8 size 4x6 is not a whole number of 4x4 tiles"},
        {12, 4, eBitmap::PAL8_RGBA8, "c: PAL8_RGBA8 size 12x4 is not a whole number of 8x4 tiles"},
        {8, 6, eBitmap::PAL8_RGBX8, "c: PAL8_RGBX8 size 8x6 is not a whole number of 8x4 tiles"},
        {4096, 8, eBitmap::PAL8_RGBA8, "c: cannot upload a bitmap of 4096x8"},
    };
    for (const Case& c : cases) {
        eRef<eBitmap> b(new eBitmap(c.w, c.h, c.format));
        b->name = "c";
        EXPECT_EXIT(b->upload(), ExitedWithCode(1), c.message);
    }
}

TEST(BitmapUploadDeathTest, MissingOrShortDataIsFatal)
{
    eRef<eBitmap> b(new eBitmap(8, 8, eBitmap::RGBA8));
    b->name = "d";
    b->width = 16;
    EXPECT_EXIT(b->upload(), ExitedWithCode(1), "d: size 16x8 exceeds the pixel data's 8x8");
    // Each failing upload runs in a child process, so the same bitmap serves all four checks;
    // width is put right here so that the next ones get past the size.
    b->width = 8;
    b->format = (eBitmap::BitmapFormat)9;
    EXPECT_EXIT(b->upload(), ExitedWithCode(1), "d: cannot upload format 9");
    b->format = (eBitmap::BitmapFormat)-1;
    EXPECT_EXIT(b->upload(), ExitedWithCode(1), "d: cannot upload format -1");
    b->format = eBitmap::PAL8_RGBA8; // pixels enough, but no palette
    EXPECT_EXIT(b->upload(), ExitedWithCode(1), "d: no pixel data to upload");
}

// One quad per layout, uploaded and drawn by the graphics stand-in over a
// checkerboard: RGBA8, RGBX8, RGB8 in the top row, PAL8_RGBA8, PAL8_RGBX8,
// CMPR below. The palette quads rebuild the colour from the two IA8 lookups.
TEST(BitmapUpload, EveryLayoutDrawnByTheGraphicsStandIn)
{
    const int T = 16; // texture size
    Bytes rgba, rgb, indices, palette, cmpr;
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            unsigned char r = (unsigned char)(x * 17), g = (unsigned char)(y * 17);
            unsigned char bl = ((x + y) / 4) % 2 ? 230 : 40;
            // The left half is opaque; in the right half alpha falls from 255 in the top row to 15
            // in the bottom row, so the checkerboard shows through.
            unsigned char a = (unsigned char)(x < T / 2 ? 255 : 255 - y * 16);
            rgba.insert(rgba.end(), {r, g, bl, a});
            rgb.insert(rgb.end(), {r, g, bl});
            // Each index covers 2 x 2 texels in rows of eight, from 0 to 63; the palette entries
            // above that are not used by the picture.
            indices.push_back((unsigned char)(y / 2 * 8 + x / 2));
        }
    for (int i = 0; i < 256; ++i) {
        int cx = i % 8, cy = i / 8;
        palette.insert(palette.end(), {(unsigned char)(255 - cx * 30), (unsigned char)(cy * 30),
                                       (unsigned char)(cx == cy ? 255 : 90), (unsigned char)(cy < 4 ? 255 : 110)});
    }
    // DXT1 file blocks: end colours from the block's place; the last block
    // uses the three-colour mode, its index 3 transparent.
    for (int by = 0; by < T / 4; ++by)
        for (int bx = 0; bx < T / 4; ++bx) {
            uint16_t c0 = (uint16_t)((31 - bx * 6) << 11 | (by * 15) << 5 | 31);
            uint16_t c1 = (uint16_t)((bx * 8) << 11 | 10 << 5 | (by * 6));
            bool three = bx == 3 && by == 3;
            // DXT1 takes the mode from the order of the two colours: c0 above c1 gives four
            // colours, otherwise three. In column 3 the reds are 13 and 24, so c0 is the smaller;
            // the upper three blocks swap, the last one keeps the order for the three-colour mode.
            if (three != (c0 <= c1))
                std::swap(c0, c1);
            // Texels 0 .. 3 of a row: c0, 2/3 c0, 1/3 c0, c1 (or c0, c0, mid, transparent).
            unsigned char row = three ? 0xe0 : 0x78;
            // Colours go in low byte first. Index fields count from the low bits: 0x78 is 0, 2, 3,
            // 1 and 0xe0 is 0, 0, 2, 3. The last row of the three-colour block is 0xff, index 3
            // throughout, so it is transparent.
            cmpr.insert(cmpr.end(), {(unsigned char)c0, (unsigned char)(c0 >> 8), (unsigned char)c1,
                                     (unsigned char)(c1 >> 8), row, row, 0x78, (unsigned char)(three ? 0xff : 0x78)});
        }

    std::vector<eRef<eBitmap>> layouts = {
        makeBitmap(T, T, eBitmap::RGBA8, rgba),
        makeBitmap(T, T, eBitmap::RGBX8, rgba),
        makeBitmap(T, T, eBitmap::RGB8, rgb),
        makeBitmap(T, T, eBitmap::PAL8_RGBA8, indices),
        makeBitmap(T, T, eBitmap::PAL8_RGBX8, indices),
        makeBitmap(T, T, eBitmap::CMPR, cmpr),
    };
    for (int i : {3, 4})
        std::memcpy(layouts[i]->palette, palette.data(), palette.size());

    // Three columns of 64 + 8 make 216 and two rows 144; the gap of 8 lies left of and above each
    // quad.
    const u32 W = 216, H = 144, Q = 64;
    gxt::init(W, H);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    gxt::describePosColor();
    for (u32 y = 0; y < H; y += 8)
        for (u32 x = 0; x < W; x += 8) {
            GXColor c = ((x + y) / 8) % 2 ? GXColor{200, 200, 200, 255} : GXColor{90, 90, 90, 255};
            const f32 pos[4][3] = {{(f32)x, (f32)y, -0.5f}, {(f32)x + 8, (f32)y, -0.5f},
                                   {(f32)x + 8, (f32)y + 8, -0.5f}, {(f32)x, (f32)y + 8, -0.5f}};
            const GXColor col[4] = {c, c, c, c};
            gxt::quad4(pos, col);
        }
    gxt::describePosColorTex();
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
    // Each constant passes one channel and blanks the others, so a stage can write red, green or
    // blue alone.
    GXSetTevKColor(GX_KCOLOR0, {255, 0, 0, 0});
    GXSetTevKColor(GX_KCOLOR1, {0, 255, 0, 0});
    GXSetTevKColor(GX_KCOLOR2, {0, 0, 255, 0});
    // One stage: colour = b * konst + d, alpha = alpha input.
    auto stage = [](int s, GXTexMapID map, GXTevColorArg b, GXTevKColorSel k, GXTevColorArg d, GXTevAlphaArg alpha) {
        GXTevStageID id = (GXTevStageID)s;
        GXSetTevOrder(id, GX_TEXCOORD0, map, GX_COLOR_NULL);
        GXSetTevKColorSel(id, k);
        // The stage computes d + (1 - c) * a + c * b; with a zero and the constant as c this
        // leaves b * konst + d.
        GXSetTevColorIn(id, GX_CC_ZERO, b, GX_CC_KONST, d);
        GXSetTevAlphaIn(id, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, alpha);
        GXSetTevColorOp(id, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
        GXSetTevAlphaOp(id, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    };
    for (size_t i = 0; i < layouts.size(); ++i) {
        eBitmap& b = *layouts[i];
        b.upload();
        const eBitmapConsole& con = *b.texObjects;
        // Working on copies keeps the bitmap's own objects as upload made them; nearest filtering
        // keeps the picture free of blended texels.
        GXTexObj tex[2] = {con.tex[0], con.tex[1]};
        for (GXTexObj& t : tex)
            GXInitTexObjLOD(&t, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&tex[0], GX_TEXMAP0);
        if (con.tables) {
            GXLoadTexObj(&tex[1], GX_TEXMAP1);
            GXLoadTlut(&con.tlut[0], GX_TLUT0);
            GXLoadTlut(&con.tlut[1], GX_TLUT1);
            // Red = map 0's intensity, green = map 0's alpha, blue = map 1's
            // intensity, alpha = map 1's alpha.
            GXSetNumTevStages(3);
            // IA8 keeps intensity in the low byte and alpha in the high byte. Stage 0 starts from
            // zero, the next two add to the previous result, and the last stage alone supplies the
            // alpha that blending uses.
            stage(0, GX_TEXMAP0, GX_CC_TEXC, GX_TEV_KCSEL_K0, GX_CC_ZERO, GX_CA_ZERO);
            stage(1, GX_TEXMAP0, GX_CC_TEXA, GX_TEV_KCSEL_K1, GX_CC_CPREV, GX_CA_ZERO);
            stage(2, GX_TEXMAP1, GX_CC_TEXC, GX_TEV_KCSEL_K2, GX_CC_CPREV, GX_CA_TEXA);
        } else {
            GXSetNumTevStages(1);
            stage(0, GX_TEXMAP0, GX_CC_ZERO, GX_TEV_KCSEL_1, GX_CC_TEXC, GX_CA_TEXA);
        }
        f32 x0 = (f32)(8 + (i % 3) * (Q + 8)), y0 = (f32)(8 + (i / 3) * (Q + 8));
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        const f32 corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corner) {
            GXPosition3f32(x0 + c[0] * Q, y0 + c[1] * Q, -0.5f);
            // The stages ignore the vertex colour, but the vertex format contains one, so it has
            // to be sent between position and texture coordinate.
            GXColor4u8(255, 255, 255, 255);
            GXTexCoord2f32(c[0], c[1]);
        }
        GXEnd();
    }
    gxt::expectGolden("upload_layouts", gxt::readEfb(W, H), W, H, "render");
}
