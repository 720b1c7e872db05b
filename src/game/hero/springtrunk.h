// Spring trunks: level objects that launch the hero along a fixed flight.
//
// - eSpringTrunk2, on the trunk's actor: the flight's destination, start and
//   end speeds and the gravity after it, read from its state at enter; a
//   touch (or the hero stepping onto it) hands the trunk to the toucher with
//   "on_spring_trunk_2", which the hero's power-up gadget keeps.
// - eSpringPhysics2, a hero mode derived from the airborne one: "startFlyUp"
//   flies the hero from where it stands to the trunk's destination with a
//   speed falling linearly from the start to the end value, turns it along
//   the flight and tilts one bone along it; on arrival it repeats
//   "reachedEnd" until "startFlyDown" hands over to the airborne motion.
// - eExactRotCtrl: a rotation controller whose value game code writes; the
//   launch mode plugs it into the bone's animation while it flies.
#pragma once

#include "core/Quat.h"
#include "game/hero/jumping.h"
#include "scene/Ctrl.h"

class eNode;
class ePowerUpManager;
class eSRPCombineCtrl;

class eExactRotCtrl : public eCtrl<eQuat> {
    E_TYPE(eExactRotCtrl)
public:
    using eCtrl<eQuat>::getValue;

    // The rotation returned at every time; written directly by its users.
    eQuat _value{0.0f, 0.0f, 0.0f, 1.0f};

    eQuat getValue(float) override { return _value; }
};

class eSpringTrunk2 : public Gadget {
    E_TYPE(eSpringTrunk2)
    E_HANDLER()
public:
    float destinationX = 0.0f;
    float destinationY = 0.0f;
    float destinationZ = 0.0f;
    // Speeds at the start and at the end of the flight (units per time unit).
    float initialVelocity = 100.0f;
    float endVelocity = 0.9f;
    // The hero's gravity after the flight.
    float gravity = 1.0f;
    bool _enabled = true;

    void begin(Actor* actor, State* state) override;
    // Reads the flight's values from the state, under the gadget's name.
    void enter(State* state) override;
    void update(eAnimate*) override {}
    void restart() override { _enabled = true; }

    ePoint3 destination() const { return ePoint3(destinationX, destinationY, destinationZ); }

private:
    // The trunk hands itself to the toucher and, when that is the hero,
    // tells its own actor "murokOnMe". True when the hero was told.
    bool touchedBy(eObject* toucher);
};

class eSpringPhysics2 : public eJumpPhysics {
    E_TYPE(eSpringPhysics2)
    E_HANDLER()
public:
    // The trunk flown to; null outside a flight and once it has died.
    eWeakRef<eSpringTrunk2> _master;
    bool _reachedEnd = false;
    ePoint3 _flightStart{0.0f, 0.0f, 0.0f};
    // Vertical speed at arrival; 0 before the first one.
    float _endVerticalSpeed = 0.0f;
    // The speed cap after the flight: the trunk's start speed.
    float _flyDownMaxVelocity = 15.0f;
    // The bone tilted along the flight.
    eWeakRef<eNode> _alignBone;
    eRef<eExactRotCtrl> _alignCtrl;
    bool _aligning = false;
    // The rotation controller _alignCtrl replaced in _ctrlSlot.
    eRef<eCtrl<eQuat>> _savedCtrl;
    // The placement controller of the bone's animation track that carries
    // _alignCtrl while aligning.
    eRef<eSRPCombineCtrl> _ctrlSlot;
    ePoint3 _endDir{0.0f, 0.0f, 0.0f};
    ePoint3 _flightDir{0.0f, 0.0f, 0.0f};
    float _flightLength = -1.0f;
    ePoint3 _pathPos{0.0f, 0.0f, 0.0f};
    float _flightTime = 0.0f;
    float _flightDuration = 0.0f;
    eRef<ePowerUpManager> _powerUps;

    eSpringPhysics2();
    ~eSpringPhysics2() override;

    // The airborne begin; then the bone and the power-up gadget (each fatal
    // when missing).
    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    // Puts the bone's animation under _alignCtrl and stops gravity.
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;
    const char* getGadgetName() const override { return "eSpringPhysics2"; }
    // During the flight: the contacts are recorded, nothing pushes.
    void collisionResponse() override;
    void sendEvents() override;
    ePoint3 padResponse() override;
    virtual void swapState(eArchive&) {}

    // Starts a flight to the trunk's destination from where the hero stands.
    void setMaster(eSpringTrunk2* trunk);
    // The destination lies steeply above or below the flight's start.
    bool hasVerticalSpringTrajectory() const;

private:
    // The bone's animation gets its own rotation back.
    void restoreBoneCtrl();
    void installBoneCtrl(State* state);
    // The bone's tilt along the velocity v.
    void tiltBone(const ePoint3& v);
};

extern unsigned eExactRotCtrl_ClassID;
extern unsigned eSpringTrunk2_ClassID;
extern unsigned eSpringPhysics2_ClassID;
