// eFlockEx: the flock member that always follows its leader (the hero unless
// a script names another), with three more pulls and a speed of its own: a
// sideways wave that swings with the animation's clock, a pull toward a
// navigation point a script names, and, with a negative target force, a push
// away from the leader growing as the leader comes closer. Inside the map's
// force field it slows down (to half speed at most) and recovers outside.
// Script vocabulary ("ctrl"): the status "isNearNavi" (a navigation point's
// name), the messages "naviNeigbourhood" (a number) and "setForceNaviPoint"
// (a navigation point's name), the automatic "sinPathModyfierForce",
// "forceSpeed", "naviPointForce", "enableSetPosDuringNaviCheck"; then the
// flock's vocabulary.
#pragma once

#include "ai/flock.h"

class eNaviPoint;

class eFlockEx : public eFlock {
    E_TYPE(eFlockEx)
    E_HANDLER()
public:
    enum : int {
        SIN_PATH_MODYFIER_FORCE_KEY = 120,
        FORCE_SPEED_KEY,
        NAVI_POINT_FORCE_KEY,
        ENABLE_SET_POS_DURING_NAVI_CHECK_KEY,
    };
    static constexpr int kForceFieldRadius = 4;
    static constexpr float kNaviNeigbourhood = 64.0f;
    static constexpr float kSlowdownFloor = 0.5f;
    // Slowdown regained per unit of frame step outside the force field.
    static constexpr float kSlowdownRecovery = 0.01f;

    float sinPathModyfierForce = 0.0f;
    float naviNeigbourhood = kNaviNeigbourhood;
    // World units per unit of frame step; negative: root motion.
    float forceSpeed = -1.0f;
    float slowdown = 1.0f;
    float naviPointForce = 0.0f;
    bool enableSetPosDuringNaviCheck = true;
    // Weak: a point removed with its scene stops pulling.
    eWeakRef<eNaviPoint> forcedNaviPoint;

    eFlockEx();
    ~eFlockEx() override;
    void begin(Actor* actor, State* state) override;
    // "isNearNavi"; everything else is the path controller's.
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;

    // The map's first navigation point of that name; null without one (or
    // without a map).
    eNaviPoint* findNaviPoint(const eString& name);
    // The target pull: toward the leader, or, with a negative target force,
    // 1000 / distance away from it once weighted.
    ePoint3 targetPull(const ePoint3& d) const;
    // The slowdown after this frame step in a force field of that length.
    void updateSlowdown(float fieldLength);
};

extern unsigned eFlockEx_ClassID;
