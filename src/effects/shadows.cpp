/*
 * Casts shadows by counting volume faces in the frame buffer's alpha and then darkening what the
 * count marks. Each caster gadget registers with the one current manager, which configure places
 * in the tree ahead of the casters' branches. The manager opens the pass, lets each caster draw
 * its volume and closes the pass. The opening node sets the GX state and writes viewLightPos,
 * which the volumes and the casters' visibility test read, so the order open, draw, close must
 * hold. Mesh volumes are built in eye space on the CPU, extruded away from a fixed light.
 */
#include "effects/shadows.h"

#include "core/Cloner.h"
#include "core/Logf.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "render/DrawContext.h"
#include "render/Environment.h"
#include "render/Material.h"
#include "render/Observer.h"
#include "render/PhyTriMesh.h"
#include "render/TriMesh.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/NodeRef.h"
#include "render/gcn/backend.h"
#include "render/gcn/gl.h"
#include "gx/gx.h"
#include "mtx/mtx.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// Debug switches read as key toggles. The first and third hide the caps, the second the sides,
// KEY_ALL_EDGES extrudes each lit triangle on its own, and KEY_VIEW steps through four views: 0
// and 1 draw normally, 2 shows the open edges, 3 the outline edges as lines.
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

// Position goes first and colour second, as setVolumeVertexFormat declares them. Red, green and
// blue have no effect because the pass turns colour writes off; only the alpha of 4 counts.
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
    // For the corners (0,0,0), (1,0,0), (0,1,0) the normal is +z, and a light at (0,0,5) gives a
    // dot product of 5: lit. A triangle without area gives 0 and counts as turned away.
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

