// ePadGadget: the gadget through which the hero's actor receives the
// controller. Once per update it reads the sticks of the active pad, turns
// them into dead-zoned direction vectors, and offers the movement modes the
// facing that a stick direction asks for relative to the camera.
//
// This is the least form the physics base needs: the sticks, their length,
// the dead zone, the camera-relative facing and the first-release latches;
// buttons, statuses and the smoothed rotation come with the full gadget.
#pragma once

#include "core/Point.h"
#include "core/Quat.h"
#include "script/Gadget.h"

class ePadGadget : public Gadget {
    E_TYPE(ePadGadget)
    E_HANDLER()
public:
    // First-release latches of the cross and square buttons, shared by every
    // pad gadget: a button held from a menu must be let go once before it
    // acts in the game. The menus clear them.
    static bool _firstCrossRelesae;
    static bool _firstQuadRelesae;

    float deadZone = 0.1f;
    // x to the right, y towards the player, z 0; scaled to the stick's length.
    ePoint3 _leftStick{0.0f, 0.0f, 0.0f};
    float _leftLength = 0.0f; // 0 to 1
    // x to the right, y away from the player, z 0.
    ePoint3 _rightStick{0.0f, 0.0f, 0.0f};

    ePadGadget();
    ~ePadGadget() override;
    const char* getGadgetName() const { return "pad"; }

    // Reads both sticks of the active pad.
    void update(eAnimate* animation) override;

    ePoint3 getLeftStick() const { return _leftStick; }
    float getLeftLength() const { return _leftLength; }
    ePoint3 getRightStick() const { return _rightStick; }
    float getDeadZone() const { return deadZone; }
    bool isOutSideDeadZone() const { return _leftLength > deadZone; }
    // The yaw rotation that points the actor's forward axis (local -y) along
    // the stick direction as seen from the camera.
    eQuat getOrientation(ePoint3 stick) const;
};

// The yaw rotation of the current observer's ground heading; both arguments
// are accepted and not used.
eQuat getCameraUnRotation(ePoint3 stick, eQuat rotation);

// The yaw rotation of an angle in degrees, through 16-bit angle units.
eQuat padYawRotation(float degrees);

extern unsigned ePadGadget_ClassID;
