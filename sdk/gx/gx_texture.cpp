// Texture objects and palettes, the console's tiled texel layouts, and the
// decoded-texture cache the rasteriser samples from.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "gx/gx.h"
#include "gx/gx_record.h"
#include "gx/gx_state.h"
#include "os/os.h"

namespace {

struct TileShape {
    u32 w, h, bits; // texels per tile and bits per texel
};

TileShape tileShape(u32 fmt)
{
    switch (fmt) {
    case GX_TF_I4:
    case GX_TF_C4:
    case GX_TF_CMPR: return {8, 8, 4};
    case GX_TF_I8:
    case GX_TF_IA4:
    case GX_TF_C8: return {8, 4, 8};
    case GX_TF_RGBA8: return {4, 4, 32};
    default: return {4, 4, 16};
    }
}

bool knownFormat(u32 fmt)
{
    return fmt <= GX_TF_RGBA8 || fmt == GX_TF_C4 || fmt == GX_TF_C8 || fmt == GX_TF_C14X2 || fmt == GX_TF_CMPR;
}

bool isCI(u32 fmt)
{
    return fmt == GX_TF_C4 || fmt == GX_TF_C8 || fmt == GX_TF_C14X2;
}

inline u32 pack(u32 r, u32 g, u32 b, u32 a)
{
    return r | g << 8 | b << 16 | a << 24;
}

inline u32 x3(u32 v) { return (v << 5) | (v << 2) | (v >> 1); }
inline u32 x4(u32 v) { return v * 17; }
inline u32 x5(u32 v) { return (v << 3) | (v >> 2); }
inline u32 x6(u32 v) { return (v << 2) | (v >> 4); }

u32 rgb565(u16 v)
{
    return pack(x5(v >> 11), x6((v >> 5) & 63), x5(v & 31), 255);
}

u32 rgb5a3(u16 v)
{
    if (v & 0x8000)
        return pack(x5((v >> 10) & 31), x5((v >> 5) & 31), x5(v & 31), 255);
    return pack(x4((v >> 8) & 15), x4((v >> 4) & 15), x4(v & 15), x3((v >> 12) & 7));
}

u32 ia8(u16 v)
{
    u32 i = v & 0xff;
    return pack(i, i, i, v >> 8);
}

u32 paletteColor(u16 v, u32 tlutFmt)
{
    switch (tlutFmt) {
    case GX_TL_RGB565: return rgb565(v);
    case GX_TL_RGB5A3: return rgb5a3(v);
    default: return ia8(v);
    }
}

u16 rd16(const u8* p)
{
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
}

// One DXT1 block, colours big-endian, the first texel of each row in the top bits.
void decodeCmprBlock(const u8* b, u32* out, u32 stride)
{
    u16 c0 = (u16)(b[0] << 8 | b[1]), c1 = (u16)(b[2] << 8 | b[3]);
    u32 p[4][4];
    auto split = [](u16 c, u32* v) {
        v[0] = x5(c >> 11);
        v[1] = x6((c >> 5) & 63);
        v[2] = x5(c & 31);
        v[3] = 255;
    };
    split(c0, p[0]);
    split(c1, p[1]);
    for (int k = 0; k < 3; ++k) {
        if (c0 > c1) {
            p[2][k] = (2 * p[0][k] + p[1][k]) / 3;
            p[3][k] = (p[0][k] + 2 * p[1][k]) / 3;
        } else {
            p[2][k] = (p[0][k] + p[1][k]) / 2;
            p[3][k] = 0;
        }
    }
    p[2][3] = 255;
    p[3][3] = c0 > c1 ? 255 : 0;
    u32 pal[4];
    for (int i = 0; i < 4; ++i)
        pal[i] = pack(p[i][0], p[i][1], p[i][2], p[i][3]);
    for (u32 y = 0; y < 4; ++y)
        for (u32 x = 0; x < 4; ++x)
            out[y * stride + x] = pal[(b[4 + y] >> (6 - 2 * x)) & 3];
}

} // namespace

void gxDecodeTexture(const u8* src, u32 w, u32 h, u32 fmt, const u16* tlut, u32 tlutFmt, u32* rgba)
{
    gxDecodeTexture(src, w, h, fmt, tlut, tlutFmt, rgba, w);
}

