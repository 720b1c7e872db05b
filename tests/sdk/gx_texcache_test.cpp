// The decoded-texture cache: what it holds per texel, its least recently used
// eviction under its byte limit, and entries dropped with the memory they were
// decoded from (freed, or written by the drive); and the sampling loops of the
// processor's wider vectors against the portable ones over random textures,
// wrap modes, filters and coordinates.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvd/dvd.h"
#include "gx/gx.h"
#include "gx/gx_record.h"
#include "gx_util.h"
#include "os/os.h"

namespace {

// A 16 x 16 RGBA8 texture of one colour.
std::vector<u8> plainTexture(u8 r, u8 g, u8 b)
{
    std::vector<u8> img(16 * 16 * 4, 255);
    for (size_t i = 0; i < img.size(); i += 4)
        img[i] = r, img[i + 1] = g, img[i + 2] = b;
    return gxt::encode(img, 16, 16, GX_TF_RGBA8);
}

// Its decoded texels: four bytes each, and a texel more at either end of a row.
const size_t kPlainBytes = (16 + 2) * 16 * 4;

// A 4 x 4 frame whose one stage shows texture map 0.
void initTexturing()
{
    gxt::init(4, 4);
    gxt::describePosColorTex();
    GXSetNumTexGens(1);
    GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
}

// The texels at data drawn over the frame (a new state: its samplers are looked up).
void drawTexture(const void* data, GXTexFilter filter = GX_LINEAR)
{
    GXTexObj to;
    GXInitTexObj(&to, data, 16, 16, GX_TF_RGBA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
    GXInitTexObjLOD(&to, filter, filter, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&to, GX_TEXMAP0);
    gxt::texturedSquare();
    GXDrawDone();
}

class LimitScope {
public:
    explicit LimitScope(size_t bytes) { GXHostSetTextureCacheLimit(bytes); }
    ~LimitScope() { GXHostSetTextureCacheLimit(0); }
};

} // namespace

TEST(GXTextureCache, DecodedTexelsTakeFourBytesEachWhateverTheFilter)
{
    initTexturing();
    const std::vector<u8> red = plainTexture(255, 0, 0);
    for (GXTexFilter filter : {GX_LINEAR, GX_NEAR}) {
        drawTexture(red.data(), filter);
        EXPECT_EQ(GXHostTextureCacheBytes(), kPlainBytes) << filter;
    }
    EXPECT_EQ(GXHostPeekEfb(2, 2).r, 255);
}

TEST(GXTextureCache, AFreedBlockDropsItsTextures)
{
    initTexturing();
    const std::vector<u8> red = plainTexture(255, 0, 0);
    u8* block = static_cast<u8*>(OSAlloc((u32)red.size()));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, red.data(), red.size());
    DCFlushRange(block, (u32)red.size());
    drawTexture(block);
    EXPECT_EQ(GXHostTextureCacheBytes(), kPlainBytes);
    OSFree(block);
    EXPECT_EQ(GXHostTextureCacheBytes(), 0u);
}

// Memory reported freed and then written again at the same address, without
// a flush (a new block's first texels): the next draw decodes them.
TEST(GXTextureCache, AReusedAddressDecodesAnew)
{
    initTexturing();
    std::vector<u8> block = plainTexture(255, 0, 0);
    drawTexture(block.data());
    EXPECT_EQ(GXHostPeekEfb(2, 2).r, 255);
    const u64 decodes = GXHostTextureDecodes();
    OSHostBlockFreed(block.data(), block.size());
    const std::vector<u8> green = plainTexture(0, 255, 0);
    std::memcpy(block.data(), green.data(), green.size());
    drawTexture(block.data());
    EXPECT_EQ(GXHostTextureDecodes(), decodes + 1);
    EXPECT_EQ(GXHostPeekEfb(2, 2).r, 0);
    EXPECT_EQ(GXHostPeekEfb(2, 2).g, 255);
    // A freed block that holds no texels, before or after them, drops nothing.
    OSHostBlockFreed(block.data() - 64, 64);
    OSHostBlockFreed(block.data() + block.size(), 64);
    EXPECT_EQ(GXHostTextureCacheBytes(), kPlainBytes);
}

