// eFont: the bitmap font. A material whose one texture is the glyph sheet
// (256 × 1024 texels, 10 cells of 25 × 25 a row, glyph i at column i mod 10,
// row i div 10), with the glyphs' character codes (ascending, searched by
// bisection) and advance widths in font units at scale 1. It measures wide
// text, breaks it into lines, draws a line in immediate mode and writes the
// per-letter quads that text fields keep.
//
// In text, "&" followed by a pad-button name stands for one glyph (see
// getSpecialCharacterId).
//
// Record (after eMaterial's): the 400 widths (floats), the 400 codes (16-bit
// words), the name, the count (32-bit word). All 400 slots are stored. Loading
// adds 2.0 to every width; saving writes them as they are held.
#pragma once

#include "core/Point.h"
#include "core/StringW.h"
#include "render/Material.h"

class eFont : public eMaterial {
    E_TYPE(eFont)
public:
    static constexpr unsigned kMaxGlyphs = 400;
    // Sheet and cell sizes in texels; glyph height on screen in font units.
    static constexpr int kSheetWidth = 256, kSheetHeight = 1024, kCellSize = 25, kCellsPerRow = 10;
    static constexpr float kGlyphHeight = 48.0f;
    // Texts this long or longer are never broken into lines.
    static constexpr int kMaxLineText = 2048;
    // getSpecialCharacterId's id when the font lacks the named glyph.
    static constexpr unsigned short kNoGlyph = 0xFFFF;

    eString fontName;
    unsigned short codes[kMaxGlyphs] = {};
    float widths[kMaxGlyphs] = {};
    unsigned count = 0;

    // A material without texture, an empty name, no glyphs.
    eFont();
    ~eFont() override;

    // Loading refuses more than 400 glyphs and codes out of ascending order
    // (fatal): lookups bisect the table and index the width table.
    void serialize(eArchive& ar) override;

    // The glyph index of a code, or -1.
    int getCharIndex(unsigned short code) const;
    // The glyph a character draws with: 0x92 as the apostrophe, "_" as the
    // space; a code the font lacks as the space glyph.
    unsigned short getFontId(unsigned short code) const;
    // text points after a "&": the pad-button name there, by prefix in the
    // table's order. id becomes the named glyph's index (kNoGlyph when the
    // font lacks it); returns the characters consumed after the "&" (never
    // past the end of the text).
    int getSpecialCharacterId(const unsigned short* text, unsigned short& id) const;
    // Advance of a glyph index at scale 1. kNoGlyph (and any index beyond the
    // count) measures as the space glyph; 0 when the font has no space.
    float glyphWidth(unsigned short id) const;
    // Glyph index to draw for id: a missing glyph draws as the space glyph
    // (which draws nothing); -1 when nothing is to be drawn.
    int drawableGlyph(unsigned short id) const;
    // Sheet coordinates of glyph i with advance w: s0, s1, t0, t1.
    static void glyphTexCoords(int glyph, float width, float& s0, float& s1, float& t0, float& t1);

    // Glyphs in a 0-terminated text, a "&" sequence counting as one; with
    // skipSpaces the space characters (0x20) are not counted.
    int getTextLength(const unsigned short* text, bool skipSpaces) const;
    // Sum of width × scale over the glyphs, spaces included.
    float getTextScreenWidth(const unsigned short* text, float scale) const;
    // Takes the next line off the front of text (text keeps the rest). The
    // line's room is 592 − max(x, 48), less usedWidth, at the given scale.
    eStringW getTextLine(eStringW& text, float x, float usedWidth, float scale);

    // One line in immediate mode, the font's material already set. placeAtX
    // 0 centres the line on x = 320 (x is then ignored). A non-zero wave
    // bends the line into half a sine arch and draws at alpha 0.8.
    void drawString(eStringW text, int x, int y, float scale, int placeAtX, float r, float g, float b, float wave,
                    float a);
    void drawStringA(eString text, int x, int y, float scale, int placeAtX, float r, float g, float b, float wave,
                     float a);
    // The quads of a text field: four positions (x, y, 0, 1) and texture
    // coordinates a drawn glyph, top-left, top-right, bottom-right,
    // bottom-left; pad glyphs at 1.1 × scale. Returns the vertices written.
    // The caller gives room for four vertices a glyph; the last two
    // arguments are not used.
    int drawString(ePoint4* positions, ePoint2* texCoords, const unsigned short* text, float x, float y, float scale,
                   int, bool);
    // The same, writing at most maxVertices vertices (whole glyphs only).
    int drawString(ePoint4* positions, ePoint2* texCoords, const unsigned short* text, float x, float y, float scale,
                   int maxVertices);
};

// The one font of the run; null until createTheFont.
extern eRef<eFont> theFont;

// Makes the built-in font (the archive image inside the program) the global
// font; later calls do nothing.
void createTheFont();

// Fits a text into maxWidth: the scale shrinks when the text is wider, then x
// centres it between 45 and 45 + maxWidth and y = 224 + 24 × scale.
void getCenterAndScale(eFont* font, eStringW& text, float& scale, float& x, float& y, float maxWidth);

// The built-in font archive, linked into the program (see fontArchive.h).
extern unsigned eFont_ClassID;
