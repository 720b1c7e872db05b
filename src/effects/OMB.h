// eOMB: the object motion-blur gadget. At begin it wraps a subtree of its
// actor in a transform "#original", makes numSteps - 1 hidden copies of it
// beside it with blended materials, and after every scene update places each
// copy where the subtree stood one or more updates before, fading from the
// newest copy to the oldest (and, with useScale, shrinking). The trail is
// spaced one scene update apart, not one frame; it starts again from empty
// whenever the actor is hidden or disabled or the master alpha is not
// positive. End puts the tree back as it was.
#pragma once

#include "core/SRP.h"
#include "scene/Scene.h"
#include "script/FloatValue.h"
#include "script/Gadget.h"

class eGeometry;
class eGroup;
class eTransform;

class eOMB : public Gadget, public ePostUpdateCallback {
    E_TYPE(eOMB)
    E_HANDLER()
public:
    static constexpr int kMaxSteps = 20;
    enum : int { NUM_STEPS_KEY = 1, USE_SCALE_KEY, ROOT_NODE_KEY, MASTER_ALPHA_KEY = 16 };

    // Slots of the trail: the subtree and numSteps - 1 copies; 1 or less: none.
    int numSteps = 10;
    // Copies shown; grows by one per update up to numSteps - 1.
    int filled = 0;
    // Placements recorded since the last reset.
    int head = 0;
    // Name prefix of the subtree to blur; empty: the whole actor.
    eString rootNode;
    // The group whose children are "#original" and the copies; null while
    // inactive. Weak: the actor's tree may go first.
    eWeakRef<eGroup> root;
    // The geometry wrapped in "#omb_dummy_root"; null when none was.
    eWeakRef<eGeometry> wrappedGeometry;
    // The transform the copies are placed in.
    eWeakRef<eTransform> refTransform;
    eSRP history[kMaxSteps];
    eFloatValue masterAlpha;
    bool useScale = false;

    eOMB();
    ~eOMB() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void restart() override;
    void postUpdate() override;

    // Empties the trail and hides the copies; nothing while inactive.
    void clear();

private:
    void leaveScene();
    // The copies made at begin: numSteps - 1 then, whatever numSteps is set
    // to while the trail runs.
    int copies = 0;
    eWeakRef<eScene> registeredIn;
};

extern unsigned eOMB_ClassID;