// Edge k runs from corner k to corner (k + 1) % 3. The result is the triangle on its other side,
// or the triangle's own index where the edge is open.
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
    // Whatever the context still has queued must go out before the states change, or it would be
    // drawn with the pass's settings.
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
        // From here to the closing node only alpha is written. Depth is tested but not written, so
        // volumes leave the scene's depth as it was and do not hide each other.
        GXSetColorUpdate(GX_FALSE);
        GXSetAlphaUpdate(GX_TRUE);
        GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
        GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY);
        GXSetCullMode(GX_CULL_BACK);
        setVolumeVertexFormat();
        // The bottom of the stack is the view matrix, so the light is turned into eye space once
        // and serves every volume of the pass.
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
        // The source factor is zero, so the strip's own colour never shows. An alpha of 128 leaves
        // 1 - 128/255, about 0.5, of the colour; an alpha of 0 leaves all of it.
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
    // Passing 2 first makes the 1 a change of mode for the context, so it reaches the hardware
    // even when the context already held 1.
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
    // Front faces add, back faces subtract, and the depth test drops the faces behind the visible
    // surface. For a surface inside the volume only the front face passes: +4. Behind the whole
    // volume both pass: +4 - 4 = 0. In front of it neither does. Adding goes first because a
    // subtraction stops at 0 and would lose its step.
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
    // Zigzags between the two ends of a convex outline. Four points give 3, 0, 2, 1 without flip
    // and 0, 3, 1, 2 with it, which reverses the winding so that a top and a bottom cap face
    // opposite ways. A count of 0 sends no vertex.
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
    // Point 16 falls on point 0 again and closes the side strip; the caps take only the first 16
    // points, so none comes twice.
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
    // Without a mesh or a geo set no volume data is built, and drawShadowVolume then returns at
    // once. The array built here belongs to this object and goes with its destructor.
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
    // The modifier brings the positions up to date once for both the adding and the subtracting
    // draw. The identity is loaded because processTriangles already transforms the vertices into
    // eye space.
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
    // Marks the context's transform as stale, so that the identity loaded by preDrawShadowVolume
    // does not stay in force for the next object.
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
    // Follows the ray p + d * t that leads from p away from the light and cuts it to the part
    // inside all six planes. The far point defaults to t = 4. With the light at z 10, p at z 0 and
    // the plane (0, 0, 1, 25), dist is 25 and den -10, so t is 2.5 and the far end lies at z -25.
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
            // p is outside this plane and the ray does not turn inward, so no part of it can be
            // seen. On false the output points may be half written.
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
    // facing is 0 for a triangle turned to the light and 1 for one turned away; it is valid only
    // for the indices the main loop has passed.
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
        // Stored before the clip test can skip the triangle, because later neighbours read it to
        // find the outline.
        r.facing = lit ? 0 : 1;
        if (!clipEdge(nearP[0], farP[0], P[0], viewLightPos) || !clipEdge(nearP[1], farP[1], P[1], viewLightPos) ||
            !clipEdge(nearP[2], farP[2], P[2], viewLightPos))
            continue;
        // GX takes clockwise as the front. The near cap runs 2, 1, 0 to face the light and the far
        // cap 0, 1, 2 to face away, so both look outward from the volume.
        if (lit && nearCaps)
            strip3(nearP[2], nearP[1], nearP[0]);
        if (sides) {
            for (int k = 0; k < 3; ++k) {
                const int a = across(r, k), k1 = (k + 1) % 3;
                // A lit triangle gives a side to an open edge. A shared edge gives one when its
                // two triangles face different ways, and just once, at the higher index: if 2 is
                // lit and 5 is not, triangle 2 skips the edge since 5 > 2, and triangle 5 draws
                // it.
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
                    // Neighbours run along a shared edge in opposite directions. Swapping the ends
                    // gives the side the winding the lit neighbour would have given it.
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
    // Takes one triangle at a time with no knowledge of its neighbours, so each lit one becomes a
    // closed prism. The sides that two lit neighbours share face opposite ways and cancel in the
    // count.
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
    // Ends a batch that was left part full. After exactly 256 edges the second batch has closed
    // itself, inBatch is 0 and no primitive is open.
    if (inBatch)
        glEnd();
}

// ---- the manager and its casters

E_REGISTER_CLASS(eShadowManager, 0x54ad0307, eNode, &eShadowManager::handler)
E_REGISTER_CLASS(eShadowCaster, 0x54ad0300, Gadget, &eShadowCaster::handler)

static GadgetMembers shadowCasterMembers(
    &eShadowCaster::_TypeInfo,
    {
        gadgetMember<&eShadowCaster::hideMesh>(eShadowCaster::HIDE_MESH_KEY),
        gadgetMember<&eShadowCaster::mesh>(eShadowCaster::MESH_KEY),
        gadgetMember<&eShadowCaster::sbOffsetX>(eShadowCaster::SB_OFFSET_X_KEY),
        gadgetMember<&eShadowCaster::sbOffsetY>(eShadowCaster::SB_OFFSET_Y_KEY),
        gadgetMember<&eShadowCaster::sbOffsetZ>(eShadowCaster::SB_OFFSET_Z_KEY),
        gadgetMember<&eShadowCaster::sbRadius>(eShadowCaster::SB_RADIUS_KEY),
        gadgetMember<&eShadowCaster::secondSphereDist>(eShadowCaster::SECOND_SPHERE_DIST_KEY),
        gadgetMember<&eShadowCaster::numSimpleVerts>(eShadowCaster::NUM_SIMPLE_VERTS_KEY),
        gadgetMember<&eShadowCaster::simpleRadius>(eShadowCaster::SIMPLE_RADIUS_KEY),
        gadgetMember<&eShadowCaster::simpleOffset>(eShadowCaster::SIMPLE_OFFSET_KEY),
    });

// The manager that casters register with. The constructor sets it, so a newer manager takes over,
// and the destructor clears it only if it still points to the object being destroyed.
eShadowManager* eShadowManager::_Current = nullptr;
bool eShadowManager::_NoSV = false;

namespace {

constexpr unsigned kNoCollision = 0x00FF;

// The lowest entry of pending that is actor, or -1.
int findPending(const eArray<eRef<Actor>>& pending, const Actor* actor)
{
    for (int i = 0; i < pending.count; ++i)
        if (pending[i] == actor)
            return i;
    return -1;
}

// Removes entry i; the last entry moves into its place.
void removePending(eArray<eRef<Actor>>& pending, int i)
{
    const int last = pending.count - 1;
    if (i != last)
        pending[i] = pending[last];
    pending[last] = nullptr;
    pending.count = last;
}

// Moves node under parent at index (-1: the end), keeping it alive between.
void moveChild(eGroup* parent, eNode* node, int index)
{
    // index counts positions after the detach. Within one parent the later children have by then
    // moved down one place.
    eRef<eNode> keep(node);
    if (eGroup* from = node->getParent())
        from->detachChild(node);
    parent->attachChild(node, index);
}

bool isVisibilitySet(const eNode* node)
{
    const char* name = *node->getName();
    return std::strncmp(name, "VS-", 3) == 0 || std::strncmp(name, "#vs", 3) == 0;
}

} // namespace

// ---- eShadowManager

eShadowManager::eShadowManager()
{
    setName("$ShadowManager");
    flags |= NODE_PASS1 | NODE_NO_VFC;
    _Current = this;
}

eShadowManager::~eShadowManager()
{
    if (_Current == this)
        _Current = nullptr;
    casters.create(0, 0);
    beginPass = nullptr;
    endPass = nullptr;
}

void eShadowManager::addCaster(eShadowCaster* caster)
{
    // The constructor stores the new manager in _Current, so the add below finds it. A caster
    // added twice is listed twice; removeCaster takes out one entry per call.
    if (!_Current)
        new eShadowManager;
    _Current->casters.add(eRef<eShadowCaster>(caster));
}

void eShadowManager::removeCaster(eShadowCaster* caster)
{
    eShadowManager* m = _Current;
    if (!m)
        return;
    for (int i = 0; i < m->casters.count; ++i) {
        if (m->casters[i] != caster)
            continue;
        // The later entries move down one place.
        eRef<eShadowCaster> keep(caster);
        // The order of the others is kept, unlike in removePending: {A, B, C} without B becomes
        // {A, C}. keep holds the caster while its slot is overwritten.
        for (int j = i + 1; j < m->casters.count; ++j)
            m->casters[j - 1] = m->casters[j];
        m->casters[m->casters.count - 1] = nullptr;
        --m->casters.count;
        return;
    }
}

void eShadowManager::postBegin()
{
    if (_Current)
        _Current->configure();
}

int eShadowManager::childIndexCmp(const void* a, const void* b)
{
    const eNode* na = *static_cast<eNode* const*>(a);
    const eNode* nb = *static_cast<eNode* const*>(b);
    const int ia = na->getParent() ? na->getParent()->indexOfChild(const_cast<eNode*>(na)) : -1;
    const int ib = nb->getParent() ? nb->getParent()->indexOfChild(const_cast<eNode*>(nb)) : -1;
    return ia < ib ? -1 : ia > ib ? 1 : 0;
}

bool eShadowManager::searchCasters(eGroup* group, eArray<eRef<Actor>>& pending)
{
    for (int i = 0; i < group->getNumChildren(); ++i) {
        eNode* child = group->getIthChild(i);
        if (child->instanceOf(&Actor::_TypeInfo) && findPending(pending, static_cast<Actor*>(child)) >= 0)
            return true;
        if (child->instanceOf(&eGroup::_TypeInfo) && searchCasters(static_cast<eGroup*>(child), pending))
            return true;
    }
    return false;
}

eGroup* eShadowManager::cloneGroup(eGroup* source, Actor* caster)
{
    // Copies the group node itself without its children. The types are compared by exact id, so a
    // class derived from one of these counts as unknown and ends in the error.
    const unsigned uid = source->getType()->uid;
    eGroup* copy = nullptr;
    if (uid == eEnvironment::_TypeInfo.uid) {
        auto* from = static_cast<eEnvironment*>(source);
        auto* env = new eEnvironment(eString("UntitledEnvironment"));
        env->flags = (env->flags & ~eEnvironment::HAS_FOG) | (from->flags & eEnvironment::HAS_FOG);
        env->fog = from->fog;
        for (int i = 0; i < from->lights.count; ++i)
            env->lights.add(from->lights[i]);
        copy = env;
    } else if (uid == eGroup::_TypeInfo.uid) {
        copy = new eGroup(eString(""), nullptr);
    } else if (uid == eTransform::_TypeInfo.uid || uid == eProxy::_TypeInfo.uid) {
        auto* from = static_cast<eTransform*>(source);
        eTransform* t = nullptr;
        if (uid == eProxy::_TypeInfo.uid) {
            auto* proxy = static_cast<eProxy*>(source);
            auto* p = new eProxy(eString(""), nullptr, proxy->targetName, proxy->category);
            p->flags |= eProxy::LOADED;
            t = p;
        } else {
            t = new eTransform(eString(""), nullptr);
        }
        // The copy gets the same local and world placement and the same controller, so children
        // moved to it stay where they were and keep moving with the original.
        t->local = from->local;
        t->dirtySphBound();
        t->world = from->world;
        t->ctrl = from->ctrl;
        copy = t;
    } else {
        const eString who = caster ? caster->getFullName() : eString("");
        const eString where = source->getFullName();
        errorf("self shadowing problem. actor: %s (node: %s %s).", *who, source->getType()->getName(), *where);
    }
    copy->setName(source->getName());
    copy->alpha = source->alpha;
    copy->visCtrl = source->visCtrl;
    constexpr unsigned kCopied = NODE_VISIBLE | NODE_ENABLED | NODE_UPDATABLE;
    copy->flags = (copy->flags & ~kCopied) | (source->flags & kCopied);
    copy->setNoCollisionFlags(source->noCollisionFlags);
    return copy;
}

void eShadowManager::collectCasters(Actor* caster, eGroup* group, eArray<eRef<Actor>>& pending, eNode* skip)
{
    // Splits group in two: apart from skip, the children with NODE_PASS1 that neither are nor
    // contain a pending caster move to a copy right behind it. configure calls this on each level
    // from the actor up to the root, so a copy with NODE_PASS1 made on one level can be moved
    // again on the next.
    const int start = group->getNumChildren();
    if (start == 0)
        return;
    // A child group may gain its copy right behind it during the scan.
    std::vector<char> marks(size_t(2 * start), 0);
    // Each child can gain at most one copy, so three children need six marks at most.
    const int room = 2 * start;
    for (int i = 0; i < group->getNumChildren() && i < room; ++i) {
        eNode* child = group->getIthChild(i);
        if (child == skip)
            continue;
        if (child->instanceOf(&Actor::_TypeInfo)) {
            // A pending actor found here needs no run of its own: removing it keeps configure from
            // handling the same branch twice.
            const int at = findPending(pending, static_cast<Actor*>(child));
            if (at >= 0)
                removePending(pending, at);
            else if (child->flags & NODE_PASS1)
                marks[i] = 1;
        } else if (child->instanceOf(&eGroup::_TypeInfo)) {
            if (searchCasters(static_cast<eGroup*>(child), pending))
                collectCasters(caster, static_cast<eGroup*>(child), pending, group);
            else if (child->flags & NODE_PASS1)
                marks[i] = 1;
        } else if (child->flags & NODE_PASS1) {
            marks[i] = 1;
        }
    }
    const int count = group->getNumChildren() < room ? group->getNumChildren() : room;
    int marked = 0;
    for (int i = 0; i < count; ++i)
        marked += marks[i];
    if (marked == 0 || marked == group->getNumChildren())
        return;

    eGroup* parent = group->getParent();
    if (!parent)
        return;
    eRef<eGroup> copy(cloneGroup(group, caster));
    parent->attachChild(copy, parent->indexOfChild(group) + 1);
    // Collected first: moving shifts the indices the marks refer to.
    eArray<eRef<eNode>> moving;
    for (int i = 0; i < count; ++i)
        if (marks[i])
            moving.add(eRef<eNode>(group->getIthChild(i)));
    for (eNode* child : moving)
        moveChild(copy, child, -1);
}

void eShadowManager::configure()
{
    eScene* scene = eScene::current();
    if (!scene)
        return;
    eGroup* root = scene;
    if (eNode* env = scene->getChild(eString("global_env")); env && env->instanceOf(&eGroup::_TypeInfo))
        root = static_cast<eGroup*>(env);

    eArray<eRef<Actor>> pending;
    for (eShadowCaster* caster : casters) {
        Actor* actor = caster->getOwner();
        if (!actor || findPending(pending, actor) >= 0)
            continue;
        // Cross-referenced actors keep their part of the tree as it is.
        Namespace* script = actor->getNamespace();
        if (script && script->getBoolProp("misc.xref", false))
            continue;
        pending.add(eRef<Actor>(actor));
    }

    if (pending.count > 0) {
        eArray<eRef<eNode>> tops;
        while (pending.count > 0) {
            eRef<Actor> actor = pending[0];
            removePending(pending, 0);
            eNode* up = actor;
            while (up != root && up->getParent())
                up = up->getParent();
            if (up != root) {
                const eString a = actor->getFullName();
                const eString r = root->getFullName();
                errorf("%s: shadow caster <%s> located outside hierarchy <%s>.", *getName(), *a, *r);
            }
            eNode* node = actor;
            eGroup* parent = actor->getParent();
            // Climbs one level per turn until node is a direct child of root. For an actor in B,
            // with B in A and A in root, it splits B around the actor, then A around B, and A is
            // the branch that gets moved.
            while (parent != root) {
                collectCasters(actor, parent, pending, node);
                node = parent;
                parent = parent->getParent();
            }
            bool known = false;
            for (eNode* top : tops)
                known = known || top == node;
            if (!known)
                tops.add(eRef<eNode>(node));
        }

        std::vector<eNode*> order;
        for (eNode* top : tops)
            order.push_back(top);
        std::qsort(order.data(), order.size(), sizeof(eNode*), &eShadowManager::childIndexCmp);

        const int n = int(order.size());
        const int last = root->indexOfChild(order.back());
        // Finds the last child behind the branches that has NODE_PASS1; k ends on last if there is
        // none. Take a, T1, b, T2, c, d, where T1 and T2 are branches and of c and d only c has
        // the flag: k stops at 4. T2 moves to 4 and T1 to 3, which gives a, b, c, T1, T2, d.
        int k = root->getNumChildren() - 1;
        while (k > last && !(root->getIthChild(k)->flags & NODE_PASS1))
            --k;
        const int k0 = k;
        if (k > last) {
            for (int i = n - 1; i >= 0; --i) {
                moveChild(root, order[i], k);
                --k;
            }
        } else {
            // The last branch stays where it is and the others close up in front of it: T1, a, T2
            // becomes a, T1, T2.
            for (int i = n - 2, at = last - 1; i >= 0; --i, --at)
                moveChild(root, order[i], at);
        }
        // The manager goes straight in front of the first branch: at 4 - 2 + 1 = 3 in the example
        // above, giving a, b, c, the manager, T1, T2, d. The casters thus follow their shadows in
        // the tree.
        root->attachChild(this, k0 - n + 1);

        // Made once and kept for later runs. innerDraw calls both passes directly, so they hang in
        // no group.
        if (!beginPass) {
            beginPass = new eShadowCtrl(true);
            beginPass->setName("bgnShadowPass");
            beginPass->flags |= NODE_PASS1;
        }
        if (!endPass) {
            endPass = new eShadowCtrl(false);
            endPass->setName("endShadowPass");
            endPass->flags |= NODE_PASS1;
        }
    }

    for (eShadowCaster* caster : casters) {
        Actor* actor = caster->getOwner();
        if (!actor || !actor->getParent())
            continue;
        // Climbs to the nearest visibility set above the actor, or to the topmost node if there is
        // none. draw shows the shadow only while that node is visible and enabled.
        eNode* node = actor->getParent();
        while (node->getParent() && !isVisibilitySet(node))
            node = node->getParent();
        caster->visibilityNode = node;
    }
}

void eShadowManager::innerDraw(eDrawContext* dc)
{
    if (_NoSV || casters.count == 0 || !beginPass || !endPass)
        return;
    beginPass->innerDraw(dc);
    // A caster's draw never changes the list, but hold them all the same.
    for (int i = 0; i < casters.count; ++i) {
        eRef<eShadowCaster> caster = casters[i];
        caster->draw(dc);
    }
    endPass->innerDraw(dc);
}

unsigned eShadowManager::vfCull(eDrawContext*)
{
    return 64;
}

int eShadowManager::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "parseOption") {
        const eString* option = optionOf(msg);
        if (option && *option == "-nosv") {
            _NoSV = true;
            return 1;
        }
    }
    return eNode::handler(self, msg);
}

