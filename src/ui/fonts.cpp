#include "ui/fonts.h"

#include "core/Archive.h"
#include "core/Logf.h"
#include "ui/fontArchive.h"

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
