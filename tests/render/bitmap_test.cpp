// Bitmaps in memory: the format table, conversions, scaling, the record with
// its versions and checks, copies, loading compiled files by name, and the
// checkerboard.
#include "archiveBytes.h"
#include "core/Archive.h"
#include "core/Cloner.h"
#include "core/discFolder.h"
#include "core/messages.h"
#include "fixture/fixture.h"
#include "render/Bitmap.h"
#include "render/Texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using fixture::ArchiveWriter;
using fixture::Bytes;
using testing::ExitedWithCode;

namespace {

using F = eBitmap::BitmapFormat;

// A bitmap whose bytes count up from seed.
eRef<eBitmap> counting(int w, int h, F f, int seed = 0)
{
    // Bytes wrap at 256. The palette counts down instead, so entry 1 holds 251, 250, 249, 248 and
    // entry 2 holds 247, 246, 245, 244, the numbers the palette conversions below expect.
    eRef<eBitmap> b(new eBitmap(w, h, f));
    for (unsigned i = 0; i < b->getImageSize(); ++i)
        b->pixels[i] = (unsigned char)(seed + i);
    if (b->palette)
        for (int i = 0; i < eBitmap::kPaletteSize; ++i)
            b->palette[i] = (unsigned char)(255 - i);
    return b;
}

// n counts bytes, not pixels, and must not exceed what the buffer holds. The result is a copy, so
// it can still be compared after a conversion or scaling has replaced b's buffer.
std::vector<unsigned char> pixelsOf(const eBitmap& b, unsigned n)
{
    return std::vector<unsigned char>(b.pixels, b.pixels + n);
}

} // namespace

TEST(Bitmap, FormatTable)
{
    struct Case {
        int format;
        const char* name;
        unsigned size16; // image size at 16 x 16
        bool palette, alpha;
        int bits; // shown by toString
    };
    // An unknown name does not mean an empty bitmap: 46 and 47 have a palette and one byte a
    // pixel, while 7 has neither pixels nor palette. CMPR shows 8 bits though its 256 pixels take
    // 128 bytes, so the size cannot be derived from the bits column.
    const Case cases[] = {
        {0, "RGBA8", 1024, false, true, 32},
        {1, "RGB8", 768, false, false, 24},
        {2, "PAL8_RGBA8", 256, true, true, 8},
        {3, "PAL8_RGBX8", 256, true, false, 8},
        {4, "RGBX8", 1024, false, false, 32},
        {5, "PAL8_RGBA8_IDTEX8", 256, true, true, 8},
        {6, "PAL8_RGBX8_IDTEX8", 256, true, false, 8},
        {44, "RGBA8_SWIZZLED", 1024, false, true, 32},
        {45, "RGBX8_SWIZZLED", 1024, false, false, 32},
        {46, "unknown", 256, true, false, 8},
        {47, "unknown", 256, true, false, 8},
        {77, "CMPR", 128, false, false, 8},
        {7, "unknown", 0, false, false, 0},
    };
    for (const Case& c : cases) {
        eRef<eBitmap> b(new eBitmap(16, 16, F(c.format)));
        EXPECT_STREQ(b->getTypeName(), c.name) << c.format;
        EXPECT_EQ(b->getImageSize(), c.size16) << c.format;
        EXPECT_EQ(b->computeSize(), c.size16 + (c.palette ? 1024 : 0)) << c.format;
        EXPECT_EQ(b->hasPalette(), c.palette) << c.format;
        EXPECT_EQ(b->hasAlpha(), c.alpha) << c.format;
        EXPECT_EQ(b->palette != nullptr, c.palette) << c.format;
        b->name = "tex";
        char expected[128];
        std::snprintf(expected, sizeof expected, "handle:   0 -  16x 16/%2i %30s - %s", c.bits, "tex", c.name);
        EXPECT_STREQ(*b->toString(), expected) << c.format;
    }
}

