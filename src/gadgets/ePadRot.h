// ePadRot: aims a bone with the left stick. The stick turns a yaw and a
// pitch angle within limits and the bone follows through its extra-rotation
// controller; a sight image ("celownik") may be shown on the screen overlay
// while aiming. All aiming gadgets of a scene share one sight.
#pragma once

#include "gadgets/LookAtCtrl.h"

class ePadGadget;

class ePadRot : public eLookAtCtrl {
    E_TYPE(ePadRot)
    E_HANDLER()
public:
    enum : int {
        MIN_YAW_KEY = kOwnKeys,
        MAX_YAW_KEY,
        MIN_PITCH_KEY,
        MAX_PITCH_KEY,
        SECOND_AXIS_KEY,
        YAW_STEP_KEY,
        PITCH_STEP_KEY,
        ALLOW_PAD_MANIPULATION_KEY,
        SHOW_SIGHT_KEY,
    };
    // The shared sight's node and image names, its place on the overlay.
    static constexpr const char* kSightRootName = "ortho sight root";
    static constexpr const char* kSightMeshName = "celownik";
    static constexpr const char* kSightBitmap = "menu/interfejs3/celownik.tga";

    ePadRot();
    ~ePadRot() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    // Weak: the actor's pad gadget may be destroyed first.
    eWeakRef<ePadGadget> padGadget;
    float maxYaw = 45.0f, minYaw = -45.0f;
    float maxPitch = 15.0f, minPitch = -15.0f;
    float yaw = 0.0f, pitch = 0.0f;
    float yawStep = 10.0f, pitchStep = 10.0f;
    int secondAxis = 0;
    bool speed = false;
    bool allowPadManipulation = false;
    bool showSight = false;
    eRef<eTransform> sight;

    void setSightVisible(bool on);
    // The scene's sight, taken over by name or built under the overlay.
    void findOrBuildSight();
};

extern unsigned ePadRot_ClassID;
