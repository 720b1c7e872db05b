// External references: one scene file shown in many places without copies.
// Each place holds a small eXRefProxy; the file's scene is loaded once per
// level into an eXRefTarget. While the level is drawn, every proxy reached
// queues its matrices on its target; one eXRefManager node, standing last in
// a lighting scope of its own ("$XRefEnv") at the end of the level's root,
// draws each target's scene once per queued placement. A target's scene is
// animated on its own clock, at most once per frame, only when it was queued
// and only while the level's clock moves.
//
// Before a file becomes a target it is cleaned: its proxies are uploaded, its
// environments dissolved and its lights removed (the scope lights every
// target), collision turned off, track-blending controllers reduced to their
// first track, sound emitters removed; a skinned mesh may use at most 38 bones.
//
// Records (after the base's): the manager its target references; a target
// its name and scene root; a proxy its target.
#pragma once

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/String.h"
#include "scene/Node.h"

class eDrawContext;
class eEnvironment;
class eScene;
class eXRefProxy;

// The world matrix of the placement being drawn while a target scene is
// drawn (particle drawing reads it); null at all other times.
extern eMatrix4* _currentWorldMatrix;

class eXRefTarget : public eRefCounter {
    E_TYPE(eXRefTarget)
public:
    // The draw context's frame counter at the last update of the scene; -1:
    // not updated since begin or restart.
    int frameStamp = -1;
    // Draw passes in a row in which the scene took part without placements.
    int idleCount = 0;
    // The largest skinning bone count in the scene (set by the manager's begin).
    int boneCount = 0;
    eRef<eScene> root;
    // The file name as requested; targets are found by it.
    eString name;
    // Pairs per queued proxy: the model-view matrix at the proxy, then the
    // world matrix of the proxy's nearest transform ancestor.
    eArray<eMatrix4> placements;

    eXRefTarget() = default;
    eXRefTarget(const eString& name, eScene* root);
    ~eXRefTarget() override;

    int vhandler(eMsg* msg) override { return eObject::handler(this, msg); }
    // The root is current while it is written or read; the former scene is
    // current again afterwards. A loaded scene loses its sound emitters.
    void serialize(eArchive& ar) override;

    eRef<eXRefProxy> factoryProxy();
    // Queues one placement pair for the proxy.
    void schedule(eDrawContext* dc, eXRefProxy* proxy);
};

class eXRefProxy : public eNode {
    E_TYPE(eXRefProxy)
public:
    // Owned by the manager: held weakly, so a proxy that outlives it (in a
    // cached or cloned actor) reads null instead of a dead target.
    eWeakRef<eXRefTarget> target;

    // Drawn in the first pass only; not updated.
    eXRefProxy();
    eXRefProxy(eXRefProxy& source, eCloner& cloner);
    ~eXRefProxy() override;

    void serialize(eArchive& ar) override;
    eObject* clone(eCloner& cloner) override;
    void dump(std::ostream& os, int indent) override;
    // Queues the proxy's placement on its target; draws nothing itself.
    void innerDraw(eDrawContext* dc) override;
    // Takes the target's sphere again.
    void begin() override;

    // The target, and a static sphere equal to its scene's (empty without one).
    void setTarget(eXRefTarget* t);

private:
    void setSphereFromTarget();
};

class eXRefManager : public eNode {
    E_TYPE(eXRefManager)
public:
    static const char* const XREF_MANAGER_NAME; // "$XRefManager"
    static const char* const XREF_ENV_NAME;     // "$XRefEnv"

    // In creation order.
    eArray<eRef<eXRefTarget>> targets;
    // The level's animation clock at the end of the last second draw pass;
    // below any clock at first, so the first frame animates the targets.
    float rememberedClock = -1.0f;

    // Named "$XRefManager", in all three draw passes, not updated, with a
    // static sphere so large that it is never culled.
    eXRefManager();
    ~eXRefManager() override;

    void serialize(eArchive& ar) override;
    void dump(std::ostream& os, int indent) override;
    void innerDraw(eDrawContext* dc) override;
    void begin() override;
    void end() override;
    void restart(eAnimate* anim) override;
    using eNode::vfCull;
    virtual unsigned vfCull() { return 192; }

    // A new proxy for the file's scene, through the current scene's manager.
    static eRef<eXRefProxy> factoryXRefScene(const eString& name);
    // The current scene's manager, made (with its scope) when missing.
    static eXRefManager* getXRefManager();
    // The scope's environment with its three lights, not yet attached.
    static eRef<eEnvironment> createLightScope();

    // A new proxy for the target of that name, loaded when missing.
    eRef<eXRefProxy> factory(const eString& name);
    eXRefTarget* findTarget(const eString& name);

private:
    // Guards against a target scene that reaches this manager again.
    bool busy = false;
};

// The largest bone count of a skinning modifier on any triangle mesh of the
// subtree; 0 when there is none.
int findMaxBonesInSkinning(eNode* root);

extern unsigned eXRefTarget_ClassID;
extern unsigned eXRefProxy_ClassID;
extern unsigned eXRefManager_ClassID;