TEST(Bitmap, ValidSizesArePowersOfTwoUpTo2048)
{
    // The two axes are judged separately, so 1 x 2048 passes without being square. 4096 is a power
    // of two and fails on the limit alone, 3 is no power of two, and 0 fails although a bit test
    // such as n & (n - 1) would let it through.
    const struct {
        int w, h;
        bool valid;
    } cases[] = {{1, 2048, true}, {256, 8, true}, {3, 3, false}, {4096, 1, false}, {0, 4, false}, {2048, 2048, true}};
    for (const auto& c : cases)
        EXPECT_EQ(eRef<eBitmap>(new eBitmap(c.w, c.h, eBitmap::PAL8_RGBA8))->isValid(), c.valid) << c.w << "x" << c.h;
    // scale(0, 0) drops the pixels but, as the scaling test shows, leaves width as it was, so
    // isValid cannot go by width alone.
    eRef<eBitmap> empty(new eBitmap(8, 8, eBitmap::RGBA8));
    empty->scale(0, 0);
    EXPECT_FALSE(empty->isValid());
}

TEST(Bitmap, ConversionsThatKeepOrExpandPixels)
{
    // Format value only, bytes untouched.
    for (auto [from, to] : {std::pair{F(0), F(4)}, {F(4), F(0)}, {F(2), F(3)}, {F(3), F(2)}}) {
        eRef<eBitmap> b = counting(4, 4, from);
        const auto before = pixelsOf(*b, b->getImageSize());
        b->convertTo(to);
        EXPECT_EQ(b->format, to);
        EXPECT_EQ(pixelsOf(*b, b->getImageSize()), before);
    }
    {
        eRef<eBitmap> b = counting(2, 1, eBitmap::RGB8);
        // Expanding gives both pixels an alpha of 255; going back drops that byte, so the six
        // original bytes return.
        b->convertTo(eBitmap::RGBA8);
        EXPECT_EQ(pixelsOf(*b, 8), (std::vector<unsigned char>{0, 1, 2, 255, 3, 4, 5, 255}));
        b->convertTo(eBitmap::RGB8);
        EXPECT_EQ(pixelsOf(*b, 6), (std::vector<unsigned char>{0, 1, 2, 3, 4, 5}));
    }
    {
        eRef<eBitmap> b = counting(2, 1, eBitmap::PAL8_RGBA8, 1); // indices 1, 2
        // Index 1 reads palette bytes 4 to 7 and index 2 bytes 8 to 11. The fourth byte is copied
        // as it stands, 248 and 244, and not set to 255 as when expanding RGB8. The palette goes
        // because the pixels now hold the colours themselves.
        b->convertTo(eBitmap::RGBX8);
        EXPECT_EQ(b->palette, nullptr);
        EXPECT_EQ(pixelsOf(*b, 8), (std::vector<unsigned char>{251, 250, 249, 248, 247, 246, 245, 244}));
    }
    {
        eRef<eBitmap> b = counting(2, 1, eBitmap::PAL8_RGBX8, 1);
        b->convertTo(eBitmap::RGB8);
        EXPECT_EQ(b->palette, nullptr);
        EXPECT_EQ(pixelsOf(*b, 6), (std::vector<unsigned char>{251, 250, 249, 247, 246, 245}));
    }
    // The two identity-texture formats change with a warning.
    for (auto [from, to] : {std::pair{F(5), F(2)}, {F(6), F(3)}}) {
        eRef<eBitmap> b = counting(4, 4, from);
        testing::internal::CaptureStdout();
        // Only convertTo runs under the capture, so the text searched is its own. The warning does
        // not stop the change: 5 becomes 2 and 6 becomes 3.
        b->convertTo(to);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(b->format, to);
        EXPECT_NE(out.find("WARNING: not supported: eBitmap::convertTo: unknown combination (" +
                           std::to_string(int(from)) + " -> " + std::to_string(int(to)) + ")"),
                  std::string::npos)
            << out;
    }
}

