// Vertex descriptions, formats and arrays; the vertex stream between GXBegin
// and the primitive's last vertex; display lists, which record the same
// stream. A complete primitive goes to the front end (gx_front.cpp).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gx/gx.h"
#include "gx/gx_front.h"
#include "gx/gx_tiles.h"

namespace {

using namespace gxv;

struct Stream {
    bool inPrim = false;
    u32 prim = 0, fmt = 0;
    u32 nverts = 0, done = 0;
    Layout layout;
    // The primitive's vertex bytes as sent; vtx is the vertex being filled.
    // They are decoded together once the primitive is complete.
    std::vector<u8> raw;
    u8* vtx = nullptr;
    u32 fill = 0;
    bool warnedStray = false;
    // Display list being recorded.
    bool dlOpen = false, dlOverflow = false;
    u8* dl = nullptr;
    u32 dlSize = 0, dlUsed = 0;
};

Stream g_s;

void appendDl(const void* bytes, u32 n)
{
    Stream& s = g_s;
    if (s.dlOverflow)
        return;
    if (n > s.dlSize - s.dlUsed) {
        s.dlOverflow = true;
        return;
    }
    std::memcpy(s.dl + s.dlUsed, bytes, n);
    s.dlUsed += n;
}

// The vertices sent, to the front end. On several drawing threads a
// primitive whose bytes say it all (no attribute read from an array, which
// the caller may change once the primitive is sent) is held, to be
// transformed together with those that follow it.
void finishPrimitive()
{
    Stream& s = g_s;
    s.inPrim = false;
    if (s.done)
        frontPrimitive(s.prim, s.layout, s.raw.data(), s.done, !s.layout.indexed && gxTilesThreads() > 1);
}

// What the stream's layout was built from. Immediate-mode drawing describes
// the same vertices again before every primitive: the layout is rebuilt only
// when the description, or the format of an attribute it holds (whichever
// vertex format is named), differs.
struct LayoutInputs {
    bool valid = false;
    u8 desc[GX_VA_MAX_ATTR] = {};
    GXVtxAttrFmtEntry attrFmt[GX_VA_MAX_ATTR];
};

LayoutInputs g_layoutInputs;

bool layoutCurrent(u32 fmt, const Layout& l)
{
    const LayoutInputs& in = g_layoutInputs;
    const GXState& st = gxState();
    if (!in.valid || std::memcmp(in.desc, st.vtxDesc, sizeof in.desc) != 0)
        return false;
    for (u32 i = 0; i < l.count; ++i) {
        const u32 a = l.attrs[i].attr;
        const GXVtxAttrFmtEntry &was = in.attrFmt[a], &now = st.vtxFmt[fmt][a];
        if (was.cnt != now.cnt || was.type != now.type || was.frac != now.frac)
            return false;
    }
    return true;
}

void beginPrimitive(u32 prim, u32 fmt, u32 n)
{
    Stream& s = g_s;
    s.prim = prim;
    s.fmt = fmt & 7;
    s.nverts = n;
    s.done = 0;
    s.fill = 0;
    if (!layoutCurrent(s.fmt, s.layout)) {
        buildLayout(s.fmt, s.layout);
        LayoutInputs& in = g_layoutInputs;
        const GXState& st = gxState();
        in.valid = true;
        std::memcpy(in.desc, st.vtxDesc, sizeof in.desc);
        std::copy(std::begin(st.vtxFmt[s.fmt]), std::end(st.vtxFmt[s.fmt]), std::begin(in.attrFmt));
    }
    if (s.raw.size() < (size_t)n * s.layout.size)
        s.raw.resize((size_t)n * s.layout.size);
    s.vtx = s.raw.data();
    s.inPrim = n > 0;
    if (s.layout.size == 0 && n > 0) {
        std::fprintf(stderr, "WARNING: GXBegin with no vertex attribute described\n");
        s.inPrim = false;
    }
}

bool validPrim(u32 prim)
{
    return prim >= GX_QUADS && prim <= GX_POINTS && (prim & 7) == 0 && prim != 0x88;
}

} // namespace

