// fontsheet: renders the built-in font from a TrueType font through FreeType
// and saves it, through the engine, as the archive every program embeds: one
// eFont whose material's texture is the glyph sheet.
//
//   fontsheet FONT.ttf OUT.ar [--png PREVIEW.png]
//
// The sheet is 256 × 1024 texels of palette indices (bitmap format 2) with
// one glyph in each 25 × 25 cell, 10 cells a row. Text glyphs are white with
// the coverage as alpha, so the vertex colour tints them; the pad-button
// glyphs are coloured discs with their letter; the other icons are plain
// placeholder shapes. The same font file always gives the same bytes.
#include "image/image.h"

#include "core/Archive.h"
#include "dvd/dvd.h"
#include "render/Bitmap.h"
#include "render/Texture.h"
#include "ui/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The glyphs, ascending: icons and pad buttons, printable ASCII, the accented
// letters of the European languages, the Polish letters, a few symbols, the
// zero-width no-break space and the replacement box.
struct CodeRange {
    uint16_t first, last;
};
constexpr CodeRange kCodeRanges[] = {
    {0x10, 0x1B},     {0x20, 0x22},     {0x25, 0x29},     {0x2C, 0x3A},     {0x3D, 0x3D},     {0x3F, 0x3F},
    {0x41, 0x5B},     {0x5D, 0x5D},     {0x5F, 0x5F},     {0x61, 0x7A},     {0x7C, 0x7C},     {0xA0, 0xA1},
    {0xAE, 0xAE},     {0xB0, 0xB0},     {0xB4, 0xB4},     {0xBF, 0xC1},     {0xC4, 0xC4},     {0xC8, 0xCA},
    {0xD3, 0xD4},     {0xD6, 0xD6},     {0xDA, 0xDA},     {0xDC, 0xDC},     {0xDF, 0xE2},     {0xE4, 0xE4},
    {0xE7, 0xEA},     {0xEC, 0xEE},     {0xF1, 0xF4},     {0xF6, 0xF6},     {0xF9, 0xFC},     {0x104, 0x105},
    {0x107, 0x107},   {0x119, 0x119},   {0x141, 0x142},   {0x144, 0x144},   {0x15A, 0x15B},   {0x17A, 0x17C},
    {0x2019, 0x2019}, {0x2026, 0x2026}, {0x221E, 0x221E}, {0xFEFF, 0xFEFF}, {0xFFFF, 0xFFFF},
};
constexpr unsigned kGlyphCount = 148;

constexpr int kW = eFont::kSheetWidth, kH = eFont::kSheetHeight, kCell = eFont::kCellSize;
// Ink stays off a cell's last column and row: a glyph's quad reaches one texel
// past its advance, and filtering at the quad's right and bottom edges reads
// the neighbouring cells.
constexpr int kInk = kCell - 1;
// Chosen so that accented capitals and descenders share the 24 rows.
constexpr int kPixelSize = 20;
// Added to every text advance: bold letters at this size touch otherwise.
constexpr int kTracking = 1;
// Icons and pad buttons advance a whole cell (stored width 48).
constexpr int kIconAdvance = 25;

// Palette: a white ramp for text and icons, then per pad button its colour
// over transparency and its colour blended towards the letter's.
constexpr int kWhiteLevels = 128;
constexpr int kPadLevels = 16;
struct PadButton {
    char letter;
    uint8_t disc[3], ink[3];
};
// Glyphs 0x18 to 0x1B.
constexpr PadButton kPadButtons[] = {
    {'A', {0x1E, 0xB4, 0x5A}, {0xFF, 0xFF, 0xFF}},
    {'B', {0xD8, 0x28, 0x28}, {0xFF, 0xFF, 0xFF}},
    {'X', {0x8C, 0x96, 0xB4}, {0xFF, 0xFF, 0xFF}},
    {'Y', {0xF0, 0xD2, 0x1E}, {0x40, 0x30, 0x00}},
};
static_assert(kWhiteLevels + 4 * 2 * kPadLevels == 256);

uint8_t whiteIndex(double coverage)
{
    return uint8_t(std::lround(std::clamp(coverage, 0.0, 1.0) * (kWhiteLevels - 1)));
}

int level(double coverage)
{
    return int(std::lround(std::clamp(coverage, 0.0, 1.0) * (kPadLevels - 1)));
}