// The drive reading into memory a texture was decoded from, whole or failing
// part way: the next draw samples what is there now, not the old texels.
TEST(GXTextureCache, MemoryTheDriveReadIntoDecodesAnew)
{
    namespace fs = std::filesystem;
    const fs::path disc = fs::temp_directory_path() / ("pim2_texcache_" + std::to_string(getpid()));
    fs::create_directories(disc);
    const std::vector<u8> green = plainTexture(0, 255, 0);
    std::ofstream(disc / "green.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(green.data()), (std::streamsize)green.size());
    DVDHostSetRoot(disc.string());
    initTexturing();
    const std::vector<u8> red = plainTexture(255, 0, 0);
    u8* block = static_cast<u8*>(OSAlloc((u32)red.size()));
    ASSERT_NE(block, nullptr);
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing read" : "whole read");
        std::memcpy(block, red.data(), red.size());
        DCFlushRange(block, (u32)red.size());
        drawTexture(block);
        ASSERT_EQ(GXHostPeekEfb(2, 2).r, 255);
        DVDFileInfo fi;
        ASSERT_TRUE(DVDOpen("green.bin", &fi));
        DVDHostFailReads(failing ? 1 : 0);
        if (failing) // what the transfer wrote before it failed
            std::memcpy(block, green.data(), green.size());
        ASSERT_TRUE(DVDReadAsyncPrio(&fi, block, (s32)green.size(), 0, nullptr, 2));
        DVDHostPoll();
        DVDClose(&fi);
        drawTexture(block);
        EXPECT_EQ(GXHostPeekEfb(2, 2).r, 0);
        EXPECT_EQ(GXHostPeekEfb(2, 2).g, 255);
    }
    DVDHostFailReads(0);
    OSFree(block);
    fs::remove_all(disc);
}

// Three textures where two fit: the one used least recently goes first.
TEST(GXTextureCache, OverItsLimitTheLeastRecentlyUsedGoFirst)
{
    LimitScope limit(3 * kPlainBytes - 1);
    initTexturing();
    const std::vector<u8> a = plainTexture(255, 0, 0), b = plainTexture(0, 255, 0), c = plainTexture(0, 0, 255);
    const u64 before = GXHostTextureDecodes();
    for (const std::vector<u8>* t : {&a, &b, &a, &c})
        drawTexture(t->data());
    EXPECT_EQ(GXHostTextureDecodes() - before, 3u);
    EXPECT_EQ(GXHostTextureCacheBytes(), 3 * kPlainBytes);
    // The next state's look-up trims the cache first: b goes, a stays.
    drawTexture(a.data());
    EXPECT_EQ(GXHostTextureDecodes() - before, 3u);
    EXPECT_EQ(GXHostTextureCacheBytes(), 2 * kPlainBytes);
    drawTexture(c.data());
    EXPECT_EQ(GXHostTextureDecodes() - before, 3u);
    drawTexture(b.data());
    EXPECT_EQ(GXHostTextureDecodes() - before, 4u);
    EXPECT_EQ(GXHostPeekEfb(2, 2).g, 255);
}

