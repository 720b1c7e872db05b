// Disc error boxes: the language column, the message table, the line layout
// and the frames drawn and presented.
#include "ui/errorBox.h"

#include "boxScreen.h"
#include "core/theLang.h"
#include "gx/gx_record.h"
#include "render/DrawContext.h"
#include "testFont.h"
#include "ui/fontArchive.h"
#include "vi/vi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies by length, so an empty string gives an empty result.
std::u16string text(const eStringW& s)
{
    return std::u16string(*s, *s + s.length());
}

eStringW wide(const char* s)
{
    return eStringW(s);
}

// The recorded calls that start with prefix.
std::vector<std::string> callsStarting(const char* prefix)
{
    // Searches the whole call log by its printed text, so a prefix may hold a call's name alone or
    // its first arguments too. The order of the calls is kept, which lets tests take front() as
    // the first one drawn.
    std::vector<std::string> out;
    for (const std::string& c : GXHostCallLog())
        if (c.starts_with(prefix))
            out.push_back(c);
    return out;
}

class ErrorBox : public BoxScreen {
protected:
    // Recording and the language are global state, so both are put back here, even when a test
    // stops early at a failed ASSERT.
    void TearDown() override
    {
        GXHostRecord(false);
        theLang.setLangID("en");
    }
};

} // namespace

TEST(ErrorBoxMessages, LanguageColumnFromTheCode)
{
    struct Case {
        const char* code;
        int column;
        // Null for the codes that fall back, where only the column is checked.
        const char16_t* coverOpen;
    };
    // A code outside the five gives column 0, the English one. "IT" does too, because the match is
    // case-sensitive.
    const Case cases[] = {
        {"en", 0, u"The Disc Cover is open. If you want to continue the game, please close the Disc Cover. "},
        {"fr", 1, u"Le couvercle est ouvert. Pour continuer à jouer, veuillez fermer le couvercle. "},
        {"de", 2, u"Der Disc-Deckel ist geöffnet. Bitte den Disc-Deckel schließen, um mit dem Spiel fortzufahren. "},
        {"it", 3, u"Il coperchio del disco è aperto. Se vuoi proseguire nel gioco, chiudi il coperchio del disco. "},
        {"es", 4, u"La tapa está abierta. Si quieres seguir jugando, debes cerrar la tapa. "},
        {"xx", 0, nullptr},
        {"", 0, nullptr},
        {"IT", 0, nullptr},
    };
    for (const Case& c : cases) {
        const int column = errorBoxLanguage(c.code);
        EXPECT_EQ(column, c.column) << c.code;
        if (c.coverOpen) {
            EXPECT_EQ(text(errorBoxMessage(ERRORBOX_COVER_OPEN, column)), c.coverOpen) << c.code;
        }
    }
}

TEST(ErrorBoxMessages, EveryKindHasItsTextInEveryLanguage)
{
    // Columns 0 to 4 are the languages and rows 0 to 6 the kinds. A new language or kind needs
    // these bounds raised, along with the out-of-range checks below.
    for (int language = 0; language < 5; ++language) {
        for (int kind = 0; kind < 7; ++kind)
            EXPECT_FALSE(errorBoxMessage(kind, language).isEmpty()) << kind << " " << language;
        // A wrong disc is reported with the same words as a missing one. The licence text is the
        // same in each column.
        EXPECT_EQ(text(errorBoxMessage(ERRORBOX_WRONG_DISC, language)),
                  text(errorBoxMessage(ERRORBOX_NO_DISC, language)));
        EXPECT_EQ(text(errorBoxMessage(ERRORBOX_LICENSE, language)), text(errorBoxMessage(ERRORBOX_LICENSE, 0)));
    }
    // The one text without its trailing space.
    EXPECT_EQ(text(errorBoxMessage(ERRORBOX_NO_DISC, 3)), u"Inserisci il disco di gioco PIM2.");
    EXPECT_EQ(text(errorBoxMessage(ERRORBOX_LOADING, 4)), u"Cargando...");
    // The values just outside the table on either side give an empty string, as does language 5
    // below.
    for (int kind : {-1, 7})
        EXPECT_TRUE(errorBoxMessage(kind, 0).isEmpty());
    EXPECT_TRUE(errorBoxMessage(0, 5).isEmpty());
}

TEST(ErrorBoxLayout, LinesCentredAsABlockTwentyApart)
{
    std::string many;
    // Makes 25 lines, more than the 20 the layout keeps. The block is centred on the kept ones, so
    // it starts at 240 - 200 = 40.
    for (int i = 0; i < 25; ++i)
        many += "w|";
    struct Case {
        std::string text;
        float centreY;
        std::vector<float> ys;
    };
    // The first line is at the centre less 20 for each whole pair of lines: four lines around 100
    // start at 100 - 40 = 60. With an even number, the block therefore sits half a line above the
    // centre. An empty text gives no line at all.
    const Case cases[] = {
        {"Loading", 240, {240}},
        {"a|b", 240, {220, 240}},
        {"a|b|c", 240, {220, 240, 260}},
        {"a|b|c|d", 100, {60, 80, 100, 120}},
        {"", 240, {}},
        {many, 240, {40,  60,  80,  100, 120, 140, 160, 180, 200, 220,
                     240, 260, 280, 300, 320, 340, 360, 380, 400, 420}},
    };
    TestFontScope scope;
    for (const Case& c : cases) {
        const std::vector<eErrorBoxLine> lines = errorBoxLayout(theFont, wide(c.text.c_str()), c.centreY);
        std::vector<float> ys;
        for (const eErrorBoxLine& l : lines)
            ys.push_back(l.y);
        EXPECT_EQ(ys, c.ys) << c.text;
    }
    const std::vector<eErrorBoxLine> three = errorBoxLayout(theFont, wide("one|two|three"), 240);
    ASSERT_EQ(three.size(), 3u);
    // The bars only separate lines and are not part of their text.
    EXPECT_EQ(text(three[2].text), u"three");
}

