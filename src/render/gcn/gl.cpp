/*
 * Collects up to 256 vertices in static arrays and sends them to the graphics FIFO as a primitive
 * with its own vertex description. The colour and coordinate setters only store current values,
 * which glVertex3f copies into each new vertex, so they have to be called before it. glEnd sends
 * what is collected; makeRoom sends a part earlier when the buffer is full. Colour and coordinate
 * outlast glEnd and carry into the next primitive.
 */
#include "render/gcn/gl.h"

#include "render/gcn/colors.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/Logf.h"
#include "core/Point.h"
#include "gx/gx.h"

namespace {

// Static, so that drawing needs no allocation.
ePoint3 _Points[kGLMaxVerts];
ePoint3 _Normals[kGLMaxVerts];
unsigned char _Colors[kGLMaxVerts][4];
ePoint2 _TexCoords[kGLMaxVerts];
unsigned _NumVerts = 0;
int _PrimType = 0;
unsigned char _CC[4] = {255, 255, 255, 255};
ePoint2 _CT(0, 0);
// Nothing sets it.
const ePoint3 _CN(0, 0, 0);

// Sends the first n collected vertices as one primitive.
void sendPrimitive(unsigned n)
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    GXBegin((GXPrimitive)_PrimType, GX_VTXFMT0, (u16)(n & 0xFFFF));
    for (unsigned i = 0; i < n; ++i) {
        GXPosition3f32(_Points[i].x, _Points[i].y, _Points[i].z);
        GXNormal3f32(_Normals[i].x, _Normals[i].y, _Normals[i].z);
        GXColor4u8(_Colors[i][0], _Colors[i][1], _Colors[i][2], _Colors[i][3]);
        GXTexCoord2f32(_TexCoords[i].x, _TexCoords[i].y);
    }
    GXEnd();
}

void moveVertex(unsigned from, unsigned to)
{
    _Points[to] = _Points[from];
    _Normals[to] = _Normals[from];
    std::memcpy(_Colors[to], _Colors[from], 4);
    _TexCoords[to] = _TexCoords[from];
}

// The buffer is full and another vertex comes: send what the primitive type
// can end with and keep the vertices the rest still joins to. False: the type
// cannot be cut.
bool makeRoom()
{
    unsigned send = kGLMaxVerts, keepFrom = kGLMaxVerts;
    bool keepFirst = false;
    switch (_PrimType) {
    // 254 triangles go, an even number, so the strip's winding goes on unchanged.
    case GX_TRIANGLESTRIP: keepFrom = kGLMaxVerts - 2; break;
    case GX_TRIANGLEFAN:
        // Vertex 0 is the hub of every triangle, so it stays along with the last one: the next
        // vertex then forms triangle (0, 255, 256).
        keepFirst = true;
        keepFrom = kGLMaxVerts - 1;
        break;
    case GX_LINESTRIP: keepFrom = kGLMaxVerts - 1; break;
    // 256 - 256 % 3 = 255, so 85 whole triangles go and vertex 255 becomes the first corner of the
    // next.
    case GX_TRIANGLES: send = keepFrom = kGLMaxVerts - kGLMaxVerts % 3; break;
    // 256 divides by 4, 2 and 1, so the buffer ends on a whole quad, line or point and nothing is
    // kept.
    case GX_QUADS:
    case GX_LINES:
    case GX_POINTS: break;
    default:
        if (!_GLWarnedDrop)
            warningf("glVertex3f: more than %u vertices in a primitive of type 0x%02x; the rest are dropped",
                     kGLMaxVerts, (unsigned)_PrimType);
        _GLWarnedDrop = true;
        return false;
    }
    sendPrimitive(send);
    unsigned to = keepFirst ? 1 : 0;
    // Copying upwards is sound because the target always lies below the source.
    for (unsigned i = keepFrom; i < kGLMaxVerts; ++i)
        moveVertex(i, to++);
    _NumVerts = to;
    return true;
}

} // namespace

bool _GLWarnedDrop = false;

unsigned char glColorByte(float v)
{
    return toGXByte(v);
}

void glBegin(int primType)
{
    // Vertices left from a glBegin without a glEnd are discarded here.
    _PrimType = primType;
    _NumVerts = 0;
}

void glEnd()
{
    sendPrimitive(_NumVerts);
    _PrimType = 0;
}

void glColor4ub(unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    _CC[0] = r;
    _CC[1] = g;
    _CC[2] = b;
    _CC[3] = a;
}

void glColor3ubv(const unsigned char* rgb)
{
    glColor4ub(rgb[0], rgb[1], rgb[2], 255);
}

void glColor3f(float r, float g, float b)
{
    glColor4ub(glColorByte(r), glColorByte(g), glColorByte(b), 255);
}

void glColor3fv(const float* rgb)
{
    glColor3f(rgb[0], rgb[1], rgb[2]);
}

void glColor4f(float r, float g, float b, float a)
{
    glColor4ub(glColorByte(r), glColorByte(g), glColorByte(b), glColorByte(a));
}

void glTexCoord2f(float s, float t)
{
    _CT = ePoint2(s, t);
}

void glVertex3f(float x, float y, float z)
{
    // The cut waits for vertex 257, so a primitive of exactly 256 still goes out whole from glEnd.
    // After a refusal the buffer stays full and each further vertex is dropped.
    if (_NumVerts == kGLMaxVerts && !makeRoom())
        return;
    const unsigned i = _NumVerts++;
    _Points[i] = ePoint3(x, y, z);
    _Normals[i] = _CN;
    std::memcpy(_Colors[i], _CC, 4);
    _TexCoords[i] = _CT;
}

void glVertex3fv(const float* xyz)
{
    glVertex3f(xyz[0], xyz[1], xyz[2]);
}
