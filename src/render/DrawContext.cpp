/*
 * Resets the drawing state at the start of a frame, tests bounds against the observer's frustum
 * while nodes are drawn, and prints the frame's counters. beginFrame must come first: it starts
 * the matrix stack and sets the observer whose planes both cull tests read, and endFrame drops
 * that observer again. The cull tests bring a bound into the planes' space with the stack's top
 * matrix, so the node's matrix must already be on top. The remaining setters mostly update the
 * record of what the console holds.
 */
#include "render/DrawContext.h"

#include "platform/debugHooks.h"
#include "render/Environment.h"
#include "render/Observer.h"

#include "gx/gx.h"

#include <cmath>

eDrawContext* eDrawContext::_Current = nullptr;
float eDrawContext_opacity = 1.0f;
int eDrawContext_numTextureBinds, eDrawContext_numPlaneXforms, numTraversedEnvironments, numProcessedLights,
    numProcessedFogs, numVFSphCulls, numVFBoxCulls, numMultiLoadXform, numLoadTransforms, numMultTransforms;

// Bound-flag bit of a two-sided material: the console's cull mode then stays off.
static constexpr unsigned kTwoSided = 1;

eDrawContext::eDrawContext()
{
    // The context made last becomes the current one; the destructor clears the pointer only if no
    // later context has replaced it.
    _Current = this;
    setTexParameters(4);
}

eDrawContext::~eDrawContext()
{
    if (_Current == this)
        _Current = nullptr;
}

void eDrawContext::beginFrame(eObserver* frameObserver)
{
    matrixStack.begin();
    matrixStack.loadIdentity();
    ++frameCounter;
    clipState = 0xC0;
    drawMask = 0x30000000;
    setTexTransform(nullptr);
    setMaterial(nullptr, 0);
    observer = frameObserver;
    if (observer)
        observer->apply();
    currentTransform = nullptr;
    loadedTransform = nullptr;
    // Must follow setMaterial above, which settles boundFlags. With a two-sided material bound,
    // only the stored mode changes.
    if (cullMode != GX_CULL_FRONT) {
        if (!(boundFlags & kTwoSided))
            GXSetCullMode(GX_CULL_FRONT);
        cullMode = GX_CULL_FRONT;
    }
    // After the bindings above, so that they are not counted in the frame.
    for (int& s : frameStats)
        s = 0;
    for (int& s : moreStats)
        s = 0;
    visibleObjects = 0;
    materialRequests = materialChanges = matrixLoads = 0;
    eDrawContext_numTextureBinds = eDrawContext_numPlaneXforms = numTraversedEnvironments = numProcessedLights =
        numProcessedFogs = numVFSphCulls = numVFBoxCulls = numMultiLoadXform = numLoadTransforms =
            numMultTransforms = 0;
    // Cleared last, so the frame's first textured setMaterial binds again even if its texture is
    // the one already bound.
    textureKnown = false;
}

void eDrawContext::endFrame()
{
    flushMultiMatrix(nullptr);
    observer = nullptr;
    matrixStack.end();
}

// The top matrix applied to a point: x' = m0 x + m4 y + m8 z + m12 and so on.
static ePoint3 toEye(const float* m, const ePoint3& p)
{
    return ePoint3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                   m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

// Signed: positive in front of the plane. It is a true length only if the plane's normal has unit
// length, which the sphere test relies on; the box test needs just the sign.
static float distance(const ePoint4& plane, const ePoint3& p)
{
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

// With scale 2 and radius 1.5, r is 3. A plane distance of -4 gives 0 and one of 2 means crossing;
// then a guard plane distance of 2 gives 0xC0, while 5 or more from every guard plane gives 0x80.
unsigned eDrawContext::vfSphereCull(const eSphere& sphere)
{
    // -0.0 too: a node without a bound is never drawn through culling.
    if (std::signbit(sphere.radius))
        return 0;
    const ePoint3 c = toEye(matrixStack.getTop()->m, sphere.centre);
    const float r = std::fabs(matrixStack.getTopScale()) * sphere.radius;
    bool inside = true;
    for (const ePoint4& plane : observer->planes) {
        const float d = distance(plane, c);
        if (d < -r)
            return 0;
        if (d < r)
            inside = false;
    }
    if (inside)
        return 0x40;
    for (const ePoint4& plane : observer->guardPlanes)
        if (distance(plane, c) < r)
            return 0xC0;
    return 0x80;
}

unsigned eDrawContext::vfBoxCull(const eBox3& box)
{
    if (box.min.x > box.max.x)
        return 0;
    const float* m = matrixStack.getTop()->m;
    ePoint3 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = toEye(m, box.corner(i));
    unsigned crossing = 0;
    for (int i = 0; i < 6; ++i) {
        bool front = false, behind = false;
        for (int k = 0; k < 8 && !(front && behind); ++k) {
            if (distance(observer->planes[i], corners[k]) >= 0.0f)
                front = true;
            else
                behind = true;
        }
        // A box is rejected only when all eight corners lie behind one plane, so a box outside
        // near a frustum edge can still count as crossing.
        if (!front)
            return 0;
        if (behind)
            crossing |= 1u << i;
    }
    if (crossing == 0)
        return 0x40;
    // Bits 4 and 5 stand for the last two planes: straddling planes 0 and 4 gives 0x11, hence
    // 0xC0.
    if (crossing & 0x30)
        return 0xC0;
    // Only side planes crossed: the parent's class stands.
    return clipState;
}

void eDrawContext::dirtyTransform()
{
    loadedTransform = nullptr;
}

void eDrawContext::setCullFace(int mode)
{
    if (mode == cullMode)
        return;
    // A two-sided material keeps culling off; the next one-sided binding
    // sends the stored mode.
    if (!(boundFlags & kTwoSided))
        GXSetCullMode(GXCullMode(mode));
    cullMode = mode;
}

void eDrawContext::disableTexture()
{
    // Changes only the record; the console keeps its texture until the next binding.
    textureKnown = false;
    boundPass = -1;
}

bool eDrawContext::isA3DEnabled() const
{
    return boundState && boundState->a3d;
}

void eDrawContext::beginAmbient()
{
    setMaterial(nullptr, 0);
}

void eDrawContext::printStats()
{
    glePrintf(300, 40, " - %4i visible objects,  %4i texture binds, %4i mtl chgs, %i active mtl chgs, ",
              visibleObjects, eDrawContext_numTextureBinds, materialRequests, materialChanges);
    glePrintf(300, 60, " - %i loadXforms, %i multXforms, %i multi load xforms", numLoadTransforms,
              numMultTransforms, numMultiLoadXform);
    glePrintf(300, 80, " - %i traversed environments of %i total, %i lights, %i fogs", numTraversedEnvironments,
              eEnvironment::_InstanceCount, numProcessedLights, numProcessedFogs);
}
