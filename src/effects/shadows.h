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
#include "script/Gadget.h"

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

class Actor;
class eGroup;
class eShadowCaster;
class State;

// The level's shadow manager: collects the casters, rearranges the tree once
// the level has begun so that the opaque receivers are drawn first, then the
// manager (which draws the shadow pass), then the subtrees holding the
// casters, so that a caster never darkens itself.
class eShadowManager : public eNode {
    E_TYPE(eShadowManager)
    E_HANDLER()
public:
    // Opens and closes the pass; made by configure, held here only.
    eRef<eShadowCtrl> beginPass;
    eRef<eShadowCtrl> endPass;
    // Every begun caster, in the order they began.
    eArray<eRef<eShadowCaster>> casters;

    // The current manager; null when there is none. Not counted: an attached
    // manager belongs to the scene and clears this as it dies.
    static eShadowManager* _Current;
    // Set by the option "-nosv": nothing is drawn.
    static bool _NoSV;

    // "$ShadowManager", drawn in pass 1, never frustum-tested; becomes current.
    eShadowManager();
    ~eShadowManager() override;
    eShadowManager(const eShadowManager&) = delete;
    eShadowManager& operator=(const eShadowManager&) = delete;

    // Makes the manager when there is none, then lists the caster.
    static void addCaster(eShadowCaster* caster);
    // Takes the caster out of the current manager's list (nothing without one).
    static void removeCaster(eShadowCaster* caster);
    // Configures the current manager, if any, once the level has begun.
    static void postBegin();

    // Rearranges the tree and makes the pass nodes.
    void configure();
    // Splits group into the children on the path to casters and a copy right
    // behind it that takes the opaque children receiving shadows.
    void collectCasters(Actor* caster, eGroup* group, eArray<eRef<Actor>>& pending, eNode* skip);
    // True when an actor of pending lies anywhere under group.
    bool searchCasters(eGroup* group, eArray<eRef<Actor>>& pending);
    // An empty node placing its children as source does; fatal for a class
    // that cannot be copied that way.
    eGroup* cloneGroup(eGroup* source, Actor* caster);
    // Orders two eNode* by their index among their parent's children.
    static int childIndexCmp(const void* a, const void* b);

    // The shadow pass: open, every caster's volume, close.
    void innerDraw(eDrawContext* dc) override;
    // Always fully inside.
    unsigned vfCull(eDrawContext* dc) override;
};

// The gadget that makes its actor throw a shadow: a volume over a mesh of the
// actor (a hidden copy, or the mesh itself when it is a dedicated shadow
// mesh), or over a flat polygon of its own under the actor.
//
// Script use: messages "enableShadowCaster", "disableShadowCaster";
// automatic properties "hideMesh" (false), "mesh" (""), "sbOffsetX" (0),
// "sbOffsetY" (50), "sbOffsetZ" (0), "sbRadius" (50), "secondSphereDist"
// (200), "numSimpleVerts" (12), "simpleRadius" (32), "simpleOffset" (32).
class eShadowCaster : public Gadget {
    E_TYPE(eShadowCaster)
    E_HANDLER()
public:
    enum : int {
        HIDE_MESH_KEY = 1,
        MESH_KEY,
        SB_OFFSET_X_KEY,
        SB_OFFSET_Y_KEY,
        SB_OFFSET_Z_KEY,
        SB_RADIUS_KEY,
        SECOND_SPHERE_DIST_KEY,
        NUM_SIMPLE_VERTS_KEY,
        SIMPLE_RADIUS_KEY,
        SIMPLE_OFFSET_KEY,
    };

    bool enabled = true;
    eString mesh;
    bool hideMesh = false;
    // Made by begin, dropped by end.
    eRef<eShadowVolume> shadow;
    float sbOffsetX = 0.0f;
    float sbOffsetY = 50.0f;
    float sbOffsetZ = 0.0f;
    float sbRadius = 50.0f;
    float secondSphereDist = 200.0f;
    int numSimpleVerts = 12;
    float simpleRadius = 32.0f;
    float simpleOffset = 32.0f;
    // The ancestor whose visibility gates the shadow; set by configure,
    // cleared should that node die first.
    eWeakRef<eNode> visibilityNode;

    eShadowCaster();
    ~eShadowCaster() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void restart() override;

    // The volume, unless the caster is off, hidden or culled. Called by the
    // manager's pass only.
    void draw(eDrawContext* dc);
    // False when the two spheres standing for the volume are culled (or the
    // camera is within twice the radius of the first).
    bool isVisibleFrom(eDrawContext* dc) const;

private:
    void makeSimpleShadow(Actor* actor);
};

extern unsigned eShadowManager_ClassID;
extern unsigned eShadowCaster_ClassID;