void gxDecodeTexture(const u8* src, u32 w, u32 h, u32 fmt, const u16* tlut, u32 tlutFmt, u32* rgba, size_t pitch)
{
    TileShape t = tileShape(fmt);
    u32 tilesX = (w + t.w - 1) / t.w, tilesY = (h + t.h - 1) / t.h;
    u32 tileBytes = fmt == GX_TF_RGBA8 ? 64 : 32;
    // Decode whole tiles into a padded image, then keep the visible part.
    u32 pw = tilesX * t.w, ph = tilesY * t.h;
    std::vector<u32> pad((size_t)pw * ph);
    for (u32 ty = 0; ty < tilesY; ++ty) {
        for (u32 tx = 0; tx < tilesX; ++tx) {
            const u8* tile = src + ((size_t)ty * tilesX + tx) * tileBytes;
            u32* o = &pad[(size_t)ty * t.h * pw + tx * t.w];
            if (fmt == GX_TF_CMPR) {
                for (u32 k = 0; k < 4; ++k)
                    decodeCmprBlock(tile + 8 * k, o + (k >> 1) * 4 * pw + (k & 1) * 4, pw);
                continue;
            }
            for (u32 y = 0; y < t.h; ++y) {
                for (u32 x = 0; x < t.w; ++x) {
                    u32 i = y * t.w + x;
                    u32 c;
                    switch (fmt) {
                    case GX_TF_I4: {
                        u32 v = x4((tile[i >> 1] >> ((i & 1) ? 0 : 4)) & 15);
                        c = pack(v, v, v, v);
                        break;
                    }
                    case GX_TF_I8: c = pack(tile[i], tile[i], tile[i], tile[i]); break;
                    case GX_TF_IA4: {
                        u32 v = x4(tile[i] & 15);
                        c = pack(v, v, v, x4(tile[i] >> 4));
                        break;
                    }
                    case GX_TF_IA8: c = ia8(rd16(tile + 2 * i)); break;
                    case GX_TF_RGB565: c = rgb565(rd16(tile + 2 * i)); break;
                    case GX_TF_RGB5A3: c = rgb5a3(rd16(tile + 2 * i)); break;
                    case GX_TF_RGBA8:
                        c = pack(tile[2 * i + 1], tile[32 + 2 * i], tile[32 + 2 * i + 1], tile[2 * i]);
                        break;
                    case GX_TF_C4: c = paletteColor(tlut[(tile[i >> 1] >> ((i & 1) ? 0 : 4)) & 15], tlutFmt); break;
                    case GX_TF_C8: c = paletteColor(tlut[tile[i]], tlutFmt); break;
                    case GX_TF_C14X2: c = paletteColor(tlut[rd16(tile + 2 * i) & 0xff], tlutFmt); break;
                    default: c = 0;
                    }
                    o[y * pw + x] = c;
                }
            }
        }
    }
    for (u32 y = 0; y < h; ++y)
        std::memcpy(rgba + (size_t)y * pitch, &pad[(size_t)y * pw], w * 4);
}

u32 GXGetTexBufferSize(u16 width, u16 height, u32 format, GXBool, u8)
{
    TileShape t = tileShape(format);
    u32 tilesX = (width + t.w - 1) / t.w, tilesY = (height + t.h - 1) / t.h;
    return tilesX * tilesY * (format == GX_TF_RGBA8 ? 64 : 32);
}

// ---- The decoded-texture cache ----
// Keyed on the texels' address; an entry goes when its source is flushed or
// freed (the stand-in's heap and the game's allocator report every freed
// block), or when the cache holds more than its limit and it was used least
// recently. Texels take 4 bytes each, as the samplers read them, and two more
// a row.

