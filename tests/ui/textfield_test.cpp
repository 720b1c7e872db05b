// Text fields: the letter cap, letter indices and colours over the two
// buffers, and the one primitive streamed to the graphics processor.
#include "ui/TextField.h"

#include "gx/gx_record.h"
#include "gx_util.h"
#include "render/DrawContext.h"
#include "render/gcn/backend.h"
#include "testFont.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds text fields with the test font and checks their vertex arrays directly, then records the
// calls of one draw. A field keeps two sets of positions, texture coordinates and colours: setText
// writes the set not in use and makes it current, so what was drawn before stays whole. Colours go
// to both sets at once and therefore survive the switch. Letters are counted without spaces, four
// vertices to each, and that index ties the text, the colours and the drawn quads together.
const ePoint4 kRed(1.0f, 0.0f, 0.0f, 1.0f);
const ePoint4 kWhite(1.0f, 1.0f, 1.0f, 1.0f);

bool same(const ePoint4& a, const ePoint4& b)
{
    // An exact comparison will do: the colours are copied in, not computed.
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Vertices [from, to) of both colour buffers are rgba.
void expectColours(const eTextField& field, int from, int to, const ePoint4& rgba)
{
    // Both buffers are looked at, not just the current one: a colour missing from the other would
    // show up at the next setText.
    for (const eArray<ePoint4>& buffer : field.colors)
        for (int i = from; i < to; ++i)
            EXPECT_TRUE(same(buffer[i], rgba)) << "vertex " << i;
}

// The font has to be there before a field is made, since a field takes theFont in its constructor.
// As a member it also serves the derived drawing fixture, whose SetUp does not call this class.
class TextField : public testing::Test {
protected:
    TestFontScope fontScope;
};

} // namespace

TEST_F(TextField, ConstructionTakesTheFontAndFixedBounds)
{
    eRef<eTextField> field(new eTextField(3));
    EXPECT_EQ(field->font, theFont);
    EXPECT_EQ(field->getMaterial(), theFont);
    EXPECT_EQ(field->flags & NODE_PASS_MASK, NODE_PASS2);
    EXPECT_TRUE(field->isBoxBoundStatic());
    EXPECT_TRUE(field->isSphBoundStatic());
    EXPECT_EQ(field->getSphBound().radius, 512.0f);
    EXPECT_EQ(field->letterCount, 0);
    // The empty text of construction made buffer 1 current.
    EXPECT_EQ(field->currentBuffer, 1);
    for (int b = 0; b < 2; ++b) {
        // Room for 3 letters of 4 vertices, taken at construction for both buffers.
        EXPECT_EQ(field->colors[b].count, 12);
        EXPECT_EQ(field->positions[b].count, 12);
        EXPECT_EQ(field->texCoords[b].count, 12);
    }
    expectColours(*field, 0, 12, kWhite);
}

TEST_F(TextField, TooLongTextsShowOneLetterLessThanTheMaximum)
{
    struct Case {
        const char* text;
        int letters;
    };
    // With a maximum of 10, exactly 10 letters fit, but 11 or 12 are cut to 9. Spaces do not
    // count: "abc de" has 5. In the last row &A and &cross count as one letter each, and the b
    // makes 3.
    const Case cases[] = {
        {"abcdefghijkl", 9}, {"abcdefghijk", 9}, {"abcdefghij", 10}, {"abc de", 5},
        {"", 0},             {"    ", 0},        {"&A&cross b", 3},
    };
    for (const Case& c : cases) {
        eRef<eTextField> field(new eTextField(10));
        field->setText(c.text);
        EXPECT_EQ(field->letterCount, c.letters) << c.text;
        // Only the shown letters' quads are written: the rest keep their 1.0.
        const eArray<ePoint4>& p = field->positions[field->currentBuffer];
        for (int i = 4 * c.letters; i < 40; ++i)
            EXPECT_TRUE(same(p[i], ePoint4(1, 1, 1, 1))) << c.text << " vertex " << i;
        if (c.letters > 0) {
            EXPECT_EQ(p[4 * c.letters - 4].w, 1.0f);
            // z tells a written vertex from an untouched one: 0 here against the 1 it started
            // with.
            EXPECT_EQ(p[4 * c.letters - 4].z, 0.0f);
        }
    }
}

TEST_F(TextField, LettersSkipSpaces)
{
    eRef<eTextField> field(new eTextField(8));
    field->setText("ab cd");
    ASSERT_EQ(field->letterCount, 4);
    field->setLetterColor(3, kRed);
    // Letter 3 owns vertices 12 to 15. The space before it takes no quad but still moves the next
    // letter on by one width, hence 4 widths below.
    expectColours(*field, 0, 12, kWhite);
    expectColours(*field, 12, 16, kRed);
    // Letter 3 is the d, the fifth character.
    EXPECT_EQ(field->positions[field->currentBuffer][12].x, 4 * kTestGlyphWidth);
}

TEST_F(TextField, ColoursReachBothBuffersAndSurviveSetText)
{
    struct Case {
        int letters;
        int vertices;
    };
    // -1 means all letters, 3 means 12 vertices, and 11 and 1000 are held to the 10 there is room
    // for. The colour goes by the room, not by the two letters shown, so a longer text set later
    // is already coloured.
    const Case cases[] = {{-1, 40}, {3, 12}, {0, 0}, {11, 40}, {1000, 40}};
    for (const Case& c : cases) {
        eRef<eTextField> field(new eTextField(10));
        field->setText("ab");
        field->setColor(kRed, c.letters);
        expectColours(*field, 0, c.vertices, kRed);
        expectColours(*field, c.vertices, 40, kWhite);
        // Two texts, so that each buffer has been written once more after the colour was set.
        field->setText("abcdef");
        field->setText("xyz");
        expectColours(*field, 0, c.vertices, kRed);
    }
}

