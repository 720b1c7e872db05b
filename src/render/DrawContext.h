// The draw context: the drawing state handed from node to node while one
// frame is drawn. One instance is current. DrawContext.cpp holds the
// console-independent half (frames, culling, transform and environment
// bookkeeping, statistics); gcn/backend.cpp the console half (materials,
// lighting states, fog, texture and position matrices, the 2D mode).
#pragma once

#include "core/Point.h"
#include "core/lang.h"
#include "render/FogEnv.h"
#include "render/Material.h"
#include "render/MatrixStack.h"
#include "scene/Transform.h"

class eEnvironment;
class eObserver;
class eScene;

// Entries of the draw context's frame statistics.
enum { STAT_OPAQUE_TRIS = 0, STAT_BLENDED_TRIS = 1, STAT_INDICES = 2, STAT_VERTICES = 3 };

class eDrawContext : public eRefCounter {
public:
    static eDrawContext* _Current;

    // Position-matrix loads by syncTransform this frame.
    int matrixLoads = 0;
    // setMaterial calls ("mtl chgs") and those that changed the binding
    // ("active mtl chgs") this frame.
    int materialRequests = 0;
    int materialChanges = 0;
    int frameCounter = 0;

    // What the console holds. A weak link: it reads null once the material
    // dies, so that another made at its address can never pass for the bound
    // one, and a material kept inside another object (a full-screen pass's)
    // may die while bound without the context touching it afterwards.
    eWeakRef<eMaterial> boundMaterial;
    int boundPass = 0;
    // The bound texture; null when the bound pass has none. textureKnown
    // false: nothing known is bound, the next setMaterial binds again.
    eRef<eTexture> boundTexture;
    bool textureKnown = false;
    // Effective material flags of the last binding (two-sided 1, the
    // transparency field 6, alpha test 8, no texture 16).
    unsigned boundFlags = 0x30;
    float alphaRef = -1.0f;
    eRef<eMaterialState> boundState;
    bool zWrite = true;
    // Wanted for the current transform: 0 none, 1 front, 2 back.
    int cullMode = 1;

    // The transform being drawn, and the one whose matrices the console holds.
    eTransform* currentTransform = nullptr;
    eRef<eTransform> loadedTransform;
    eEnvironment* currentEnvironment = nullptr;
    // The scene whose batched meshes are being drawn; set by their flush.
    eWeakRef<eScene> scene;
    eRef<eFogEnv> boundFog;

    // Frustum class of the subtree being drawn: 0x40 wholly inside, so
    // children are not tested again.
    unsigned clipState = 0xC0;
    // Set by beginFrame, null outside a frame.
    eObserver* observer = nullptr;
    // A node is drawn only when its flags hold every bit of the mask.
    unsigned drawMask = 0x30000000;
    // The scene time in 1/30 s; texture transforms and evaluators use it.
    float time = 0.0f;
    eRef<eTexTransform> texTransform;
    // Always empty: nothing queues multi-matrix batches.
    int multiMatrixCount = 0;
    eMatrixStack matrixStack;

    // Counters that mesh and particle drawing add to (STAT_*).
    int frameStats[8] = {};
    // The second makes the scene's draw pass draw pivot markers.
    bool debugSwitches[3] = {};
    int moreStats[4] = {};
    int visibleObjects = 0;

    eDrawContext();
    ~eDrawContext() override;
    eDrawContext(const eDrawContext&) = delete;
    eDrawContext& operator=(const eDrawContext&) = delete;

    // ---- frames and culling
    void beginFrame(eObserver* observer);
    void endFrame();
    // Frustum class of a bound in the space of the stack's top: 0 outside
    // (or empty), 64 inside, 128 or 192 crossing.
    virtual unsigned vfSphereCull(const eSphere& sphere);
    virtual unsigned vfBoxCull(const eBox3& box);

    void pushTransform(eTransform*& saved) { saved = currentTransform; }
    void popTransform(eTransform* transform) { currentTransform = transform; }
    void pushEnvironment(eEnvironment*& saved) { saved = currentEnvironment; }
    void popEnvironment(eEnvironment* environment) { currentEnvironment = environment; }
    void dirtyTransform();
    void setCullFace(int mode);
    void syncClipping() {}
    void disableTexture();
    bool isA3DEnabled() const;
    void beginAmbient();
    void endAmbient() {}
    void flushMultiMatrix(eEnvironment*) {}
    void printStats();

    // ---- the console half
    void setGlobalAmbient(const ePoint4& ambient);
    void setMaterial(eMaterial* material, int pass);
    void setMaterialState(eMaterialState* state);
    void setFogEnv(eFogEnv* fog);
    void setTexTransform(eTexTransform* transform);
    void syncTransform();
    void beginOrtho2D(float left, float right, float bottom, float top);
    void endOrtho2D();
    void setTexParameters(int) {}
    void drawTextureCache() {}
};

// Per-frame counters, zeroed by beginFrame.
extern int eDrawContext_numTextureBinds;
extern int eDrawContext_numPlaneXforms;
extern int numTraversedEnvironments;
extern int numProcessedLights;
extern int numProcessedFogs;
extern int numVFSphCulls;
extern int numVFBoxCulls;
extern int numMultiLoadXform;
extern int numLoadTransforms;
extern int numMultTransforms;

// The opacity in force, which a node's alpha multiplies while it draws.
extern float eDrawContext_opacity;

// The console half's opacity switch (clamped to 0..1).
void ets_setOpacity(float opacity, eDrawContext* dc);