std::vector<uint8_t> makePalette()
{
    std::vector<uint8_t> p(eBitmap::kPaletteSize);
    for (int i = 0; i < kWhiteLevels; ++i) {
        uint8_t* e = &p[size_t(4 * i)];
        e[0] = e[1] = e[2] = 255;
        e[3] = uint8_t(std::lround(255.0 * i / (kWhiteLevels - 1)));
    }
    for (int b = 0; b < 4; ++b) {
        const PadButton& pad = kPadButtons[b];
        for (int k = 0; k < kPadLevels; ++k) {
            const double t = double(k) / (kPadLevels - 1);
            uint8_t* over = &p[size_t(4 * (kWhiteLevels + 2 * kPadLevels * b + k))];
            uint8_t* mixed = over + 4 * kPadLevels;
            for (int c = 0; c < 3; ++c) {
                over[c] = pad.disc[c];
                mixed[c] = uint8_t(std::lround(pad.disc[c] + t * (pad.ink[c] - pad.disc[c])));
            }
            over[3] = uint8_t(std::lround(255.0 * t));
            mixed[3] = 255;
        }
    }
    return p;
}

struct Glyph {
    const uint8_t* coverage; // rows of width bytes, pitch apart
    int width, rows, pitch;
    int left, top; // ink box from the pen on the baseline, y up
};

class FontSheet {
public:
    std::vector<uint8_t> indices = std::vector<uint8_t>(size_t(kW) * kH);
    std::vector<uint16_t> codes;
    std::vector<float> widths; // as stored: the advance in font units less 2

    bool build(FT_Face face, std::string& error);

private:
    FT_Face face_ = nullptr;
    int baseline_ = 0, capHeight_ = 0;

    bool load(uint16_t code, int pixelSize, Glyph& out, std::string& error) const;
    uint8_t& at(int cell, int x, int y)
    {
        constexpr int n = eFont::kCellsPerRow;
        return indices[size_t(cell / n * kCell + y) * kW + size_t(cell % n * kCell + x)];
    }
    bool text(int cell, uint16_t code, int& advance, std::string& error);
    void shape(int cell, const std::function<bool(double, double)>& inside);
    bool padButton(int cell, const PadButton& pad, std::string& error);
    void box(int cell, int width);
};

bool FontSheet::load(uint16_t code, int pixelSize, Glyph& out, std::string& error) const
{
    char what[64];
    if (FT_Get_Char_Index(face_, code) == 0) {
        std::snprintf(what, sizeof what, "the font has no glyph for U+%04X", code);
        error = what;
        return false;
    }
    if (FT_Set_Pixel_Sizes(face_, 0, FT_UInt(pixelSize)) || FT_Load_Char(face_, code, FT_LOAD_RENDER) ||
        face_->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        std::snprintf(what, sizeof what, "U+%04X does not render as a grey bitmap", code);
        error = what;
        return false;
    }
    const FT_GlyphSlot g = face_->glyph;
    out = {g->bitmap.buffer, int(g->bitmap.width), int(g->bitmap.rows), g->bitmap.pitch, g->bitmap_left,
           g->bitmap_top};
    return true;
}

// A text glyph drawn from the cell's left edge (moved right when its ink
// starts left of the pen); advance in texels.
bool FontSheet::text(int cell, uint16_t code, int& advance, std::string& error)
{
    Glyph g;
    if (!load(code, kPixelSize, g, error))
        return false;
    const int pen = std::max(0, -g.left);
    const int x0 = pen + g.left, y0 = baseline_ - g.top;
    advance = int((face_->glyph->advance.x + 32) >> 6) + kTracking + pen;
    if (g.width == 0 || g.rows == 0)
        return true;
    if (x0 + g.width > kInk || y0 < 0 || y0 + g.rows > kInk || advance > kInk) {
        char what[96];
        std::snprintf(what, sizeof what, "U+%04X does not fit the %d × %d texels of a cell at %d px", code, kInk,
                      kInk, kPixelSize);
        error = what;
        return false;
    }
    // The quad shows one texel past the advance: no ink may lie beyond it.
    advance = std::max(advance, x0 + g.width - 1);
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
            at(cell, x0 + x, y0 + y) = whiteIndex(g.coverage[y * g.pitch + x] / 255.0);
    return true;
}

