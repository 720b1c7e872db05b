#include "ui/fonts.h"

#include "core/Archive.h"
#include "core/Logf.h"
#include "core/theLang.h"
#include "render/gcn/gl.h"
#include "ui/fontArchive.h"

#include <climits>
#include <cmath>
#include <cstring>

E_REGISTER_CLASS(eFont, 0x13a976ab, eMaterial, &eObject::handler)

eRef<eFont> theFont;

eFont::eFont() = default;

eFont::~eFont() = default;

void eFont::serialize(eArchive& ar)
{
    eMaterial::serialize(ar);
    for (float& w : widths)
        ar.swap4(&w);
    for (unsigned short& c : codes)
        ar.swap2(&c);
    ar << fontName;
    ar.swap4(&count);
    if (!ar.isLoading())
        return;
    // Lookups bisect the first count codes and index the 400-slot tables.
    if (count > kMaxGlyphs)
        errorf("eFont: %u glyphs, at most %u.", count, kMaxGlyphs);
    for (unsigned i = 1; i < count; ++i)
        if (codes[i] <= codes[i - 1])
            errorf("eFont: glyph codes out of ascending order at %u (0x%x after 0x%x).", i, codes[i], codes[i - 1]);
    // The file holds every width 2 units narrower than its advance.
    for (float& w : widths)
        w += 2.0f;
}

