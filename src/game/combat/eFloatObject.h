// eFloatObject: an object floating on water (a log, a plank). When the hero
// lands on it ("murok_stepped_onto" with the hero's vertical speed) it sinks
// in a damped wave by a depth that grows with the landing speed; while the
// hero stands on it, it tilts toward the hero and, once down, bobs as the
// hero walks; when the hero has been off long enough ("murok_stepped_out"),
// it rises back in a second damped wave. It keeps its world x and y and
// rewrites only its height and rotation. Events "fallDown", "startFloat" on
// landing and "fallUp" on leaving; nine float properties qualified by the
// gadget's name.
#pragma once

#include "core/Point.h"
#include "core/Quat.h"
#include "core/SRP.h"
#include "script/Gadget.h"

class eTransform;

class eFloatObject : public Gadget {
    E_TYPE(eFloatObject)
    E_HANDLER()
public:
    // The properties, in the order enter reads them.
    struct Property {
        const char* name;
        float eFloatObject::*member;
        float def;
    };
    static const Property kProperties[9];
    // Landing speeds: below this a soft landing, above kHardLanding a hard one.
    static constexpr float kSoftLanding = 30.0f;
    static constexpr float kHardLanding = 100.0f;

    float waveTime = 0.0f;
    float bobTime = 0.0f;
    ePoint3 initialPosition{0.0f, 0.0f, 0.0f};
    bool sinking = false;
    bool emerging = false;
    float waveAmplitude = 0.0f;
    float waveBase = 0.0f;
    float wavePeriod = 0.0f;
    float offTimer = 0.0f;
    float waveRate = 0.0f;
    float bobWeight = 0.0f;
    eQuat initialRotation{0.0f, 0.0f, 0.0f, 1.0f};
    bool heroOn = false;
    bool sunk = false;
    float fallDownInertiaTime = 0.0f;
    float totalTime = 0.0f;
    float numCycles = 0.0f;
    float dumpWave = 0.0f;
    float objectLength = 0.0f;
    float downAngleInterpolation = 0.0f;
    float upAngleInterpolation = 0.0f;
    float deep = 0.0f;
    float emergeTime = 0.0f;
    float landingFactor = 0.0f;
    ePoint3 lastHeroPosition{0.0f, 0.0f, 0.0f};

    eFloatObject();
    ~eFloatObject() override;
    void serialize(eArchive& ar) override;
    void begin(Actor* actor, State* state) override;
    // Reads the properties (a period or length of 0 or less is a gadget
    // error) and releases the actor's placement controller.
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;
    virtual float getMaxDeltaTime() { return 30.0f; }
    virtual const char* getGadgetName() { return "eFloatObject"; }

    // The nearest transform above the actor (the scene root at the latest).
    eTransform* getTransform();
    // The landing factor for a landing at vertical speed v (0.5 to 1.5).
    void setLandingFactor(float v);
    // "murok_stepped_onto" and "murok_stepped_out".
    void steppedOnto(float v);
    void steppedOut();

protected:
    static constexpr float kPi = 3.1415927f;

    // The world placement of getTransform (identity without one).
    eSRP parentWorld();
    // Raises the event: a plain message of that name to the actor.
    void raise(const char* event);
    // A sink from height z that ends amplitude below the rest height.
    void startSink(float z, float rest, float amplitude, float period);
    // The rest rotation tilted toward the offset d (10 degrees at
    // objectLength); axis gets the tilt's axis, unit length unless it is
    // 0.001 long or shorter (then no tilt).
    eQuat tiltToward(const ePoint3& d, const eQuat& rest, ePoint3& axis) const;
    // Off timer and the emerge start while the hero is off.
    void countOff(float dt, float z, float rest);
    // Advances the sink or emerge wave; z is the height when none runs.
    float wave(float dt, float z);
    // The actor at (rotation, world's x and y, z, world's scale), written
    // relative to the parent placement.
    void place(const eQuat& rotation, const eSRP& world, float z, const eSRP& parent);
};

extern unsigned eFloatObject_ClassID;
