// ePadGadget: the gadget through which an actor receives the controller.
// Once per update it reads the active pad, turns the sticks into dead-zoned
// direction vectors and the buttons into a 32-bit mask, computes the facing
// the stick asks for relative to the camera, and sends its actor a message
// for every press and release of a button that the actor's script handles.
// Scripts read the sticks and buttons through statuses; the movement modes
// read the sticks and the wanted rotation through the accessors.
//
// ePadGadgetSim: the same gadget playing a button sequence written as text
// (or a slow stick ramp) instead of reading the controller.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "core/Quat.h"
#include "script/Gadget.h"

#include <cstdint>

class Property;
class eNode;

class ePadGadget : public Gadget {
    E_TYPE(ePadGadget)
    E_HANDLER()
public:
    // Button bits of the masks; the names are those of the script interface.
    enum : uint32_t {
        STICK = 0x2,
        STICK_LEFT = 0x4,
        STICK_RIGHT = 0x8,
        STICK_UP = 0x10,
        STICK_DOWN = 0x20,
        CROSS = 0x40,
        CIRCLE = 0x80,
        QUAD = 0x100,
        TRI = 0x200,
        L1 = 0x400,
        L2 = 0x800,
        R1 = 0x1000,
        R2 = 0x2000,
        SB1 = 0x10000,
        SB2 = 0x20000,
        START = 0x40000,
    };

    // First-release latches of the face buttons, shared by every pad gadget:
    // a face button counts as down only once it has been seen up. A restart
    // clears the cross latch; the menus clear cross and square, so that a
    // button still held from a menu must be let go before it acts in the game.
    static bool _firstCrossRelesae;
    static bool _firstCircleRelesae;
    static bool _firstQuadRelesae;
    static bool _firstTriRelesae;

    bool _steeringDisabled = false;
    bool _subjectiveView = false;
    uint32_t _continuousMask = 0;
    uint32_t _previousMask = 0;
    uint32_t _currentMask = 0;
    uint32_t _usedMask = 0;
    float deadZone = 0.1f;
    // x to the right, y towards the player, z 0; scaled to the stick's length.
    ePoint3 _leftStick{0.0f, 0.0f, 0.0f};
    float _leftLength = 0.0f; // 0 to 1
    int _stickZone = 0;       // 0 dead, 1 below firstRangeZone, 2 beyond
    float firstRangeZone = 0.6f;
    // x to the right, y away from the player (opposite to the left stick's).
    ePoint3 _rightStick{0.0f, 0.0f, 0.0f};
    bool allowInvertDirectionTracking = false;
    bool _invertDirection = false;
    float perFrameMaximumAngle = 10.0f;
    float staticAngleTime = 3.0f; // stored only
    float perFrameAngleIncrease = 0.1f;
    float _turnSpeed = 0.0f; // degrees per scene time unit
    float staticDeltaAngle = 90.0f;
    bool waitForDirection = false;
    ePoint3 _inversionStick{0.0f, 0.0f, 0.0f};
    eQuat _interpolatedRotation{0.0f, 0.0f, 0.0f, 1.0f};
    int16_t _angleChange = 0; // 65,536 to a turn
    // Slot 1 newest to 5 oldest; slot 0 is only ever cleared.
    ePoint3 _stickHistory[6]{};
    bool autoEyeDirectionEnabled = false;
    float _inversionDelta = 0.0f;
    float _inversionStartYaw = 0.0f;
    float _inversionTime = 0.0f;
    float _inversionSpeed = 0.0f;
    float toDemandVelocity = 25.0f;
    float toDemandVelocityIncrease = 0.1f;
    bool allowRotationFromRightStick = false;
    bool invertRotation = false;
    bool remapActionKeysToArrows = false; // stored only
    bool stickUpIsCross = false;          // stored only
    float _deadZoneTime = 0.0f;
    // The states holding the script's cross handlers, at most three; counted
    // so that a state cannot go while the gadget still names it.
    eArray<eRef<State>> _crossStates;
    bool _crossOnly = false;
    bool _inCrossState = false;
    eRef<eNode> _uiNode;

    ePadGadget();
    ~ePadGadget() override;
    const char* getGadgetName() const { return "pad"; }

    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void leave(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;
    // "resetJump" and "resetPunch" set true re-trigger cross and circle.
    virtual void propertyChanged(const eString& name, const Property* property);

    ePoint3 getLeftStick() const { return _leftStick; }
    float getLeftLength() const { return _leftLength; }
    ePoint3 getRightStick() const { return _rightStick; }
    float getDeadZone() const { return deadZone; }
    bool isOutSideDeadZone() const { return _leftLength > deadZone; }
    eQuat getInterpolatedRotation() const { return _interpolatedRotation; }
    int16_t getAngleChange() const { return _angleChange; }
    // The yaw rotation that points the actor's forward axis (local -y) along
    // the stick direction as seen from the camera.
    eQuat getOrientation(ePoint3 stick) const;
    // The wanted rotation of this frame from a stick and its length.
    void computeRotFromStick(float length, ePoint3 stick);

protected:
    // The bits of a left stick out of the dead zone; sets its zone.
    uint32_t stickBits();
    // Everything after the buttons and sticks are read: continuous bits, the
    // masks' turn, and the press and release messages (only for the buttons
    // in only, when given).
    void commitMask(uint32_t mask);
    void sendEdges(uint32_t only, bool filtered);
    // The actor's world rotation, or none without an actor.
    eQuat actorWorldRotation() const;
    // The turn-around fields, the three masks and the stick history, as a
    // restart leaves them.
    void resetForRestart();
};

class ePadGadgetSim : public ePadGadget {
    E_TYPE(ePadGadgetSim)
    E_HANDLER()
public:
    eString sequence;
    int _sequencePos = -1; // the last character read; -1 before the first step
    float _timer = 0.0f;
    uint32_t _simButtons = 0;
    bool stickOnly = false;
    float maxTime = 180.0f;
    bool _rampDown = false;

    ePadGadgetSim();
    ~ePadGadgetSim() override;
    void update(eAnimate* animation) override;
    void restart() override;

private:
    // Reads the step after _sequencePos; an unknown symbol is fatal.
    void readStep();
};

// The yaw rotation of the current observer's ground heading; both arguments
// are accepted and not used.
eQuat getCameraUnRotation(ePoint3 stick, eQuat rotation);

// The yaw rotation of an angle in degrees, through 16-bit angle units.
eQuat padYawRotation(float degrees);

// The yaw in degrees of a rotation about z, through 16-bit angle units.
float padYawOf(const eQuat& rotation);

extern unsigned ePadGadget_ClassID;
extern unsigned ePadGadgetSim_ClassID;
