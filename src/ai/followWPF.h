// eFollowWPF: follows a node over the walk map, the hero unless a script
// names another ("setTarget"; the hero again at the next enter). It keeps an
// aim point that trails the target, pushed away from walls by the map's
// force field, turns toward it at a bounded rate (faster while it is slowed)
// and walks forward by the length of its animation's root motion, slowing
// while it turns hard. Tested moves that the map refuses leave the actor in
// place and raise the status "collide".
// Script vocabulary ("ctrl"): the message "setTarget" (a node), the status
// "collide", "ctrl.inertia" (0.5) and "ctrl.useCollisions" (true) read at
// enter; all else is the path controller's.
#pragma once

#include "ai/pathCtrl.h"

class eFollowWPF : public ePathCtrl {
    E_TYPE(eFollowWPF)
    E_HANDLER()
public:
    // Force field radius, in cells, that pushes the aim point.
    static constexpr int kForceFieldRadius = 2;
    // How far the force field pushes the aim point from the target.
    static constexpr float kForcePush = 64.0f;
    // Speed factor lost or regained per scene tick of frame step.
    static constexpr float kSpeedFactorStep = 0.05f;

    // The followed node: weak, so a target destroyed mid-level stops the
    // follower instead of dangling.
    eWeakRef<eTransform> target;
    ePoint3 aimPoint{0.0f, 0.0f, 0.0f};
    // Share of the root-motion step walked; kept across activations.
    float speedFactor = 1.0f;
    // Weight of the new aim position in the per-frame blend.
    float inertia = 0.5f;
    // The last tested move was refused.
    bool collide = false;
    bool useCollisions = true;

    eFollowWPF();
    ~eFollowWPF() override;
    void serialize(eArchive& ar) override;
    void begin(Actor* actor, State* state) override;
    // "collide"; everything else is the path controller's.
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
};

extern unsigned eFollowWPF_ClassID;
