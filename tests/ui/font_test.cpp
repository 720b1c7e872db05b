// The bitmap font on a small font made here: glyph lookups and "&" names,
// measuring, the line breaker's rules, the immediate and the text-field
// drawing, fitting a text into a width, and the archive record.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "archiveBytes.h"
#include "core/theLang.h"
#include "ui/recordStrips.h"
#include "ui/testFont.h"
#include "ui/fonts.h"

using ::testing::ExitedWithCode;

namespace {

// These codes lie below the space, 0x20, so in the font's ascending code table the pad glyphs come
// first; that is why the record test finds 48 in widths[0].
constexpr unsigned short kPadA = 0x18, kPadB = 0x19, kPadO = 0x1A, kPadY = 0x1B;

// Printable ASCII at width 20 (the space as given), with or without the four
// pad-button glyphs at width 48.
// Letters 20 units wide, pad glyphs 48.
eRef<eFont> makeFont(bool padGlyphs = true, float spaceWidth = 20.0f)
{
    return makeTestFont(20.0f, 48.0f, spaceWidth, padGlyphs);
}

// Cuts each 16-bit letter to its low byte and stops at the zero, so the result is faithful only
// for codes below 0x100. The texts compared through it here are plain ASCII.
std::string narrow(const unsigned short* s)
{
    std::string out;
    for (; *s; ++s)
        out += char(*s);
    return out;
}

std::string narrow(const eStringW& s)
{
    return narrow(*s);
}

// Sets the language for the scope, then puts the old one back.
struct LangScope {
    // A copy of its own, taken before the constructor's body sets the new language, so the old id
    // is still there for the destructor whatever happens to the language object's string.
    std::string old;
    explicit LangScope(const char* id) : old(*theLang.getLangID()) { theLang.setLangID(id); }
    ~LangScope() { theLang.setLangID(old.c_str()); }
};

// ---------------------------------------------------------------- glyphs

TEST(FontGlyphs, CharactersMapToTheirGlyphOrTheSpace)
{
    eRef<eFont> f = makeFont();
    // 0x92 is the curly apostrophe of Windows-1252 and takes the plain one's glyph. The
    // underscore, and codes without a glyph of their own, fall back to the space's glyph instead
    // of failing.
    const struct {
        unsigned short code, drawnAs;
    } cases[] = {
        {'a', 'a'}, {0x92, '\''}, {'_', ' '}, {0x100, ' '}, {0x7F, ' '},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f->getFontId(c.code), f->getCharIndex(c.drawnAs)) << std::hex << c.code;
}

TEST(FontGlyphs, PadButtonNamesAreMatchedAsPrefixesInOrder)
{
    eRef<eFont> f = makeFont();
    // The match needs only a prefix: "Apple" takes the "A" and consumes 1, so "pple" stays in the
    // text as letters. Case matters little for x and y, but "cross" is a whole name that consumes
    // 5. Both "X" and "O" lead to the same glyph.
    const struct {
        const char* after;
        unsigned short code;
        int consumed;
    } cases[] = {
        {"A", kPadA, 1},      {"Apple", kPadA, 1}, {"cross", kPadA, 5}, {"B", kPadB, 1},
        {"square", kPadB, 6}, {"quad", kPadB, 4},  {"circle", kPadO, 6}, {"O", kPadO, 1},
        {"X", kPadO, 1},      {"x", kPadO, 1},     {"Y", kPadY, 1},      {"y", kPadY, 1},
        {"triangle", kPadY, 8},
        {"Z", 'X', 1}, // unknown: the letter X, swallowing one character
        {"", 'X', 0},  // "&" ending the text reads nothing more
    };
    for (const auto& c : cases) {
        eStringW text(c.after);
        unsigned short id = 0;
        // The text passed starts after the "&", and the count returned leaves the "&" out; a
        // caller walking a text has to step over it itself.
        const int consumed = f->getSpecialCharacterId(*text, id);
        EXPECT_EQ(id, f->getCharIndex(c.code)) << c.after;
        EXPECT_EQ(consumed, c.consumed) << c.after;
    }
}

TEST(FontGlyphs, TextLengthAndWidthCountAPadNameAsOneGlyph)
{
    eRef<eFont> f = makeFont(true, 10.0f);
    // The space is 10 wide here so that it can't be mistaken for a letter. "&Apple" is one pad
    // glyph and four letters: length 5, width 48 + 4 * 20 = 128. "a_b" is 20 + 10 + 20 = 50, yet
    // its underscore still counts when spaces are left out.
    const struct {
        const char* text;
        int length, lengthNoSpaces;
        float width;
    } cases[] = {
        {"a b", 3, 2, 50},
        {"&Ab", 2, 2, 68},
        {"&Apple", 5, 5, 128},
        {"&Z", 1, 1, 20},
        {"&cross&B", 2, 2, 96},
        {"ab&", 3, 3, 60}, // the trailing "&" shows the letter X and stops
        {"a_b", 3, 3, 50}, // "_" is a glyph measured as the space
        {"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        eStringW text(c.text);
        EXPECT_EQ(f->getTextLength(*text, false), c.length) << c.text;
        EXPECT_EQ(f->getTextLength(*text, true), c.lengthNoSpaces) << c.text;
        EXPECT_EQ(f->getTextScreenWidth(*text, 1.0f), c.width) << c.text;
        EXPECT_EQ(f->getTextScreenWidth(*text, 0.5f), c.width / 2) << c.text;
    }
}

TEST(FontGlyphs, AMissingPadGlyphMeasuresAndDrawsAsTheSpace)
{
    eRef<eFont> f = makeFont(false, 16.0f);
    eStringW text("&Aa");
    unsigned short id = 0;
    f->getSpecialCharacterId(*text + 1, id);
    EXPECT_EQ(id, eFont::kNoGlyph);
    EXPECT_EQ(f->getTextScreenWidth(*text, 1.0f), 36.0f);

    ePoint4 pos[8];
    ePoint2 tex[8];
    // Eight vertices are two quads: unlike a real space, which is skipped, the missing pad glyph
    // still gets a quad, textured with the space's cell. Its measured width is the plain 16,
    // giving 16 + 20 = 36 above.
    ASSERT_EQ(f->drawString(pos, tex, *text, 0, 0, 1.0f, 0, false), 8);
    float s0, s1, t0, t1;
    eFont::glyphTexCoords(f->getCharIndex(' '), 16.0f, s0, s1, t0, t1);
    EXPECT_EQ(tex[0].x, s0);
    EXPECT_EQ(tex[0].y, t0);
    EXPECT_FLOAT_EQ(pos[4].x, 16.0f * 1.1f); // still drawn at the pad glyphs' size
}

// ---------------------------------------------------------------- lines

TEST(FontLines, EachBreakingRule)
{
    // The room ends at 592, so x 10 raised to 48 with 344 used leaves 592 - 48 - 344 = 200 again;
    // unraised, it would be 238 and all 220 units of "aaa bbb ccc" would fit. A word's trailing
    // space counts too: with 40 used the room is 160, "aaa bbb " reaches it, and "bbb" moves on
    // although it ends at 140.
    eRef<eFont> f = makeFont();
    // At x 392 the room is 200: nine characters of 20 fit, ten do not.
    const struct {
        const char* rule;
        const char* text;
        const char* line;
        const char* rest;
        // The defaults let a case name only what it changes; a case that sets x, the used width or
        // the scale must also spell out the language before it.
        const char* lang = "en";
        float x = 392, used = 0, scale = 1;
    } cases[] = {
        {"words fill the line", "aaa bbb ccc", "aaa bbb ", "ccc"},
        {"the end of the text", "aa bb", "aa bb", ""},
        {"below the room, not up to it", "aaaa bbbb", "aaaa bbbb", ""},
        {"reaching the room", "aaaa bbbbb", "aaaa ", "bbbbb"},
        {"x below 48 counts as 48", "aaa bbb ccc", "aaa bbb ", "ccc", "en", 10, 344},
        {"used width", "aaa bbb ccc", "aaa ", "bbb ccc", "en", 392, 40},
        {"scale", "aaaa bbbb cccc ddddd", "aaaa bbbb cccc ", "ddddd", "en", 392, 0, 0.5f},
        {"| breaks and is dropped", "ab|cd ef", "ab", "cd ef"},
        {"a word before | that does not fit", "aaaaaa bbbb|cc", "aaaaaa ", "bbbb|cc"},
        {"_ is no break point", "aaaaa bb_cc", "aaaaa ", "bb_cc"},
        {"en breaks before !", "aaaaa bb !", "aaaaa bb ", "!"},
        {"fr keeps ! with its word", "aaaaa bb !", "aaaaa ", "bb !", "fr"},
        {"fr keeps ? with its word", "aaaaa bb ?", "aaaaa ", "bb ?", "fr"},
        {"a one-letter word goes on", "aaaaa b cccc", "aaaaa ", "b cccc"},
        {"a two-letter word stays", "aaaa bb cccc", "aaaa bb ", "cccc"},
        {"a pad glyph goes on", "aaaa &A cccc", "aaaa ", "&A cccc"},
        {"a number goes on", "aaaa 123 cccc", "aaaa ", "123 cccc"},
        {"a word with digits stays", "aaaa 12a cccc", "aaaa 12a ", "cccc"},
        {"a short word alone on the line stays", "b ccccccccc", "b ", "ccccccccc"},
        {"first word too wide", "aaaaaaaaaa bb", "", "aaaaaaaaaa bb"},
        {"a parenthesis moves whole", "aa (bb cc) dd", "aa ", "(bb cc) dd"},
        {"a parenthesis breaks at its last fitting space", "(bb cc dd ee) f", "(bb cc ", "dd ee) f"},
        {"a parenthesis without a fitting space", "aa (bbbbbbb cc)", "aa ", "(bbbbbbb cc)"},
        {"after a parenthesis", "(b) cc ddd", "(b) cc ", "ddd"},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so a French case can't leave its punctuation rule to the next
        // one.
        LangScope lang(c.lang);
        eStringW text(c.text);
        // The call also cuts the returned line off the front of the text, which is passed by
        // reference; what remains is checked against the rest below.
        const eStringW line = f->getTextLine(text, c.x, c.used, c.scale);
        EXPECT_EQ(narrow(line), c.line) << c.rule;
        EXPECT_EQ(narrow(text), c.rest) << c.rule;
    }
}

// The first text has 3 + 2044 = 2047 characters and is still broken after "ab ". One character
// more and the message comes back as the line, with the text left as it was, so a caller looping
// until the text is empty would not get to the end.
TEST(FontLines, TextsOf2048CharactersAreNotBroken)
{
    eRef<eFont> f = makeFont();
    const std::string fits = "ab " + std::string(2044, 'a');
    eStringW text(fits.c_str());
    EXPECT_EQ(narrow(f->getTextLine(text, 0, 0, 1)), "ab ");
    EXPECT_EQ(text.length(), 2044);

    const std::string tooBig = "ab " + std::string(2045, 'a');
    text = eStringW(tooBig.c_str());
    EXPECT_EQ(narrow(f->getTextLine(text, 0, 0, 1)), "Text size too big to get line");
    EXPECT_EQ(narrow(text), tooBig);
}

// ---------------------------------------------------------------- drawing

using Vertex = StripVertex;
using Primitive = Strip;

// Checks a strip in the order top left, top right, bottom left, bottom right. dl and dr shift both
// corners of the left and the right edge downwards, as a wave does. A wrong vertex count leaves
// only this helper; the calling test goes on.
void expectCorners(const Primitive& p, float left, float right, float top, float bottom, float dl, float dr,
                   const char* what)
{
    ASSERT_EQ(p.size(), 4u) << what;
    const float want[4][2] = {{left, top + dl}, {right, top + dr}, {left, bottom + dl}, {right, bottom + dr}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(p[i].x, want[i][0], 1e-3) << what << " vertex " << i;
        EXPECT_NEAR(p[i].y, want[i][1], 1e-3) << what << " vertex " << i;
        EXPECT_EQ(p[i].z, 0.0f) << what;
    }
}

TEST(FontDraw, ALineIsOneStripAGlyphPlacedOrCentred)
{
    eRef<eFont> f = makeFont();
    // "a b" is 60 wide, so centring starts it at 320 - 30 = 290, and at half size at 320 - 15 =
    // 305. The space has no strip but still advances, which puts the second strip two widths from
    // the start.
    const struct {
        const char* what;
        int x, placeAtX;
        float scale, left;
    } cases[] = {
        {"centred on 320, x ignored", 999, 0, 1.0f, 290.0f},
        {"centred at half size", 999, 0, 0.5f, 305.0f},
        {"placed at x", 100, 1, 1.0f, 100.0f},
    };
    for (const auto& c : cases) {
        auto prims = recordStrips([&] { f->drawString(eStringW("a b"), c.x, 50, c.scale, c.placeAtX, 1, 1, 1, 0, 1); });
        ASSERT_EQ(prims.size(), 2u) << c.what; // the space draws nothing
        const float w = 20.0f * c.scale;
        expectCorners(prims[0], c.left, c.left + w, 50, 50 + 48 * c.scale, 0, 0, c.what);
        expectCorners(prims[1], c.left + 2 * w, c.left + 3 * w, 50, 50 + 48 * c.scale, 0, 0, c.what);
    }

    auto prims = recordStrips([&] { f->drawString(eStringW("b"), 0, 0, 1, 1, 1, 1, 1, 0, 1); });
    ASSERT_EQ(prims.size(), 1u);
    float s0, s1, t0, t1;
    eFont::glyphTexCoords(f->getCharIndex('b'), 20.0f, s0, s1, t0, t1);
    const float st[4][2] = {{s0, t0}, {s1, t0}, {s0, t1}, {s1, t1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(prims[0][i].s, st[i][0], 1e-5) << i;
        EXPECT_NEAR(prims[0][i].t, st[i][1], 1e-5) << i;
    }
}

TEST(FontDraw, WaveZeroUsesTheCallersAlphaAnyOtherWave08)
{
    eRef<eFont> f = makeFont();
    // Colours are cut to whole bytes, not rounded: 0.5 * 255 = 127.5 gives 127. The fixed 0.8
    // gives 204, for a negative wave as well.
    const struct {
        float wave;
        int alpha;
    } cases[] = {{0.0f, 127}, {3.0f, 204}, {-1.0f, 204}};
    for (const auto& c : cases) {
        auto prims = recordStrips([&] { f->drawString(eStringW("a"), 0, 0, 1, 1, 1.0f, 0.5f, 0.0f, c.wave, 0.5f); });
        ASSERT_EQ(prims.size(), 1u);
        for (const Vertex& v : prims[0]) {
            EXPECT_EQ(v.rgba[0], 255);
            EXPECT_EQ(v.rgba[1], 127);
            EXPECT_EQ(v.rgba[2], 0);
            EXPECT_EQ(v.rgba[3], c.alpha) << c.wave;
        }
    }
}

TEST(FontDraw, AWavyLineBendsIntoHalfAnArchOfSine314)
{
    // Each edge drops by 10 * sin(3.14 * d / 40), with d its distance from the start: 0, about 10,
    // and about 0.016. Neighbouring glyphs share the edge at 120 and its shift, so the line has no
    // gaps. These glyphs are 80 tall, where the straight ones above are 48.
    eRef<eFont> f = makeFont();
    auto prims = recordStrips([&] { f->drawString(eStringW("ab"), 100, 50, 1, 1, 1, 1, 1, 10, 1); });
    ASSERT_EQ(prims.size(), 2u);
    // W = 40: the edges at 0, 20 and 40 from the start.
    const float mid = 10 * std::sin(3.14f * 0.5f), end = 10 * std::sin(3.14f);
    EXPECT_GT(end, 0.01f); // 3.14 leaves the arch's end just above the line
    expectCorners(prims[0], 100, 120, 50, 130, 0, mid, "first glyph");
    expectCorners(prims[1], 120, 140, 50, 130, mid, end, "second glyph");
}

TEST(FontDraw, DrawStringAWidensTheText)
{
    eRef<eFont> f = makeFont();
    auto wide = recordStrips([&] { f->drawString(eStringW("&Ax\xE9"), 10, 20, 1, 1, 1, 1, 1, 0, 1); });
    auto narrowText = recordStrips([&] { f->drawStringA(eString("&Ax\xE9"), 10, 20, 1, 1, 1, 1, 1, 0, 1); });
    // The pad name, the letter and the byte 0xE9 give a strip each; a byte above 0x7F has to widen
    // to the same code by both ways.
    ASSERT_EQ(wide.size(), 3u);
    ASSERT_EQ(narrowText.size(), 3u);
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(wide[p][i].x, narrowText[p][i].x);
            EXPECT_EQ(wide[p][i].s, narrowText[p][i].s);
        }
}

TEST(FontQuads, GlyphQuadsInOrderPadGlyphsLargerSpacesSkipped)
{
    eRef<eFont> f = makeFont();
    ePoint4 pos[16];
    ePoint2 tex[16];
    eStringW text("a &B");
    // The room of 0 sets no limit here because the last argument is false; with the default, as in
    // the bound test below, a room of 0 writes nothing.
    ASSERT_EQ(f->drawString(pos, tex, *text, 10, 20, 0.5f, 0, false), 8);

    // The "a" and the space advance 10 each, so the pad glyph starts at 10 + 20 = 30. It is a
    // square of 48 * 1.1 * 0.5 = 26.4, while a letter is 48 * 0.5 = 24 high.
    const float pad = 48 * 1.1f * 0.5f;
    const struct {
        float x, y;
    } want[8] = {
        {10, 20}, {20, 20}, {20, 44}, {10, 44},                                 // "a" at 0.5
        {30, 20}, {30 + pad, 20}, {30 + pad, 20 + pad}, {30, 20 + pad},         // "&B" at 1.1 × 0.5
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(pos[i].x, want[i].x) << i;
        EXPECT_FLOAT_EQ(pos[i].y, want[i].y) << i;
        EXPECT_EQ(pos[i].z, 0.0f);
        EXPECT_EQ(pos[i].w, 1.0f);
    }
    float s0, s1, t0, t1;
    eFont::glyphTexCoords(f->getCharIndex(kPadB), 48.0f, s0, s1, t0, t1);
    // Quads run round the glyph, top left, top right, bottom right, bottom left, unlike the
    // strips, whose last two corners are the other way round.
    const ePoint2 st[4] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tex[4 + i].x, st[i].x) << i;
        EXPECT_EQ(tex[4 + i].y, st[i].y) << i;
    }
}

