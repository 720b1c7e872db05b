// The immediate-mode layer: colour conversions, what a vertex carries, what
// glEnd sends, and primitives past the 256-vertex buffer cut into several
// that draw the same.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "gx/gx_record.h"
#include "gx_util.h"
#include "render/gcn/gl.h"

namespace {

// The calls glEnd made, recorded.
std::vector<std::string> record(const std::function<void()>& draw)
{
    // Rasterising is off while the calls are logged and is switched on at the end, whatever it was
    // before. The callers count lines, so the result must hold the calls of this drawing alone.
    GXHostSetRasterize(false);
    GXHostRecord(true);
    draw();
    GXHostRecord(false);
    GXHostSetRasterize(true);
    return GXHostCallLog();
}

std::vector<std::string> linesStarting(const std::vector<std::string>& log, const std::string& prefix)
{
    std::vector<std::string> out;
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a prefix test.
    for (const std::string& l : log)
        if (l.rfind(prefix, 0) == 0)
            out.push_back(l);
    return out;
}

TEST(GlColor, FloatsTruncate255TimesTheValueToItsLowByte)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The product is cut to an integer and its low 8 bits are kept, so large values wrap instead
    // of clamping: 2.0 gives 510, which is 256 + 254. For -0.5 the integer is -127, whose low byte
    // is 256 - 127 = 129. Saturated values follow the same rule: 2^31 - 1 ends in 255 and -2^31 in
    // 0.
    const struct {
        float v;
        int byte;
    } cases[] = {
        {2.0f, 254},    {0.5f, 127}, {1.0f, 255},  {0.0f, 0},     {1.5f, 126}, // 382
        {-0.5f, 129},                                                          // -127
        {std::nanf(""), 0},                                                    // defined, not UB
        {inf, 255},     {1e30f, 255},                                          // saturate at 2^31 - 1
        {-inf, 0},      {-1e30f, 0},                                           // and at -2^31
    };
    for (const auto& c : cases)
        EXPECT_EQ(glColorByte(c.v), c.byte) << c.v;
}

TEST(GlColor, EachSetterGivesTheVertexItsColour)
{
    const unsigned char ub[3] = {1, 2, 3};
    const float fv[3] = {2.0f, 0.5f, 0.0f};
    // Setters without an alpha argument must send 255. The float ones go through the same
    // truncation as glColorByte, which is why 2.0 arrives as 254.
    const struct {
        std::function<void()> set;
        const char* sent;
    } cases[] = {
        {[] { glColor3f(2.0f, 0.5f, 0.0f); }, "GXColor4u8(254, 127, 0, 255)"},
        {[&] { glColor3fv(fv); }, "GXColor4u8(254, 127, 0, 255)"},
        {[] { glColor4f(0.0f, 1.0f, 2.0f, 0.5f); }, "GXColor4u8(0, 255, 254, 127)"},
        {[&] { glColor3ubv(ub); }, "GXColor4u8(1, 2, 3, 255)"},
        {[] { glColor4ub(9, 8, 7, 6); }, "GXColor4u8(9, 8, 7, 6)"},
    };
    for (const auto& c : cases) {
        auto log = record([&] {
            glBegin(GX_POINTS);
            c.set();
            glVertex3f(0, 0, 0);
            glEnd();
        });
        // One vertex sends one colour, so comparing the whole list also shows that the setter
        // itself sends nothing.
        EXPECT_EQ(linesStarting(log, "GXColor4u8"), std::vector<std::string>{c.sent});
    }
}

TEST(Immediate, AVertexKeepsTheColourAndTexCoordCurrentWhenItWasAdded)
{
    const float p[3] = {4, 5, 6};
    auto log = record([&] {
        glBegin(GX_LINES);
        glColor4ub(1, 2, 3, 4);
        glTexCoord2f(0.25f, 0.75f);
        glVertex3f(1, 2, 3);
        glColor4ub(9, 9, 9, 9);
        glTexCoord2f(5, 5);
        glVertex3fv(p);
        // These values come after the last vertex and must not appear in the log. A vertex has to
        // store its colour and coordinates when it is added, because the sending happens later, in
        // glEnd.
        glColor4ub(7, 7, 7, 7);
        glTexCoord2f(8, 8);
        glEnd();
    });
    const std::vector<std::string> sent = {
        "GXBegin(168, 0, 2)",
        "GXPosition3f32(1, 2, 3)",
        "GXNormal3f32(0, 0, 0)",
        "GXColor4u8(1, 2, 3, 4)",
        "GXTexCoord2f32(0.25, 0.75)",
        "GXPosition3f32(4, 5, 6)",
        "GXNormal3f32(0, 0, 0)",
        "GXColor4u8(9, 9, 9, 9)",
        "GXTexCoord2f32(5, 5)",
        "GXEnd()",
    };
    // State calls may come before the primitive, so only the tail of the log is compared. The size
    // check keeps the iterator below from moving in front of the beginning.
    ASSERT_GE(log.size(), sent.size());
    EXPECT_EQ(std::vector<std::string>(log.end() - (long)sent.size(), log.end()), sent);
}

