// Second camera targets: gadgets on actors that the follow controller turns
// its view towards while the followed actor is in range of them. The gadget
// only carries the settings and answers a point; the follow controller
// decides how far to turn. Each one registers itself with the game camera at
// every restart ("set2ndTarget"); the game camera empties its list before a
// level restart, so each target is listed once afterwards.
//
// eOctopussy2ndTarget answers a tangent point on a circle about its owner, so
// the view passes beside the owner instead of through it; eGT2ndTarget turns
// the owner's direction by 90 degrees.
#pragma once

#include "core/Point.h"
#include "script/FloatValue.h"
#include "script/Gadget.h"

class eSecondCameraTarget : public Gadget {
    E_TYPE(eSecondCameraTarget)
    E_HANDLER()
public:
    // Keys of the members properties write.
    enum : int { DEAD_ZONE = 1, MAX_RANGE, LOWER_HEIGHT, UPPER_HEIGHT, USE_COLLISION, RADIUS, YAW_STEP = 16 };

    // Between "activate" and "passivate"; cleared by restart.
    bool active = false;
    // The follow controller ignores the target while the followed actor is
    // nearer than this, or farther than maxRange.
    float deadZone = 256.0f;
    // Turning rate factor; exactly 1.0 makes the view snap to the target.
    eFloatValue yawStep;
    float maxRange = 1024.0f;
    // Published for scripts; nothing reads them.
    float lowerHeight = -128.0f;
    float upperHeight = 128.0f;
    // False: the follow controller drops its collision handling (and pitch
    // steering) while it snaps to this target.
    bool useCollision = true;

    eSecondCameraTarget();

    // Inactive, then listed with the game camera.
    void restart() override;
    // The point the view turns to, seen from from: the owner's position.
    virtual ePoint3 getPos(const ePoint3& from);

    // The owner's world position; the origin without an owner.
    ePoint3 ownerPosition() const;
};

class eOctopussy2ndTarget : public eSecondCameraTarget {
    E_TYPE(eOctopussy2ndTarget)
    E_HANDLER()
public:
    // Radius of the circle about the owner that the tangent touches.
    float radius = 1024.0f;

    // A point on a tangent from from to the circle, as far from from as the
    // owner; the owner's position when from is within one unit of it.
    ePoint3 getPos(const ePoint3& from) override;
};

class eGT2ndTarget : public eSecondCameraTarget {
    E_TYPE(eGT2ndTarget)
public:
    // from + (owner - from) turned by 90 degrees about the vertical.
    ePoint3 getPos(const ePoint3& from) override;
};

extern unsigned eSecondCameraTarget_ClassID;
extern unsigned eOctopussy2ndTarget_ClassID;
extern unsigned eGT2ndTarget_ClassID;
