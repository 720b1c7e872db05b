// Decoding a primitive's vertices: each attribute read from the stream or its
// array, position and normal into eye space, the projection, lighting and
// texture coordinate generation.
#include "gx/gx_decode.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "gx/gx_raster_internal.h"

namespace gxv {

namespace {

using namespace gxr;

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

} // namespace

void buildLayout(u32 fmt, Layout& l)
{
    const GXState& s = gxState();
    l.count = 0;
    l.size = 0;
    l.indexed = false;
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
        l.indexed |= kind != KIND_DIRECT;
    }
}

bool sameLayout(const Layout& a, const Layout& b)
{
    if (a.count != b.count || a.size != b.size)
        return false;
    for (u32 i = 0; i < a.count; ++i) {
        const AttrLayout &x = a.attrs[i], &y = b.attrs[i];
        if (x.attr != y.attr || x.kind != y.kind || x.size != y.size || x.type != y.type || x.count != y.count ||
            x.scale != y.scale)
            return false;
    }
    return true;
}

namespace {

#define GX_LANES __attribute__((always_inline)) inline

// Calls read with a value of the component type: fixed-point ones are
// scaled, floats taken as they are.
template <typename Read>
GX_LANES void byType(u32 type, Read read)
{
    switch (type) {
    case GX_U8: return read(u8());
    case GX_S8: return read(s8());
    case GX_U16: return read(u16());
    case GX_S16: return read(s16());
    default: return read(f32());
    }
}

template <typename T>
GX_LANES f32 component(const u8* p, f32 scale)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::is_same_v<T, f32>)
        return v;
    else
        return v * scale;
}

