/*
 * Writes palette files into a temporary disc, loads them through the game's texture calls and
 * compares descriptors, texels and decoded colours with what went in. Most files are built in
 * memory by the encoder and writer, then damaged by one edit where a refusal is wanted. Refusals
 * are judged by a null palette together with the exact warning on the error stream. The disc root
 * and the read failure switch are global, so they are set again before each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dvd/dvd.h"
#include "gx/gx.h"
#include "image/image.h"
#include "tpl/tpl.h"
#include "tpl/tplFile.h"
#include "tpl/tplWrite.h"

namespace fs = std::filesystem;

namespace {

// A disc in a temporary folder that each test writes its palette files into.
class TplTest : public testing::Test {
protected:
    // The folder is made once for the whole suite. The process id in its name keeps test programs
    // running at the same time out of each other's files.
    static void SetUpTestSuite()
    {
        base = fs::temp_directory_path() / ("pim2_tpl_" + std::to_string(getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "disc/output");
    }
    static void TearDownTestSuite() { fs::remove_all(base); }
    void SetUp() override
    {
        // Some tests move the root or make a read fail, so both are put back here and the order of
        // tests does not matter.
        DVDHostSetRoot((base / "disc").string());
        DVDHostFailReads(0);
    }

    static void write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before a load follows.
        std::ofstream(base / "disc/output" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // TEXGetPalette of output/name, with what it printed to the error stream.
    static TEXPalette* load(const std::string& name, std::string* printed = nullptr)
    {
        // Starts as a non-null value that points nowhere, so a null result proves that
        // TEXGetPalette stored it itself and did not just leave the pointer alone.
        TEXPalette* pal = reinterpret_cast<TEXPalette*>(uintptr_t(1));
        testing::internal::CaptureStderr();
        TEXGetPalette(&pal, ("output/" + name).c_str());
        const std::string err = testing::internal::GetCapturedStderr();
        if (printed)
            *printed = err;
        return pal;
    }

    // Static because the suite-wide set-up, which has no test object, fills it.
    static inline fs::path base;
};

// An image's texels decoded through the graphics stand-in, as r, g, b, a bytes.
std::vector<uint8_t> decode(const TEXImage& image)
{
    // The texture object carries no colour table, hence the null argument below. One 32-bit word
    // comes back per texel, and its bytes in memory are taken in the order r, g, b, a.
    GXTexObj obj;
    GXInitTexObj(&obj, image.data, image.width, image.height, GXTexFmt(image.format), GX_CLAMP, GX_CLAMP, GX_FALSE);
    std::vector<u32> rgba(size_t(image.width) * image.height);
    EXPECT_TRUE(GXHostDecodeTexObj(&obj, nullptr, rgba.data()));
    std::vector<uint8_t> bytes(rgba.size() * 4);
    std::memcpy(bytes.data(), rgba.data(), bytes.size());
    return bytes;
}

// Builds a whole palette file in memory; a failed write is reported with the writer's reason, and
// the caller gets whatever was produced.
std::vector<uint8_t> paletteFile(const std::vector<TplImage>& images)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(writePalette(images, out, error)) << error;
    return out;
}

// Colours, their RGB5A3 texels and what the graphics processor reads back,
// worked out by hand: 5-bit fields widen as (v << 3 | v >> 2), 4-bit ones as
// v × 17, the 3-bit alpha as (v << 5 | v << 2 | v >> 1).
struct ColourCase {
    // The colour before encoding, the expected 16-bit texel and the colour after decoding, which
    // differs from the first where bits were lost.
    uint8_t in[4];
    uint16_t texel;
    uint8_t out[4];
};
// With the top bit set, a texel is opaque with 5-bit colours; otherwise it has 3 bits of alpha and
// 4-bit colours. 100, 150, 200 becomes 12, 18, 24, which packs to 0xB258 and widens to 99, 148,
// 198. Alpha 237 gives (237 × 7 + 127) / 255 = 7, which is opaque; 236 gives 6, which widens to
// 219.
const ColourCase kColours[] = {
    {{255, 255, 255, 255}, 0xFFFF, {255, 255, 255, 255}},
    {{0, 0, 0, 255}, 0x8000, {0, 0, 0, 255}},
    {{255, 0, 0, 255}, 0xFC00, {255, 0, 0, 255}},
    {{100, 150, 200, 255}, 0xB258, {99, 148, 198, 255}},
    {{0, 0, 0, 0}, 0x0000, {0, 0, 0, 0}},
    {{255, 255, 255, 128}, 0x4FFF, {255, 255, 255, 146}},
    // The last alpha that rounds to opaque, and the first that does not.
    {{10, 20, 30, 237}, 0x8444, {8, 16, 33, 255}},
    {{10, 20, 30, 236}, 0x6112, {17, 17, 34, 219}},
};

} // namespace

TEST_F(TplTest, ColoursBecomeTheTexelsTheGraphicsProcessorReadsBack)
{
    // A 7 x 5 picture spans two tiles each way; every colour sits at several
    // places, among them the last row and column of a tile and of the picture.
    const int w = 7, h = 5, n = int(std::size(kColours));
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    // The step of 3 shares no factor with the 8 colours, so any 8 pixels in a row show all of
    // them.
    for (int i = 0; i < w * h; ++i)
        std::memcpy(&rgba[size_t(i) * 4], kColours[(i * 3) % n].in, 4);
    for (const ColourCase& c : kColours)
        EXPECT_EQ(rgb5a3Texel(c.in[0], c.in[1], c.in[2], c.in[3]), c.texel);
    write("colours.tpl", paletteFile({encodeRgb5a3(w, h, rgba)}));

    TEXPalette* pal = load("colours.tpl");
    ASSERT_NE(pal, nullptr);
    ASSERT_EQ(pal->numDescriptors, 1u);
    const TEXImage& image = *TEXGet(pal, 0)->image;
    EXPECT_EQ(image.width, w);
    EXPECT_EQ(image.height, h);
    EXPECT_EQ(image.format, u32(GX_TF_RGB5A3));
    // The 7 by 5 picture is padded to two tiles by two, of 32 bytes each, although 35 texels would
    // fit in 70 bytes.
    EXPECT_EQ(image.size, 2u * 2u * 32u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.data) % 32, 0u);
    const std::vector<uint8_t> got = decode(image);
    for (int i = 0; i < w * h; ++i) {
        const ColourCase& c = kColours[(i * 3) % n];
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(got[size_t(i) * 4 + k], c.out[k]) << "pixel " << i % w << "," << i / w << " channel " << k;
    }
    TEXReleasePalette(&pal);
    EXPECT_EQ(pal, nullptr);
}

TEST_F(TplTest, ImagesComeBackInOrderAndNoneBeyondTheLast)
{
    std::vector<TplImage> images;
    // The images are 4, 8 and 12 wide with fill bytes 0, 40 and 80, so both size and content show
    // if two are swapped.
    for (int i = 0; i < 3; ++i)
        images.push_back(encodeRgb5a3(4 + 4 * i, 4, std::vector<uint8_t>(size_t(16 + 16 * i) * 4, uint8_t(40 * i))));
    write("three.tpl", paletteFile(images));
    TEXPalette* pal = load("three.tpl");
    TEXPalette* other = load("three.tpl");
    ASSERT_NE(pal, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(pal->numDescriptors, 3u);
    for (u32 i = 0; i < 3; ++i) {
        const TEXImage& im = *TEXGet(pal, i)->image;
        EXPECT_EQ(im.width, 4 + 4 * i);
        ASSERT_EQ(im.size, images[i].texels.size());
        EXPECT_EQ(std::memcmp(im.data, images[i].texels.data(), im.size), 0) << "image " << i;
    }
    EXPECT_EQ(TEXGet(pal, 3), nullptr);
    // The largest index would wrap to 0 if one were added before the comparison.
    EXPECT_EQ(TEXGet(pal, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(TEXGet(nullptr, 0), nullptr);
    // Each palette is its own: releasing one leaves the other whole.
    TEXReleasePalette(&pal);
    EXPECT_EQ(std::memcmp(TEXGet(other, 2)->image->data, images[2].texels.data(), images[2].texels.size()), 0);
    TEXReleasePalette(&other);
    // The first release set the pointer to null, so this one and the next check that an empty
    // palette and a null argument are both accepted.
    TEXReleasePalette(&other);
    TEXReleasePalette(nullptr);
}

TEST_F(TplTest, ABadFileIsRefusedWithItsReasonAndGivesNoPalette)
{
    std::vector<TplImage> two = {encodeRgb5a3(8, 4, std::vector<uint8_t>(8 * 4 * 4, 200)),
                                 encodeRgb5a3(4, 4, std::vector<uint8_t>(4 * 4 * 4, 9))};
    const std::vector<uint8_t> good = paletteFile(two);
    // The header takes 16 bytes and the two entries 32, and 48 is rounded up to 64. Then come two
    // tiles for the 8 by 4 image and one for the 4 by 4 image.
    ASSERT_EQ(good.size(), 64u + 64u + 32u);
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    auto put16 = [](std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); };
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    struct Case {
        const char* name;
        Edit edit;
        const char* reason;
    };
    // Image 1's entry is at 32: width 32, height 34, format 36, offset 40, size 44.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, "shorter than its header"},
        {"header cut", [](auto& b) { b.resize(15); }, "shorter than its header"},
        {"mark", [](auto& b) { b[0] = 'Q'; }, "not a texture palette (no PTPL mark)"},
        {"version", [&](auto& b) { put32(b, 4, 2); }, "unknown version"},
        {"padding", [](auto& b) { b[13] = 1; }, "header padding is not zero"},
        {"no images", [&](auto& b) { put32(b, 8, 0); }, "image count out of range"},
        {"too many", [&](auto& b) { put32(b, 8, 1025); }, "image count out of range"},
        {"table cut", [](auto& b) { b.resize(40); }, "image table runs past the end of the file"},
        {"count past table", [&](auto& b) { put32(b, 8, 100); }, "image table runs past the end of the file"},
        {"width 0", [&](auto& b) { put16(b, 32, 0); }, "an image size is out of range"},
        {"height 1025", [&](auto& b) { put16(b, 34, 1025); }, "an image size is out of range"},
        {"colour table format", [&](auto& b) { put32(b, 36, GX_TF_C8); }, "an image format is not one without a colour table"},
        {"unknown format", [&](auto& b) { put32(b, 36, 7); }, "an image format is not one without a colour table"},
        {"other format", [&](auto& b) { put32(b, 36, GX_TF_RGBA8); }, "an image's texel size does not match its size and format"},
        {"size", [&](auto& b) { put32(b, 44, 64); }, "an image's texel size does not match its size and format"},
        {"wider", [&](auto& b) { put16(b, 32, 5); }, "an image's texel size does not match its size and format"},
        {"offset unaligned", [&](auto& b) { put32(b, 40, 132); }, "an image's texels are misplaced"},
        {"offset in table", [&](auto& b) { put32(b, 40, 0); }, "an image's texels are misplaced"},
        {"texels cut", [](auto& b) { b.resize(b.size() - 1); }, "an image's texels run past the end of the file"},
        {"offset past end", [&](auto& b) { put32(b, 40, 0xFFFFFFE0u); }, "an image's texels run past the end of the file"},
    };
    // The whole warning is compared, so an edit must trip its own check and no earlier one. A
    // width of 5 needs two tiles, 64 bytes, where 32 are stored. Offset 0xFFFFFFE0 is a multiple
    // of 32, and adding 32 in 32 bits gives 0, so an end computed that way would seem to fit.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.edit(bytes);
        write("bad.tpl", bytes);
        std::string printed;
        EXPECT_EQ(load("bad.tpl", &printed), nullptr) << c.name;
        EXPECT_EQ(printed, std::string("WARNING: TEXGetPalette: 'output/bad.tpl': ") + c.reason + "\n") << c.name;
    }
    // The unedited bytes must load, which shows that the refusals above came from the edits.
    write("good.tpl", good);
    TEXPalette* pal = load("good.tpl");
    EXPECT_NE(pal, nullptr);
    TEXReleasePalette(&pal);
}

TEST_F(TplTest, AFileTheDiscCannotGiveIsRefused)
{
    write("good.tpl", paletteFile({encodeRgb5a3(4, 4, std::vector<uint8_t>(64, 1))}));
    // A folder with a palette's name must be refused just like a missing file.
    fs::create_directories(base / "disc/output/folder.tpl");
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"missing.tpl", "no such file on the disc"},
        {"folder.tpl", "no such file on the disc"},
        {"../../secret.tpl", "no such file on the disc"},
    };
    for (const auto& c : cases) {
        std::string printed;
        EXPECT_EQ(load(c.path, &printed), nullptr) << c.path;
        EXPECT_EQ(printed, std::string("WARNING: TEXGetPalette: 'output/") + c.path + "': " + c.reason + "\n");
    }
    // The file exists and is well formed, so the reason must be the read and not the lookup or the
    // contents.
    DVDHostFailReads(1);
    std::string printed;
    EXPECT_EQ(load("good.tpl", &printed), nullptr);
    EXPECT_EQ(printed, "WARNING: TEXGetPalette: 'output/good.tpl': the file could not be read\n");
}

// The sample disc's card pictures, made by tpltool from cardart's drawings,
// read back through the palette calls and the graphics processor: every
// channel within RGB5A3's rounding of the drawing (4 for 5 bits, 8 for 4
// bits, 18 for the 3-bit alpha).
TEST_F(TplTest, TheDiscsCardPalettesHoldTheirDrawings)
{
    // The built disc takes the place of the temporary one; SetUp switches back for any test after
    // this.
    DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
    const struct {
        const char* path;
        std::vector<std::string> pictures;
        u16 width, height;
    } palettes[] = {
        {"output/misc/gc/bannerek.tpl", {"banner"}, 96, 32},
        {"output/misc/gc/vorn.tpl", {"icon_0", "icon_1", "icon_2", "icon_3", "icon_4", "icon_5", "icon_6", "icon_7"}, 32,
         32},
    };
    for (const auto& p : palettes) {
        // Each palette must hold its pictures in the listed order, since image i is compared with
        // the drawing named at place i.
        TEXPalette* pal = nullptr;
        TEXGetPalette(&pal, p.path);
        ASSERT_NE(pal, nullptr) << p.path;
        ASSERT_EQ(pal->numDescriptors, p.pictures.size());
        for (size_t i = 0; i < p.pictures.size(); ++i) {
            const TEXImage& im = *TEXGet(pal, u32(i))->image;
            ASSERT_EQ(im.width, p.width);
            ASSERT_EQ(im.height, p.height);
            ASSERT_EQ(im.format, u32(GX_TF_RGB5A3));
            // Both sizes are multiples of 4, so no tile is padded: the banner takes 96 × 32 × 2 =
            // 6144 bytes.
            ASSERT_EQ(im.size, u32(p.width) * p.height * 2);
            Image drawn;
            std::string error;
            ASSERT_TRUE(readImage(PIM2_BINARY_DIR "/card_art/" + p.pictures[i] + ".png", drawn, error)) << error;
            const std::vector<uint8_t> got = decode(im);
            ASSERT_EQ(got.size(), drawn.rgba.size());
            int worst[4] = {};
            for (size_t k = 0; k < got.size(); ++k) {
                // Clearing the low two bits of k gives the first byte of its pixel, so the alpha
                // is at hand for all four channels.
                const uint8_t* px = &drawn.rgba[k & ~size_t(3)];
                // The same rounding as in the colour table above, so an alpha of 237 or more
                // counts as opaque and its colours get the tighter limit for 5 bits.
                const bool opaque = (px[3] * 7 + 127) / 255 == 7;
                const int limit = k % 4 == 3 ? 18 : opaque ? 4 : 8;
                const int d = std::abs(int(got[k]) - int(drawn.rgba[k]));
                // Keeps the largest excess over the limit for each channel. It starts at 0 and so
                // passes at 0, and a bad picture gives one failure per channel instead of one per
                // pixel.
                worst[k % 4] = std::max(worst[k % 4], d - limit);
            }
            for (int c = 0; c < 4; ++c)
                EXPECT_LE(worst[c], 0) << p.pictures[i] << " channel " << c;
        }
        TEXReleasePalette(&pal);
    }
}
