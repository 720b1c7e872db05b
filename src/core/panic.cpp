#include "core/panic.h"

#include "gx/gx.h"
#include "host/host.h"
#include "mtx/mtx.h"
#include "os/os.h"
#include "platform/demo_mw.h"
#include "platform/gcn_starter.h"
#include "render/Bitmap.h"
#include "render/DrawContext.h"
#include "render/gcn/backend.h"
#include "render/gcn/gl.h"
#include "vi/vi.h"

#include <cstring>

const char* const ePanicTitle = "pim2 panic...";

namespace {

// The glyphs are drawn here on a 5 x 8 grid ('#' set, one '|' between rows;
// the last row is for descenders) and set in the 8 x 16 cell one column in,
// every grid row two pixel rows tall. Codes not listed stay blank.
struct GlyphArt {
    unsigned char code;
    const char* rows;
};

constexpr GlyphArt kGlyphs[] = {
    {1, ".....|.#.#.|.#.#.|.....|#...#|.###.|.....|....."},
    {'!', "..#..|..#..|..#..|..#..|..#..|.....|..#..|....."},
    {'"', ".#.#.|.#.#.|.#.#.|.....|.....|.....|.....|....."},
    {'#', ".#.#.|.#.#.|#####|.#.#.|#####|.#.#.|.#.#.|....."},
    {'$', "..#..|.####|#.#..|.###.|..#.#|####.|..#..|....."},
    {'%', "##...|##..#|...#.|..#..|.#...|#..##|...##|....."},
    {'&', ".##..|#..#.|#.#..|.#...|#.#.#|#..#.|.##.#|....."},
    {'\'', "..#..|..#..|.#...|.....|.....|.....|.....|....."},
    {'(', "...#.|..#..|.#...|.#...|.#...|..#..|...#.|....."},
    {')', ".#...|..#..|...#.|...#.|...#.|..#..|.#...|....."},
    {'*', ".....|..#..|#.#.#|.###.|#.#.#|..#..|.....|....."},
    {'+', ".....|..#..|..#..|#####|..#..|..#..|.....|....."},
    {',', ".....|.....|.....|.....|.##..|..#..|.#...|....."},
    {'-', ".....|.....|.....|#####|.....|.....|.....|....."},
    {'.', ".....|.....|.....|.....|.....|.##..|.##..|....."},
    {'/', ".....|....#|...#.|..#..|.#...|#....|.....|....."},
    {'0', ".###.|#...#|#..##|#.#.#|##..#|#...#|.###.|....."},
    {'1', "..#..|.##..|..#..|..#..|..#..|..#..|.###.|....."},
    {'2', ".###.|#...#|....#|...#.|..#..|.#...|#####|....."},
    {'3', "#####|...#.|..#..|...#.|....#|#...#|.###.|....."},
    {'4', "...#.|..##.|.#.#.|#..#.|#####|...#.|...#.|....."},
    {'5', "#####|#....|####.|....#|....#|#...#|.###.|....."},
    {'6', "..##.|.#...|#....|####.|#...#|#...#|.###.|....."},
    {'7', "#####|....#|...#.|..#..|.#...|.#...|.#...|....."},
    {'8', ".###.|#...#|#...#|.###.|#...#|#...#|.###.|....."},
    {'9', ".###.|#...#|#...#|.####|....#|...#.|.##..|....."},
    {':', ".....|.##..|.##..|.....|.##..|.##..|.....|....."},
    {';', ".....|.##..|.##..|.....|.##..|..#..|.#...|....."},
    {'<', "...#.|..#..|.#...|#....|.#...|..#..|...#.|....."},
    {'=', ".....|.....|#####|.....|#####|.....|.....|....."},
    {'>', ".#...|..#..|...#.|....#|...#.|..#..|.#...|....."},
    {'?', ".###.|#...#|....#|...#.|..#..|.....|..#..|....."},
    {'@', ".###.|#...#|....#|.##.#|#.#.#|#.#.#|.###.|....."},
    {'A', ".###.|#...#|#...#|#####|#...#|#...#|#...#|....."},
    {'B', "####.|#...#|#...#|####.|#...#|#...#|####.|....."},
    {'C', ".###.|#...#|#....|#....|#....|#...#|.###.|....."},
    {'D', "###..|#..#.|#...#|#...#|#...#|#..#.|###..|....."},
    {'E', "#####|#....|#....|####.|#....|#....|#####|....."},
    {'F', "#####|#....|#....|####.|#....|#....|#....|....."},
    {'G', ".###.|#...#|#....|#.###|#...#|#...#|.####|....."},
    {'H', "#...#|#...#|#...#|#####|#...#|#...#|#...#|....."},
    {'I', ".###.|..#..|..#..|..#..|..#..|..#..|.###.|....."},
    {'J', "..###|...#.|...#.|...#.|...#.|#..#.|.##..|....."},
    {'K', "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#|....."},
    {'L', "#....|#....|#....|#....|#....|#....|#####|....."},
    {'M', "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#|....."},
    {'N', "#...#|#...#|##..#|#.#.#|#..##|#...#|#...#|....."},
    {'O', ".###.|#...#|#...#|#...#|#...#|#...#|.###.|....."},
    {'P', "####.|#...#|#...#|####.|#....|#....|#....|....."},
    {'Q', ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#|....."},
    {'R', "####.|#...#|#...#|####.|#.#..|#..#.|#...#|....."},
    {'S', ".####|#....|#....|.###.|....#|....#|####.|....."},
    {'T', "#####|..#..|..#..|..#..|..#..|..#..|..#..|....."},
    {'U', "#...#|#...#|#...#|#...#|#...#|#...#|.###.|....."},
    {'V', "#...#|#...#|#...#|#...#|#...#|.#.#.|..#..|....."},
    {'W', "#...#|#...#|#...#|#.#.#|#.#.#|#.#.#|.#.#.|....."},
    {'X', "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#|....."},
    {'Y', "#...#|#...#|#...#|.#.#.|..#..|..#..|..#..|....."},
    {'Z', "#####|....#|...#.|..#..|.#...|#....|#####|....."},
    {'[', ".###.|.#...|.#...|.#...|.#...|.#...|.###.|....."},
    {'\\', ".....|#....|.#...|..#..|...#.|....#|.....|....."},
    {']', ".###.|...#.|...#.|...#.|...#.|...#.|.###.|....."},
    {'^', "..#..|.#.#.|#...#|.....|.....|.....|.....|....."},
    {'_', ".....|.....|.....|.....|.....|.....|.....|#####"},
    {'`', ".#...|..#..|...#.|.....|.....|.....|.....|....."},
    {'a', ".....|.....|.###.|....#|.####|#...#|.####|....."},
    {'b', "#....|#....|#.##.|##..#|#...#|#...#|####.|....."},
    {'c', ".....|.....|.###.|#....|#....|#...#|.###.|....."},
    {'d', "....#|....#|.##.#|#..##|#...#|#...#|.####|....."},
    {'e', ".....|.....|.###.|#...#|#####|#....|.###.|....."},
    {'f', "..##.|.#..#|.#...|###..|.#...|.#...|.#...|....."},
    {'g', ".....|.....|.####|#...#|#...#|.####|....#|.###."},
    {'h', "#....|#....|#.##.|##..#|#...#|#...#|#...#|....."},
    {'i', "..#..|.....|.##..|..#..|..#..|..#..|.###.|....."},
    {'j', "...#.|.....|..##.|...#.|...#.|...#.|#..#.|.##.."},
    {'k', "#....|#....|#..#.|#.#..|##...|#.#..|#..#.|....."},
    {'l', ".##..|..#..|..#..|..#..|..#..|..#..|.###.|....."},
    {'m', ".....|.....|##.#.|#.#.#|#.#.#|#...#|#...#|....."},
    {'n', ".....|.....|#.##.|##..#|#...#|#...#|#...#|....."},
    {'o', ".....|.....|.###.|#...#|#...#|#...#|.###.|....."},
    {'p', ".....|.....|####.|#...#|#...#|####.|#....|#...."},
    {'q', ".....|.....|.####|#...#|#...#|.####|....#|....#"},
    {'r', ".....|.....|#.##.|##..#|#....|#....|#....|....."},
    {'s', ".....|.....|.####|#....|.###.|....#|####.|....."},
    {'t', ".#...|.#...|###..|.#...|.#...|.#..#|..##.|....."},
    {'u', ".....|.....|#...#|#...#|#...#|#..##|.##.#|....."},
    {'v', ".....|.....|#...#|#...#|#...#|.#.#.|..#..|....."},
    {'w', ".....|.....|#...#|#...#|#.#.#|#.#.#|.#.#.|....."},
    {'x', ".....|.....|#...#|.#.#.|..#..|.#.#.|#...#|....."},
    {'y', ".....|.....|#...#|#...#|#...#|.####|....#|.###."},
    {'z', ".....|.....|#####|...#.|..#..|.#...|#####|....."},
    {'{', "...#.|..#..|..#..|.#...|..#..|..#..|...#.|....."},
    {'|', "..#..|..#..|..#..|..#..|..#..|..#..|..#..|....."},
    {'}', ".#...|..#..|..#..|...#.|..#..|..#..|.#...|....."},
    {'~', ".....|.....|.#...|#.#.#|...#.|.....|.....|....."},
};

struct Font {
    unsigned char bytes[2048] = {};
};

constexpr Font makeFont()
{
    Font f;
    for (const GlyphArt& g : kGlyphs) {
        int row = 0, bit = 0;
        unsigned char bits = 0;
        for (const char* p = g.rows;; ++p) {
            if (*p == '|' || *p == 0) {
                // A badly drawn glyph stops the build: kFont is a constant.
                if (bit != 5 || row > 7)
                    throw "a glyph has up to 8 rows of 5 columns";
                // Columns 1 to 5 of the cell: the bit for grid column 0 is 0x40.
                const unsigned char b = (unsigned char)(bits << (7 - bit));
                f.bytes[g.code * 16 + 2 * row] = b;
                f.bytes[g.code * 16 + 2 * row + 1] = b;
                if (!*p)
                    break;
                ++row;
                bits = 0;
                bit = 0;
                continue;
            }
            bits = (unsigned char)(bits << 1 | (*p == '#' ? 1 : 0));
            ++bit;
        }
    }
    return f;
}

constexpr Font kFont = makeFont();

} // namespace

const unsigned char (&font8x16x128)[2048] = kFont.bytes;

ePanicCell panicCell(int row, int col, int code)
{
    ePanicCell c;
    c.row = row;
    c.col = col;
    c.code = code;
    c.x0 = 16.0f * float(col + 3);
    c.x1 = 16.0f * float(col + 4);
    c.y0 = 32.0f * float(row);
    c.y1 = 32.0f * float(row + 1);
    c.u0 = float(code) / 128.0f;
    c.u1 = float(code + 1) / 128.0f;
    return c;
}

void* _FontImage = nullptr;

namespace {

GXTexObj _FontTexObj;
bool inPanic = false;

// The font as a 1024 x 16 RGBA8 texture, glyph c in columns 8c to 8c + 7:
// expanded into one block, converted to the tiled layout into a second, which
// is kept.
void buildFontTexture()
{
    constexpr int kWidth = 1024, kHeight = 16;
    unsigned char* linear = static_cast<unsigned char*>(OSAlloc(0x10000));
    unsigned char* tiled = static_cast<unsigned char*>(OSAlloc(0x10000));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool set = (font8x16x128[(x / 8) * 16 + y] >> (7 - x % 8)) & 1;
            std::memset(linear + 4 * (y * kWidth + x), set ? 0xFF : 0, 4);
        }
    gcnSwizzleRGBA8(tiled, linear, kWidth, kHeight);
    OSFree(linear);
    DCFlushRange(tiled, 0x10000);
    GXInitTexObj(&_FontTexObj, tiled, kWidth, kHeight, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    _FontImage = tiled;
}

void drawCell(const ePanicCell& c)
{
    glBegin(0x98);
    glTexCoord2f(c.u0, 0.0f);
    glVertex3f(c.x0, c.y0, 0.0f);
    glTexCoord2f(c.u1, 0.0f);
    glVertex3f(c.x1, c.y0, 0.0f);
    glTexCoord2f(c.u0, 1.0f);
    glVertex3f(c.x0, c.y1, 0.0f);
    glTexCoord2f(c.u1, 1.0f);
    glVertex3f(c.x1, c.y1, 0.0f);
    glEnd();
}

void drawFrame(const char* message)
{
    gleClear3f(0.0f, 0.0f, 0.5f);
    // In occlusion mode the texture is multiplied by the occlusion colour and
    // the vertex colour is not used: the text's green has to be that colour,
    // or the text comes out white.
    ets_setOccColor(GXColor{0, 255, 0, 255});
    ets_setOccMode(true);
    // The font's texels are plain colours, whatever mode the last drawing left.
    ets_setTlut32Mode(false);
    ets_setTexEnable(true);
    ets_setVtxAlphaMode(false);
    ets_setOpacity(1.0f, eDrawContext::_Current);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    GXSetFog(GX_FOG_NONE, 0.0f, 0.0f, 0.0f, 0.0f, GXColor{0, 0, 0, 0});
    GXSetCullMode(GX_CULL_NONE);
    Mtx44 projection;
    C_MTXOrtho(projection, -0.5f, 479.5f, -0.5f, 639.5f, -1.0f, 1.0f);
    GXSetProjection(projection, GX_ORTHOGRAPHIC);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
    GXLoadTexMtxImm(identity, GX_TEXMTX0, GX_MTX2x4);
    GXLoadTexObj(&_FontTexObj, GX_TEXMAP0);
    glColor3f(0.0f, 1.0f, 0.0f);
    panicLayout(message, drawCell);
    gleFlip();
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
}

// The host's frame limit (--frames) ends the run with status 0 at the
// presentation that reaches it; a fatal error must still end with 1, so the
// screen stops one frame short of it.
bool lastFrameBeforeHostLimit()
{
    const u64 limit = hostConfig().frames;
    return limit && u64(VIGetRetraceCount()) + 1 >= limit;
}

} // namespace

// Without video set up there is nothing to draw on: the message has been
// printed, which is all a tool or a test can show. A fatal error raised while
// the screen is being drawn (a failed allocation) does not start it again.
void panic(const char* message)
{
    if (!message)
        message = "";
    if (!rmode || inPanic)
        return;
    inPanic = true;
    if (!eDrawContext::_Current)
        new eDrawContext;
    if (!_FontImage)
        buildFontTexture();
    for (int frame = 0; frame < ePanicFrames && !lastFrameBeforeHostLimit(); ++frame)
        drawFrame(message);
    inPanic = false;
}
