// eLinkToObject: fastens its actor to another transform of the scene. After
// "linkTo" with a node the actor takes, every update, the node's position
// plus a fixed offset along the world axes and the node's scale, and turns
// from the orientation it had when linked to the node's over
// rotationMaxInterpTime scene time units (at once for 0 or less). With
// ignoreRotation it takes only the node's position, without the offset, and
// keeps the orientation of the moment of linking. While linked the actor's
// placement inheritance is off, so what is written is its world placement;
// "unlink" and a restart give it back, a new begin only lets the node go.
//
// Script use: messages "linkTo" (an eTransform) and "unlink"; properties
// "posOffset.x", "posOffset.y", "posOffset.z" (0), "rotationMaxInterpTime"
// (-1), "ignoreRotation" (false). No events, no statuses.
#pragma once

#include "core/Point.h"
#include "core/Quat.h"
#include "script/Gadget.h"

class eTransform;

class eLinkToObject : public Gadget {
    E_TYPE(eLinkToObject)
    E_HANDLER()
public:
    enum : int {
        POS_OFFSET_X_KEY = 1,
        POS_OFFSET_Y_KEY,
        POS_OFFSET_Z_KEY,
        ROTATION_MAX_INTERP_TIME_KEY,
        IGNORE_ROTATION_KEY,
    };

    eRef<eTransform> link;
    float posOffsetX = 0.0f, posOffsetY = 0.0f, posOffsetZ = 0.0f;
    bool ignoreRotation = false;
    // The actor's world rotation when "linkTo" arrived.
    eQuat startRotation{0, 0, 0, 1};
    float rotationMaxInterpTime = -1.0f;
    // Scene time since "linkTo".
    float elapsed = 0.0f;

    eLinkToObject();
    ~eLinkToObject() override;
    // Nothing of the class is archived.
    void serialize(eArchive& ar) override;

    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;
    virtual float getMaxDeltaTime() { return 30.0f; }
    virtual const char* getGadgetName() { return "eLinkToObject"; }

    // Fastens the owner to the node; a node already linked starts its turn
    // again from the owner's rotation of this moment.
    void linkTo(eTransform* node);
    void unlink();
};

extern unsigned eLinkToObject_ClassID;