void gxVertexReset()
{
    Stream& s = g_s;
    s.inPrim = false;
    s.dlOpen = false;
    s.dlOverflow = false;
    s.dl = nullptr;
    // Once for each start of the graphics processor.
    s.warnedStray = false;
}

namespace {

// A copy of the few bytes an attribute call writes, element by element as
// the caller stored them (a wider load over several narrow stores would have
// to wait for them to reach memory), without a library call.
inline void copyUnits(u8* dst, const u8* src, u32 n, u32 unit)
{
    u32 i = 0;
    if (unit == 4)
        for (; i + 4 <= n; i += 4)
            std::memcpy(dst + i, src + i, 4);
    else if (unit == 2)
        for (; i + 2 <= n; i += 2)
            std::memcpy(dst + i, src + i, 2);
    for (; i < n; ++i)
        dst[i] = src[i];
}

// The vertex's bytes are all in: on to the next, or draw the primitive after its last.
void vertexDone()
{
    Stream& s = g_s;
    s.fill = 0;
    s.vtx += s.layout.size;
    if (++s.done == s.nverts)
        finishPrimitive();
}

} // namespace

void gxVertexWrite(const void* bytes, u32 n, u32 unit)
{
    Stream& s = g_s;
    if (s.dlOpen) {
        appendDl(bytes, n);
        return;
    }
    if (!s.inPrim) {
        if (!s.warnedStray) {
            std::fprintf(stderr, "WARNING: GX vertex data outside a primitive is dropped\n");
            s.warnedStray = true;
        }
        return;
    }
    const u8* b = static_cast<const u8*>(bytes);
    while (n && s.inPrim) {
        u32 take = std::min(n, s.layout.size - s.fill);
        copyUnits(s.vtx + s.fill, b, take, unit);
        unit = take % unit ? 1 : unit; // a split element goes on byte by byte
        s.fill += take;
        b += take;
        n -= take;
        if (s.fill == s.layout.size)
            vertexDone();
    }
}

// The vertex description is read per primitive, not compiled into the pixel
// pipeline: describing vertices (as every immediate-mode primitive does) costs
// no pipeline rebuild.
void GXClearVtxDesc(void)
{
    gxRecordData("GXClearVtxDesc");
    std::memset(gxState().vtxDesc, 0, sizeof gxState().vtxDesc);
}

void GXSetVtxDesc(GXAttr attr, GXAttrType type)
{
    gxRecordData("GXSetVtxDesc", attr, type);
    if (attr < GX_VA_MAX_ATTR && type <= GX_INDEX16)
        gxState().vtxDesc[attr] = (u8)type;
}

void GXSetVtxAttrFmt(GXVtxFmt vtxfmt, GXAttr attr, GXCompCnt cnt, GXCompType type, u8 frac)
{
    gxRecordData("GXSetVtxAttrFmt", vtxfmt, attr, cnt, type, frac);
    if (vtxfmt < GX_MAX_VTXFMT && attr < GX_VA_MAX_ATTR)
        gxState().vtxFmt[vtxfmt][attr] = {cnt, type, frac};
}

void GXSetArray(GXAttr attr, const void* base, u8 stride)
{
    gxRecordData("GXSetArray", attr, base, stride);
    if (attr < GX_VA_MAX_ATTR) {
        gxState().arrayBase[attr] = base;
        gxState().arrayStride[attr] = stride;
    }
}

