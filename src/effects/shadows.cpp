#include "effects/shadows.h"

#include "core/CallLog.h"
#include "core/Logf.h"
#include "core/debugKeys.h"
#include "render/DrawContext.h"
#include "render/Material.h"
#include "render/Observer.h"
#include "render/gcn/backend.h"
#include "render/gcn/gl.h"
#include "gx/gx.h"
#include "mtx/mtx.h"

#include <cmath>

E_REGISTER_CLASS(eShadowCtrl, 0x38ad0303, eNode, &eNode::handler)
E_REGISTER_CLASS(eSimpleShadow, 0x38ad0301, eNode, &eNode::handler)
E_REGISTER_CLASS(eShadowVolume, 0x38ad0302, eSimpleShadow, &eNode::handler)

bool eShadowCtrl::_WasBegin = false;
unsigned char eSimpleShadow::_ShadowCount = 0;
ePoint3 viewLightPos(0.0f, 0.0f, 0.0f);
int _EdgeCount = 0;

namespace {

// High above the level on the vertical axis.
const ePoint3 kLightWorld(0.0f, 0.0f, 160000.0f);
// Each face a volume draws moves the alpha one step of the 6-bit buffer.
constexpr unsigned char kStep = 4;
// Open edges per immediate primitive: two end points each fill the 256.
constexpr int kBoundaryBatch = kGLMaxVerts / 2;

enum : int { KEY_NEAR_CAPS = 't', KEY_SIDES = 'l', KEY_FAR_CAPS = 'b', KEY_ALL_EDGES = 'n', KEY_VIEW = 'Q' };

// Position and colour, both sent directly, in format 0.
void setVolumeVertexFormat()
{
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
}

void stripVertex(const ePoint3& p)
{
    GXPosition3f32(p.x, p.y, p.z);
    GXColor4u8(kStep, kStep, kStep, kStep);
}

void strip3(const ePoint3& a, const ePoint3& b, const ePoint3& c)
{
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 3);
    stripVertex(a);
    stripVertex(b);
    stripVertex(c);
    GXEnd();
}

void strip4(const ePoint3& a, const ePoint3& b, const ePoint3& c, const ePoint3& d)
{
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 4);
    stripVertex(a);
    stripVertex(b);
    stripVertex(c);
    stripVertex(d);
    GXEnd();
}

// The strip over the whole 2D drawing space. Its depth is the nearest the
// 2D space has, so that the LEQUAL test lets it reach every pixel however
// near the scene comes.
void fullScreenStrip()
{
    constexpr float z = 1.0f;
    glBegin(GX_TRIANGLESTRIP);
    glVertex3f(0.0f, 0.0f, z);
    glVertex3f(1.0f, 0.0f, z);
    glVertex3f(0.0f, 1.0f, z);
    glVertex3f(1.0f, 1.0f, z);
    glEnd();
}