// ---- eShadowCaster

eShadowCaster::eShadowCaster() = default;

eShadowCaster::~eShadowCaster()
{
    shadow = nullptr;
}

void eShadowCaster::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    visibilityNode = nullptr;
    eShadowManager::addCaster(this);
    shadow = nullptr;

    if (!mesh.isEmpty()) {
        NodeRefLinker linker;
        // The class filter makes the cast below valid. A mesh that is not found leads to the
        // simple shadow, as an empty name does.
        eNode* found = linker.link(eScene::current(), actor, name + ".mesh", mesh, &eTriMesh::_TypeInfo);
        if (found) {
            eRef<eTriMesh> m(static_cast<eTriMesh*>(found));
            // With hideMesh the scene's own mesh becomes the source of the volume and disappears;
            // otherwise a hidden copy does and the original stays in view.
            if (!hideMesh) {
                eCloner cloner(eCloner::CopyAll);
                eGeoSet* set = m->geoSet;
                // The copy is skinned by the very bones of the original.
                if (set && set->modifier && set->modifier->instanceOf(&ePhyTriMesh::_TypeInfo))
                    for (const ePhyBone& bone : static_cast<ePhyTriMesh*>(static_cast<eModifier*>(set->modifier))->bones)
                        if (bone.node)
                            cloner.addInstance(bone.node, bone.node);
                eRef<eTriMesh> copy(static_cast<eTriMesh*>(cloner.cloneObject(m)));
                // The volume rewrites its geo set for good: the visible mesh
                // must keep its own.
                if (copy->geoSet && copy->geoSet == m->geoSet)
                    copy->setGeoSet(static_cast<eGeoSet*>(cloner.cloneObject(copy->geoSet)));
                copy->setNoCollisionFlags(kNoCollision);
                if (eGroup* parent = m->getParent())
                    parent->attachChild(copy, parent->indexOfChild(m) + 1);
                copy->setName("#shadow caster");
                m = copy;
            }
            m->flags &= ~NODE_VISIBLE;
            shadow = new eShadowVolume(m);
            if (m->getName() == "pim / main")
                m->setName(eString("#") + m->getName());
        }
    }
    if (!shadow)
        makeSimpleShadow(actor);
}