void GXBegin(GXPrimitive type, GXVtxFmt vtxfmt, u16 nverts)
{
    gxRecordData("GXBegin", type, vtxfmt, nverts);
    Stream& s = g_s;
    if (s.inPrim) {
        std::fprintf(stderr, "WARNING: GXBegin: the previous primitive got %u of %u vertices\n", s.done, s.nverts);
        finishPrimitive();
    }
    if (s.dlOpen) {
        u8 head[3] = {(u8)(type | (vtxfmt & 7)), (u8)(nverts >> 8), (u8)nverts};
        appendDl(head, 3);
        return;
    }
    if (!validPrim(type)) {
        std::fprintf(stderr, "WARNING: GXBegin: unknown primitive 0x%02x\n", (unsigned)type);
        return;
    }
    beginPrimitive(type, vtxfmt, nverts);
}

void GXEnd(void)
{
    gxRecordData("GXEnd");
    Stream& s = g_s;
    if (s.inPrim) {
        std::fprintf(stderr, "WARNING: GXEnd: the primitive got %u of %u vertices\n", s.done, s.nverts);
        finishPrimitive();
    }
}

namespace {
template <typename T, int N>
struct Pack {
    T v[N];
};

// An attribute call's data into the vertex stream: straight into the vertex
// being filled when it fits there, else through the general path (display
// lists, stray data, data running over into the next vertex).
template <typename T, int N>
void writeAttr(const Pack<T, N>& p)
{
    Stream& s = g_s;
    if (s.inPrim && !s.dlOpen && sizeof p.v <= s.layout.size - s.fill) {
        std::memcpy(s.vtx + s.fill, p.v, sizeof p.v);
        s.fill += sizeof p.v;
        if (s.fill == s.layout.size)
            vertexDone();
        return;
    }
    gxVertexWrite(p.v, sizeof p.v, sizeof(T));
}

template <typename T>
void writeAttr(T v)
{
    writeAttr(Pack<T, 1>{{v}});
}
} // namespace

void GXPosition3f32(f32 x, f32 y, f32 z)
{
    gxRecordData("GXPosition3f32", x, y, z);
    writeAttr(Pack<f32, 3>{{x, y, z}});
}
void GXPosition2f32(f32 x, f32 y)
{
    gxRecordData("GXPosition2f32", x, y);
    writeAttr(Pack<f32, 2>{{x, y}});
}
void GXPosition3s16(s16 x, s16 y, s16 z)
{
    gxRecordData("GXPosition3s16", x, y, z);
    writeAttr(Pack<s16, 3>{{x, y, z}});
}
void GXPosition2s16(s16 x, s16 y)
{
    gxRecordData("GXPosition2s16", x, y);
    writeAttr(Pack<s16, 2>{{x, y}});
}
void GXPosition1x8(u8 index)
{
    gxRecordData("GXPosition1x8", index);
    writeAttr(index);
}
void GXPosition1x16(u16 index)
{
    gxRecordData("GXPosition1x16", index);
    writeAttr(index);
}
void GXNormal3f32(f32 x, f32 y, f32 z)
{
    gxRecordData("GXNormal3f32", x, y, z);
    writeAttr(Pack<f32, 3>{{x, y, z}});
}
void GXNormal3s16(s16 x, s16 y, s16 z)
{
    gxRecordData("GXNormal3s16", x, y, z);
    writeAttr(Pack<s16, 3>{{x, y, z}});
}
void GXNormal1x8(u8 index)
{
    gxRecordData("GXNormal1x8", index);
    writeAttr(index);
}
void GXNormal1x16(u16 index)
{
    gxRecordData("GXNormal1x16", index);
    writeAttr(index);
}
void GXColor4u8(u8 r, u8 g, u8 b, u8 a)
{
    gxRecordData("GXColor4u8", r, g, b, a);
    writeAttr(Pack<u8, 4>{{r, g, b, a}});
}
void GXColor3u8(u8 r, u8 g, u8 b)
{
    gxRecordData("GXColor3u8", r, g, b);
    writeAttr(Pack<u8, 3>{{r, g, b}});
}
void GXColor1u32(u32 rgba)
{
    gxRecordData("GXColor1u32", rgba);
    // Red in the top byte, as the value reads.
    writeAttr(Pack<u8, 4>{{(u8)(rgba >> 24), (u8)(rgba >> 16), (u8)(rgba >> 8), (u8)rgba}});
}
void GXColor1x8(u8 index)
{
    gxRecordData("GXColor1x8", index);
    writeAttr(index);
}
void GXColor1x16(u16 index)
{
    gxRecordData("GXColor1x16", index);
    writeAttr(index);
}
void GXTexCoord2f32(f32 s, f32 t)
{
    gxRecordData("GXTexCoord2f32", s, t);
    writeAttr(Pack<f32, 2>{{s, t}});
}
void GXTexCoord2s16(s16 s, s16 t)
{
    gxRecordData("GXTexCoord2s16", s, t);
    writeAttr(Pack<s16, 2>{{s, t}});
}
void GXTexCoord1x8(u8 index)
{
    gxRecordData("GXTexCoord1x8", index);
    writeAttr(index);
}
void GXTexCoord1x16(u16 index)
{
    gxRecordData("GXTexCoord1x16", index);
    writeAttr(index);
}
void GXMatrixIndex1x8(u8 index)
{
    gxRecordData("GXMatrixIndex1x8", index);
    writeAttr(index);
}

