// The built-in font the program embeds: what createTheFont makes of it, and
// whether its sheet and widths agree with each other.
#include "render/Bitmap.h"
#include "ui/fontArchive.h"
#include "ui/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The font's characters, ascending: icons and pad buttons, then the rest as
// they look.
const char16_t kExpectedCodes[] = u"\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B"
                                  u" !\"%&'(),-./0123456789:=?ABCDEFGHIJKLMNOPQRSTUVWXYZ[]_abcdefghijklmnopqrstuvwxyz|"
                                  u"\u00A0¡®°´¿ÀÁÄÈÉÊÓÔÖÚÜßàáâäçèéêìíîñòóôöùúûüĄąćęŁłńŚśźŻż’…∞\uFEFF\uFFFF";

// The font as createTheFont makes it: a font an earlier test drew with has
// handed its sheet to the video (tiled, palette gone), so the suite makes its
// own and puts the one before back at the end.
class BuiltinFont : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        before = theFont;
        theFont = nullptr;
        createTheFont();
    }
    static void TearDownTestSuite()
    {
        theFont = before;
        before = nullptr;
    }

    static eFont& font() { return *theFont; }
    static eBitmap& sheet() { return *theFont->textures[0]->bitmap; }
    static int alpha(int x, int y)
    {
        const eBitmap& b = sheet();
        return b.palette[4 * b.pixels[y * eFont::kSheetWidth + x] + 3];
    }

    static inline eRef<eFont> before;
};

TEST_F(BuiltinFont, HoldsTheGlyphsInOrderOnAPaletteSheet)
{
    ASSERT_TRUE(theFont);
    EXPECT_EQ(font().getType()->name, std::string("eFont"));
    EXPECT_EQ(font().fontName.length(), 0);
    ASSERT_EQ(font().count, 148u);
    EXPECT_EQ(std::vector<unsigned short>(font().codes, font().codes + font().count),
              std::vector<unsigned short>(std::begin(kExpectedCodes), std::end(kExpectedCodes) - 1));
    EXPECT_EQ(font().transparencyMode(), eMaterial::TM_BLEND);

    ASSERT_EQ(font().textures.count, 1);
    ASSERT_TRUE(font().textures[0]->bitmap);
    EXPECT_EQ(sheet().width, eFont::kSheetWidth);
    EXPECT_EQ(sheet().height, eFont::kSheetHeight);
    EXPECT_EQ(sheet().format, eBitmap::PAL8_RGBA8);
    EXPECT_NE(sheet().palette, nullptr);
}

TEST_F(BuiltinFont, WidthsAreTheStoredOnesPlusTwo)
{
    struct Case {
        unsigned short code;
        float width;
    };
    // Icons and pad buttons are stored 48 wide; the zero-width no-break space -2.
    const Case cases[] = {{0x10, 50}, {0x17, 50}, {0x18, 50}, {0x1B, 50}, {0xFEFF, 0}};
    for (const Case& c : cases) {
        const int i = font().getCharIndex(c.code);
        ASSERT_GE(i, 0) << std::hex << c.code;
        EXPECT_EQ(font().widths[i], c.width) << std::hex << c.code;
    }
    const int space = font().getCharIndex(0x20);
    ASSERT_GE(space, 0);
    EXPECT_GT(font().widths[space], 2.0f);
    EXPECT_EQ(font().widths[font().getCharIndex(0xA0)], font().widths[space]);
}