TEST(Immediate, BeginThenEndSendsAnEmptyPrimitiveInTheImmediateFormat)
{
    auto log = record([] {
        glBegin(GX_TRIANGLESTRIP);
        glEnd();
    });
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "GXBegin(152, 0, 0)");
    EXPECT_EQ(log.back(), "GXEnd()");

    const GXState& s = GXHostSnapshot();
    // Attributes outside these four must be off. One left on by an earlier drawing would make the
    // graphics processor expect more data per vertex than glEnd sends.
    for (u32 a = 0; a < GX_VA_MAX_ATTR; ++a) {
        const bool direct = a == GX_VA_POS || a == GX_VA_NRM || a == GX_VA_CLR0 || a == GX_VA_TEX0;
        EXPECT_EQ(s.vtxDesc[a], direct ? GX_DIRECT : GX_NONE) << "attribute " << a;
    }
    const struct {
        GXAttr attr;
        u32 cnt, type;
    } formats[] = {
        {GX_VA_POS, GX_POS_XYZ, GX_F32},
        {GX_VA_NRM, GX_NRM_XYZ, GX_F32},
        {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8},
        {GX_VA_TEX0, GX_TEX_ST, GX_F32},
    };
    for (const auto& f : formats) {
        EXPECT_EQ(s.vtxFmt[GX_VTXFMT0][f.attr].cnt, f.cnt) << "attribute " << f.attr;
        EXPECT_EQ(s.vtxFmt[GX_VTXFMT0][f.attr].type, f.type) << "attribute " << f.attr;
        EXPECT_EQ(s.vtxFmt[GX_VTXFMT0][f.attr].frac, 0) << "attribute " << f.attr;
    }
}

// Vertex i has position x = i; "a-b c" lists the vertices of one primitive,
// "|" separates primitives.
std::vector<std::vector<int>> parseVertices(const std::string& text)
{
    // One primitive is open from the start, so the bar is needed only between primitives and not
    // before the first.
    std::vector<std::vector<int>> prims(1);
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        if (word == "|") {
            prims.emplace_back();
            continue;
        }
        // A word without a dash is a range of one. stoi stops at the dash, so "255-257" gives a =
        // 255 and b = 257.
        const size_t dash = word.find('-');
        const int a = std::stoi(word), b = dash == std::string::npos ? a : std::stoi(word.substr(dash + 1));
        for (int i = a; i <= b; ++i)
            prims.back().push_back(i);
    }
    return prims;
}

std::vector<std::vector<int>> sentVertices(const std::vector<std::string>& log)
{
    std::vector<std::vector<int>> prims;
    for (const std::string& l : log) {
        if (l.rfind("GXBegin(", 0) == 0)
            prims.emplace_back();
        else if (l.rfind("GXPosition3f32(", 0) == 0 && !prims.empty())
            prims.back().push_back(std::stoi(l.substr(15)));
    }
    return prims;
}