TEST_F(TextField, LetterColourBeyondTheTextChangesNothing)
{
    eRef<eTextField> field(new eTextField(10));
    field->setText("a b c");
    // Three letters are shown, so 3 is the first index past the text, 9 the last the field has
    // room for, 10 past that, and -1 does not mean all, as it does in setColor.
    for (int letter : {3, 9, 10, -1})
        field->setLetterColor(letter, kRed);
    expectColours(*field, 0, 40, kWhite);
    field->setLetterColor(2, kRed);
    expectColours(*field, 8, 12, kRed);
}

TEST_F(TextField, PlacementTakesEffectAtTheNextText)
{
    eRef<eTextField> field(new eTextField(4));
    field->setText("ab");
    const int first = field->currentBuffer;
    EXPECT_EQ(field->positions[first][1].x, kTestGlyphWidth);
    EXPECT_EQ(field->positions[first][2].y, eFont::kGlyphHeight);

    field->x = 100;
    field->y = 50;
    field->scale = 0.5f;
    // Changing x, y and scale touches no vertices: the values are read when setText lays the text
    // out again.
    EXPECT_EQ(field->positions[first][0].x, 0.0f);
    EXPECT_EQ(field->positions[first][2].y, eFont::kGlyphHeight);

    field->setText("ab");
    const int second = field->currentBuffer;
    EXPECT_NE(second, first);
    EXPECT_EQ(field->positions[second][0].x, 100.0f);
    EXPECT_EQ(field->positions[second][1].x, 100.0f + 0.5f * kTestGlyphWidth);
    EXPECT_EQ(field->positions[second][2].y, 50.0f + 0.5f * eFont::kGlyphHeight);
    // The buffer drawn before is left as it was.
    EXPECT_EQ(field->positions[first][0].x, 0.0f);
}

namespace {

std::string line(const char* format, float a, float b, float c)
{
    // %g has to match the number format of the recorded calls, since the lines are compared as
    // text.
    char s[96];
    std::snprintf(s, sizeof s, format, a, b, c);
    return s;
}

class TextFieldDraw : public TextField {
protected:
    std::unique_ptr<eDrawContext> dc;

    void SetUp() override
    {
        gxt::init(16, 16);
        drawInit();
        dc = std::make_unique<eDrawContext>();
        // The draw is recorded, not painted. Both switches are global to the graphics host, so
        // TearDown puts them back for the tests that follow.
        GXHostSetRasterize(false);
        GXHostRecord(true);
    }
    void TearDown() override
    {
        GXHostRecord(false);
        GXHostSetRasterize(true);
    }

    // The recorded calls from GXBegin to GXEnd; the log is emptied.
    static std::vector<std::string> primitives()
    {
        std::vector<std::string> out;
        bool in = false;
        for (const std::string& c : GXHostCallLog()) {
            in = in || c.starts_with("GXBegin");
            if (in)
                out.push_back(c);
            // Cleared after the push, so the GXEnd line itself is kept.
            if (c.starts_with("GXEnd"))
                in = false;
        }
        GXHostClearCallLog();
        return out;
    }
};

} // namespace

TEST_F(TextFieldDraw, OneQuadPrimitiveOfTheCurrentBuffer)
{
    eRef<eTextField> field(new eTextField(10));
    field->setText("ab c");
    field->setColor(ePoint4(0.5f, 1.0f, 0.999f, 0.25f), 1);
    field->setLetterColor(2, ePoint4(0.2f, 0.4f, 0.0f, 1.0f));
    // Drops what the set-up recorded, so that the first primitive found is the field's.
    GXHostClearCallLog();
    field->innerDraw(dc.get());

    EXPECT_EQ(GXHostSnapshot().vtxDesc[GX_VA_POS], GX_DIRECT);
    const std::vector<std::string> calls = primitives();
    // One begin, three calls for each of 12 vertices, and one end: 38. The loop below indexes into
    // the list, so the test has to stop here if the size differs.
    ASSERT_EQ(calls.size(), 1 + 12 * 3 + 1u);
    EXPECT_EQ(calls.front(), "GXBegin(128, 0, 12)");
    EXPECT_EQ(calls.back(), "GXEnd()");
    const int b = field->currentBuffer;
    // Channels are cut, not rounded: 0.5 * 255 is 127.5 and gives 127, 0.999 gives 254, 0.25 gives
    // 63. Letter 1 was given no colour and stays white.
    const char* colours[3] = {"GXColor4u8(127, 255, 254, 63)", "GXColor4u8(255, 255, 255, 255)",
                              "GXColor4u8(51, 102, 0, 255)"};
    for (int i = 0; i < 12; ++i) {
        const ePoint4& p = field->positions[b][i];
        const ePoint2& t = field->texCoords[b][i];
        EXPECT_EQ(calls[size_t(1 + 3 * i)], line("GXPosition3f32(%g, %g, %g)", p.x, p.y, p.z)) << i;
        EXPECT_EQ(calls[size_t(2 + 3 * i)], colours[i / 4]) << i;
        // The third number has no place in this format; printf ignores surplus arguments.
        EXPECT_EQ(calls[size_t(3 + 3 * i)], line("GXTexCoord2f32(%g, %g)", t.x, t.y, 0)) << i;
    }
    // Vertex alpha was on for the primitive only.
    EXPECT_FALSE(_pva);

    // A text of spaces has no letters, and then not even an empty GXBegin may be sent.
    field->setText("  ");
    field->innerDraw(dc.get());
    EXPECT_TRUE(primitives().empty());
}
