// A small font made in code for the interface tests: the four pad-button
// glyphs (0x18-0x1B, unless left out) and printable ASCII (0x20-0x7E), every
// glyph advancing kTestGlyphWidth units unless told otherwise, on a 32 × 32
// checkered sheet; blended, as the built-in font is. TestFontScope makes it
// the global font for a while.
#pragma once

#include "render/Bitmap.h"
#include "render/Texture.h"
#include "ui/fonts.h"

constexpr float kTestGlyphWidth = 25.0f;

inline eRef<eFont> makeTestFont(float glyphWidth = kTestGlyphWidth, float padWidth = kTestGlyphWidth,
                                float spaceWidth = kTestGlyphWidth, bool padGlyphs = true)
{
    eRef<eFont> font(new eFont);
    unsigned& n = font->count;
    auto add = [&](unsigned short code, float width) {
        font->codes[n] = code;
        font->widths[n++] = width;
    };
    if (padGlyphs)
        for (unsigned short c = 0x18; c <= 0x1B; ++c)
            add(c, padWidth);
    add(0x20, spaceWidth);
    for (unsigned short c = 0x21; c <= 0x7E; ++c)
        add(c, glyphWidth);
    font->textures.add(eRef<eTexture>(
        new eTexture(new eCheckerboard(32, 32, 4, 4, eBitmap::RGBA8, 0xFFFFFFFFu, 0x80FFFFFFu))));
    font->flags = eMaterial::TM_BLEND << 1;
    return font;
}

// theFont is the given font (a new test font by default) until the scope ends.
class TestFontScope {
public:
    explicit TestFontScope(eFont* font = makeTestFont()) : saved(theFont), font(font) { theFont = font; }
    ~TestFontScope() { theFont = saved; }
    TestFontScope(const TestFontScope&) = delete;
    TestFontScope& operator=(const TestFontScope&) = delete;

private:
    eRef<eFont> saved;

public:
    eRef<eFont> font;
};