ePoint3 cross(const ePoint3& a, const ePoint3& b)
{
    return ePoint3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float dot(const ePoint3& a, const ePoint3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// An eye-space triangle faces the light when the light lies on the side of
// its normal, seen from its centroid.
bool facesLight(const ePoint3 (&P)[3])
{
    const ePoint3 c = (P[0] + P[1] + P[2]) * 0.33333334f;
    return dot(viewLightPos - c, cross(P[1] - P[0], P[2] - P[0])) > 0.0f;
}

void immediateTri(const ePoint3& a, const ePoint3& b, const ePoint3& c)
{
    glBegin(GX_TRIANGLESTRIP);
    glVertex3fv(&a.x);
    glVertex3fv(&b.x);
    glVertex3fv(&c.x);
    glEnd();
}

int corner(const ShadowTri& r, int k)
{
    return k == 0 ? r.corner0 : k == 1 ? r.corner1 : r.corner2;
}

int across(const ShadowTri& r, int k)
{
    return k == 0 ? r.across0 : k == 1 ? r.across1 : r.across2;
}

} // namespace

// ---- opening and closing the pass

eShadowCtrl::eShadowCtrl(bool begin) : isBegin(begin)
{
    if (begin) {
        material = new eMaterial;
        material->flags = static_cast<uint8_t>(eMaterial::TM_ADDITIVE << 1);
    }
}

void eShadowCtrl::recomputeSphBound()
{
    setSphBound(eSphere(ePoint3(0.0f, 0.0f, 0.0f), 1000000.0f));
}

void eShadowCtrl::innerDraw(eDrawContext* dc)
{
    eNode::innerDraw(dc);
    dc->flushMultiMatrix(nullptr);
    if (isBegin) {
        if (_WasBegin)
            errorf("no endShadowPass.");
        _WasBegin = true;
        ets_setVtxAlphaMode(true);
        dc->setMaterial(material, 0);
        GXSetNumTevStages(1);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
        GXSetColorUpdate(GX_FALSE);
        GXSetAlphaUpdate(GX_TRUE);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY);
        GXSetCullMode(GX_CULL_BACK);
        setVolumeVertexFormat();
        dc->matrixStack.getBottom()->xform43(viewLightPos, kLightWorld);
        return;
    }

    if (!_WasBegin)
        errorf("no beginShadowPass.");
    _WasBegin = false;
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY);
    dc->setMaterial(nullptr, 0);
    if (eSimpleShadow::_ShadowCount) {
        eSimpleShadow::_ShadowCount = 0;
        dc->beginOrtho2D(0.0f, 1.0f, 0.0f, 1.0f);
        dc->setMaterial(nullptr, 0);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
        GXSetCullMode(GX_CULL_NONE);
        // Colour writes are still off: the alpha keeps its top bit or becomes 0.
        GXSetBlendMode(GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_AND);
        glColor4ub(0, 0, 0, 128);
        fullScreenStrip();
        // Colour times one minus alpha: about halved under a volume.
        GXSetColorUpdate(GX_TRUE);
        GXSetAlphaUpdate(GX_FALSE);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_ZERO, GX_BL_INVDSTALPHA, GX_LO_AND);
        glColor4ub(0, 0, 0, 0);
        fullScreenStrip();
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
        dc->endOrtho2D();
    } else {
        GXSetColorUpdate(GX_TRUE);
        GXSetAlphaUpdate(GX_FALSE);
    }
    ets_setVtxAlphaMode(false);
    // The debug line ("_EdgeCount = %i / %s / Q = %i") prints nothing here.
    // The context may remember another mode than the hardware holds.
    dc->setCullFace(2);
    dc->setCullFace(1);
}

// ---- one volume in both blends

eSimpleShadow::eSimpleShadow()
{
    name = "SimpleShadow";
    flags |= NODE_PASS1;
}

void eSimpleShadow::recomputeSphBound()
{
    setSphBound(eSphere(ePoint3(0.0f, 0.0f, 0.0f), 1000000.0f));
}

void eSimpleShadow::innerDraw(eDrawContext* dc)
{
    eNode::innerDraw(dc);
    _ShadowCount = 1;
    dc->syncTransform();
    preDrawShadowVolume(dc);
    GXSetCullMode(GX_CULL_BACK);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY);
    drawShadowVolume(dc);
    GXSetCullMode(GX_CULL_FRONT);
    GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY);
    drawShadowVolume(dc);
    postDrawShadowVolume(dc);
}

void eSimpleShadow::drawCap(ePoint3* p, int count, bool flip)
{
    glBegin(GX_TRIANGLESTRIP);
    int lo = 0, hi = count - 1;
    bool low = flip;
    while (lo <= hi) {
        glVertex3f(low ? p[lo].x : p[hi].x, low ? p[lo].y : p[hi].y, low ? p[lo].z : p[hi].z);
        if (low)
            ++lo;
        else
            --hi;
        low = !low;
    }
    glEnd();
}