namespace {

struct Decoded {
    const u8* src;
    u32 bytes;
    u32 w, h, fmt, tlutFmt;
    std::vector<u16> tlut; // palette the texels were decoded with
    // The texels in rows of w + 2 (see GXSampler), by what the rows' ends
    // hold: [0] for a repeat in s, [1] for a clamp or a mirror; made as asked.
    std::vector<u32> rows[2];
    size_t held = 0; // bytes of texels and palette
    u64 used = 0;    // the lookup that last returned it
};

struct Cache {
    std::multimap<const u8*, std::unique_ptr<Decoded>> entries;
    size_t total = 0;
    u32 largest = 0;
    u64 lookups = 0, decodes = 0;
    // Bounds of every source decoded since the cache was last empty: a freed
    // block outside them needs no look-up (read by every freeing thread).
    std::atomic<uintptr_t> lo{UINTPTR_MAX}, hi{0};
    // The thread that draws: only it frees what the graphics processor reads.
    std::thread::id owner;
    bool busy = false; // the cache's own work frees blocks: none of them is a source
    ~Cache() { OSHostSetFreeHook(nullptr); }
};

Cache g_cache;
// Well above what a level's frame samples, far below the console's memory.
const size_t kCacheLimit = 12u << 20;
size_t g_cacheLimit = kCacheLimit;

// The texels past either end of each row of rows[k].
void setRowEnds(Decoded& d, u32 k)
{
    const size_t stride = d.w + 2;
    for (u32 y = 0; y < d.h; ++y) {
        u32* row = d.rows[k].data() + y * stride;
        row[0] = row[k == 0 ? d.w : 1];
        row[d.w + 1] = row[k == 0 ? 1 : d.w];
    }
}

void clearCache()
{
    Cache& c = g_cache;
    c.busy = true;
    c.entries.clear();
    c.busy = false;
    c.total = 0;
    c.largest = 0;
    c.lo.store(UINTPTR_MAX, std::memory_order_relaxed);
    c.hi.store(0, std::memory_order_relaxed);
}

void flushHook(const void* addr, u32 n)
{
    gxTextureDataChanged(addr, n);
}

void freeHook(const void* addr, u64 n)
{
    const Cache& c = g_cache;
    const uintptr_t a = reinterpret_cast<uintptr_t>(addr);
    if (a >= c.hi.load(std::memory_order_relaxed) || a + n <= c.lo.load(std::memory_order_relaxed))
        return;
    if (c.busy || std::this_thread::get_id() != c.owner)
        return;
    gxTextureDataChanged(addr, n);
}

} // namespace

void gxTextureReset()
{
    gxRasterFlush(); // queued primitives sample these texels
    clearCache();
    g_cache.owner = std::this_thread::get_id();
    OSHostSetFlushHook(flushHook);
    OSHostSetFreeHook(freeHook);
}

void gxTextureDataChanged(const void* addr, u64 n)
{
    Cache& c = g_cache;
    if (c.entries.empty() || !addr || c.busy)
        return;
    const u8* a = static_cast<const u8*>(addr);
    uintptr_t lo = reinterpret_cast<uintptr_t>(a);
    auto it = c.entries.lower_bound(a + n);
    bool any = false;
    c.busy = true;
    while (it != c.entries.begin()) {
        --it;
        uintptr_t start = reinterpret_cast<uintptr_t>(it->first);
        if (start + c.largest <= lo)
            break;
        if (start + it->second->bytes > lo) {
            if (!any)
                gxRasterFlush(); // queued primitives may sample these texels
            c.total -= it->second->held;
            it = c.entries.erase(it);
            any = true;
        }
    }
    c.busy = false;
    if (c.entries.empty())
        clearCache();
    if (any)
        gxRasterDirty();
}

namespace {

// Between compilations only: samplers compiled together keep their texels
// until the next compilation, however far one of them takes the cache. Down to
// three quarters of the limit, so that a cache at its limit is not trimmed
// (and the queue drawn) at every compilation.
bool trimCache()
{
    Cache& c = g_cache;
    if (c.total <= g_cacheLimit)
        return false;
    gxRasterFlush(); // queued primitives may sample these texels
    std::vector<std::pair<u64, const Decoded*>> order;
    order.reserve(c.entries.size());
    for (const auto& e : c.entries)
        order.emplace_back(e.second->used, e.second.get());
    std::sort(order.begin(), order.end());
    const size_t target = g_cacheLimit / 4 * 3;
    c.busy = true;
    for (const auto& [used, d] : order) {
        if (c.total <= target)
            break;
        auto range = c.entries.equal_range(d->src);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second.get() == d) {
                c.total -= d->held;
                c.entries.erase(it);
                break;
            }
    }
    c.busy = false;
    if (c.entries.empty())
        clearCache();
    return true;
}

} // namespace