void eShadowCaster::makeSimpleShadow(Actor* actor)
{
    // Builds a flat polygon as the shadow's source: at least three corners, simpleRadius from its
    // centre, simpleOffset up the actor's z axis. Its outer edges are all open, so each can give
    // the volume a side.
    const int n = numSimpleVerts < 3 ? 3 : numSimpleVerts;
    eGeoSet* set = new eGeoSet;
    set->setVertexCount(n);
    set->setNumTexCoordArrays(0);
    set->beginEdit(eGeoSet::POSITIONS);
    std::vector<ePoint3> p(n);
    for (int i = 0; i < n; ++i) {
        const float a = 2.0f * float(M_PI) * float(i) / float(n);
        p[i] = ePoint3(simpleRadius * std::cos(a), simpleRadius * std::sin(a), simpleOffset);
    }
    // One strip alternating between the two ends of the list.
    int lo = 0, hi = n - 1;
    for (int v = 0; v < n; ++v)
        set->positions[0]->data[v] = (v % 2 == 0) ? p[hi--] : p[lo++];
    set->stripLengths = new eGeoArray<unsigned short>(1);
    set->stripLengths->data[0] = (unsigned short)n;
    set->endEdit();

    eRef<eTriMesh> simple(new eTriMesh);
    simple->setName("$simpleShadow");
    simple->setGeoSet(set);
    simple->setNoCollisionFlags(kNoCollision);
    if (actor)
        actor->attachChild(simple, -1);
    shadow = new eShadowVolume(simple);
    simple->flags &= ~NODE_VISIBLE;
}

