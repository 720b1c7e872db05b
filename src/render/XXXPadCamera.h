// eXXXPadCamera: the free-fly camera controller. The main stick moves the
// observer in its own plane, Z and L move it up and down, the C-stick turns
// it, Z and R change the speed. All amounts are per frame.
#pragma once

#include "render/Observer.h"

class eXXXPadCamera : public eCameraCtrl {
    E_TYPE(eXXXPadCamera)
public:
    // What one frame of the pad holds for the camera: the sticks as the input
    // manager answers them (before the dead zone) and logical buttons 4 to 7.
    struct PadState {
        float lx = 0.0f, ly = 0.0f, rx = 0.0f, ry = 0.0f;
        bool button4 = false; // R: slower
        bool button5 = false; // L: down
        bool button6 = false; // Z: up
        bool button7 = false; // Z again: faster
    };

    // Scene units per frame at a stick deflection of 1.0 past the dead zone.
    float speed = 5.0f;

    // The active pad, through the input manager.
    static PadState readPad();
    // 0 within 0.2 of rest; beyond it the distance from the edge, so full
    // deflection gives 0.8.
    static float deadZone(float s);

    // One frame: readPad, then step. dt and t are not used.
    void eval(eObserver* observer, float dt, float t) override;
    void step(eObserver* observer, const PadState& pad);
    void setTarget(ePivot*) override {}
    void reset(eObserver*) override {}
};

extern unsigned eXXXPadCamera_ClassID;
