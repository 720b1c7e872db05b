/*
 * Draws the active particles as camera-facing textured quads, sent straight to GX in batches.
 * Three parallel arrays hold the particles: positions carry the size in w, rotations a sine and
 * cosine in z and w, and colours the alpha in w. Corners are worked out on the CPU in world space
 * from the observer's axes, so only the view matrix is loaded. The render state changed for this
 * is put back at the end of the draw.
 */
#include "effects/particleGeometry.h"

#include "render/DrawContext.h"
#include "render/Material.h"
#include "render/Observer.h"
#include "render/gcn/backend.h"
#include "scene/XRef.h"

#include <cmath>

E_REGISTER_CLASS(eParticleGeometry, 0x333a7fd, eGeometry, &eNode::handler)

namespace {

// A colour channel as a byte: clamped to 0..1 (NaN as 0), times 255, truncated.
unsigned char channelByte(float v)
{
    const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    return static_cast<unsigned char>(c * 255.0f);
}

// The camera matrix of gcrb4: the observer's right axis in elements 0 to 2
// and its up axis in 4 to 6, from its local rotation; identity elsewhere.
eMatrix4 cameraAxes(const eObserver* observer)
{
    // Without an observer the identity rotation gives (1, 0, 0) and (0, 1, 0) as the axes.
    const eQuat q = observer ? observer->local.rotation : eQuat::identityQuat;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    eMatrix4 m = {};
    m.m[0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    m.m[1] = 2.0f * x * y - 2.0f * z * w;
    m.m[2] = 2.0f * x * z + 2.0f * y * w;
    m.m[4] = 2.0f * x * y + 2.0f * z * w;
    m.m[5] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    m.m[6] = 2.0f * y * z - 2.0f * x * w;
    m.m[10] = 1.0f;
    m.m[15] = 1.0f;
    return m;
}

void loadViewMatrix(eDrawContext* dc)
{
    const eMatrix4& view = *dc->matrixStack.getBottom();
    Mtx out;
    // GX wants three rows of four with the translation in the last column, while the source keeps
    // it in elements 12 to 14; out[0][3], for instance, comes from m[12].
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] = view.m[4 * j + i];
    GXLoadPosMtxImm(out, GX_PNMTX0);
}

void particleVertexFormat()
{
    GXClearVtxDesc();
    // Direct attributes travel inline with each vertex, so the draw loop has to send position,
    // colour and texture coordinate in just this order and format.
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
}

} // namespace

void gcrb4(ePoint3* corners, float size, float s, float c, const ePoint3& centre, const eMatrix4& m)
{
    const ePoint3 r(m.m[0], m.m[1], m.m[2]);
    const ePoint3 u(m.m[4], m.m[5], m.m[6]);
    const float a = s * size;
    const float b = c * size;
    // A and B are perpendicular edges of length size, so size is half the quad's side. With s = 0,
    // c = 1 and size 2, A is -2u and B is 2r: corner 0 lies up and left of the centre, and 1 to 3
    // follow by way of down-left, down-right and up-right.
    const ePoint3 A = r * a - u * b;
    const ePoint3 B = r * b + u * a;
    corners[0] = centre - A - B;
    corners[1] = centre + A - B;
    corners[2] = centre + A + B;
    corners[3] = centre - A + B;
}

eParticleGeometry::eParticleGeometry(eParticleGeometry& source, eCloner& cloner) : eGeometry(source, cloner) {}

eParticleGeometry::~eParticleGeometry() = default;

eObject* eParticleGeometry::clone(eCloner& cloner)
{
    return new eParticleGeometry(*this, cloner);
}