TEST(FontQuads, TheBoundKeepsWholeGlyphsOnly)
{
    eRef<eFont> f = makeFont();
    eStringW text("ab cd");
    // The room counts vertices, four a glyph: 11 holds two whole glyphs, so 8 are written. The
    // text has four visible glyphs, so 16 is the most it can need.
    const struct {
        int room, written;
    } cases[] = {{0, 0}, {3, 0}, {4, 4}, {11, 8}, {16, 16}, {100, 16}};
    for (const auto& c : cases) {
        ePoint4 pos[17];
        ePoint2 tex[17];
        // A marker just past the expected end; the arrays have 17 entries so that it fits even
        // after all 16 vertices.
        pos[c.written] = ePoint4(-1, -1, -1, -1);
        EXPECT_EQ(f->drawString(pos, tex, *text, 0, 0, 1, c.room), c.written) << c.room;
        EXPECT_EQ(pos[c.written].x, -1.0f) << c.room; // nothing past the last whole glyph
    }
}

TEST(FontFit, NarrowTextIsCentredWideTextShrinks)
{
    eRef<eFont> f = makeFont();
    // The text is 80 wide at scale 1: x is 45 + (200 - 80) / 2 = 105, and y is 224 + 24 * scale.
    // At scale 3 it is 240 wide, and 80 / 240 * 3 brings the scale to 1.
    const struct {
        float scale, maxWidth, wantScale, wantX, wantY;
    } cases[] = {
        {1.0f, 200, 1.0f, 105, 248}, // 80 wide, centred in 45..245
        {2.0f, 200, 2.0f, 65, 272},  // 160 wide
        {1.0f, 40, 0.5f, 45, 236},   // shrunk to fill 45..85
        {3.0f, 80, 1.0f, 45, 248},
    };
    for (const auto& c : cases) {
        eStringW text("abcd");
        // The scale goes in as the wish and comes out as the result, so it must be set again for
        // each case.
        float scale = c.scale, x = 0, y = 0;
        getCenterAndScale(f, text, scale, x, y, c.maxWidth);
        EXPECT_EQ(scale, c.wantScale) << c.scale << " " << c.maxWidth;
        EXPECT_EQ(x, c.wantX) << c.scale << " " << c.maxWidth;
        EXPECT_EQ(y, c.wantY) << c.scale << " " << c.maxWidth;
    }
}

