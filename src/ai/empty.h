// The root-motion controllers.
//   eEmptyCtrl    moves its actor by the root motion of the actor's own
//                 animation, tested against the walk map and its obstacles
//                 and refused when blocked (the goal status then tells the
//                 script why), or, given a "speed", straight along the
//                 actor's forward axis without any test.
//   eKasztanCtrl  the chestnut: the same, then either an about-turn when a
//                 move was refused, or a turn toward the hero at a bounded
//                 rate; never both in one frame.
// Script vocabulary ("ctrl"): "ctrl.useCollisions" (default true),
// "ctrl.onlyAnimation", "ctrl.ignoreDummy", "ctrl.collisionOffset" read from
// the state at enter; the automatic "speed"; the status "isCollision"; the
// chestnut adds "ctrl.targetingMaxAngle" and "ctrl.enableResponse". All else
// is the path controller's.
#pragma once

#include "ai/pathCtrl.h"

class eEmptyCtrl : public ePathCtrl {
    E_TYPE(eEmptyCtrl)
    E_HANDLER()
public:
    enum : int { SPEED_KEY = 100 };

    bool useCollisions = true;
    bool onlyAnimation = false;
    bool ignoreDummy = false;
    // The last root-motion move was refused.
    bool isCollision = false;
    // The tested point lies this far along the actor's local Y axis.
    float collisionOffset = 0.0f;
    // World units a scene tick along the forward axis; 0 or less: root motion.
    float speed = 0.0f;

    eEmptyCtrl();
    ~eEmptyCtrl() override;
    void serialize(eArchive& ar) override;
    void begin(Actor* actor, State* state) override;
    // "isCollision"; everything else is the path controller's.
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;

protected:
    // The four "ctrl." properties and the animation's own placement.
    void readProps(State* state);
};

class eKasztanCtrl : public eEmptyCtrl {
    E_TYPE(eKasztanCtrl)
    E_HANDLER()
public:
    // A little less than a half turn.
    static constexpr float kAboutTurn = 3.1396754f;

    // The largest turn toward the hero, degrees a scene tick.
    float targetingMaxAngle = 0.0f;
    // Turn about when a move is refused.
    bool enableResponse = false;

    eKasztanCtrl();
    ~eKasztanCtrl() override;
    void serialize(eArchive& ar) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
};

extern unsigned eEmptyCtrl_ClassID;
extern unsigned eKasztanCtrl_ClassID;