void eParticleGeometry::setTotalCount(int n)
{
    // The count is only lowered here; growing the arrays activates nothing.
    if (activeCount > n)
        activeCount = n;
    colors.resize(n);
    rotations.resize(n);
    positions.resize(n);
    // Every entry is reset, those of existing particles too. The rotation starts at sine 0 and
    // cosine 1, and size 0 keeps an entry from showing until it is filled.
    for (int i = 0; i < n; ++i) {
        colors[i] = ePoint4(0.0f, 0.0f, 1.0f, 1.0f);
        rotations[i] = ePoint4(0.0f, 0.0f, std::sin(0.0f), std::cos(0.0f));
        positions[i] = ePoint4(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void eParticleGeometry::innerDraw(eDrawContext* dc)
{
    // A subclass may have lowered the arrays below the active count.
    const int n = activeCount < positions.count ? activeCount : positions.count;
    if (n <= 0)
        return;

    eMaterial* m = material;
    dc->setMaterial(m, 0);
    const int mode = m ? m->transparencyMode() : eMaterial::TM_OPAQUE;
    const bool blended = mode == eMaterial::TM_BLEND || mode == eMaterial::TM_ADDITIVE;
    // Each quad counts as two triangles; a missing material counts as opaque.
    dc->frameStats[blended ? STAT_BLENDED_TRIS : STAT_OPAQUE_TRIS] += 2 * n;

    dc->setCullFace(1);
    loadViewMatrix(dc);
    const bool lit = _LightMask != 0;
    // Lighting is switched off for the particles and restored after the last batch, as is the
    // vertex alpha mode. An exit added in between has to undo both.
    if (lit)
        setColor0ChannelCtrl(0);
    ets_setVtxAlphaMode(true);

    const eObserver* observer = dc->observer;
    const eMatrix4 camera = cameraAxes(observer);
    const ePoint3 eye = observer ? observer->local.position : ePoint3(0.0f, 0.0f, 0.0f);
    const ePoint3 dir = observer ? observer->direction : ePoint3(0.0f, 1.0f, 0.0f);
    const bool nearFade = (flags & NODE_PARTICLE_NEAR_FADE) != 0;

    // Inside an instance of a shared scene the particles follow its placement.
    const eMatrix4* instance = _currentWorldMatrix;
    // The length of the matrix's first axis, which is exact when the instance is scaled uniformly.
    const float instanceScale =
        instance ? std::sqrt(instance->m[0] * instance->m[0] + instance->m[1] * instance->m[1] +
                             instance->m[2] * instance->m[2])
                 : 1.0f;

    particleVertexFormat();
    static const float texS[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    static const float texT[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    for (int first = 0; first < n; first += kParticleQuadsPerBatch) {
        // The last batch takes the remainder. GXBegin gets a 16-bit vertex count, so a batch may
        // hold at most 16383 quads.
        const int quads = n - first < kParticleQuadsPerBatch ? n - first : kParticleQuadsPerBatch;
        GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<u16>(4 * quads));
        for (int i = first; i < first + quads; ++i) {
            const ePoint4& p = positions[i];
            ePoint3 centre(p.x, p.y, p.z);
            float size = p.w;
            if (instance) {
                const ePoint3 local = centre;
                // Moves the centre only: the quad still faces the camera, whatever the instance's
                // rotation.
                instance->xform43(centre, local);
                size *= instanceScale;
            }
            ePoint3 corners[4];
            gcrb4(corners, size, rotations[i].z, rotations[i].w, centre, camera);

            const ePoint4& colour = colors[i];
            float alpha = colour.w;
            if (nearFade) {
                // Distance along the view direction, negative behind the eye. Alpha is untouched
                // from 700 on, halved at 550 and 0 at 400 or nearer.
                const float depth = dir * (centre - eye);
                if (depth < 700.0f) {
                    const float k = (depth - 400.0f) / 300.0f;
                    if (k <= 0.0f) {
                        // The quad shrinks to a point but still sends its four vertices, because
                        // GXBegin has already announced them.
                        corners[1] = corners[2] = corners[3] = corners[0];
                        alpha = 0.0f;
                    } else {
                        alpha = k * colour.w;
                    }
                }
            }
            const unsigned char r = channelByte(colour.x);
            const unsigned char g = channelByte(colour.y);
            const unsigned char b = channelByte(colour.z);
            const unsigned char a = channelByte(alpha);
            for (int v = 0; v < 4; ++v) {
                GXPosition3f32(corners[v].x, corners[v].y, corners[v].z);
                GXColor4u8(r, g, b, a);
                GXTexCoord2f32(texS[v], texT[v]);
            }
        }
        GXEnd();
    }

    if (lit)
        setColor0ChannelCtrl(_LightMask);
    // The position matrix was loaded directly into GX, so the context is told that its own
    // transform has to be set again.
    dc->dirtyTransform();
    ets_setVtxAlphaMode(false);
}