void eSimpleShadow::drawShadowVolume(eDrawContext*)
{
    ePoint3 top[17], bottom[17];
    for (int i = 0; i <= 16; ++i) {
        const float a = 6.2831855f * static_cast<float>(i) / 16.0f;
        const float c = std::cos(a), s = std::sin(a);
        top[i] = ePoint3(40.0f * c, 40.0f * s, 30.0f);
        bottom[i] = ePoint3(20.0f * c, 20.0f * s, -2500.0f);
    }
    // One step per face, as a mesh volume counts: the immediate colour left
    // by whatever drew last would count 0 or saturate.
    glColor4ub(kStep, kStep, kStep, kStep);
    drawCap(bottom, 16, false);
    glBegin(GX_TRIANGLESTRIP);
    for (int i = 0; i <= 16; ++i) {
        glVertex3f(bottom[i].x, bottom[i].y, bottom[i].z);
        glVertex3f(top[i].x, top[i].y, top[i].z);
    }
    glEnd();
    drawCap(top, 16, true);
}

// ---- the volume of a mesh

eShadowVolume::eShadowVolume()
{
    name = "ShadowVolume";
}

eShadowVolume::eShadowVolume(eTriMesh* m) : eShadowVolume()
{
    mesh = m;
    geoSet = m ? m->getGeoSet() : nullptr;
    if (geoSet) {
        numTris = geoSet->computeNumTris();
        volumeData = buildVolumeData(geoSet);
    }
}

eShadowVolume::~eShadowVolume()
{
    delete[] volumeData;
}

void eShadowVolume::recomputeSphBound()
{
    setSphBound(eSphere(ePoint3(0.0f, 0.0f, 0.0f), 1000000000.0f));
}

void eShadowVolume::preDrawShadowVolume(eDrawContext*)
{
    if (geoSet && geoSet->modifier)
        geoSet->modifier->evalState(geoSet);
    Mtx identity;
    PSMTXIdentity(identity);
    GXLoadPosMtxImm(identity, GX_PNMTX0);
}

void eShadowVolume::postDrawShadowVolume(eDrawContext* dc)
{
    if (geoSet && geoSet->modifier)
        geoSet->modifier->postDraw(geoSet);
    dc->dirtyTransform();
}

void eShadowVolume::drawShadowVolume(eDrawContext* dc)
{
    if (!mesh || !geoSet || !volumeData)
        return;
    eTransform* parent = mesh->getParentTransform();
    const eMatrix4 world = (parent ? parent->getWorldSRP() : eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f)).toMatrix4();
    modelView = *dc->matrixStack.getBottom() * world;
    frustum = dc->observer ? dc->observer->planes : nullptr;
    _EdgeCount = 0;
    const int view = egetKeyToggleCount(KEY_VIEW) % 4;
    if (view == 2)
        drawBoundary();
    else if (eisKeyToggled(KEY_ALL_EDGES))
        geoSet->processTriAction(this);
    else
        processTriangles();
}

bool eShadowVolume::clipEdge(ePoint3& nearOut, ePoint3& farOut, const ePoint3& p, const ePoint3& light)
{
    const ePoint3 d = p - light;
    nearOut = p;
    farOut = p + d * 4.0f;
    if (!frustum)
        return true;
    float tMin = 0.0f, tMax = 3.37e38f;
    for (int k = 0; k < 6; ++k) {
        const ePoint4& pl = frustum[k];
        const float dist = pl.x * p.x + pl.y * p.y + pl.z * p.z + pl.w;
        const float den = pl.x * d.x + pl.y * d.y + pl.z * d.z;
        if (dist < 0.0f) {
            if (den <= 0.0f)
                return false;
            const float t = -dist / den;
            if (t > tMin) {
                nearOut = p + d * t;
                tMin = t;
                if (t >= tMax)
                    return false;
            }
        } else if (den < 0.0f) {
            const float t = dist / -den;
            if (t < tMax) {
                farOut = p + d * t;
                tMax = t;
                if (tMin >= t)
                    return false;
            }
        }
    }
    return true;
}

