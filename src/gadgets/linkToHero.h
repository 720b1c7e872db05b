// eObjectLinker: lets an actor carry another scene object on one of its
// bones. The object asks with "attachAndHide"; at the next update the
// carrier hides its node "env" and hangs the object under the bone without
// collision; "unlinkObject" gives it back, at the next update, to the group it
// came from, standing where the carrier stands and turned as it was carried.
#pragma once

#include "scene/Transform.h"
#include "script/Gadget.h"

class eObjectLinker : public Gadget {
    E_TYPE(eObjectLinker)
    E_HANDLER()
public:
    bool attached = false;
    bool detachRequested = false;
    eRef<eGroup> bone;
    eRef<eTransform> object;
    eRef<eGroup> previousParent;
    float savedScale = 1.0f;
    unsigned savedNoCollision = 0;
    // A node of the carrier's own subtree; forgotten if it dies first.
    eWeakRef<eNode> env;

    eObjectLinker();
    ~eObjectLinker() override;
    void begin(Actor* actor, State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // "attachAndHide" from sender: taken at the next update. An object
    // already held is given back first.
    void take(eTransform* sender);
    // "unlinkObject".
    void requestDetach();
    // Back under the previous parent; with newPlacement at the carrier's
    // position, turned as carried.
    void detachObject(bool newPlacement);
};

extern unsigned eObjectLinker_ClassID;