TEST(Bitmap, ConversionsOutsideTheTableAreFatal)
{
    // The table has a direction: 5 to 2 only warns above, while 2 to 5 ends the program. The exit
    // happens in a child process, so the loop can go on.
    for (auto [from, to] : {std::pair{F(2), F(5)}, {F(77), F(0)}, {F(0), F(77)}, {F(44), F(0)}, {F(9), F(0)}}) {
        EXPECT_EXIT(counting(8, 8, from)->convertTo(to), ExitedWithCode(1),
                    "eBitmap::convertTo: unknown combination \\(" + std::to_string(int(from)) + " -> " +
                        std::to_string(int(to)) + "\\)");
    }
}

TEST(Bitmap, Scaling)
{
    {
        // 4 x 4 blocks averaged: each block of the source is one value.
        eRef<eBitmap> b(new eBitmap(64, 64, eBitmap::RGBA8));
        // The x % 2 term lifts every second column by one, so a block averages its base value plus
        // one half and the expected result is the base: the mean is cut off, not rounded up. The
        // largest byte is 30 * 4 + 1 = 121, so nothing wraps.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                for (int c = 0; c < 4; ++c)
                    b->pixels[(y * 64 + x) * 4 + c] = (unsigned char)((x / 4 + y / 4) * (c + 1) % 256 + (x % 2));
        b->scale(16, 16);
        EXPECT_EQ(b->width, 16);
        EXPECT_EQ(b->dataHeight, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(b->pixels[(y * 16 + x) * 4 + c], ((x + y) * (c + 1) % 256) + 0) << x << "," << y;
    }
    {
        // Enlarging repeats pixels instead of leaving the image black.
        eRef<eBitmap> b = counting(2, 2, eBitmap::RGB8, 10);
        b->scale(4, 4);
        // A target pixel takes the source pixel at half its coordinates. For x = 3, y = 2 that is
        // source pixel (1, 1), number 3, whose first byte is 10 + 3 * 3 = 19.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(b->pixels[(y * 4 + x) * 3 + c], 10 + ((y / 2) * 2 + x / 2) * 3 + c);
    }
    {
        // Shrinking on one axis and enlarging on the other.
        eRef<eBitmap> b = counting(4, 1, eBitmap::RGBA8);
        // Across, two pixels are averaged: (0 + 4) / 2 = 2 and (8 + 12) / 2 = 10 for the first
        // channel. Down, the single row is repeated.
        b->scale(2, 2);
        EXPECT_EQ(pixelsOf(*b, 16), (std::vector<unsigned char>{2, 3, 4, 5, 10, 11, 12, 13, 2, 3, 4, 5, 10, 11, 12, 13}));
    }
    {
        // One byte per pixel: nearest sample, read with the data width.
        eRef<eBitmap> b = counting(2, 2, eBitmap::PAL8_RGBA8);
        unsigned char* palette = b->palette;
        // Palette indices are repeated, not blended, since the mean of two indices would name an
        // unrelated colour. The palette does not depend on the image size, so its buffer has to
        // stay the same one.
        b->scale(4, 2);
        EXPECT_EQ(pixelsOf(*b, 8), (std::vector<unsigned char>{0, 0, 1, 1, 2, 2, 3, 3}));
        EXPECT_EQ(b->palette, palette);
    }
    {
        eRef<eBitmap> b = counting(4, 4, eBitmap::RGBA8);
        unsigned char* before = b->pixels;
        // Scaling to the present size keeps the buffer, so pointers to the pixels stay good.
        // Scaling to nothing sets pixels to null and still leaves width at 4, so width does not
        // tell whether there is an image.
        b->scale(4, 4);
        EXPECT_EQ(b->pixels, before);
        b->scale(0, 0);
        EXPECT_EQ(b->pixels, nullptr);
        EXPECT_EQ(b->width, 4);
        // Nothing to sample from: black, no read of a missing buffer.
        b->scale(2, 2);
        EXPECT_EQ(pixelsOf(*b, 16), std::vector<unsigned char>(16, 0));
        // No division by zero for a size of nothing on one axis.
        b->scale(0, 3);
        EXPECT_EQ(b->pixels, nullptr);
    }
    EXPECT_EXIT(counting(8, 8, eBitmap::CMPR)->scale(4, 4), ExitedWithCode(1), "cannot be scaled");
}

TEST(Bitmap, RecordRoundTripAndCopies)
{
    eRef<eBitmap> b = counting(8, 4, eBitmap::PAL8_RGBA8, 3);
    b->name = "misc/a.tga";
    eRef<eBitmap> back = loadAs<eBitmap>(saveBytes(b));
    EXPECT_EQ(back->width, 8);
    EXPECT_EQ(back->dataHeight, 4);
    EXPECT_EQ(back->format, eBitmap::PAL8_RGBA8);
    EXPECT_EQ(pixelsOf(*back, 32), pixelsOf(*b, 32));
    EXPECT_EQ(std::memcmp(back->palette, b->palette, 1024), 0);
    EXPECT_STREQ(*back->name, "misc/a.tga");

    eCloner cloner(eCloner::CopyAll);
    eRef<eBitmap> copy(cloner.clone(b));
    EXPECT_NE(copy->pixels, b->pixels);
    EXPECT_EQ(pixelsOf(*copy, 32), pixelsOf(*b, 32));
    EXPECT_EQ(std::memcmp(copy->palette, b->palette, 1024), 0);
    EXPECT_STREQ(*copy->name, "");
    EXPECT_FALSE(copy->uploaded);
}

TEST(Bitmap, OlderRecords)
{
    // Version 99: no data size, no evaluator.
    ArchiveWriter w(99);
    w.newObject(0x1001);
    // The order is width, height, format, pixels, name. The reader has to take the data size from
    // the image size, 2 x 1, and leave evaluator null.
    w.i32(2).i32(1).i32(eBitmap::RGB8);
    const unsigned char px[6] = {1, 2, 3, 4, 5, 6};
    w.raw(px, 6);
    w.string("old");
    eRef<eBitmap> b = loadAs<eBitmap>(w.bytes());
    EXPECT_EQ(b->dataWidth, 2);
    EXPECT_EQ(b->dataHeight, 1);
    EXPECT_EQ(pixelsOf(*b, 6), std::vector<unsigned char>(px, px + 6));
    EXPECT_EQ(b->evaluator, nullptr);

    // Version 107: a data size larger than the image.
    ArchiveWriter w2(107);
    w2.newObject(0x1001);
    // Image 1 x 1, buffer 2 x 1: the pixel bytes follow the buffer, 2 * 1 * 4 = 8. Reading by
    // image size would take 4 and then look for the name in the middle of the pixels.
    w2.i32(1).i32(1).i32(2).i32(1).i32(eBitmap::RGBA8);
    const unsigned char px2[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    w2.raw(px2, 8);
    w2.string("wide");
    w2.null();
    eRef<eBitmap> b2 = loadAs<eBitmap>(w2.bytes());
    EXPECT_EQ(b2->getImageSize(), 8u);
    EXPECT_EQ(pixelsOf(*b2, 8), std::vector<unsigned char>(px2, px2 + 8));
}

TEST(Bitmap, BrokenRecordsAreFatal)
{
    struct Case {
        const char* what;
        int32_t w, h, dw, dh, format;
        const char* message;
    };
    // 256 * 256 * 4 is the 262144 of the message. 65536 * 65536 is 2 to the 32nd and would wrap to
    // 0 in 32 bits, so a plain 32-bit product would pass as an empty image.
    const Case cases[] = {
        {"unknown format", 4, 4, 4, 4, 9, "bitmap of unknown format 9"},
        {"image wider than its buffer", 8, 4, 4, 4, 0, "bitmap of size 8x4 in a buffer of 4x4"},
        {"negative size", -1, 4, 4, 4, 0, "bitmap of size -1x4"},
        {"more pixels than the file holds", 256, 256, 256, 256, 0, "archive count 262144 exceeds"},
        {"size beyond 32 bits", 65536, 65536, 65536, 65536, 0, "bitmap of 65536x65536 is too large"},
    };
    for (const Case& c : cases) {
        ArchiveWriter w;
        w.newObject(0x1001);
        w.i32(c.w).i32(c.h).i32(c.dw).i32(c.dh).i32(c.format);
        w.u32(0).u32(0);
        EXPECT_EXIT(loadBytes(w.bytes()), ExitedWithCode(1), c.message) << c.what;
    }
}

TEST(Bitmap, CompiledFileNamesAndLoading)
{
    // The dots in the name all become underscores, not just the last, and the extension stays, so
    // x.bmp and x.tga get different files. Folders and letter case are kept.
    EXPECT_STREQ(*compiledTextureName("misc/legal/legal_lines_usa.bmp"), "build/gcn/tex/misc/legal/legal_lines_usa_bmp.eb");
    EXPECT_STREQ(*compiledTextureName("a.b.c.TGA"), "build/gcn/tex/a_b_c_TGA.eb");

    DiscFolder disc("bitmap_load");
    eRef<eBitmap> b = counting(4, 4, eBitmap::RGBA8);
    b->name = "x";
    disc.write("build/gcn/tex/fx/snow_tga.eb", saveBytes(b));
    disc.write("build/gcn/tex/fx/flake_bmp.eb", saveBytes(b));
    eRef<eFloat> notABitmap(new eFloat(1.0f));
    disc.write("build/gcn/tex/fx/float_bmp.eb", saveBytes(notABitmap));

    // The file was written as snow_tga.eb and compiledTextureName keeps capitals, so loading has
    // to find it although the extension is asked for in capitals.
    eRef<eBitmap> first = eBitmap::load("fx/snow.TGA");
    eRef<eBitmap> second = eBitmap::load("fx/snow.TGA");
    EXPECT_NE(first, second); // read twice: no cache here
    EXPECT_EQ(pixelsOf(*first, 64), pixelsOf(*b, 64));
    EXPECT_TRUE(eBitmap::load("fx/flake.bmp"));

    EXPECT_EXIT(eBitmap::load("a.png"), ExitedWithCode(1), "eBitmap::load: invalid bitmap name \"a.png\"\\.");
    EXPECT_EXIT(eBitmap::load("abcd"), ExitedWithCode(1), "invalid bitmap name \"abcd\"");
    EXPECT_EXIT(eBitmap::load("fx/float.bmp"), ExitedWithCode(1), "the root object is eFloat, not a bitmap");
}

TEST(Bitmap, Checkerboards)
{
    // Colours are packed with red in the lowest byte and alpha in the highest: 0x80FF0000 gives
    // the bytes 0, 0, 255, 128.
    const uint32_t white = 0xFFFFFFFF, red = 0xFF0000FF, blue = 0x80FF0000;
    {
        // The menus' plain white: one cell covers the whole bitmap.
        eCheckerboard plain(8, 8, 8, 8, eBitmap::RGBX8, white, 0xFF000000);
        EXPECT_EQ(pixelsOf(plain, 256), std::vector<unsigned char>(256, 255));
        EXPECT_EQ(plain.getType(), &eBitmap::_TypeInfo);
    }
    {
        eCheckerboard c(4, 2, 2, 1, eBitmap::RGBA8, red, blue);
        const std::vector<unsigned char> R = {255, 0, 0, 255}, B = {0, 0, 255, 128};
        std::vector<unsigned char> expected;
        // Cells are 2 wide and 1 high, and the first colour starts at the top left: row 0 is R R B
        // B and row 1 is B B R R.
        for (const auto* p : {&R, &R, &B, &B, &B, &B, &R, &R})
            expected.insert(expected.end(), p->begin(), p->end());
        EXPECT_EQ(pixelsOf(c, 32), expected);
    }
    {
        eCheckerboard c(2, 2, 1, 1, eBitmap::PAL8_RGBX8, red, blue);
        // With a palette the cells hold index 1 for the first colour and 2 for the second. Entry 0
        // is white, so neither colour may be looked for there.
        EXPECT_EQ(pixelsOf(c, 4), (std::vector<unsigned char>{1, 2, 2, 1}));
        EXPECT_EQ(std::vector<unsigned char>(c.palette, c.palette + 12),
                  (std::vector<unsigned char>{255, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 128}));
        EXPECT_EQ(c.palette[1023], 255);
    }
}

TEST(Texture, RecordVersionsAndCopies)
{
    eRef<eBitmap> b = counting(4, 4, eBitmap::RGBA8);
    eRef<eTexture> t(new eTexture(b));
    EXPECT_EQ(t->flags, 4);
    t->flags = 4 | eTexture::CLAMP_T;
    t->value = 2.5f;
    t->transform = new eTexTransform;
    EXPECT_EQ(t->transform->getUScale(3.0f), 1.0f);
    EXPECT_EQ(t->transform->getVOffset(3.0f), 0.0f);

    eRef<eTexture> back = loadAs<eTexture>(saveBytes(t));
    EXPECT_EQ(back->flags, 4 | eTexture::CLAMP_T);
    EXPECT_EQ(back->value, 2.5f);
    EXPECT_TRUE(back->transform);
    EXPECT_EQ(pixelsOf(*back->bitmap, 64), pixelsOf(*b, 64));

    // Before 88: a repeat word per axis; before 109: no float.
    const struct {
        uint32_t uRepeat, vRepeat;
        int flags;
    } old[] = {{1, 1, 4}, {0, 1, 5}, {1, 0, 6}, {0, 0, 7}};
    // A repeat word of 0 turns into a clamp bit, 1 for u and 2 for v, on top of 4: words 1 and 0
    // give 4 + 2 = 6.
    for (const auto& c : old) {
        ArchiveWriter w(87);
        w.newObject(0x1002);
        w.null();
        w.u32(c.uRepeat).u32(c.vRepeat);
        w.null();
        eRef<eTexture> o = loadAs<eTexture>(w.bytes());
        EXPECT_EQ(o->flags, c.flags);
        EXPECT_EQ(o->value, 0.0f);
    }
    // Writing at version 87 has to turn the flags back into the two words, and the value 2.5 is
    // lost because that version has no place for it.
    eRef<eTexture> t87 = loadAs<eTexture>(saveBytes(t, 87));
    EXPECT_EQ(t87->flags, 4 | eTexture::CLAMP_T);
    EXPECT_EQ(t87->value, 0.0f);

    eCloner share(eCloner::ShareData);
    eRef<eTexture> shared(share.clone(t));
    EXPECT_EQ(shared->bitmap, t->bitmap);
    EXPECT_EQ(shared->transform, t->transform);
    EXPECT_EQ(shared->flags, t->flags);
    eCloner copyAll(eCloner::CopyAll);
    eRef<eTexture> copied(copyAll.clone(t));
    EXPECT_NE(copied->bitmap, t->bitmap);
    // Even a full copy shares the transform, so a change made to it through one texture shows in
    // the other.
    EXPECT_EQ(copied->transform, t->transform);

    char head[16];
    std::snprintf(head, sizeof head, "0x%08X ", unsigned(uintptr_t(static_cast<eTexture*>(t))));
    // The two wrap modes fill six places each, which puts two spaces before CLAMP. The first is u,
    // which repeats here.
    EXPECT_EQ(std::string(*t->toString()), std::string(head) + *b->toString() + " REPEAT /  CLAMP");
}
