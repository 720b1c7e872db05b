// The vertex work eight vertices at a time (built for AVX2) against the
// portable code one vertex at a time: decoding every component type sent
// directly or read through an index (an array missing too), and setting
// vertices in window space, their flags on each side of every clip plane,
// positions rounding at halves of a 16th, and a viewport far enough off the
// buffer that the 16ths leave 32 bits. Bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "gx/gx_decode.h"
#include "gx/gx_raster_internal.h"
#include "gx/gx_record.h"
#include "gx_util.h"

namespace {

using gxt::Random;

// Bytes of one component of type t (and colour bytes of colour type t).
u32 compBytes(u32 t)
{
    return t == GX_F32 ? 4 : t == GX_U16 || t == GX_S16 ? 2 : 1;
}

void putComp(Random& r, u32 type, u8* at)
{
    if (type == GX_F32) {
        const f32 v = r.range(-300.0f, 300.0f);
        std::memcpy(at, &v, 4);
    } else {
        for (u32 k = 0; k < compBytes(type); ++k)
            at[k] = r.byte();
    }
}

struct AttrCase {
    GXAttr attr;
    u32 cnt, type, frac;
    u32 bytes; // of one element
};

// Decodes the same n vertices both ways; every output float the same bits.
void expectLanesAsOne(const std::vector<u8>& stream, u32 n)
{
    gxv::Layout l;
    gxv::buildLayout(GX_VTXFMT0, l);
    ASSERT_EQ(stream.size(), (size_t)l.size * n);
    std::vector<GXVertexOut> one(n), lanes(n);
    GXHostSetWideVectors(false);
    gxv::decodeVertices(stream.data(), l, n, one.data());
    GXHostSetWideVectors(true);
    gxv::decodeVertices(stream.data(), l, n, lanes.data());
    for (u32 i = 0; i < n; ++i)
        EXPECT_EQ(std::memcmp(&one[i], &lanes[i], sizeof one[i]), 0) << "vertex " << i;
}

TEST(GXVertexLanes, EveryComponentTypeDirectOrIndexedDecodesAsOneAtATime)
{
    GXHostSetWideVectors(true);
    if (!gxr::wideVectors())
        GTEST_SKIP() << "no AVX2";
    const AttrCase cases[] = {
        {GX_VA_POS, GX_POS_XYZ, GX_F32, 0, 12}, {GX_VA_POS, GX_POS_XY, GX_S16, 5, 4},
        {GX_VA_POS, GX_POS_XYZ, GX_U8, 2, 3},   {GX_VA_POS, GX_POS_XYZ, GX_S8, 0, 3},
        {GX_VA_POS, GX_POS_XYZ, GX_U16, 9, 6},  {GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0, 12},
        {GX_VA_NRM, GX_NRM_XYZ, GX_S16, 0, 6},  {GX_VA_NRM, GX_NRM_XYZ, GX_S8, 0, 3},
        {GX_VA_NRM, GX_NRM_NBT, GX_S8, 0, 9},   {GX_VA_CLR0, GX_CLR_RGB, GX_RGB565, 0, 2},
        {GX_VA_CLR0, GX_CLR_RGB, GX_RGB8, 0, 3}, {GX_VA_CLR1, GX_CLR_RGB, GX_RGBX8, 0, 4},
        {GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA4, 0, 2}, {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA6, 0, 3},
        {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0, 4}, {GX_VA_TEX0, GX_TEX_ST, GX_F32, 0, 8},
        {GX_VA_TEX1, GX_TEX_S, GX_S16, 7, 2},   {GX_VA_TEX3, GX_TEX_ST, GX_U8, 3, 2},
        {GX_VA_TEX7, GX_TEX_ST, GX_S8, 1, 2},   {GX_VA_TEX2, GX_TEX_S, GX_F32, 0, 4},
    };
    const u32 kinds[] = {GX_DIRECT, GX_INDEX8, GX_INDEX16};
    const u32 kElems = 40;
    Random r{17};
    // A position always (the clip volume's corner is what reads the rest),
    // then the case's attribute: one kind at a time, and a missing array.
    for (const AttrCase& c : cases)
        for (u32 kind : kinds)
            for (bool missing : {false, true}) {
                if (missing && kind == GX_DIRECT)
                    continue;
                SCOPED_TRACE(testing::Message() << "attr " << c.attr << " type " << c.type << " kind " << kind
                                                << (missing ? " missing" : ""));
                gxt::init(16, 16);
                GXSetNumChans(2);
                GXSetNumTexGens(8);
                for (u32 t = 0; t < 8; ++t)
                    GXSetTexCoordGen2((GXTexCoordID)t, GX_TG_MTX3x4, (GXTexGenSrc)(GX_TG_TEX0 + t), GX_IDENTITY,
                                      GX_FALSE, GX_PTIDENTITY);
                GXClearVtxDesc();
                // Colours are any bytes; floats numbers of a vertex's size.
                const bool colour = c.attr == GX_VA_CLR0 || c.attr == GX_VA_CLR1;
                const u32 type = colour ? (u32)GX_U8 : c.type;
                std::vector<u8> array(kElems * c.bytes);
                for (u32 k = 0; k < array.size(); k += compBytes(type))
                    putComp(r, type, &array[k]);
                const bool isPos = c.attr == GX_VA_POS;
                if (!isPos) {
                    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
                    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
                }
                GXSetVtxDesc(c.attr, (GXAttrType)kind);
                GXSetVtxAttrFmt(GX_VTXFMT0, c.attr, (GXCompCnt)c.cnt, (GXCompType)c.type, (u8)c.frac);
                GXSetArray(c.attr, missing ? nullptr : array.data(), (u8)c.bytes);
                for (u32 n : {8u, 13u, 24u}) {
                    std::vector<u8> stream;
                    for (u32 i = 0; i < n; ++i) {
                        if (!isPos) {
                            u8 pos[12];
                            for (u32 k = 0; k < 3; ++k)
                                putComp(r, GX_F32, pos + 4 * k);
                            stream.insert(stream.end(), pos, pos + 12);
                        }
                        const u32 e = r.next(kElems);
                        if (kind == GX_DIRECT)
                            stream.insert(stream.end(), &array[e * c.bytes], &array[(e + 1) * c.bytes]);
                        else if (kind == GX_INDEX8)
                            stream.push_back((u8)e);
                        else
                            stream.insert(stream.end(), {(u8)e, (u8)0});
                    }
                    expectLanesAsOne(stream, n);
                }
            }
    GXHostSetWideVectors(true);
}

// A viewport, the groups a state interpolates, and the vertices of each
// kind of case: clip positions (x, y, z, w).
TEST(GXVertexLanes, EightSetInWindowSpaceAsOneAtATime)
{
    GXHostSetWideVectors(true);
    if (!gxr::wideVectors())
        GTEST_SKIP() << "no AVX2";
    const f32 inf = std::numeric_limits<f32>::infinity(), nan = std::numeric_limits<f32>::quiet_NaN();
    struct View {
        f32 x, y, w, h, n, f;
    };
    // With a power of two for width and height the halves below fall on
    // halves of a 16th exactly, either side of zero; the last viewport is far
    // off the buffer: its 16ths no longer fit 32 bits.
    const View views[] = {{0, 0, 640, 448, 0, 1},       {10.5f, 3.25f, 320, 240, 0.25f, 0.75f},
                          {0, 0, 512, 256, 0, 1},       {-300, -200, 512, 256, 0, 1},
                          {3e8f, -2e8f, 640, 448, 0, 1}};
    const f32 clips[][4] = {
        {0.1f, 0.2f, -0.5f, 1}, {-0.9f, 0.9f, -0.01f, 2}, {0, 0, -1, 1}, {0, 0, 0, 1}, // inside, on near and far
        {0, 0, -1.0001f, 1}, {0, 0, 1e-7f, 1},                                        // just past them
        {0, 0, -1e-6f, 1e-6f}, {0, 0, -1e-7f, 1e-7f}, {0.5f, 0.5f, -0.5f, -1},        // about w = 0, w < 0
        {4, 4, -0.5f, 1}, {-4, -4, -0.5f, 1}, {4.001f, 0, -0.5f, 1}, {0, -4.001f, -0.5f, 1}, // the guard band
        {inf, 0, -0.5f, 1}, {0, nan, -0.5f, 1}, {0, 0, -0.5f, 1e30f}, {0, 0, -1e31f, 1e31f}, // not numbers, too large
        {0.5f / 320, 0, -0.5f, 1}, {-0.5f / 320, 0.5f / 224, -0.5f, 1}, {1.5f / 320, -1.5f / 224, -0.5f, 1}, // halves
        {-1.0f / 640, 3.0f / 896, -0.75f, 1.5f}, {1e-20f, -1e-20f, -0.5f, 1},
        {1.0f / 8192, -3.0f / 4096, -0.5f, 1}, {-5.0f / 8192, 7.0f / 4096, -0.5f, 1},
    };
    const u32 nClips = sizeof clips / sizeof clips[0];
    auto pipe = std::make_unique<gxr::Pipe>();
    gxr::Pipe& p = *pipe;
    p.useColor[0] = p.useColor[1] = true;
    p.useCoord[0] = p.useCoord[5] = true;
    gxr::buildVarying(p);
    Random r{3};
    for (const View& v : views) {
        p.vpX = v.x, p.vpY = v.y, p.vpW = v.w, p.vpH = v.h, p.vpN = v.n, p.vpF = v.f;
        // Each case at each of the eight lanes, among random inside vertices.
        for (u32 c = 0; c < nClips; ++c)
            for (u32 lane = 0; lane < 8; ++lane) {
                GXVertexOut in[8];
                for (u32 j = 0; j < 8; ++j) {
                    f32* f = reinterpret_cast<f32*>(&in[j]);
                    for (u32 k = 0; k < sizeof in[j] / sizeof(f32); ++k)
                        f[k] = r.range(-2, 2);
                    const f32 w = r.range(0.5f, 3);
                    const f32 pick[4] = {r.range(-1, 1) * w, r.range(-1, 1) * w, -r.range(0, 1) * w, w};
                    std::memcpy(in[j].clip, j == lane ? clips[c] : pick, sizeof pick);
                }
                gxr::WinVtx one[8] = {}, lanes[8] = {};
                u8 flags[8];
                gxr::toWindow8(p, in, lanes, flags);
                for (u32 j = 0; j < 8; ++j) {
                    SCOPED_TRACE(testing::Message() << "case " << c << " lane " << lane << " vertex " << j
                                                    << " viewport x " << v.x);
                    const u8 f = gxr::vertexFlags(in[j]);
                    ASSERT_EQ(flags[j], f);
                    if (!(f & gxr::VF_INSIDE))
                        continue;
                    gxr::toWindow(p, in[j], one[j]);
                    const gxr::WinVtx &a = one[j], &b = lanes[j];
                    const f32 fa[] = {a.x, a.y, a.z, a.invW, a.fsx, a.fsy}, fb[] = {b.x, b.y, b.z, b.invW, b.fsx, b.fsy};
                    EXPECT_EQ(std::memcmp(fa, fb, sizeof fa), 0);
                    EXPECT_EQ(a.sx, b.sx);
                    EXPECT_EQ(a.sy, b.sy);
                    EXPECT_EQ(std::memcmp(a.a, b.a, 4 * sizeof(gxr::v4f)), 0); // the four groups
                }
            }
    }
}

} // namespace