void eShadowCaster::end(Actor* actor, State* state)
{
    if (shadow) {
        // With hideMesh the volume uses the scene's own mesh, which must stay in the tree; a copy
        // made by begin is taken out again.
        if (!mesh.isEmpty() && shadow->mesh && !hideMesh) {
            eTriMesh* copy = shadow->mesh;
            if (eGroup* parent = copy->getParent())
                parent->detachChild(copy);
        }
        shadow = nullptr;
    }
    eShadowManager::removeCaster(this);
    Gadget::end(actor, state);
}

void eShadowCaster::restart()
{
    enabled = true;
}

bool eShadowCaster::isVisibleFrom(eDrawContext* dc) const
{
    const Actor* actor = owner;
    const eObserver* observer = dc->observer;
    if (!actor || !observer)
        return false;
    ePoint3 c;
    // The sphere's offset is given in the actor's space and turns with it. A sphere whose centre
    // lies nearer to the eye than twice its radius, 100 for a radius of 50, is refused.
    actor->world.toMatrix4().xform43(c, ePoint3(sbOffsetX, sbOffsetY, sbOffsetZ));
    const ePoint3 eye = observer->local.position;
    const ePoint3 toEye = c - eye;
    const float r2 = 2.0f * sbRadius;
    if (toEye.x * toEye.x + toEye.y * toEye.y + toEye.z * toEye.z < r2 * r2)
        return false;

    ePoint3 v;
    dc->matrixStack.getBottom()->xform43(v, c);
    const ePoint3 d = v - viewLightPos;
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const ePoint3 dir = len != 0.0f ? ePoint3(d.x / len, d.y / len, d.z / len) : d;
    // The second sphere lies further down the shadow and grows with the distance from the light:
    // for a caster 1000 units from it and a second distance of 200, a radius of 50 becomes 50 *
    // 1200 / 1000 = 60.
    const ePoint3 s = v + dir * secondSphereDist;
    // Without a distance from the light the second sphere is the first.
    const float secondRadius = len != 0.0f ? sbRadius * (len + secondSphereDist) / len : sbRadius;
    for (const ePoint4& pl : observer->planes) {
        const float d1 = pl.x * v.x + pl.y * v.y + pl.z * v.z + pl.w;
        const float d2 = pl.x * s.x + pl.y * s.y + pl.z * s.z + pl.w;
        // Both spheres must lie wholly outside the same plane; then the stretch of shadow between
        // them does too.
        if (d1 < -sbRadius && d2 < -secondRadius)
            return false;
    }
    return true;
}