void eShadowVolume::processTriangles()
{
    for (int i = 0; i < numTris; ++i)
        volumeData[i].facing = 0;
    const e3fXArray* positions = geoSet->positions[geoSet->currentBuffer];
    if (!positions)
        return;
    // A cone drawn before in the same pass left the immediate layer's format.
    setVolumeVertexFormat();
    const int view = egetKeyToggleCount(KEY_VIEW) % 4;
    const bool nearCaps = !eisKeyToggled(KEY_NEAR_CAPS) && view != 3;
    const bool farCaps = !eisKeyToggled(KEY_FAR_CAPS) && view != 3;
    const bool sides = !eisKeyToggled(KEY_SIDES);
    for (int i = 0; i < numTris; ++i) {
        ShadowTri& r = volumeData[i];
        ePoint3 P[3], nearP[3], farP[3];
        for (int k = 0; k < 3; ++k)
            modelView.xform43(P[k], positions->data[corner(r, k)]);
        const bool lit = facesLight(P);
        r.facing = lit ? 0 : 1;
        if (!clipEdge(nearP[0], farP[0], P[0], viewLightPos) || !clipEdge(nearP[1], farP[1], P[1], viewLightPos) ||
            !clipEdge(nearP[2], farP[2], P[2], viewLightPos))
            continue;
        if (lit && nearCaps)
            strip3(nearP[2], nearP[1], nearP[0]);
        if (sides) {
            for (int k = 0; k < 3; ++k) {
                const int a = across(r, k), k1 = (k + 1) % 3;
                const bool side = lit ? a == i || (a < i && volumeData[a].facing == 1)
                                      : a < i && volumeData[a].facing == 0;
                if (!side)
                    continue;
                ++_EdgeCount;
                if (view == 3) {
                    glBegin(GX_LINES);
                    glColor3f(1.0f, 1.0f, 1.0f);
                    glVertex3fv(&nearP[k].x);
                    glVertex3fv(&nearP[k1].x);
                    glEnd();
                    setVolumeVertexFormat();
                } else if (lit) {
                    strip4(farP[k], nearP[k], farP[k1], nearP[k1]);
                } else {
                    strip4(farP[k1], nearP[k1], farP[k], nearP[k]);
                }
            }
        }
        if (lit && farCaps)
            strip3(farP[0], farP[1], farP[2]);
    }
}

void eShadowVolume::process(eGeoSet*, const ePoint3& a, const ePoint3& b, const ePoint3& c)
{
    ePoint3 P[3], nearP[3], farP[3];
    modelView.xform43(P[0], a);
    modelView.xform43(P[1], b);
    modelView.xform43(P[2], c);
    if (!facesLight(P))
        return;
    for (int k = 0; k < 3; ++k)
        if (!clipEdge(nearP[k], farP[k], P[k], viewLightPos))
            return;
    glColor4ub(kStep, kStep, kStep, kStep);
    if (!eisKeyToggled(KEY_NEAR_CAPS))
        immediateTri(nearP[2], nearP[1], nearP[0]);
    if (!eisKeyToggled(KEY_SIDES)) {
        glBegin(GX_TRIANGLESTRIP);
        for (int k : {0, 1, 2, 0}) {
            glVertex3fv(&farP[k].x);
            glVertex3fv(&nearP[k].x);
        }
        glEnd();
        _EdgeCount += 3;
    }
    if (!eisKeyToggled(KEY_FAR_CAPS))
        immediateTri(farP[0], farP[1], farP[2]);
}

void eShadowVolume::drawBoundary()
{
    if (!geoSet || !volumeData)
        return;
    const e3fXArray* positions = geoSet->positions[geoSet->currentBuffer];
    if (!positions)
        return;
    // One primitive holds 256 vertices: the lines go in batches of 128.
    int inBatch = 0;
    glColor3f(1.0f, 1.0f, 1.0f);
    for (int i = 0; i < numTris; ++i) {
        const ShadowTri& r = volumeData[i];
        for (int k = 0; k < 3; ++k) {
            if (across(r, k) != i)
                continue;
            if (inBatch == 0)
                glBegin(GX_LINES);
            ePoint3 a, b;
            modelView.xform43(a, positions->data[corner(r, k)]);
            modelView.xform43(b, positions->data[corner(r, (k + 1) % 3)]);
            glVertex3fv(&a.x);
            glVertex3fv(&b.x);
            if (++inBatch == kBoundaryBatch) {
                glEnd();
                inBatch = 0;
            }
        }
    }
    if (inBatch)
        glEnd();
}

// ---- the manager

eShadowManager* eShadowManager::_Current = nullptr;

void eShadowManager::postBegin()
{
    recordCall("eShadowManager::postBegin");
}