int eFont::getCharIndex(unsigned short code) const
{
    int lo = 0, hi = int(count) - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (codes[mid] == code)
            return mid;
        if (codes[mid] < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

unsigned short eFont::getFontId(unsigned short code) const
{
    if (code == 0x92)
        code = 0x27;
    else if (code == 0x5F)
        code = 0x20;
    int i = getCharIndex(code);
    if (i < 0)
        i = getCharIndex(0x20);
    return i < 0 ? kNoGlyph : static_cast<unsigned short>(i);
}

namespace {

// Pad-button names after "&", compared as prefixes in this order.
struct PadName {
    const char* name;
    unsigned short code;
};
constexpr PadName kPadNames[] = {
    {"A", 0x18},      {"B", 0x19},    {"circle", 0x1A}, {"O", 0x1A},        {"cross", 0x18}, {"X", 0x1A},
    {"x", 0x1A},      {"square", 0x19}, {"quad", 0x19}, {"Y", 0x1B},        {"y", 0x1B},     {"triangle", 0x1B},
};

bool startsWith(const unsigned short* text, const char* prefix)
{
    for (; *prefix; ++prefix, ++text)
        if (*text != static_cast<unsigned char>(*prefix))
            return false;
    return true;
}

} // namespace

int eFont::getSpecialCharacterId(const unsigned short* text, unsigned short& id) const
{
    unsigned short code = 0x58; // an unknown name shows the letter X
    int consumed = 1;
    for (const PadName& p : kPadNames) {
        if (startsWith(text, p.name)) {
            code = p.code;
            consumed = int(std::strlen(p.name));
            break;
        }
    }
    // A "&" that ends the text consumes nothing more.
    if (text[0] == 0)
        consumed = 0;
    const int i = getCharIndex(code);
    id = i < 0 ? kNoGlyph : static_cast<unsigned short>(i);
    return consumed;
}

float eFont::glyphWidth(unsigned short id) const
{
    if (id < count)
        return widths[id];
    const int space = getCharIndex(0x20);
    return space < 0 ? 0.0f : widths[space];
}

int eFont::drawableGlyph(unsigned short id) const
{
    if (id < count)
        return id;
    return getCharIndex(0x20);
}

void eFont::glyphTexCoords(int glyph, float width, float& s0, float& s1, float& t0, float& t1)
{
    const int column = glyph % kCellsPerRow, row = glyph / kCellsPerRow;
    s0 = float(kCellSize * column) / float(kSheetWidth);
    s1 = s0 + (0.5f * width + 1.0f) / float(kSheetWidth);
    t0 = (float(kCellSize * row) + 0.5f) / float(kSheetHeight);
    t1 = t0 + 24.5f / float(kSheetHeight);
}

namespace {

// Walks a 0-terminated text glyph by glyph: each(character, glyph id, pad)
// gets the character that starts the glyph ("&" for a pad-button name), the
// id to measure it with and whether it came from a "&" sequence. each returns
// false to stop.
template <class Each>
void forEachGlyph(const eFont& font, const unsigned short* text, Each each)
{
    while (*text) {
        const unsigned short c = *text++;
        unsigned short id;
        bool pad = false;
        if (c == '&') {
            // The name's length never runs past the terminating 0.
            text += font.getSpecialCharacterId(text, id);
            pad = true;
        } else {
            id = font.getFontId(c);
        }
        if (!each(c, id, pad))
            return;
    }
}

constexpr unsigned short kSpace = 0x20;

} // namespace

int eFont::getTextLength(const unsigned short* text, bool skipSpaces) const
{
    int n = 0;
    forEachGlyph(*this, text, [&](unsigned short c, unsigned short, bool) {
        if (!(skipSpaces && c == kSpace))
            ++n;
        return true;
    });
    return n;
}

float eFont::getTextScreenWidth(const unsigned short* text, float scale) const
{
    float w = 0.0f;
    forEachGlyph(*this, text, [&](unsigned short, unsigned short id, bool) {
        w += glyphWidth(id) * scale;
        return true;
    });
    return w;
}

namespace {

// The text of s from a to b (b excluded), 0-terminated, in buf.
const unsigned short* copyRange(unsigned short* buf, const unsigned short* s, int a, int b)
{
    std::memcpy(buf, s + a, std::size_t(b - a) * sizeof(unsigned short));
    buf[b - a] = 0;
    return buf;
}

bool isDigitsOnly(const unsigned short* s, int n)
{
    for (int i = 0; i < n; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

} // namespace

eStringW eFont::getTextLine(eStringW& text, float x, float usedWidth, float scale)
{
    const int n = text.length();
    if (n >= kMaxLineText)
        return eStringW("Text size too big to get line");
    const unsigned short* s = *text;
    const float room = 592.0f - (x < 48.0f ? 48.0f : x);
    const bool french = theLang.getLangID() == "fr";
    unsigned short buf[kMaxLineText];

    // The line is always the text's first lineEnd characters.
    int lineEnd = 0;
    float lineWidth = 0.0f;
    int prevStart = -1; // the last word on the line
    auto fits = [&](int wordEnd) {
        return usedWidth + lineWidth + getTextScreenWidth(copyRange(buf, s, lineEnd, wordEnd), scale) < room;
    };
    // In French a space (or "|") before "!" or "?" keeps them together.
    auto isBreak = [&](int i) {
        if (s[i] != kSpace && s[i] != '|')
            return false;
        return !(french && (s[i + 1] == '!' || s[i + 1] == '?'));
    };
    // The line is the first lineLen characters; text keeps what follows from.
    auto finish = [&](int lineLen, int from) {
        eStringW line;
        line.create(s, lineLen);
        if (from > 0) {
            eStringW rest;
            rest.create(s + from);
            text = rest;
        }
        return line;
    };

    bool inParen = false;
    for (int i = 0;; ++i) {
        const unsigned short c = s[i];
        if (c == '(')
            inParen = true;
        else if (c == ')')
            inParen = false;
        if (c != 0 && !isBreak(i))
            continue;

        if (inParen && c == kSpace) {
            // A parenthesis stays whole until it overflows, then breaks at
            // its last space that still fitted.
            if (fits(i + 1))
                continue;
            for (int j = i - 1; j >= lineEnd; --j)
                if (isBreak(j))
                    return finish(j + 1, j + 1);
            return finish(lineEnd, lineEnd);
        }

        // The word keeps its trailing space; "|" and the end are left out.
        const int wordEnd = c == kSpace ? i + 1 : i;
        if (fits(wordEnd)) {
            if (c == 0)
                return finish(wordEnd, n);
            if (c == '|')
                return finish(wordEnd, i + 1);
            prevStart = lineEnd;
            lineEnd = wordEnd;
            lineWidth = getTextScreenWidth(copyRange(buf, s, 0, lineEnd), scale);
            continue;
        }

        // A short word, a pad glyph or a number does not end a line alone: it
        // goes on with the word that did not fit (unless it is the line's only
        // word, which would leave nothing to take).
        if (prevStart > 0) {
            const int prevLen = lineEnd - prevStart;
            if (prevLen <= 2 || s[prevStart] == '&' || isDigitsOnly(s + prevStart, prevLen - 1))
                return finish(prevStart, prevStart);
        }
        return finish(lineEnd, lineEnd);
    }
}

void eFont::drawString(eStringW text, int x, int y, float scale, int placeAtX, float r, float g, float b, float wave,
                       float a)
{
    const float W = wave != 0.0f ? getTextScreenWidth(*text, scale) : 0.0f;
    const float x0 = placeAtX == 0 ? 320.0f - getTextScreenWidth(*text, 1.0f) * scale / 2.0f : float(x);
    glColor4f(r, g, b, wave != 0.0f ? 0.8f : a);
    const float top = float(y);
    const float bottom = top + (wave != 0.0f ? 80.0f : kGlyphHeight) * scale;
    // Half a sine arch over the line's width (3.14 rather than pi).
    auto bend = [&](float at) { return wave != 0.0f && W != 0.0f ? wave * std::sin(3.14f * (at - x0) / W) : 0.0f; };

    float cx = x0;
    forEachGlyph(*this, *text, [&](unsigned short c, unsigned short id, bool) {
        const float w = glyphWidth(id);
        const int glyph = drawableGlyph(id);
        if (c != kSpace && glyph >= 0) {
            float s0, s1, t0, t1;
            glyphTexCoords(glyph, w, s0, s1, t0, t1);
            const float left = cx, right = cx + w * scale;
            const float dl = bend(left), dr = bend(right);
            glBegin(0x98);
            glTexCoord2f(s0, t0);
            glVertex3f(left, top + dl, 0.0f);
            glTexCoord2f(s1, t0);
            glVertex3f(right, top + dr, 0.0f);
            glTexCoord2f(s0, t1);
            glVertex3f(left, bottom + dl, 0.0f);
            glTexCoord2f(s1, t1);
            glVertex3f(right, bottom + dr, 0.0f);
            glEnd();
        }
        cx += w * scale;
        return true;
    });
}

void eFont::drawStringA(eString text, int x, int y, float scale, int placeAtX, float r, float g, float b, float wave,
                        float a)
{
    drawString(eStringW(*text), x, y, scale, placeAtX, r, g, b, wave, a);
}

int eFont::drawString(ePoint4* positions, ePoint2* texCoords, const unsigned short* text, float x, float y,
                      float scale, int, bool)
{
    return drawString(positions, texCoords, text, x, y, scale, INT_MAX);
}

int eFont::drawString(ePoint4* positions, ePoint2* texCoords, const unsigned short* text, float x, float y,
                      float scale, int maxVertices)
{
    int n = 0;
    float cx = x;
    forEachGlyph(*this, text, [&](unsigned short c, unsigned short id, bool pad) {
        // Pad glyphs stand out: wider and taller, same top.
        const float gs = pad ? 1.1f * scale : scale;
        const float w = glyphWidth(id);
        const int glyph = drawableGlyph(id);
        if (c != kSpace && glyph >= 0) {
            if (maxVertices - n < 4)
                return false;
            float s0, s1, t0, t1;
            glyphTexCoords(glyph, w, s0, s1, t0, t1);
            const float right = cx + w * gs, bottom = y + kGlyphHeight * gs;
            positions[n] = ePoint4(cx, y, 0.0f, 1.0f);
            positions[n + 1] = ePoint4(right, y, 0.0f, 1.0f);
            positions[n + 2] = ePoint4(right, bottom, 0.0f, 1.0f);
            positions[n + 3] = ePoint4(cx, bottom, 0.0f, 1.0f);
            texCoords[n] = ePoint2(s0, t0);
            texCoords[n + 1] = ePoint2(s1, t0);
            texCoords[n + 2] = ePoint2(s1, t1);
            texCoords[n + 3] = ePoint2(s0, t1);
            n += 4;
        }
        cx += w * gs;
        return true;
    });
    return n;
}

void getCenterAndScale(eFont* font, eStringW& text, float& scale, float& x, float& y, float maxWidth)
{
    const float W = font->getTextScreenWidth(*text, 1.0f);
    if (scale * W > maxWidth)
        scale = maxWidth / W;
    x = (90.0f + maxWidth - W * scale) / 2.0f;
    y = 224.0f + 24.0f * scale;
}

void createTheFont()
{
    if (theFont)
        return;
    if (__FontArchiveSize == 0)
        errorf("createTheFont: the program holds no built-in font.");
    // The image is read in place: an in-memory source of at most 1 MB.
    eArchiveMemoryBlock block;
    block.data = __FontArchive;
    block.size = __FontArchiveSize < 0x100000 ? __FontArchiveSize : 0x100000;
    eObject* object = eArchive::load(block.name(), 84, 137, false);
    if (!object || !object->instanceOf(&eFont::_TypeInfo))
        errorf("createTheFont: the built-in font archive holds %s, not a font.",
               object ? object->getType()->name : "nothing");
    theFont = static_cast<eFont*>(object);
}