// Coverage of a shape by 4 × 4 samples a texel; the shape is given in cell
// texels, y down.
constexpr int kSamples = 4;
double coverage(int x, int y, const std::function<bool(double, double)>& inside)
{
    int n = 0;
    for (int j = 0; j < kSamples; ++j)
        for (int i = 0; i < kSamples; ++i)
            n += inside(x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples);
    return double(n) / (kSamples * kSamples);
}

void FontSheet::shape(int cell, const std::function<bool(double, double)>& inside)
{
    for (int y = 0; y < kInk; ++y)
        for (int x = 0; x < kInk; ++x)
            at(cell, x, y) = whiteIndex(coverage(x, y, inside));
}

// Icons are centred on this point (cell texels, y down) and stay off column 0:
// an icon's quad reaches one texel into the next cell.
constexpr double kIconX = 12.5, kIconY = 12.0;

// A disc of the button's colour with its letter, centred.
bool FontSheet::padButton(int cell, const PadButton& pad, std::string& error)
{
    constexpr double r = 11.0;
    const auto disc = [&](double x, double y) {
        return (x - kIconX) * (x - kIconX) + (y - kIconY) * (y - kIconY) <= r * r;
    };
    Glyph g;
    if (!load(uint16_t(pad.letter), 15, g, error))
        return false;
    const int x0 = int(std::lround(kIconX - g.width / 2.0)), y0 = int(std::lround(kIconY - g.rows / 2.0));
    const int base = kWhiteLevels + 2 * kPadLevels * int(&pad - kPadButtons);
    for (int y = 0; y < kInk; ++y)
        for (int x = 0; x < kInk; ++x) {
            const int gx = x - x0, gy = y - y0;
            const int ink = gx >= 0 && gx < g.width && gy >= 0 && gy < g.rows ? g.coverage[gy * g.pitch + gx] : 0;
            // The letter lies well inside the disc, so its texels are opaque.
            at(cell, x, y) = uint8_t(ink ? base + kPadLevels + level(ink / 255.0) : base + level(coverage(x, y, disc)));
        }
    return true;
}

// The replacement glyph: an outline as tall as the capitals.
void FontSheet::box(int cell, int width)
{
    const int top = baseline_ - capHeight_;
    for (int y = top; y < baseline_; ++y)
        for (int x = 1; x < width - 1; ++x)
            if (y < top + 2 || y >= baseline_ - 2 || x < 3 || x >= width - 3)
                at(cell, x, y) = whiteIndex(1.0);
}

bool FontSheet::build(FT_Face face, std::string& error)
{
    face_ = face;
    for (const CodeRange& r : kCodeRanges)
        for (unsigned c = r.first; c <= r.last; ++c)
            codes.push_back(uint16_t(c));
    if (codes.size() != kGlyphCount) {
        error = "the code table does not hold " + std::to_string(kGlyphCount) + " glyphs";
        return false;
    }
    // The baseline lies as low as the tallest letter allows.
    if (FT_Set_Pixel_Sizes(face_, 0, kPixelSize)) {
        error = "the font cannot be set to " + std::to_string(kPixelSize) + " px";
        return false;
    }
    for (uint16_t code : codes) {
        Glyph g;
        if (code >= 0x20 && code != 0xFEFF && code != 0xFFFF) {
            if (!load(code, kPixelSize, g, error))
                return false;
            if (g.rows)
                baseline_ = std::max(baseline_, g.top);
            if (code == 'H')
                capHeight_ = g.top;
        }
    }

    // Icon placeholders 0x10 to 0x17, by offset from the icon centre: disc,
    // square, triangles up, down, left and right, diamond, ring.
    const std::function<bool(double, double)> icons[] = {
        [](double x, double y) { return x * x + y * y <= 100; },
        [](double x, double y) { return std::fabs(x) <= 9 && std::fabs(y) <= 9; },
        [](double x, double y) { return y <= 9 && std::fabs(x) <= (y + 9) / 2; },
        [](double x, double y) { return y >= -9 && std::fabs(x) <= (9 - y) / 2; },
        [](double x, double y) { return x <= 9 && std::fabs(y) <= (x + 9) / 2; },
        [](double x, double y) { return x >= -9 && std::fabs(y) <= (9 - x) / 2; },
        [](double x, double y) { return std::fabs(x) + std::fabs(y) <= 10; },
        [](double x, double y) { return x * x + y * y <= 100 && x * x + y * y >= 49; },
    };

    int spaceAdvance = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        const int cell = int(i);
        const uint16_t code = codes[i];
        int advance = kIconAdvance;
        if (code < 0x18) {
            const auto& inside = icons[code - 0x10];
            shape(cell, [&](double x, double y) { return inside(x - kIconX, y - kIconY); });
        } else if (code < 0x20) {
            if (!padButton(cell, kPadButtons[code - 0x18], error))
                return false;
        } else if (code == 0xA0) {
            advance = spaceAdvance;
        } else if (code == 0xFEFF) {
            advance = 0;
        } else if (code == 0xFFFF) {
            advance = 13;
            box(cell, advance);
        } else if (!text(cell, code, advance, error)) {
            return false;
        }
        if (code == 0x20)
            spaceAdvance = advance;
        // An advance of a texels is 2a font units; the file holds 2 less.
        widths.push_back(float(2 * advance - 2));
    }
    return true;
}