void eShadowCaster::draw(eDrawContext* dc)
{
    const Actor* actor = owner;
    const eNode* gate = visibilityNode;
    constexpr unsigned kShown = NODE_ENABLED | NODE_VISIBLE;
    if (!shadow || !enabled || !actor || (actor->flags & kShown) != kShown || !gate || (gate->flags & kShown) != kShown)
        return;
    if (!isVisibleFrom(dc))
        return;
    shadow->innerDraw(dc);
}

int eShadowCaster::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("enableShadowCaster", nullptr);
            e->enumMsg("disableShadowCaster", nullptr);
            // The keys are the ones shadowCasterMembers binds to the fields, so a new property
            // needs an entry in both places.
            e->enumAutoBProp3("hideMesh", HIDE_MESH_KEY, false);
            e->enumAutoSProp3("mesh", MESH_KEY, "");
            e->enumAutoFProp3("sbOffsetX", SB_OFFSET_X_KEY, 0.0f);
            e->enumAutoFProp3("sbOffsetY", SB_OFFSET_Y_KEY, 50.0f);
            e->enumAutoFProp3("sbOffsetZ", SB_OFFSET_Z_KEY, 0.0f);
            e->enumAutoFProp3("sbRadius", SB_RADIUS_KEY, 50.0f);
            e->enumAutoFProp3("secondSphereDist", SECOND_SPHERE_DIST_KEY, 200.0f);
            e->enumAutoIProp3("numSimpleVerts", NUM_SIMPLE_VERTS_KEY, 12);
            e->enumAutoFProp3("simpleRadius", SIMPLE_RADIUS_KEY, 32.0f);
            e->enumAutoFProp3("simpleOffset", SIMPLE_OFFSET_KEY, 32.0f);
        }
        return eObject::handler(self, msg);
    }
    if (auto* c = dynamic_cast<eShadowCaster*>(self)) {
        if (msg->name == "enableShadowCaster") {
            c->enabled = true;
            return 1;
        }
        if (msg->name == "disableShadowCaster") {
            c->enabled = false;
            return 1;
        }
    }
    return eObject::handler(self, msg);
}
