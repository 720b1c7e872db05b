// eStrafeCtrl: slides an actor sideways without turning it, by up to
// "maxDistant" (positive to its left, negative to its right), either evenly
// over the animation frames startFrame..endFrame or by the length of the
// root motion ("useDummy"). At enter it measures in quarters how much of the
// slide is clear on the walk map and never slides further. The sides come
// from the strafe rotation: the actor's initial placement, a node's rotation
// ("setRotation"), or the actor's own at enter ("useRotAtEnter").
// Script vocabulary ("ctrl"): the automatic "maxDistant", "startFrame",
// "endFrame", "useDummy", "useRotAtEnter"; the message "setRotation" (a
// node); the statuses "canStrifeL" and "canStrifeR" (a distance); all else
// is the path controller's.
#pragma once

#include "ai/pathCtrl.h"
#include "core/Quat.h"

// -1 below zero, +1 otherwise (zero included).
float sign(float x);

class eStrafeCtrl : public ePathCtrl {
    E_TYPE(eStrafeCtrl)
    E_HANDLER()
public:
    enum : int { MAX_DISTANT_KEY = 100, START_FRAME_KEY, END_FRAME_KEY, USE_DUMMY_KEY, USE_ROT_AT_ENTER_KEY };
    // The clearance test ends this far beyond each quarter point.
    static constexpr float kClearanceMargin = 64.0f;

    eQuat strafeRotation{0.0f, 0.0f, 0.0f, 1.0f};
    float maxDistant = 0.0f;
    float startFrame = 0.0f;
    float endFrame = 0.0f;
    // Share of maxDistant found clear at enter: 0, 0.25, 0.5, 0.75 or 1.
    float freeFraction = 0.0f;
    bool useRotAtEnter = false;
    bool useDummy = false;

    eStrafeCtrl();
    ~eStrafeCtrl() override;
    // The path controller's record only.
    void serialize(eArchive& ar) override;
    void begin(Actor* actor, State* state) override;
    // "canStrifeL", "canStrifeR"; everything else is the path controller's.
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    float getMaxDeltaTime() override { return 30.0f; }
    const char* getGadgetName() override { return "eStrafeCtrl"; }

    // The left of the strafe rotation in the horizontal plane.
    ePoint3 leftDirection() const;
};

extern unsigned eStrafeCtrl_ClassID;
