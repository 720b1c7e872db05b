// eSkyManager: the gadget that turns its actor into the level's sky. At
// begin it moves the actor to the front of the scene (drawn before anything
// else), optionally inside an eDepthless group whose subtree it prepares:
// children in descending name order (their draw order, the sun renamed to
// sort among the layers), pass 2 drawn in pass 1, meshes given huge static
// bounds so they are never culled. Then, after every scene update, it puts
// the actor on the observer and updates it there, so the sky never comes
// nearer.
//
// eDepthless: the plain group the sky goes under; it keeps a far distance
// that nothing reads. Made at run time, never stored.
#pragma once

#include "scene/Group.h"
#include "scene/Scene.h"
#include "script/Gadget.h"

class eDepthless : public eGroup {
    E_TYPE(eDepthless)
public:
    float altDepthFar = 0.0f;

    eDepthless() = default;
    explicit eDepthless(float far) : altDepthFar(far) {}
    ~eDepthless() override;
};

class eSkyManager : public Gadget, public ePostUpdateCallback {
    E_TYPE(eSkyManager)
    E_HANDLER()
public:
    enum : int { INHERIT_OBSERVER_POS_KEY = 1, ALLOW_Z_MOVEMENT_KEY, ALT_DEPTH_FAR_KEY, OFFSET_KEY };

    // The actor follows the observer every update.
    bool inheritObserverPos = true;
    // The gadget is in the current scene's post-update list.
    bool registered = false;
    // The actor follows the observer's height too.
    bool allowZMovement = true;
    // Above 0: the sky goes under an eDepthless group and is prepared.
    float altDepthFar = -1.0f;
    // Distance of the sky's origin from the observer along its view.
    float offset = 0.0f;

    ~eSkyManager() override;

    // Fatal unless the actor's nearest transform ancestor is the scene.
    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    // Places the actor on the observer and updates it once.
    void postUpdate() override;

    // A sort comparison on node pointers (a and b point at eNode*): names in
    // descending byte order.
    static int cmpNodeByName(const void* a, const void* b);

private:
    void leaveScene();
    // The scene whose post-update list holds this gadget.
    eWeakRef<eScene> registeredIn;
};

extern unsigned eSkyManager_ClassID;
extern unsigned eDepthless_ClassID;