// n components of one type.
inline void readVec(const u8* p, u32 n, u32 type, f32 scale, f32* out)
{
    byType(type, [&](auto zero) {
        using T = decltype(zero);
        for (u32 i = 0; i < n; ++i)
            out[i] = component<T>(p + i * sizeof(T), scale);
    });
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

// One vertex's attributes as read.
struct Attribs {
    f32 pos[4], nrm[4];
    f32 tex[GX_MAX_TEXCOORD][4];
    u32 texPresent; // coordinates the vertex sends (the others read as zero)
    GXColor col[2];
    u32 pnIdx;
    u32 texIdx[GX_MAX_TEXCOORD];
    u32 texIdxSet; // a bit per coordinate
};

void readAttribs(const u8* p, const Layout& l, Attribs& v)
{
    v.pos[0] = v.pos[1] = v.pos[2] = 0;
    v.pos[3] = 1;
    v.nrm[0] = v.nrm[1] = v.nrm[2] = 0;
    v.nrm[3] = 1;
    v.texPresent = 0;
    v.col[0] = v.col[1] = {0, 0, 0, 0};
    v.pnIdx = gxState().currentMtx;
    v.texIdxSet = 0;
    for (u32 i = 0; i < l.count; ++i) {
        const AttrLayout& a = l.attrs[i];
        const u8* d = attrData(a, p);
        p += a.size;
        if (!d)
            continue;
        switch (a.attr) {
        case GX_VA_PNMTXIDX: v.pnIdx = d[0]; break;
        case GX_VA_POS: readVec(d, a.count, a.type, a.scale, v.pos); break;
        case GX_VA_NRM: readVec(d, 3, a.type, a.scale, v.nrm); break;
        case GX_VA_CLR0:
        case GX_VA_CLR1: v.col[a.attr - GX_VA_CLR0] = readColor(d, a.type); break;
        default:
            if (a.attr <= GX_VA_TEX7MTXIDX) {
                v.texIdx[a.attr - GX_VA_TEX0MTXIDX] = d[0];
                v.texIdxSet |= 1u << (a.attr - GX_VA_TEX0MTXIDX);
            } else {
                u32 t = a.attr - GX_VA_TEX0;
                f32* c = v.tex[t];
                c[0] = c[1] = 0;
                readVec(d, a.count, a.type, a.scale, c);
                v.texPresent |= 1u << t;
                c[2] = c[3] = 1.0f;
            }
        }
    }
}

// ---- Lanes ----
// The transform, lighting and coordinate generation are written once over
// a lane type F: one vertex (f32, the portable code) or eight (v8f, built
// for AVX2 where the processor has it). Each lane takes exactly the scalar
// operations in the scalar order, so every result is the same bit for bit.

template <typename F>
F splat(f32 x);

template <>
inline f32 splat<f32>(f32 x)
{
    return x;
}

inline f32 pick(bool c, f32 a, f32 b)
{
    return c ? a : b;
}

inline bool both(bool a, bool b)
{
    return a && b;
}

inline bool either(bool a, bool b)
{
    return a || b;
}

inline f32 root(f32 x)
{
    return std::sqrt(x);
}

// The eight-lane helpers are inlined into the AVX2 code that calls them
// (no call passes a 256-bit vector), and use no instruction of their own.
#ifdef __x86_64__
template <>
GX_LANES v8f splat<v8f>(f32 x)
{
    return v8f{x, x, x, x, x, x, x, x};
}

GX_LANES v8f pick(v8i c, v8f a, v8f b)
{
    return c ? a : b;
}

GX_LANES v8i both(v8i a, v8i b)
{
    return a & b;
}

GX_LANES v8i either(v8i a, v8i b)
{
    return a | b;
}

// Built without errno (see CMakeLists.txt), so this is one packed root.
GX_LANES v8f root(v8f x)
{
    v8f r;
    for (int j = 0; j < 8; ++j)
        r[j] = __builtin_sqrtf(x[j]);
    return r;
}
#endif

// Rows of a matrix times a column of lanes, summed left to right.
template <typename F>
GX_LANES void mulRows(const f32 (*m)[4], const F in[4], F* out, u32 rows)
{
    for (u32 r = 0; r < rows; ++r)
        out[r] = splat<F>(m[r][0]) * in[0] + splat<F>(m[r][1]) * in[1] + splat<F>(m[r][2]) * in[2] +
                 splat<F>(m[r][3]) * in[3];
}

// What the lanes' vertices bring: position and normal (w 1), the colours
// as 0..255 values, the texture coordinates (zero where not sent).
template <typename F>
struct LaneIn {
    F pos[4], nrm[4];
    F col[2][4];
    F tex[GX_MAX_TEXCOORD][4];
    u32 texPresent; // the same in every lane: the layout's
};

template <typename F>
struct LaneOut {
    F clip[4];
    F color[2][4];
    F tex[GX_MAX_TEXCOORD][3];
};

// Adds each enabled light's part to components comp .. comp + ncomp - 1 of sum.
template <typename F, u32 comp, u32 ncomp>
GX_LANES void lightSum(const GXChanCtrl& c, const F eye[3], const F n[3], F sum[4])
{
    const GXState& s = gxState();
    const F zero = splat<F>(0), one = splat<F>(1);
    for (u32 m = c.lightMask & 0xff; m; m &= m - 1) {
        const GXLightObj& l = s.lights[std::countr_zero(m)];
        F L[3] = {splat<F>(l.pos[0]) - eye[0], splat<F>(l.pos[1]) - eye[1], splat<F>(l.pos[2]) - eye[2]};
        const F d2 = L[0] * L[0] + L[1] * L[1] + L[2] * L[2];
        const F d = root(d2);
        const F inv = pick(d > zero, one / d, zero);
        for (F& v : L)
            v *= inv;
        F diff = one;
        if (c.diffFn != GX_DF_NONE) {
            diff = n[0] * L[0] + n[1] * L[1] + n[2] * L[2];
            if (c.diffFn == GX_DF_CLAMP)
                diff = pick(diff < zero, zero, diff);
        }
        F attn = one;
        if (c.attnFn == GX_AF_SPOT) {
            // A light without a spot (a1 = a2 = 0) never reads its direction, which callers may leave unset.
            F aa = splat<F>(l.a[0]);
            if (l.a[1] != 0 || l.a[2] != 0) {
                const F cosA = -(L[0] * splat<F>(l.dir[0]) + L[1] * splat<F>(l.dir[1]) + L[2] * splat<F>(l.dir[2]));
                aa += splat<F>(l.a[1]) * cosA + splat<F>(l.a[2]) * cosA * cosA;
            }
            const F k = splat<F>(l.k[0]) + splat<F>(l.k[1]) * d + splat<F>(l.k[2]) * d2;
            // The angle term runs from 0 at the cutoff to 1 inside the cone.
            aa = pick(aa < one, aa, one);
            attn = pick(both(aa > zero, k > zero), aa / k, zero);
        } else if (c.attnFn == GX_AF_SPEC) {
            // Specular: the direction holds the half-angle vector.
            const F cosH = n[0] * splat<F>(l.dir[0]) + n[1] * splat<F>(l.dir[1]) + n[2] * splat<F>(l.dir[2]);
            const F aa = splat<F>(l.a[0]) + splat<F>(l.a[1]) * cosH + splat<F>(l.a[2]) * cosH * cosH;
            const F k = splat<F>(l.k[0]) + splat<F>(l.k[1]) * cosH + splat<F>(l.k[2]) * cosH * cosH;
            attn = pick(either(diff <= zero, cosH <= zero), zero, pick(both(aa > zero, k > zero), aa / k, zero));
        }
        const F f = diff * attn;
        // Nothing from a light whose terms are not numbers.
        const auto ok = both(f > splat<F>(-1e30f), f < splat<F>(1e30f));
        const u8 lc[4] = {l.color.r, l.color.g, l.color.b, l.color.a};
        for (u32 k = 0; k < ncomp; ++k)
            sum[k] = pick(ok, sum[k] + f * splat<F>(lc[comp + k]), sum[k]);
    }
}

template <typename F, u32 comp, u32 ncomp>
GX_LANES void channel(const GXChanCtrl& c, const GXColor& amb, const GXColor& mat, const F vtx[4], const F eye[3],
                      const F n[3], F* out)
{
    const u8 mc[4] = {mat.r, mat.g, mat.b, mat.a};
    const u8 ac[4] = {amb.r, amb.g, amb.b, amb.a};
    F m[ncomp];
    for (u32 k = 0; k < ncomp; ++k)
        m[k] = c.matSrc == GX_SRC_VTX ? vtx[comp + k] : splat<F>(mc[comp + k]);
    if (!c.enable) {
        for (u32 k = 0; k < ncomp; ++k)
            out[k] = m[k];
        return;
    }
    F sum[4];
    for (u32 k = 0; k < ncomp; ++k)
        sum[k] = c.ambSrc == GX_SRC_VTX ? vtx[comp + k] : splat<F>(ac[comp + k]);
    lightSum<F, comp, ncomp>(c, eye, n, sum);
    const F zero = splat<F>(0), top = splat<F>(255);
    for (u32 k = 0; k < ncomp; ++k) {
        const F v = pick(sum[k] > zero, pick(sum[k] < top, sum[k], top), zero);
        out[k] = m[k] * v * splat<F>(1.0f / 255);
    }
}

// Transform, lighting and texture coordinates of the lanes' vertices, all
// with position matrix row and no per-vertex texture matrix (texIdx, texIdxSet
// for a single vertex that sends them).
template <typename F>
GX_LANES void transformLanes(const LaneIn<F>& v, u32 pnIdx, const u32* texIdx, u32 texIdxSet, LaneOut<F>& o)
{
    const GXState& s = gxState();
    // Position and normal into eye space.
    const u32 row = pnIdx > 61 ? 0 : pnIdx;
    F eye[3];
    mulRows<F>(&s.xfMem[row], v.pos, eye, 3);
    const f32(*nm)[3] = s.nrmMem[row / 3 < 10 ? row / 3 : 0];
    F eyeN[3];
    for (int r = 0; r < 3; ++r)
        eyeN[r] = splat<F>(nm[r][0]) * v.nrm[0] + splat<F>(nm[r][1]) * v.nrm[1] + splat<F>(nm[r][2]) * v.nrm[2];
    // Projection: the console keeps only the terms a perspective or an orthographic matrix has.
    const Mtx44& P = s.projection;
    if (s.projType == GX_PERSPECTIVE) {
        o.clip[0] = splat<F>(P[0][0]) * eye[0] + splat<F>(P[0][2]) * eye[2];
        o.clip[1] = splat<F>(P[1][1]) * eye[1] + splat<F>(P[1][2]) * eye[2];
        o.clip[2] = splat<F>(P[2][2]) * eye[2] + splat<F>(P[2][3]);
        o.clip[3] = -eye[2];
    } else {
        o.clip[0] = splat<F>(P[0][0]) * eye[0] + splat<F>(P[0][3]);
        o.clip[1] = splat<F>(P[1][1]) * eye[1] + splat<F>(P[1][3]);
        o.clip[2] = splat<F>(P[2][2]) * eye[2] + splat<F>(P[2][3]);
        o.clip[3] = splat<F>(1.0f);
    }
    // Colour channels 0/1 and their alpha halves 2/3.
    for (u32 c = 0; c < 2; ++c) {
        if (c >= s.numChans) {
            o.color[c][0] = o.color[c][1] = o.color[c][2] = o.color[c][3] = splat<F>(0);
            continue;
        }
        channel<F, 0, 3>(s.chan[c], s.ambColor[c], s.matColor[c], v.col[c], eye, eyeN, o.color[c]);
        channel<F, 3, 1>(s.chan[c + 2], s.ambColor[c], s.matColor[c], v.col[c], eye, eyeN, o.color[c] + 3);
    }
    // Texture coordinates.
    for (u32 i = 0; i < s.numTexGens && i < GX_MAX_TEXCOORD; ++i) {
        const GXTexGen& g = s.texGen[i];
        F* t = o.tex[i];
        if (g.type == GX_TG_SRTG) {
            u32 c = g.src == GX_TG_COLOR1 ? 1 : 0;
            t[0] = o.color[c][0] * splat<F>(1.0f / 255);
            t[1] = o.color[c][1] * splat<F>(1.0f / 255);
            t[2] = splat<F>(1.0f);
            continue;
        }
        F in[4];
        const bool fromTex = g.src >= GX_TG_TEX0 && g.src <= GX_TG_TEX7;
        if (g.src == GX_TG_POS) {
            for (int k = 0; k < 4; ++k)
                in[k] = v.pos[k];
        } else if (g.src == GX_TG_NRM) {
            for (int k = 0; k < 4; ++k)
                in[k] = v.nrm[k];
        } else if (fromTex && (v.texPresent >> (g.src - GX_TG_TEX0) & 1)) {
            for (int k = 0; k < 4; ++k)
                in[k] = v.tex[g.src - GX_TG_TEX0][k];
        } else {
            in[0] = in[1] = in[2] = splat<F>(0);
            in[3] = splat<F>(fromTex ? 0.0f : 1.0f);
        }
        if (fromTex)
            in[2] = splat<F>(1.0f);
        u32 m = (texIdxSet >> i & 1) ? texIdx[i] : g.mtx;
        if (m > 61)
            m = GX_IDENTITY;
        if (g.type == GX_TG_MTX2x4) {
            mulRows<F>(&s.xfMem[m], in, t, 2);
            t[2] = splat<F>(1.0f);
        } else {
            mulRows<F>(&s.xfMem[m], in, t, 3);
        }
        if (g.normalize || g.postMtx != GX_PTIDENTITY) {
            F w[4] = {t[0], t[1], t[2], splat<F>(1.0f)};
            if (g.normalize) {
                const F len = root(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
                const auto some = len > splat<F>(0);
                for (int k = 0; k < 3; ++k)
                    w[k] = pick(some, w[k] / len, w[k]);
            }
            u32 pm = g.postMtx >= 64 && g.postMtx <= 125 ? g.postMtx - 64 : 61;
            mulRows<F>(&s.postMem[pm], w, t, 3);
        }
    }
}

void decodeVertex(const u8* p, const Layout& l, GXVertexOut& o)
{
    Attribs a;
    readAttribs(p, l, a);
    LaneIn<f32> in;
    std::memcpy(in.pos, a.pos, sizeof in.pos);
    std::memcpy(in.nrm, a.nrm, sizeof in.nrm);
    for (u32 c = 0; c < 2; ++c) {
        const GXColor k = a.col[c];
        in.col[c][0] = k.r;
        in.col[c][1] = k.g;
        in.col[c][2] = k.b;
        in.col[c][3] = k.a;
    }
    for (u32 t = 0; t < GX_MAX_TEXCOORD; ++t)
        if (a.texPresent >> t & 1)
            std::memcpy(in.tex[t], a.tex[t], sizeof in.tex[t]);
    in.texPresent = a.texPresent;
    LaneOut<f32> out;
    transformLanes<f32>(in, a.pnIdx, a.texIdx, a.texIdxSet, out);
    std::memcpy(o.clip, out.clip, sizeof o.clip);
    std::memcpy(o.color, out.color, sizeof o.color);
    const u32 n = std::min<u32>(gxState().numTexGens, GX_MAX_TEXCOORD);
    std::memcpy(o.tex, out.tex, sizeof o.tex[0] * n);
}

#ifdef __x86_64__
// The n components of an attribute in each lane, read as readVec reads
// them: the type looked at once for the eight vertices, not per vertex.
GX_LANES void readLanes(const u8* const d[8], u32 n, u32 type, f32 scale, v8f* out)
{
    byType(type, [&](auto zero) {
        using T = decltype(zero);
        for (u32 i = 0; i < n; ++i)
            for (int j = 0; j < 8; ++j)
                out[i][j] = component<T>(d[j] + i * sizeof(T), scale);
    });
}

// Eight vertices at a time, none sending a matrix index. The attributes are
// read one at a time across the eight vertices, straight into the lanes:
// each value is readAttribs' own. An array's presence is the same for every
// vertex, so what one vertex sends, all do.
GX_AVX2 void decode8(const u8* p, const Layout& l, GXVertexOut* o)
{
    LaneIn<v8f> in;
    const v8f zero{}, one{1, 1, 1, 1, 1, 1, 1, 1};
    in.pos[0] = in.pos[1] = in.pos[2] = zero;
    in.pos[3] = one;
    in.nrm[0] = in.nrm[1] = in.nrm[2] = zero;
    in.nrm[3] = one;
    for (auto& c : in.col)
        c[0] = c[1] = c[2] = c[3] = zero;
    in.texPresent = 0;
    for (u32 i = 0, at = 0; i < l.count; at += l.attrs[i++].size) {
        const AttrLayout& a = l.attrs[i];
        const u8* d[8];
        for (int j = 0; j < 8; ++j)
            d[j] = attrData(a, p + (size_t)j * l.size + at);
        if (!d[0])
            continue;
        switch (a.attr) {
        case GX_VA_POS: readLanes(d, a.count, a.type, a.scale, in.pos); break;
        case GX_VA_NRM: readLanes(d, 3, a.type, a.scale, in.nrm); break;
        case GX_VA_CLR0:
        case GX_VA_CLR1: {
            v8f* c = in.col[a.attr - GX_VA_CLR0];
            for (int j = 0; j < 8; ++j) {
                const GXColor k = readColor(d[j], a.type);
                c[0][j] = k.r;
                c[1][j] = k.g;
                c[2][j] = k.b;
                c[3][j] = k.a;
            }
            break;
        }
        default: {
            const u32 t = a.attr - GX_VA_TEX0;
            v8f* c = in.tex[t];
            c[0] = c[1] = zero;
            readLanes(d, a.count, a.type, a.scale, c);
            c[2] = c[3] = one;
            in.texPresent |= 1u << t;
        }
        }
    }
    LaneOut<v8f> out;
    transformLanes<v8f>(in, gxState().currentMtx, nullptr, 0, out);
    const u32 n = std::min<u32>(gxState().numTexGens, GX_MAX_TEXCOORD);
    for (int j = 0; j < 8; ++j) {
        GXVertexOut& v = o[j];
        for (int k = 0; k < 4; ++k)
            v.clip[k] = out.clip[k][j];
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 4; ++k)
                v.color[c][k] = out.color[c][k][j];
        for (u32 t = 0; t < n; ++t)
            for (int k = 0; k < 3; ++k)
                v.tex[t][k] = out.tex[t][k][j];
    }
}
#endif

} // namespace

void decodeVertices(const u8* p, const Layout& l, u32 n, GXVertexOut* out)
{
    u32 i = 0;
#ifdef __x86_64__
    // Every vertex of the primitive takes the same matrices (the texture
    // coordinates present, the arrays' presence are the layout's).
    bool mtxIdx = false;
    for (u32 k = 0; k < l.count; ++k)
        mtxIdx |= l.attrs[k].attr <= GX_VA_TEX7MTXIDX;
    if (!mtxIdx && gxr::wideVectors())
        for (; i + 8 <= n; i += 8)
            decode8(p + (size_t)i * l.size, l, out + i);
#endif
    for (; i < n; ++i)
        decodeVertex(p + (size_t)i * l.size, l, out[i]);
}

} // namespace gxv