void gxTextureTrim()
{
    trimCache();
}

void GXHostSetTextureCacheLimit(size_t bytes)
{
    g_cacheLimit = bytes ? bytes : kCacheLimit;
}

size_t GXHostTextureCacheBytes()
{
    return g_cache.total;
}

u64 GXHostTextureDecodes()
{
    return g_cache.decodes;
}

bool gxTextureSampler(u32 map, GXSampler& out)
{
    const GXState& s = gxState();
    if (map >= GX_MAX_TEXMAP || !s.texMapLoaded[map])
        return false;
    const GXTexObj& t = s.texMap[map];
    if (!t.image || !t.width || !t.height || !knownFormat(t.format))
        return false;
    Cache& c = g_cache;
    const u8* src = static_cast<const u8*>(t.image);
    bool ci = isCI(t.format);
    u32 nPal = t.format == GX_TF_C4 ? 16 : 256;
    const u16* tlut = s.tlut[t.tlut & 7];
    u32 tlutFmt = ci ? s.tlutFmt[t.tlut & 7] : 0;
    Decoded* found = nullptr;
    auto range = c.entries.equal_range(src);
    for (auto it = range.first; it != range.second; ++it) {
        Decoded& d = *it->second;
        if (d.w == t.width && d.h == t.height && d.fmt == t.format && d.tlutFmt == tlutFmt &&
            (!ci || std::memcmp(d.tlut.data(), tlut, nPal * 2) == 0)) {
            found = &d;
            break;
        }
    }
    if (!found) {
        c.busy = true;
        auto d = std::make_unique<Decoded>();
        d->src = src;
        d->bytes = GXGetTexBufferSize(t.width, t.height, t.format, GX_FALSE, 0);
        d->w = t.width;
        d->h = t.height;
        d->fmt = t.format;
        d->tlutFmt = tlutFmt;
        if (ci)
            d->tlut.assign(tlut, tlut + nPal);
        const u32 k = t.wrapS == GX_REPEAT ? 0 : 1;
        d->rows[k].resize((size_t)(t.width + 2) * t.height);
        gxDecodeTexture(src, t.width, t.height, t.format, tlut, tlutFmt, d->rows[k].data() + 1, t.width + 2);
        setRowEnds(*d, k);
        d->held = d->rows[k].size() * 4 + d->tlut.size() * 2;
        c.total += d->held;
        c.largest = std::max(c.largest, d->bytes);
        ++c.decodes;
        const uintptr_t a = reinterpret_cast<uintptr_t>(src);
        c.lo.store(std::min(c.lo.load(std::memory_order_relaxed), a), std::memory_order_relaxed);
        c.hi.store(std::max(c.hi.load(std::memory_order_relaxed), a + d->bytes), std::memory_order_relaxed);
        found = d.get();
        c.entries.emplace(src, std::move(d));
        c.busy = false;
    }
    found->used = ++c.lookups;
    const u32 k = t.wrapS == GX_REPEAT ? 0 : 1;
    std::vector<u32>& rows = found->rows[k];
    if (rows.empty()) {
        // The other ends' rows copied, then these ends set.
        c.busy = true;
        rows = found->rows[k ^ 1];
        c.busy = false;
        setRowEnds(*found, k);
        found->held += rows.size() * 4;
        c.total += rows.size() * 4;
    }
    out.texels = rows.data() + 1;
    out.w = found->w;
    out.h = found->h;
    out.stride = found->w + 2;
    out.wrapS = t.wrapS;
    out.wrapT = t.wrapT;
    out.linear = t.magFilt != GX_NEAR;
    return true;
}