bool save(const FontSheet& sheet, const std::string& out)
{
    eRef<eBitmap> bitmap(new eBitmap(kW, kH, eBitmap::PAL8_RGBA8));
    std::memcpy(bitmap->pixels, sheet.indices.data(), sheet.indices.size());
    const std::vector<uint8_t> palette = makePalette();
    std::memcpy(bitmap->palette, palette.data(), palette.size());
    bitmap->name = "font";
    eRef<eTexture> texture(new eTexture(bitmap));
    texture->flags |= eTexture::CLAMP_S | eTexture::CLAMP_T;

    eRef<eFont> font(new eFont);
    font->textures.add(texture);
    // Blended, so text goes to the blended pass; two-sided, as quads are
    // wound either way.
    font->flags = uint8_t(eMaterial::TWO_SIDED | (eMaterial::TM_BLEND << 1));
    std::copy(sheet.codes.begin(), sheet.codes.end(), font->codes);
    std::copy(sheet.widths.begin(), sheet.widths.end(), font->widths);
    font->count = unsigned(sheet.codes.size());

    eArchive ar;
    ar.saveBegin(eArchive::kCurrentVersion, false);
    eSerializable* root = font;
    ar.serializeObject(root);
    ar.saveClose();
    // Written through the host disc layer: a temporary file, then renamed.
    const fs::path path = fs::absolute(out);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec)
        return false;
    DVDHostSetRoot(path.parent_path().string());
    return DVDHostWriteFile(path.filename().c_str(), ar.buffer, ar.fill);
}

bool preview(const FontSheet& sheet, const std::string& path, std::string& error)
{
    const std::vector<uint8_t> palette = makePalette();
    Image img;
    img.width = kW;
    img.height = kH;
    img.rgba.resize(size_t(kW) * kH * 4);
    for (size_t i = 0; i < sheet.indices.size(); ++i)
        std::memcpy(&img.rgba[4 * i], &palette[4 * size_t(sheet.indices[i])], 4);
    return writePng(path, img, error);
}

int usage()
{
    std::fprintf(stderr, "usage: fontsheet FONT.ttf OUT.ar [--png PREVIEW.png]\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string png;
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == "--png") {
            if (i + 1 == args.size())
                return usage();
            png = args[i + 1];
            args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
            break;
        }
    if (args.size() != 2)
        return usage();
    const std::string& fontPath = args[0];
    const std::string& out = args[1];

    std::error_code ec;
    if (!fs::is_regular_file(fontPath, ec)) {
        std::fprintf(stderr, "fontsheet: cannot read the font file %s\n", fontPath.c_str());
        return 1;
    }
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) {
        std::fprintf(stderr, "fontsheet: FreeType does not start\n");
        return 1;
    }
    FT_Face face;
    if (FT_New_Face(lib, fontPath.c_str(), 0, &face)) {
        std::fprintf(stderr, "fontsheet: %s is not a font FreeType reads\n", fontPath.c_str());
        FT_Done_FreeType(lib);
        return 1;
    }
    FontSheet sheet;
    std::string error;
    const bool built = sheet.build(face, error);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    if (!built) {
        std::fprintf(stderr, "fontsheet: %s: %s\n", fontPath.c_str(), error.c_str());
        return 1;
    }
    if (!save(sheet, out)) {
        std::fprintf(stderr, "fontsheet: cannot write %s\n", out.c_str());
        return 1;
    }
    if (!png.empty() && !preview(sheet, png, error)) {
        std::fprintf(stderr, "fontsheet: %s: %s\n", png.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
