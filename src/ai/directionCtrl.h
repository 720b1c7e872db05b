// eDirectionCtrl ("dirCtrl"): a sensor that moves nothing and tells the
// actor's script where the hero, or the camera, lies relative to the actor:
// left or right, in front or behind, above or below, farther or nearer than
// a distance, within a view angle. Every status is worked out when asked,
// from the current placements.
//
// The left/right test always measures the target's local position; the
// others measure local or world placements as "useLocalSRP" says. The
// "OverDistant" statuses do not compare alike: left and right are true
// beyond the distance, front, back and top within it.
#pragma once

#include "core/Point.h"
#include "script/Gadget.h"

class eTransform;

class eDirectionCtrl : public Gadget {
    E_TYPE(eDirectionCtrl)
    E_HANDLER()
public:
    enum : int { USE_LOCAL_SRP_KEY = 1 };
    enum Side : unsigned { LEFT = 1, RIGHT = 2, FRONT = 4, BACK = 8, TOP = 16, BOTTOM = 32 };

    // Signed distances of the last target along the actor's Y and Z axes,
    // written by every side test.
    float frontDistance = 0.0f;
    float heightDistance = 0.0f;
    // Measure in the actor's local placement instead of its world one.
    bool useLocalSRP = true;

    eDirectionCtrl();
    ~eDirectionCtrl() override;
    int getStatus(const eString& name, eObject* argument) override;

    // The side flags of target (none without one); lateral gets |s1|.
    unsigned checkSide(eTransform* target, float& lateral);
};

extern unsigned eDirectionCtrl_ClassID;
