// Shadows. The console has no stencil buffer, so shadow volumes are counted
// in the frame buffer's alpha: every frame starts with alpha 127 and the scene
// is drawn without alpha writes; inside the shadow pass only alpha is written,
// each volume twice without depth writes: its faces kept by back-face culling
// add 4, those kept by front-face culling subtract 4. A pixel inside one or
// more volumes ends at 128 or above; the closing node keeps that top bit and
// darkens the pixels that have it.
//
// eShadowCtrl opens and closes the pass, eSimpleShadow draws one volume in
// both blends (on its own a fixed cone), eShadowVolume builds each draw the
// volume of a triangle mesh: its silhouette seen from the light, extruded away
// from the light to the border of the view frustum, with caps. The shadow
// manager collects the casters and draws the pass.
#pragma once

#include "core/Matrix.h"
#include "core/Point.h"
#include "effects/buildVolumeData.h"
#include "render/GeoSet.h"
#include "render/TriMesh.h"
#include "scene/Node.h"

class eDrawContext;
class eMaterial;
class eTriMesh;

// Opens (isBegin) or closes the shadow pass; drawn by the manager, never
// through the tree.
class eShadowCtrl : public eNode {
    E_TYPE(eShadowCtrl)
public:
    bool isBegin = false;
    // Only the opening node has one: no texture, additive.
    eRef<eMaterial> material;

    // A pass is open.
    static bool _WasBegin;

    // Closing node without material (the type record's factory).
    eShadowCtrl() = default;
    // The opening node gets its material.
    explicit eShadowCtrl(bool begin);

    void innerDraw(eDrawContext* dc) override;
    // Centred at the origin, radius 1,000,000, whatever the content.
    void recomputeSphBound() override;
};

// The base of every volume: draws it twice, adding then subtracting alpha.
class eSimpleShadow : public eNode {
    E_TYPE(eSimpleShadow)
public:
    // Set whenever a volume is drawn; read and cleared by the closing node.
    static unsigned char _ShadowCount;

    // Named "SimpleShadow", drawn in pass 1.
    eSimpleShadow();
    ~eSimpleShadow() override = default;

    void innerDraw(eDrawContext* dc) override;
    // Centred at the origin, radius 1,000,000.
    void recomputeSphBound() override;

    // One convex polygon as a triangle strip alternating between the ends of
    // the list.
    virtual void drawCap(ePoint3* points, int count, bool flip);
    // The fixed cone, in the current model-view.
    virtual void drawShadowVolume(eDrawContext* dc);
    virtual void preDrawShadowVolume(eDrawContext*) {}
    virtual void postDrawShadowVolume(eDrawContext*) {}
};

// The volume of a triangle mesh, rebuilt at every draw in eye space.
class eShadowVolume : public eSimpleShadow, public eTriAction {
    E_TYPE(eShadowVolume)
public:
    // The mesh stays in the scene tree, hidden; held so that it outlives
    // the volume.
    eRef<eTriMesh> mesh;
    eRef<eGeoSet> geoSet;
    // Mesh space to eye space: p · modelView.
    eMatrix4 modelView;
    // One record per triangle of geoSet; owned.
    ShadowTri* volumeData = nullptr;
    int numTris = 0;

    // Without mesh: draws nothing (the type record's factory).
    eShadowVolume();
    // Named "ShadowVolume", drawn in pass 1; rewrites the mesh's geo set.
    explicit eShadowVolume(eTriMesh* mesh);
    ~eShadowVolume() override;
    eShadowVolume(const eShadowVolume&) = delete;
    eShadowVolume& operator=(const eShadowVolume&) = delete;

    // Radius 1,000,000,000.
    void recomputeSphBound() override;
    void drawShadowVolume(eDrawContext* dc) override;
    void preDrawShadowVolume(eDrawContext* dc) override;
    void postDrawShadowVolume(eDrawContext* dc) override;

    // The caps and the silhouette's sides of every triangle.
    void processTriangles();
    // Extrudes vertex away from light and clips the ray to the view frustum:
    // near is where it enters, far where it leaves (vertex + 4 (vertex -
    // light) when no plane limits it). False when the ray misses the frustum.
    bool clipEdge(ePoint3& nearOut, ePoint3& farOut, const ePoint3& vertex, const ePoint3& light);
    // Debug view: every open edge as a white line, in eye space.
    void drawBoundary();

    // Debug view: every lit triangle extruded on its own.
    using eTriAction::process;
    void process(eGeoSet* set, const ePoint3& a, const ePoint3& b, const ePoint3& c) override;
    void bgnXform(eDrawContext*) {}
    void endXform(eDrawContext*) {}

    // The six eye-space frustum planes clipEdge uses: the drawing observer's,
    // taken at each draw; none, no clipping.
    const ePoint4* frustum = nullptr;
};

// The light in eye space, set by every opening pass.
extern ePoint3 viewLightPos;
// Silhouette edges the last volume drew (debug display).
extern int _EdgeCount;

extern unsigned eShadowCtrl_ClassID;
extern unsigned eSimpleShadow_ClassID;
extern unsigned eShadowVolume_ClassID;

// The level's shadow manager. For now only the level load's call exists.
class eShadowManager {
public:
    // The level's manager; null when the level has none.
    static eShadowManager* _Current;

    // Configures the current manager after the scene has begun (recorded).
    static void postBegin();
};