// ---- Display lists ----

void GXBeginDisplayList(void* list, u32 size)
{
    gxRecordData("GXBeginDisplayList", list, size);
    Stream& s = g_s;
    if (s.inPrim)
        GXEnd();
    s.dlOpen = true;
    s.dlOverflow = list == nullptr;
    s.dl = static_cast<u8*>(list);
    s.dlSize = size;
    s.dlUsed = 0;
}

u32 GXEndDisplayList(void)
{
    gxRecordData("GXEndDisplayList");
    Stream& s = g_s;
    if (!s.dlOpen) {
        std::fprintf(stderr, "WARNING: GXEndDisplayList without GXBeginDisplayList\n");
        return 0;
    }
    s.dlOpen = false;
    // Padded with no-operation bytes to a whole number of 32-byte lines.
    while (!s.dlOverflow && (s.dlUsed & 31)) {
        u8 nop = 0;
        appendDl(&nop, 1);
    }
    if (s.dlOverflow) {
        std::fprintf(stderr, "WARNING: GXEndDisplayList: the display list overflows its %u-byte buffer\n",
                     s.dlSize);
        return 0;
    }
    return s.dlUsed;
}

void GXCallDisplayList(const void* list, u32 nbytes)
{
    gxRecordData("GXCallDisplayList", list, nbytes);
    Stream& s = g_s;
    if (s.dlOpen) {
        std::fprintf(stderr, "WARNING: GXCallDisplayList inside a display list is ignored\n");
        return;
    }
    if (s.inPrim)
        GXEnd();
    const u8* p = static_cast<const u8*>(list);
    if (!p)
        return;
    // The list's primitives are held until its end (nothing can change the
    // arrays they read before then), to be transformed together.
    struct Release {
        ~Release() { gxFrontRelease(); }
    } release;
    const bool hold = gxTilesThreads() > 1;
    const u8* end = p + nbytes;
    while (p < end) {
        u8 op = *p++;
        if (op == 0)
            continue;
        u32 prim = op & 0xf8;
        if (!validPrim(prim) || end - p < 2) {
            std::fprintf(stderr, "WARNING: GXCallDisplayList: bad command 0x%02x\n", op);
            return;
        }
        u32 n = (u32)p[0] << 8 | p[1];
        p += 2;
        beginPrimitive(prim, op & 7, n);
        u32 size = s.layout.size;
        if (!s.inPrim)
            continue;
        if ((size_t)(end - p) < (size_t)size * n) {
            std::fprintf(stderr, "WARNING: GXCallDisplayList: a primitive runs past the list's end\n");
            s.inPrim = false;
            return;
        }
        s.inPrim = false;
        if (n)
            frontPrimitive(prim, s.layout, p, n, hold);
        p += (size_t)size * n;
    }
}
