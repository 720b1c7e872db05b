// eSimpleCR: a small rigid body for level objects that actors push about. It
// takes an impulse from the last actor that touched it, integrates a damped
// velocity with gravity (or the slope's pull on the ground), snaps onto the
// ground a vertical probe finds within 400 units, stops when an oriented box
// standing on the ground contact meets scene geometry, spins about the
// vertical, tilts to the ground's slope and tumbles once it leaves the
// ground. It writes its actor's local placement directly; nothing of the
// model is archived.
#pragma once

#include "collision/QueryShapes.h"
#include "core/Quat.h"
#include "core/SRP.h"
#include "script/Gadget.h"

class Actor;

// The obstacle box: keeps the world point of its last contact. The first
// contact ends the query unless continue-after-hit is exactly 1.
class eCRBoxIsectAction : public eBoxIsectAction {
public:
    ePoint3 contactPoint{0, 0, 0};

    eCRBoxIsectAction();
    int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane) override;
    using eBoxIsectAction::hit;
};

class eSimpleCR : public Gadget {
    E_TYPE(eSimpleCR)
    E_HANDLER()
public:
    enum : int {
        MASS_KEY = 1,
        TENSION_KEY,
        MAX_VELOCITY_KEY,
        MAX_ANGULAR_VELOCITY_KEY,
        VELOCITY_DUMP_KEY,
        ROTATION_DUMP_KEY,
        SCATTERING_KEY,
    };
    // Ground contact word of an airborne body.
    static constexpr int kNoGround = -1;

    eCRBoxIsectAction query;
    ePoint3 velocity{0, 0, 0};
    // y: tumble rate, z: spin rate about the world vertical (degrees per unit).
    ePoint3 angularVelocity{0, 0, 0};
    ePoint3 groundNormal{0, 0, 1};
    int groundContact = kNoGround;
    int previousGroundContact = kNoGround;
    ePoint3 groundPoint{0, 0, 0};
    ePoint3 force{0, 0, 0};
    float spinAngle = 0.0f;
    eQuat spinRotation{0, 0, 0, 1};
    float tumbleAngle = 0.0f;
    eQuat tumbleRotation{0, 0, 0, 1};
    ePoint3 tumbleAxis{0, 0, 1};
    float step = 1.0f;
    float previousStep = 1.0f;
    eSRP startPlacement{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};
    eSRP newPlacement{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};
    // Consumed by the next update; an actor that dies first is forgotten.
    eWeakRef<Actor> toucher;
    float mass = 1.0f;
    float tension = 1.0f;
    float maxVelocity = 10.0f;
    float maxAngularVelocity = 10.0f;
    float velocityDump = 0.2f;
    float rotationDump = 0.2f;
    float scattering = 0.0f;

    eSimpleCR();
    ~eSimpleCR() override;
    void begin(Actor* actor, State* state) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

    void applyImpulse();
    // The displacement of this step.
    ePoint3 integrate(eSRP& start);
    void collisionResponse(ePoint3 displacement);
    // q tilted so that its up axis follows the normal.
    eQuat alignToNormal(const ePoint3& normal, const eQuat& q);
};

extern unsigned eSimpleCR_ClassID;
