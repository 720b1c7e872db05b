// Vertex descriptions, formats and arrays; the vertex stream between GXBegin
// and the primitive's last vertex; transform into clip space and texture
// coordinate generation; display lists, which record the same stream.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gx/gx.h"
#include "gx/gx_state.h"

namespace {

enum : u8 { KIND_DIRECT = 1, KIND_INDEX8 = 2, KIND_INDEX16 = 3 };

// An attribute of the vertex description as the primitive's format has it,
// read off once at the primitive's start.
struct AttrLayout {
    u8 attr, kind, size; // bytes in the stream
    u8 type, count;      // component type and count
    f32 scale;           // of fixed-point components
};

struct Layout {
    AttrLayout attrs[GX_VA_MAX_ATTR];
    u32 count = 0;
    u32 size = 0;
};

struct Stream {
    bool inPrim = false;
    u32 prim = 0, fmt = 0;
    u32 nverts = 0, done = 0;
    Layout layout;
    // The primitive's vertex bytes as sent; vtx is the vertex being filled.
    // They are decoded together once the primitive is complete: the
    // transform and lighting of one vertex then overlap with the next's.
    std::vector<u8> raw;
    u8* vtx = nullptr;
    u32 fill = 0;
    std::vector<GXVertexOut> out;
    bool warnedStray = false;
    // Display list being recorded.
    bool dlOpen = false, dlOverflow = false;
    u8* dl = nullptr;
    u32 dlSize = 0, dlUsed = 0;
};

Stream g_s;

u32 compSize(u32 type)
{
    switch (type) {
    case GX_U8:
    case GX_S8: return 1;
    case GX_U16:
    case GX_S16: return 2;
    default: return 4;
    }
}

u32 colorSize(u32 type)
{
    switch (type) {
    case GX_RGB565:
    case GX_RGBA4: return 2;
    case GX_RGB8:
    case GX_RGBA6: return 3;
    default: return 4;
    }
}

u32 directSize(u32 attr, const GXVtxAttrFmtEntry& f)
{
    if (attr <= GX_VA_TEX7MTXIDX)
        return 1;
    if (attr == GX_VA_POS)
        return (f.cnt == GX_POS_XY ? 2 : 3) * compSize(f.type);
    if (attr == GX_VA_NRM)
        return (f.cnt == GX_NRM_NBT ? 9 : 3) * compSize(f.type);
    if (attr == GX_VA_CLR0 || attr == GX_VA_CLR1)
        return colorSize(f.type);
    return (f.cnt == GX_TEX_S ? 1 : 2) * compSize(f.type);
}

void buildLayout(u32 fmt, Layout& l)
{
    const GXState& s = gxState();
    l.count = 0;
    l.size = 0;
    for (u32 a = 0; a < GX_VA_MAX_ATTR; ++a) {
        u8 kind = s.vtxDesc[a];
        if (kind == GX_NONE)
            continue;
        if (a <= GX_VA_TEX7MTXIDX)
            kind = KIND_DIRECT; // matrix indices are always sent as bytes
        const GXVtxAttrFmtEntry& f = s.vtxFmt[fmt][a];
        u32 size = kind == KIND_INDEX8 ? 1 : kind == KIND_INDEX16 ? 2 : directSize(a, f);
        u32 count = a == GX_VA_POS ? (f.cnt == GX_POS_XY ? 2 : 3) : a == GX_VA_NRM ? 3 : f.cnt == GX_TEX_S ? 1 : 2;
        f32 scale = 1.0f / (f32)(1u << (f.frac & 31));
        if (a == GX_VA_NRM)
            scale = f.type == GX_S8 ? 1.0f / 64 : f.type == GX_S16 ? 1.0f / 16384 : 1.0f;
        l.attrs[l.count++] = {(u8)a, kind, (u8)size, (u8)f.type, (u8)count, scale};
        l.size += size;
    }
}

// n components of one type; fixed-point ones scaled, floats as they are.
inline void readVec(const u8* p, u32 n, u32 type, f32 scale, f32* out)
{
    auto fixed = [&](auto zero) {
        for (u32 i = 0; i < n; ++i) {
            decltype(zero) v;
            std::memcpy(&v, p + i * sizeof v, sizeof v);
            out[i] = v * scale;
        }
    };
    switch (type) {
    case GX_U8: return fixed(u8());
    case GX_S8: return fixed(s8());
    case GX_U16: return fixed(u16());
    case GX_S16: return fixed(s16());
    default: break;
    }
    // Floats, two or three of them nearly always.
    if (n == 3)
        std::memcpy(out, p, 12);
    else if (n == 2)
        std::memcpy(out, p, 8);
    else
        std::memcpy(out, p, 4 * n);
}

GXColor readColor(const u8* p, u32 type)
{
    auto x5 = [](u32 v) { return (u8)((v << 3) | (v >> 2)); };
    auto x6 = [](u32 v) { return (u8)((v << 2) | (v >> 4)); };
    auto x4 = [](u32 v) { return (u8)(v * 17); };
    switch (type) {
    case GX_RGB565: {
        u16 v;
        std::memcpy(&v, p, 2);
        return {x5(v >> 11), x6((v >> 5) & 63), x5(v & 31), 255};
    }
    case GX_RGB8: return {p[0], p[1], p[2], 255};
    case GX_RGBX8: return {p[0], p[1], p[2], 255};
    case GX_RGBA4: {
        u16 v;
        std::memcpy(&v, p, 2);
        return {x4(v >> 12), x4((v >> 8) & 15), x4((v >> 4) & 15), x4(v & 15)};
    }
    case GX_RGBA6: {
        u32 v = (u32)p[0] << 16 | (u32)p[1] << 8 | p[2];
        return {x6(v >> 18), x6((v >> 12) & 63), x6((v >> 6) & 63), x6(v & 63)};
    }
    default: return {p[0], p[1], p[2], p[3]};
    }
}

// Where an attribute's data is: in the stream, or in its array at the index.
const u8* attrData(const AttrLayout& a, const u8* p)
{
    if (a.kind == KIND_DIRECT)
        return p;
    const GXState& s = gxState();
    u32 index = p[0];
    if (a.kind == KIND_INDEX16) {
        u16 v;
        std::memcpy(&v, p, 2);
        index = v;
    }
    const u8* base = static_cast<const u8*>(s.arrayBase[a.attr]);
    if (!base)
        return nullptr;
    return base + (size_t)index * s.arrayStride[a.attr];
}

void mulRows(const f32 (*m)[4], const f32 in[4], f32* out, u32 rows)
{
    for (u32 r = 0; r < rows; ++r)
        out[r] = m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2] + m[r][3] * in[3];
}

