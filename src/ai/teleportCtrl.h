// eTeleportCtrl ("teleport"): at enter moves its actor to the navigation
// point its state's chooser picks, at once or in a straight line over
// "teleportTime" scene ticks, after which the actor takes the point's
// rotation. Without a point the script is broken: fatal.
// Script vocabulary ("teleport"): the automatic "teleportTime" (0, at once).
#pragma once

#include "core/Point.h"
#include "script/Gadget.h"

class eNaviCtrl;
class eNaviPoint;

class eTeleportCtrl : public Gadget {
    E_TYPE(eTeleportCtrl)
    E_HANDLER()
public:
    enum : int { TELEPORT_TIME_KEY = 1 };

    eRef<eNaviCtrl> naviCtrl;
    // The point chosen at enter: weak, so a point removed mid-move stops it.
    eWeakRef<eNaviPoint> destination;
    ePoint3 startPosition{0.0f, 0.0f, 0.0f};
    float teleportTime = 0.0f;
    // A timed move runs.
    bool moving = false;
    float elapsed = 0.0f;

    eTeleportCtrl();
    ~eTeleportCtrl() override;
    // The navi controller reference alone: no record of the gadget base.
    void serialize(eArchive& ar) override;
    void begin(Actor* actor, State* state) override;
    // Fatal when the chooser finds no point.
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    // A running move stops where it is.
    void restart() override;

    virtual const char* getGadgetName() { return "eTeleportCtrl"; }
};

extern unsigned eTeleportCtrl_ClassID;
