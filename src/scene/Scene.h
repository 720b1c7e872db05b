// eScene: the root of a level's tree and the owner of the per-scene services:
// the broad-phase collision manager, the event system of delayed actions,
// the actor list, the post-update callbacks and commitables, the background
// and ambient colours and the level description. It is a pivot whose own
// animate runs free from construction: the scene clock, in frames of 1/30 s.
//
// One scene is current at a time: the one constructed last, or the one made
// current; node operations that register boxes and actors use it.
#pragma once

#include "collision/CollisionMgr.h"
#include "core/Array.h"
#include "core/Point.h"
#include "core/String.h"
#include "scene/EventSys.h"
#include "scene/Pivot.h"
#include "scene/SceneLink.h"

class eDrawContext;
class eObserver;

// Objects outside the tree that keep state through checkpoints.
class eCommitable {
public:
    virtual void commit() {}

protected:
    ~eCommitable() = default;
};

// Objects that run after every scene update step.
class ePostUpdateCallback {
public:
    virtual void postUpdate() {}

protected:
    ~ePostUpdateCallback() = default;
};

class eScene : public ePivot, public eSceneLink {
    E_TYPE(eScene)
public:
    using ePivot::update;

    static eScene* currentScene;

    eCollisionMgr collisionMgr;
    eEventSys eventSys;
    float bgColour[3] = {0.5f, 0.5f, 0.5f}; // red, green, blue, 0 to 1
    ePoint4 ambient{0.0f, 0.0f, 0.0f, 0.0f};
    eString description;
    eString extraText; // carried by the record; read by nothing
    // Every actor attached below the scene, counted.
    eArray<eRef<eNode>> actors;
    // Not owned; in registration order.
    eArray<ePostUpdateCallback*> postUpdateCallbacks;
    eArray<eCommitable*> commitables;

    eScene();
    ~eScene() override;
    void serialize(eArchive& ar) override;

    static eScene* current() { return currentScene; }
    void setAsCurrent();
    eString getDescription() const { return description; }

    // One step of dt frames: the event system, the tree with the scene's own
    // animate (so the clock runs even while paused), then the post-update
    // callbacks in registration order.
    void update(float dt, float t);
    // The commitables, then the tree.
    void commit() override;
    // The event system, then the tree.
    void restart(eAnimate* anim) override;
    void dump(std::ostream& os, int indent) override;

    // One displayed frame: the scene's ambient colour, the frame begun with
    // the observer's view, the passes, the frame ended. With debug toggle 94
    // the frame is traced, and the toggle is reset so one press traces one
    // frame.
    void draw(eDrawContext* dc, eObserver* observer);
    // Pass 1 (opaque) and pass 2 (blended), or one pass of everything with
    // debug toggle 34; pass 3 only with toggle 119. Visible and enabled nodes
    // only, disabled ones too with toggle 118.
    void draw2Passes(eDrawContext* dc, eObserver* observer);

    void addCommitable(eCommitable* c) { commitables.add(c); }
    void addPostUpdateCallback(ePostUpdateCallback* c) { postUpdateCallbacks.add(c); }
    // Remove the first equal entry; the others keep their order.
    void removeCommitable(eCommitable* c);
    void removePostUpdateCallback(ePostUpdateCallback* c);

    // Detaches every child, then gives the collision manager its initial
    // free ids.
    void discard();

    // Loads a shared scene file and hands over its pivot named "xref-pivot",
    // or its first pivot child; null when it has none. The current scene
    // stays what it was.
    static eRef<ePivot> loadXref(const char* fileName);

    // Appends every actor of the tree to the actor list.
    class CollectActors : public eTraverseAction {
    public:
        explicit CollectActors(eScene* scene) : scene(scene) {}
        int action(eNode* node) override;

    private:
        eScene* scene;
    };

    // eSceneLink
    eNode* getSceneNode() override { return this; }
    eCollisionMgr& getCollisionMgr() override { return collisionMgr; }
    eEventSys& getEventSys() override { return eventSys; }
    void addActor(eNode* actor) override;
    void removeActor(eNode* actor) override;
};

// After loading an archive of version 125 or older: every box of the
// current scene's table forgets its colliders (they are not rebuilt).
void fixColliders41();

extern unsigned eScene_ClassID;
