// The vertex front end's first step: a primitive's vertex layout, read off
// the description and format once, and its vertices' bytes decoded,
// transformed into clip space, lit and given their texture coordinates. It
// reads the state and writes only the vertices asked for, so any drawing
// thread may decode a share of a primitive while the caller waits.
#pragma once
#include "gx/gx_state.h"

namespace gxv {

enum : u8 { KIND_DIRECT = 1, KIND_INDEX8 = 2, KIND_INDEX16 = 3 };

// An attribute of the vertex description as the primitive's format has it.
struct AttrLayout {
    u8 attr, kind, size; // bytes in the stream
    u8 type, count;      // component type and count
    f32 scale;           // of fixed-point components
};

struct Layout {
    AttrLayout attrs[GX_VA_MAX_ATTR];
    u32 count = 0;
    u32 size = 0;
    bool indexed = false; // some attribute is read from an array
};

void buildLayout(u32 fmt, Layout& l);
bool sameLayout(const Layout& a, const Layout& b);
// Decodes n vertices whose bytes follow one another from p.
void decodeVertices(const u8* p, const Layout& l, u32 n, GXVertexOut* out);

} // namespace gxv