TEST_F(BuiltinFont, HasEveryCharacterOfTheDiscErrorTexts)
{
    const char16_t* texts[] = {
        u"The Disc Cover is open. If you want to continue the game, please close the Disc Cover. ",
        u"Le couvercle est ouvert. Pour continuer à jouer, veuillez fermer le couvercle. ",
        u"Veuillez insérer le disque PIM2. ",
        u"La lecture du disque a échoué. Veuillez vous référer au manuel d'instructions Nintendo GameCube "
        u"pour de plus amples informations. ",
        u"Der Disc-Deckel ist geöffnet. Bitte den Disc-Deckel schließen, um mit dem Spiel fortzufahren. ",
        u"Bitte lege die PIM2-Disc ein. ",
        u"Il coperchio del disco è aperto. Se vuoi proseguire nel gioco, chiudi il coperchio del disco. ",
        u"Si è verificato un errore. Spegni e consulta il manuale di istruzioni del Nintendo GameCube per "
        u"ulteriori indicazioni. ",
        u"La tapa está abierta. Si quieres seguir jugando, debes cerrar la tapa. ",
        u"No se puede leer el disco. Consulta el manual de instrucciones de Nintendo GameCube para obtener "
        u"más información. ",
        u"Caricamento in corso... Ladevorgang... À É Ó ł Ś ż ą ć ę ń ó ś ź Ł Ż Ą ¿ ¡ ñ ü Ü Ä Ö ß",
    };
    for (const char16_t* text : texts)
        for (const char16_t* p = text; *p; ++p)
            EXPECT_GE(font().getCharIndex(*p), 0) << "U+" << std::hex << unsigned(*p);
}

// Each glyph's quad shows its cell from the left edge to s1: ink beyond it
// would be cut off, ink in another cell would show in a neighbour.
TEST_F(BuiltinFont, InkLiesWhereTheGlyphsQuadShowsIt)
{
    for (unsigned i = 0; i < font().count; ++i) {
        const unsigned short code = font().codes[i];
        float s0, s1, t0, t1;
        eFont::glyphTexCoords(int(i), font().widths[i], s0, s1, t0, t1);
        const int x0 = int(i) % eFont::kCellsPerRow * eFont::kCellSize;
        const int y0 = int(i) / eFont::kCellsPerRow * eFont::kCellSize;
        const float shownRight = s1 * eFont::kSheetWidth;
        int ink = 0;
        for (int y = y0; y < y0 + eFont::kCellSize; ++y)
            for (int x = x0; x < x0 + eFont::kCellSize; ++x)
                if (alpha(x, y)) {
                    ++ink;
                    ASSERT_LE(float(x + 1), shownRight) << "U+" << std::hex << code;
                }
        const bool blank = code == 0x20 || code == 0xA0 || code == 0xFEFF;
        EXPECT_EQ(ink == 0, blank) << "U+" << std::hex << code;
    }
    for (int y = 0; y < eFont::kSheetHeight; ++y)
        for (int x = 0; x < eFont::kSheetWidth; ++x) {
            const int cell = y / eFont::kCellSize * eFont::kCellsPerRow + x / eFont::kCellSize;
            if (x >= eFont::kCellsPerRow * eFont::kCellSize || cell >= int(font().count)) {
                ASSERT_EQ(alpha(x, y), 0) << x << ", " << y;
            }
        }
}

TEST_F(BuiltinFont, IsMadeOnceFromAnImageUnderOneMegabyte)
{
    const eFont* first = theFont;
    createTheFont();
    EXPECT_EQ(static_cast<const eFont*>(theFont), first);
    EXPECT_GT(__FontArchiveSize, 0u);
    EXPECT_LE(__FontArchiveSize, 0x100000u);
}

// Start-up hands the image to the virtual memory once the font is read: the
// font must hold its own copies of everything.
TEST_F(BuiltinFont, OutlivesItsImageBeingReused)
{
    const std::vector<unsigned char> image(__FontArchive, __FontArchive + kFontArchiveImageSize);
    const std::vector<unsigned char> pixels(sheet().pixels, sheet().pixels + eFont::kSheetWidth * eFont::kSheetHeight);
    const std::vector<unsigned char> palette(sheet().palette, sheet().palette + 1024);
    const std::vector<float> widths(font().widths, font().widths + eFont::kMaxGlyphs);
    std::fill(__FontArchive, __FontArchive + kFontArchiveImageSize, 0xA5);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), sheet().pixels));
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), sheet().palette));
    EXPECT_TRUE(std::equal(widths.begin(), widths.end(), font().widths));
    std::copy(image.begin(), image.end(), __FontArchive);
}

} // namespace