TEST_F(ErrorBox, NoFramesStillUploadsTheFont)
{
    eBitmap* sheet = theFont->textures[0]->bitmap;
    // The sheet must not be uploaded yet, or the check after the call would prove nothing.
    ASSERT_FALSE(sheet->isUploaded());
    const u32 retraces = VIGetRetraceCount();
    errorBox(ERRORBOX_NO_DISC, 0, 1.0f, 240.0f);
    EXPECT_TRUE(sheet->isUploaded());
    // Zero frames means no wait for a retrace, yet the call is still logged below.
    EXPECT_EQ(VIGetRetraceCount(), retraces);
    ASSERT_EQ(errorBoxCalls().size(), 1u);
    EXPECT_EQ(errorBoxCalls()[0].frames, 0);
    // The box's own draw context is gone with it.
    EXPECT_EQ(eDrawContext::_Current, nullptr);
}

TEST_F(ErrorBox, MakesTheBuiltInFontWhenThereIsNone)
{
    if (__FontArchiveSize == 0)
        GTEST_SKIP() << "the program holds no built-in font";
    // Dropping the font forces the box to make one before it can draw.
    theFont = nullptr;
    errorBox(ERRORBOX_NO_DISC, 0, 1.0f, 240.0f);
    ASSERT_TRUE(theFont);
    EXPECT_TRUE(theFont->textures[0]->bitmap->isUploaded());
    // The boot splash's notice is one line.
    EXPECT_EQ(errorBoxLayout(theFont, errorBoxMessage(ERRORBOX_LICENSE, 0), 320.0f).size(), 1u);
}

// In the expected projection, 0.003125 is 2 / 640 and 0.00416667 is 2 / 480. The minus sign on the
// second turns y downward.
TEST_F(ErrorBox, EachFrameIsClearedProjectedAndPresented)
{
    const u32 retraces = VIGetRetraceCount();
    GXHostRecord(true);
    errorBox(ERRORBOX_RETRY, 3, 1.0f, 240.0f);
    // Each of the three frames takes one retrace. The cull mode and projection calls are counted
    // as well, so a frame that skipped its setup would show.
    EXPECT_EQ(VIGetRetraceCount(), retraces + 3);
    EXPECT_EQ(callsStarting("GXSetCullMode(0)").size(), 3u);
    // 640 × 480 with y growing downward.
    EXPECT_EQ(callsStarting("GXSetProjection(0.003125, 0, -1, -0.00416667, 0, 1,").size(), 3u);
    const GXColor clear = GXHostSnapshot().clearColor;
    EXPECT_EQ(clear.r | clear.g | clear.b, 0);
}

TEST_F(ErrorBox, LinesAtTheBoxAlphaAndLoadingAtItsPlace)
{
    struct Case {
        ErrorBoxEnum kind;
        const char* firstVertex;
        const char* colour;
    };
    // The English no-disc text is one line of 34 glyphs, 10 units each at
    // scale 0.4, centred on 320; "Loading..." is placed at (400, 400), opaque.
    const Case cases[] = {
        {ERRORBOX_NO_DISC, "GXPosition3f32(150, 240, 0)", "GXColor4u8(255, 255, 255, 127)"},
        {ERRORBOX_LOADING, "GXPosition3f32(400, 400, 0)", "GXColor4u8(255, 255, 255, 255)"},
    };
    for (const Case& c : cases) {
        GXHostRecord(true);
        // The box alpha of 0.5 gives 127, as 127.5 loses its fraction. The loading text ignores
        // both this alpha and the centre of 240. For the no-disc text, 34 glyphs of 10 units start
        // at 320 - 170 = 150.
        errorBox(c.kind, 1, 0.5f, 240.0f);
        const std::vector<std::string> positions = callsStarting("GXPosition3f32");
        // Calling front() on an empty vector is undefined, so the test stops here if nothing was
        // drawn.
        ASSERT_FALSE(positions.empty());
        EXPECT_EQ(positions.front(), c.firstVertex);
        EXPECT_EQ(callsStarting("GXColor4u8").front(), c.colour);
        GXHostRecord(false);
    }
}

TEST_F(ErrorBox, ItalianTextWithTheItalianCode)
{
    // The box takes no language argument, so the code has to be set before the call. The English
    // text, one glyph longer, would start at 150 instead of 155.
    theLang.setLangID("it");
    GXHostRecord(true);
    errorBox(ERRORBOX_NO_DISC, 1, 1.0f, 240.0f);
    // "Inserisci il disco di gioco PIM2." is 33 glyphs: it starts at 320 − 330 / 2.
    EXPECT_EQ(callsStarting("GXPosition3f32").front(), "GXPosition3f32(155, 240, 0)");
}
