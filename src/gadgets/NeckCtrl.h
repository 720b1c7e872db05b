// eNeckCtrl: turns a character's neck or head bone towards what it watches,
// the hero unless a transform is handed to it. Two channels named after
// their properties: the pitch channel follows the heading from the
// character to the target (less the reference's own heading), the yaw
// channel the target's elevation. Each has its bone axis, limits, whole-
// number multiplier and switch; an optional wobble keeps the head moving.
// The status "heroInsight" tells whether the hero stands within an angle of
// the neck bone's facing.
#pragma once

#include "gadgets/LookAtCtrl.h"

class eNeckCtrl : public eLookAtCtrl {
    E_TYPE(eNeckCtrl)
    E_HANDLER()
public:
    enum : int {
        PITCH_MAX_ANGLE_KEY = kOwnKeys,
        PITCH_MIN_ANGLE_KEY,
        YAW_MAX_ANGLE_KEY,
        YAW_MIN_ANGLE_KEY,
        REF_OFFSET_X_KEY,
        REF_OFFSET_Y_KEY,
        REF_OFFSET_Z_KEY,
        REFERENCE_BONE_KEY,
        LOCAL_TARGET_OFFSET_X_KEY,
        LOCAL_TARGET_OFFSET_Y_KEY,
        LOCAL_TARGET_OFFSET_Z_KEY,
        USE_PROCEDURAL_ANIMATION_KEY,
        PROCEDURAL_ANIMATION_SCALE_KEY,
        PROCEDURAL_ANIMATION_TEMPO_KEY,
        TARGET_OFFSET_ON_MOVE_KEY,
    };

    eNeckCtrl();
    ~eNeckCtrl() override;

    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;
    const char* getGadgetName() const { return "eNeckCtrl"; }
    float getMaxDeltaTime() const { return 30.0f; }

    // "heroInsight": the hero within f degrees of the neck bone's facing.
    bool heroInsight(float f);
    // One channel's angle: the wobble added, the whole-number multiplier,
    // the limits in degrees; 16-bit units.
    static int16_t channel(int16_t angle, float wobble, float mult, float minAngle, float maxAngle);
    // The watched point; false without a target and without a hero.
    bool targetPoint(ePoint3& out) const;

    int yawAxis = 1;
    bool pitchSwitch = false;
    bool yawSwitch = false;
    bool yawPostRotated = false;
    float yawMaxAngle = 45.0f, yawMinAngle = -45.0f;
    float pitchMaxAngle = 45.0f, pitchMinAngle = -45.0f;
    eString referenceBone;
    // Weak: the watched transform may die first; then the hero is watched.
    eWeakRef<eTransform> target;
    float yawMult = 1.0f, pitchMult = 1.0f;
    eWeakRef<eNode> neckBone;
    eWeakRef<eNode> referenceNode;
    bool active = false;
    ePoint3 refOffset{0, 0, 0};
    ePoint3 localTargetOffset{0, 0, 0};
    bool targetOffsetApliedOnTargetMove = false;
    bool pitchMessageSwitch = true;
    bool useProceduralAnimation = false;
    float proceduralAnimationScale = 0.3f;
    float proceduralAnimationTempo = 1.0f;
    float runningTime = 0.0f;
};

extern unsigned eNeckCtrl_ClassID;
