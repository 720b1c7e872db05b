/*
 * Builds letter quads with the font and streams them to GX. setText flips to the other buffer,
 * lets the font write positions and texture coordinates there and sets letterCount, which bounds
 * what innerDraw sends. Colours are written separately and into both buffers, so a flip does not
 * change them.
 */
#include "ui/TextField.h"

#include "core/StringW.h"
#include "gx/gx.h"
#include "render/DrawContext.h"
#include "render/gcn/backend.h"
#include "render/gcn/colors.h"

namespace {

// One primitive holds at most 65,535 vertices: a field never has more letters
// than fit in one.
constexpr int kMostLetters = 0xFFFF / 4;

template <class T>
void fill(eArray<T>& array, int n, const T& value)
{
    array.create(n, n);
    for (T& e : array)
        e = value;
}

} // namespace

// Limits the maximum to 0 … 16383: 65535 / 4 rounds down to that, and 4 × 16383 = 65532 still fits
// the u16 count given to GXBegin.
eTextField::eTextField(int maximum)
    : maxLetters(maximum < 0 ? 0 : maximum > kMostLetters ? kMostLetters : maximum)
{
    // Exactly the room of the maximum: nothing may write past it.
    const int vertices = 4 * maxLetters;
    for (int b = 0; b < 2; ++b) {
        fill(colors[b], vertices, ePoint4(1.0f, 1.0f, 1.0f, 1.0f));
        fill(texCoords[b], vertices, ePoint2(1.0f, 1.0f));
        fill(positions[b], vertices, ePoint4(1.0f, 1.0f, 1.0f, 1.0f));
    }
    static const unsigned short empty[] = {0};
    setText(empty);
    flags |= NODE_PASS2;
    takeFont();
    setMaterial(font);
    setBoxBoundStatic(true);
    setSphBoundStatic(true);
    // One fixed sphere serves for whatever text is set, so text placed more than 512 units from
    // the node's origin lies outside it.
    setSphBound(eSphere(ePoint3(0.0f, 0.0f, 0.0f), 512.0f));
}

eTextField::~eTextField() = default;

void eTextField::takeFont()
{
    // A font once taken is kept, even if theFont changes later.
    if (!font)
        font = theFont;
}

void eTextField::setText(const unsigned short* text, bool)
{
    currentBuffer = 1 - currentBuffer;
    takeFont();
    if (!font || !text) {
        letterCount = 0;
        return;
    }
    int n = font->getTextLength(text, true);
    // With a maximum of 10, a text of 10 letters is shown whole and one of 12 shows 9. A maximum
    // of 0 gives -1 here, which the next test lifts to 0.
    if (n > maxLetters)
        n = maxLetters - 1;
    if (n < 0)
        n = 0;
    letterCount = n;
    if (n < 1)
        return;
    // Position and scale are baked into the vertices here, so a change to x, y or scale shows only
    // after another setText. The font reports the vertices written: 10 where 12 were asked for
    // leaves 2 whole letters.
    const int written = font->drawString(positions[currentBuffer].data, texCoords[currentBuffer].data, text, x, y,
                                         scale, 4 * n);
    // Never draw vertices this text did not write.
    if (written < 4 * n)
        letterCount = written / 4;
}

void eTextField::setText(const char* text, bool flag)
{
    const eStringW wide(text ? text : "");
    setText(*wide, flag);
}

void eTextField::setColor(const ePoint4& rgba, int letters)
{
    if (letters < 0 || letters > maxLetters)
        letters = maxLetters;
    for (eArray<ePoint4>& buffer : colors)
        for (int i = 0; i < 4 * letters; ++i)
            buffer[i] = rgba;
}

void eTextField::setLetterColor(int letter, const ePoint4& rgba)
{
    // Tested against the current text, so set the text before colouring its letters.
    if (letter < 0 || letter >= letterCount)
        return;
    // Letter 2 owns vertices 8 to 11. The colour belongs to the position, so a later text keeps it
    // there until it is overwritten.
    for (eArray<ePoint4>& buffer : colors)
        for (int i = 4 * letter; i < 4 * letter + 4; ++i)
            buffer[i] = rgba;
}

void eTextField::innerDraw(eDrawContext* dc)
{
    takeFont();
    dc->setMaterial(font, 0);
    dc->syncTransform();
    if (letterCount <= 0)
        return;
    // Switched on only after the empty-text return, so that each switch on is paired with the
    // switch off below and later draws are not affected.
    ets_setVtxAlphaMode(true);
    setDirectPosColorTexFormat();
    const int vertices = 4 * letterCount;
    const ePoint4* p = positions[currentBuffer].data;
    const ePoint4* c = colors[currentBuffer].data;
    const ePoint2* t = texCoords[currentBuffer].data;
    GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<u16>(vertices));
    // GX expects exactly the number of vertices announced to GXBegin, each with its attributes in
    // the order position, colour, texture coordinate.
    for (int i = 0; i < vertices; ++i) {
        GXPosition3f32(p[i].x, p[i].y, p[i].z);
        const GXColor colour = toGXColor(c[i]);
        GXColor4u8(colour.r, colour.g, colour.b, colour.a);
        GXTexCoord2f32(t[i].x, t[i].y);
    }
    GXEnd();
    ets_setVtxAlphaMode(false);
}