void decodeVertex(const u8* p, const Layout& l, GXVertexOut& o)
{
    const GXState& s = gxState();
    f32 pos[4] = {0, 0, 0, 1}, nrm[4] = {0, 0, 0, 1};
    f32 tex[GX_MAX_TEXCOORD][4];
    u32 texPresent = 0; // coordinates the vertex sends (the others read as zero)
    GXColor col[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    u32 pnIdx = s.currentMtx;
    u32 texIdx[GX_MAX_TEXCOORD];
    bool texIdxSet[GX_MAX_TEXCOORD] = {};
    for (u32 i = 0; i < l.count; ++i) {
        const AttrLayout& a = l.attrs[i];
        const u8* d = attrData(a, p);
        p += a.size;
        if (!d)
            continue;
        switch (a.attr) {
        case GX_VA_PNMTXIDX: pnIdx = d[0]; break;
        case GX_VA_POS: readVec(d, a.count, a.type, a.scale, pos); break;
        case GX_VA_NRM: readVec(d, 3, a.type, a.scale, nrm); break;
        case GX_VA_CLR0:
        case GX_VA_CLR1: col[a.attr - GX_VA_CLR0] = readColor(d, a.type); break;
        default:
            if (a.attr <= GX_VA_TEX7MTXIDX) {
                texIdx[a.attr - GX_VA_TEX0MTXIDX] = d[0];
                texIdxSet[a.attr - GX_VA_TEX0MTXIDX] = true;
            } else {
                u32 t = a.attr - GX_VA_TEX0;
                tex[t][0] = tex[t][1] = 0;
                readVec(d, a.count, a.type, a.scale, tex[t]);
                texPresent |= 1u << t;
                tex[t][2] = tex[t][3] = 1.0f;
            }
        }
    }
    // Position and normal into eye space.
    u32 row = pnIdx > 61 ? 0 : pnIdx;
    f32 eye[3];
    mulRows(&s.xfMem[row], pos, eye, 3);
    const f32(*nm)[3] = s.nrmMem[row / 3 < 10 ? row / 3 : 0];
    f32 eyeN[3];
    for (int r = 0; r < 3; ++r)
        eyeN[r] = nm[r][0] * nrm[0] + nm[r][1] * nrm[1] + nm[r][2] * nrm[2];
    // Projection: the console keeps only the terms a perspective or an orthographic matrix has.
    const Mtx44& P = s.projection;
    if (s.projType == GX_PERSPECTIVE) {
        o.clip[0] = P[0][0] * eye[0] + P[0][2] * eye[2];
        o.clip[1] = P[1][1] * eye[1] + P[1][2] * eye[2];
        o.clip[2] = P[2][2] * eye[2] + P[2][3];
        o.clip[3] = -eye[2];
    } else {
        o.clip[0] = P[0][0] * eye[0] + P[0][3];
        o.clip[1] = P[1][1] * eye[1] + P[1][3];
        o.clip[2] = P[2][2] * eye[2] + P[2][3];
        o.clip[3] = 1.0f;
    }
    if (s.numChans)
        gxLightVertex(eye, eyeN, col, o.color);
    else
        std::memset(o.color, 0, sizeof o.color);
    // Texture coordinates.
    for (u32 i = 0; i < s.numTexGens && i < GX_MAX_TEXCOORD; ++i) {
        const GXTexGen& g = s.texGen[i];
        f32* t = o.tex[i];
        if (g.type == GX_TG_SRTG) {
            u32 c = g.src == GX_TG_COLOR1 ? 1 : 0;
            t[0] = o.color[c][0] * (1.0f / 255);
            t[1] = o.color[c][1] * (1.0f / 255);
            t[2] = 1.0f;
            continue;
        }
        f32 in[4];
        if (g.src == GX_TG_POS)
            std::memcpy(in, pos, sizeof in);
        else if (g.src == GX_TG_NRM)
            std::memcpy(in, nrm, sizeof in);
        else if (g.src >= GX_TG_TEX0 && g.src <= GX_TG_TEX7 && (texPresent >> (g.src - GX_TG_TEX0) & 1))
            std::memcpy(in, tex[g.src - GX_TG_TEX0], sizeof in);
        else if (g.src >= GX_TG_TEX0 && g.src <= GX_TG_TEX7)
            in[0] = in[1] = in[2] = in[3] = 0;
        else {
            in[0] = in[1] = in[2] = 0;
            in[3] = 1;
        }
        if (g.src >= GX_TG_TEX0 && g.src <= GX_TG_TEX7)
            in[2] = 1.0f;
        u32 m = texIdxSet[i] ? texIdx[i] : g.mtx;
        if (m > 61)
            m = GX_IDENTITY;
        if (g.type == GX_TG_MTX2x4) {
            mulRows(&s.xfMem[m], in, t, 2);
            t[2] = 1.0f;
        } else {
            mulRows(&s.xfMem[m], in, t, 3);
        }
        if (g.normalize || g.postMtx != GX_PTIDENTITY) {
            f32 v[4] = {t[0], t[1], t[2], 1.0f};
            if (g.normalize) {
                f32 len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                if (len > 0)
                    for (int k = 0; k < 3; ++k)
                        v[k] /= len;
            }
            u32 pm = g.postMtx >= 64 && g.postMtx <= 125 ? g.postMtx - 64 : 61;
            mulRows(&gxState().postMem[pm], v, t, 3);
        }
    }
}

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

// Draws the decoded vertices.
void drawDecoded()
{
    Stream& s = g_s;
    s.inPrim = false;
    if (s.done)
        gxDrawPrimitive(s.prim, s.out.data(), s.done);
}

// Decodes the vertices sent and draws them.
void finishPrimitive()
{
    Stream& s = g_s;
    for (u32 i = 0; i < s.done; ++i)
        decodeVertex(s.raw.data() + (size_t)i * s.layout.size, s.layout, s.out[i]);
    drawDecoded();
}

void beginPrimitive(u32 prim, u32 fmt, u32 n)
{
    Stream& s = g_s;
    s.prim = prim;
    s.fmt = fmt & 7;
    s.nverts = n;
    s.done = 0;
    s.fill = 0;
    buildLayout(s.fmt, s.layout);
    if (s.out.size() < n)
        s.out.resize(n);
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
    s.out.reserve(4096);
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
        for (u32 i = 0; i < n; ++i, p += size)
            decodeVertex(p, s.layout, s.out[i]);
        s.done = n;
        drawDecoded();
    }
}