// Many textures in turn: the cache never holds more than its limit and the
// textures of the state being drawn; a new frame brings it within its limit.
TEST(GXTextureCache, ItsBytesStayWithinItsLimit)
{
    const size_t bound = 5 * kPlainBytes + 100;
    LimitScope limit(bound);
    initTexturing();
    std::vector<std::vector<u8>> textures;
    for (int i = 0; i < 24; ++i)
        textures.push_back(plainTexture((u8)(10 * i), 0, 0));
    const u64 before = GXHostTextureDecodes();
    for (int i = 0; i < 24; ++i) {
        drawTexture(textures[i].data());
        EXPECT_LE(GXHostTextureCacheBytes(), bound + kPlainBytes) << i;
        EXPECT_EQ(GXHostPeekEfb(2, 2).r, 10 * i) << i;
    }
    EXPECT_EQ(GXHostTextureDecodes() - before, 24u);
    GXInvalidateTexAll();
    EXPECT_LE(GXHostTextureCacheBytes(), bound);
}

// ---- wide and portable sampling

namespace {

const u32 W = 64, H = 48;

struct Random {
    u32 s;
    u32 next(u32 n)
    {
        s = s * 1664525u + 1013904223u;
        return (u32)(((u64)(s >> 8) * n) >> 24);
    }
    f32 range(f32 lo, f32 hi) { return lo + (hi - lo) * (f32)next(1u << 20) / (f32)(1u << 20); }
};

// A frame of textured triangles: each batch a random texture (size, pow2 or
// not, format), wrap modes and filter, plain or projected coordinates, their
// reach from a texel to the edge of what sampling takes (1e6 texels).
void randomSampling(u32 seed)
{
    Random r{seed * 7919u};
    gxt::init(W, H);
    gxt::describePosColorTex();
    gxt::orthoPixels(W, H);
    GXSetNumTexGens(1);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    static const u32 fmts[] = {GX_TF_RGBA8, GX_TF_RGB5A3, GX_TF_I8, GX_TF_RGB565, GX_TF_IA8};
    for (int batch = 0; batch < 6; ++batch) {
        const u32 w = 1 + r.next(70), h = 1 + r.next(70), fmt = fmts[r.next(5)];
        std::vector<u8> img((size_t)w * h * 4);
        for (u8& b : img)
            b = (u8)r.next(256);
        const std::vector<u8> data = gxt::encode(img, w, h, fmt);
        GXTexObj to;
        GXInitTexObj(&to, data.data(), (u16)w, (u16)h, (GXTexFmt)fmt, (GXTexWrapMode)r.next(3),
                     (GXTexWrapMode)r.next(3), GX_FALSE);
        const GXTexFilter filter = r.next(2) ? GX_LINEAR : GX_NEAR;
        GXInitTexObjLOD(&to, filter, filter, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
        GXLoadTexObj(&to, GX_TEXMAP0);
        if (r.next(2)) {
            GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
        } else {
            // q from the position: it crosses zero inside the frame.
            Mtx m = {{0.02f, 0.003f, 0, 0.1f}, {0.001f, 0.025f, 0, -0.3f}, {0.004f, -0.006f, 0, 0.2f}};
            GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX3x4);
            GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
        }
        static const f32 reaches[] = {1.5f, 40.0f, 9e5f};
        const f32 reach = reaches[r.next(3)] / (f32)std::max(w, h);
        const f32 cs = r.range(-reach, reach), ct = r.range(-reach, reach);
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
        for (int v = 0; v < 6; ++v) {
            GXPosition3f32(r.range(-10.0f, W + 10.0f), r.range(-10.0f, H + 10.0f), -0.5f);
            GXColor4u8(255, 255, 255, 255);
            GXTexCoord2f32(cs + r.range(-reach, reach) / 8, ct + r.range(-reach, reach) / 8);
        }
        GXEnd();
    }
    GXDrawDone();
}

} // namespace

TEST(GXTextureCache, WideSamplingReadsAsThePortable)
{
    for (u32 seed = 1; seed <= 150; ++seed) {
        GXHostSetWideVectors(false);
        randomSampling(seed);
        const std::vector<u32> portable = gxt::frameBits(W, H);
        GXHostSetWideVectors(true);
        randomSampling(seed);
        ASSERT_TRUE(gxt::frameBits(W, H) == portable) << "seed " << seed;
    }
}