// ---------------------------------------------------------------- record

TEST(FontRecord, RoundTripAddsTwoToEveryWidthOnLoadOnly)
{
    eRef<eFont> f = makeFont();
    f->fontName = "small";
    f->widths[399] = 7.0f; // a slot past the count is stored too
    const fixture::Bytes bytes = saveBytes(f);
    // Saving leaves the font in memory alone and writes the widths as they are; the 2 is added by
    // the load, so each further save and load would widen the glyphs again.
    EXPECT_EQ(f->widths[0], 48.0f);

    eRef<eFont> g = loadAs<eFont>(bytes);
    ASSERT_NE(static_cast<eFont*>(g), nullptr);
    EXPECT_EQ(g->fontName, "small");
    EXPECT_EQ(g->count, f->count);
    for (unsigned i = 0; i < eFont::kMaxGlyphs; ++i) {
        EXPECT_EQ(g->codes[i], f->codes[i]) << i;
        EXPECT_EQ(g->widths[i], f->widths[i] + 2.0f) << i;
    }

    // The record's size doesn't depend on the glyph count. The name and the texture are the same
    // as in the full font, so that they can't account for a difference.
    eRef<eFont> few(new eFont);
    few->textures.add(f->textures[0]);
    few->fontName = "small";
    few->count = 1;
    EXPECT_EQ(saveBytes(few).size(), bytes.size());
}

TEST(FontRecord, TooManyOrUnsortedGlyphsAreRefused)
{
    eRef<eFont> tooMany = makeFont();
    tooMany->count = 401;
    EXPECT_EXIT(loadBytes(saveBytes(tooMany)), ExitedWithCode(1), "eFont: 401 glyphs, at most 400\\.");

    eRef<eFont> unsorted = makeFont();
    // After the swap, entry 6 holds a smaller code than entry 5, and the message names the later
    // of the two.
    std::swap(unsorted->codes[5], unsorted->codes[6]);
    EXPECT_EXIT(loadBytes(saveBytes(unsorted)), ExitedWithCode(1), "eFont: glyph codes out of ascending order at 6");
}

} // namespace