TEST(Immediate, PrimitivesPastTheBufferAreCutWhereTheTypeAllows)
{
    // Strips repeat two vertices at a cut and restart at an even one (254, 508), so the
    // alternating winding carries on unchanged. A fan repeats its centre 0 and the last rim vertex
    // 255, and a line strip repeats one vertex. Separate primitives repeat nothing but must not be
    // split: triangles stop after 255 vertices, the largest multiple of 3 that fits, while 256
    // already suits quads, lines and points.
    const struct {
        int prim, verts;
        const char* sent;
    } cases[] = {
        {GX_TRIANGLESTRIP, 256, "0-255"},
        {GX_TRIANGLESTRIP, 257, "0-255 | 254-256"},
        {GX_TRIANGLESTRIP, 511, "0-255 | 254-509 | 508-510"},
        {GX_TRIANGLEFAN, 258, "0-255 | 0 255-257"},
        {GX_LINESTRIP, 257, "0-255 | 255-256"},
        {GX_TRIANGLES, 258, "0-254 | 255-257"},
        {GX_QUADS, 260, "0-255 | 256-259"},
        {GX_LINES, 258, "0-255 | 256-257"},
        {GX_POINTS, 257, "0-255 | 256"},
    };
    testing::internal::CaptureStdout();
    for (const auto& c : cases) {
        auto log = record([&] {
            glBegin(c.prim);
            for (int i = 0; i < c.verts; ++i)
                glVertex3f((float)i, 0, 0);
            glEnd();
        });
        EXPECT_EQ(sentVertices(log), parseVertices(c.sent)) << "type " << c.prim << ", " << c.verts << " vertices";
    }
    // Cutting is the normal case for these types, so nothing may be printed, unlike for a type
    // that cannot be cut.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Immediate, ATypeThatCannotBeCutKeepsItsFirst256VerticesAndWarnsOnce)
{
    // Not said yet in this test; as it was afterwards.
    const bool warnedBefore = _GLWarnedDrop;
    _GLWarnedDrop = false;
    for (int round = 0; round < 2; ++round) {
        testing::internal::CaptureStdout();
        auto log = record([] {
            glBegin(0x88); // no primitive of the console
            for (int i = 0; i < 300; ++i)
                glVertex3f((float)i, 0, 0);
            glEnd();
        });
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(sentVertices(log), parseVertices("0-255"));
        // The warning must open the output in round 0 and be absent in round 1, though vertices
        // are dropped both times.
        EXPECT_EQ(out.find("WARNING: glVertex3f: more than 256 vertices") == 0, round == 0) << out;
    }
    _GLWarnedDrop = warnedBefore;
}

// Long primitives drawn with back faces culled: cut at the buffer's end they
// must cover the same pixels with the same colours as sent whole.
TEST(Immediate, ACutPrimitiveDrawsAsTheWholeOne)
{
    const u32 W = 128, H = 80;
    // At 600 vertices the 256-vertex buffer fills more than once, so both kinds of joint are
    // drawn: from the first piece to the second, and between later ones.
    const int N = 600;
    auto vertex = [](int prim, int i, float* p) {
        if (prim == GX_TRIANGLEFAN) {
            // The rim stops at about 6.1 radians, short of a full turn of 6.28, so the fan does
            // not overlap itself.
            const float a = 6.1f * (float)(i - 1) / N;
            p[0] = i ? 64 + 34 * std::cos(a) : 64;
            p[1] = i ? 40 + 34 * std::sin(a) : 40;
        } else {
            // Vertices come in pairs that share an x. Odd ones lie at y = 8 to 14 and even ones at
            // 66 to 70, which gives the triangles of the strip one common winding.
            p[0] = 4 + 0.2f * (float)(i / 2);
            p[1] = i & 1 ? 8.0f + (float)(i % 7) : 70.0f - (float)(i % 5);
        }
        p[2] = -0.5f;
    };
    // The products wrap at 256, so neighbouring vertices differ strongly in colour and a vertex
    // sent in the wrong place would change the pixels.
    auto color = [](int i) { return GXColor{(u8)(i * 37), (u8)(i * 91), (u8)(i * 13), 255}; };
    for (int prim : {GX_TRIANGLESTRIP, GX_TRIANGLEFAN, GX_LINESTRIP}) {
        gxt::init(W, H);
        // With culling on, a piece that restarted with the opposite winding would lose its
        // triangles, and both the pixels and the counts would show it.
        GXSetCullMode(GX_CULL_BACK);
        u64 t0, t1, t2, px;
        GXHostRasterCounts(t0, px);
        glBegin(prim);
        for (int i = 0; i < N; ++i) {
            const GXColor c = color(i);
            float p[3];
            vertex(prim, i, p);
            glColor4ub(c.r, c.g, c.b, c.a);
            glVertex3fv(p);
        }
        glEnd();
        GXHostRasterCounts(t1, px);
        const std::vector<u8> cut = gxt::readEfb(W, H);

        // The first picture has been read out by now. Without the clear, the second drawing would
        // land on top of it and gaps in the second could go unnoticed.
        gxt::clear({0, 0, 0, 255});
        GXBegin((GXPrimitive)prim, GX_VTXFMT0, N); // glEnd left its format in place
        for (int i = 0; i < N; ++i) {
            const GXColor c = color(i);
            float p[3];
            vertex(prim, i, p);
            GXPosition3f32(p[0], p[1], p[2]);
            // The vertex format left by glEnd includes a normal and a texture coordinate, so both
            // have to be sent here too, even though the test has no use for them.
            GXNormal3f32(0, 0, 0);
            GXColor4u8(c.r, c.g, c.b, c.a);
            GXTexCoord2f32(0, 0);
        }
        GXEnd();
        GXHostRasterCounts(t2, px);
        EXPECT_TRUE(cut == gxt::readEfb(W, H)) << "type " << prim << ": the pixels differ";
        // Repeated vertices must not turn into additional primitives: the pieces together have to
        // draw exactly as many as the whole.
        EXPECT_EQ(t1 - t0, t2 - t1) << "type " << prim;
        // Strips and fans of N vertices have N - 2 = 598 triangles. That formula does not hold for
        // a line strip, which is left out.
        if (prim != GX_LINESTRIP) {
            EXPECT_EQ(t2 - t1, (u64)(N - 2)) << "type " << prim << ": every triangle faces the front";
        }
    }
}

} // namespace