bool GXHostDecodeTexObj(const GXTexObj* obj, const GXTlutObj* tlut, u32* rgba)
{
    if (!obj || !obj->image || !obj->width || !obj->height || !knownFormat(obj->format))
        return false;
    const bool ci = isCI(obj->format);
    if (ci && (!tlut || !tlut->table))
        return false;
    // Entries past the palette's own count read as 0, as an index never
    // reads past what was given.
    u16 table[256] = {};
    if (ci)
        std::memcpy(table, tlut->table, std::min<size_t>(tlut->entries, 256) * 2);
    gxDecodeTexture(static_cast<const u8*>(obj->image), obj->width, obj->height, obj->format, table,
                    ci ? tlut->format : 0, rgba);
    return true;
}

// ---- Texture objects and palettes ----

void GXInitTexObj(GXTexObj* obj, const void* image_ptr, u16 width, u16 height, GXTexFmt format, GXTexWrapMode wrap_s,
                  GXTexWrapMode wrap_t, GXBool mipmap)
{
    *obj = GXTexObj{};
    obj->image = image_ptr;
    obj->width = width;
    obj->height = height;
    obj->format = format;
    obj->wrapS = wrap_s;
    obj->wrapT = wrap_t;
    obj->mipmap = mipmap;
    obj->minFilt = mipmap ? GX_LIN_MIP_LIN : GX_LINEAR;
    obj->magFilt = GX_LINEAR;
    if (!knownFormat(format))
        std::fprintf(stderr, "WARNING: GXInitTexObj: unknown texture format %u\n", (unsigned)format);
}

void GXInitTexObjCI(GXTexObj* obj, const void* image_ptr, u16 width, u16 height, GXCITexFmt format,
                    GXTexWrapMode wrap_s, GXTexWrapMode wrap_t, GXBool mipmap, u32 tlut_name)
{
    GXInitTexObj(obj, image_ptr, width, height, (GXTexFmt)format, wrap_s, wrap_t, mipmap);
    obj->ci = GX_TRUE;
    obj->tlut = tlut_name;
}

void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode s, GXTexWrapMode t)
{
    obj->wrapS = s;
    obj->wrapT = t;
}

void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter min_filt, GXTexFilter mag_filt, f32, f32, f32, GXBool, GXBool,
                     GXAnisotropy)
{
    obj->minFilt = min_filt;
    obj->magFilt = mag_filt;
}

void GXInitTexObjTlut(GXTexObj* obj, u32 tlut_name)
{
    obj->tlut = tlut_name;
}

void GXLoadTexObj(const GXTexObj* obj, GXTexMapID id)
{
    gxRecord("GXLoadTexObj", obj->image, obj->width, obj->height, obj->format, obj->wrapS, obj->wrapT, obj->tlut,
             id);
    if (id >= GX_MAX_TEXMAP)
        return;
    gxState().texMap[id] = *obj;
    gxState().texMapLoaded[id] = true;
}

void GXInitTlutObj(GXTlutObj* tlut_obj, const void* lut, GXTlutFmt fmt, u16 n_entries)
{
    tlut_obj->table = lut;
    tlut_obj->format = fmt;
    tlut_obj->entries = n_entries;
}

void GXLoadTlut(const GXTlutObj* tlut_obj, u32 tlut_name)
{
    gxRecord("GXLoadTlut", tlut_obj->table, tlut_obj->format, tlut_obj->entries, tlut_name);
    if (tlut_name >= GX_MAX_TLUT)
        return;
    GXState& s = gxState();
    // The entries given, then zeros: each byte of the table written once.
    const u32 n = tlut_obj->table ? std::min<u32>(tlut_obj->entries, 256) : 0;
    u16* table = s.tlut[tlut_name];
    if (n)
        std::memcpy(table, tlut_obj->table, n * 2);
    std::fill(table + n, table + 256, u16(0));
    s.tlutFmt[tlut_name] = tlut_obj->format;
}

// A new frame's textures are read from memory again: the cache keeps to its
// limit. Emptying it here would decode every texture every frame; nothing it
// holds is stale, as every write the graphics processor could see (a flush, a
// freed block, a disc read) has dropped what was decoded from it already.
void GXInvalidateTexAll(void)
{
    if (trimCache())
        gxRasterDirty(); // the compiled samplers may have lost their texels
}
