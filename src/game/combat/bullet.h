// eBullet ("eHunterBullet"): flies a projectile actor from the node its
// thrower names ("orientation") towards the hero, once the script launches
// it ("enableThrow"). The flight is a ballistic arc computed at launch
// against the hero's position, or a homing flight ("autotargeting"). Each
// update sweeps the collision sphere from the old to the new position and
// raises "worldCollision" on a hit, keeping the old position. "hitHero"
// makes the hero lose energy; "isCollideWithHero" measures the distance.
//
// The bullet writes world coordinates into its actor's local placement: the
// projectile actor hangs directly under the scene root.
#pragma once

#include "core/Point.h"
#include "script/Gadget.h"

class eNode;
class eTransform;

class eBullet : public Gadget {
    E_TYPE(eBullet)
    E_HANDLER()
public:
    enum {
        INIT_SPEED_KEY = 1,
        ACCELERATION_KEY,
        TARGETING_FACTOR_KEY,
        AXSIS_KEY,
        Z_OFFSET_KEY,
        SPHERE_SIZE_KEY,
        INIT_OFFSET_X_KEY,
        INIT_OFFSET_Y_KEY,
        INIT_OFFSET_Z_KEY,
        ALIGN_KEY,
        AUTOTARGETING_KEY,
        INTERPOLATION_AT_START_KEY,
        INTERPOLATION_FACTOR_KEY,
    };

    // No-collision bits: queries that skip NO_OTHERS ignore the bullet; its
    // own sweep skips both.
    static constexpr unsigned NO_COLLIDE = 0x40;
    static constexpr unsigned NO_OTHERS = 0x80;

    // Ballistic flight: velocity (x, y) is the horizontal direction and z the
    // height gained per update.
    ePoint3 velocity{0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    float initSpeed = 0.0f;
    float acceleration = 0.0f;
    bool autotargeting = false;
    bool flying = false;
    // Left out of the sweep; weak, as the shooter may die first.
    eWeakRef<eNode> shooter;
    // The launch node; weak for the same reason.
    eWeakRef<eTransform> reference;
    float gravity = 0.0f;
    float launchDistance = 0.0f;
    ePoint3 start{0.0f, 0.0f, 0.0f};
    float targetingFactor = 0.0f;
    float axsis = 0.0f;
    bool align = false;
    float zOffset = 0.0f;
    float sphereSize = 0.0f;
    ePoint3 initOffset{0.0f, 0.0f, 0.0f};
    bool enableInterpolationToTargetAtStart = false;
    float interpolationFactorAtStart = 0.0f;

    eBullet();
    ~eBullet() override;

    const char* getGadgetName() const { return "eHunterBullet"; }
    float getMaxDeltaTime() const { return 30.0f; }

    // The actor leaves the queries that skip NO_OTHERS; not flying.
    void begin(Actor* actor, State* state) override;
    // "isCollideWithHero" (eFloat r): nearer the hero than r.
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State*) override {}
    void update(eAnimate* animation) override;
    void restart() override;

    // "enableThrow": the start at the reference, the arc or the homing
    // direction; ignored with a warning before any "orientation".
    void launch();
    // Sample spacing of the sweep over a move of length, as a share of it:
    // 1.9 sphere sizes apart, one sample at the start when the move is no
    // longer or the sphere has no size.
    static float sweepStep(float length, float sphereSize);
    // The launch axis of an axis code of the reference node.
    static ePoint3 axisOfCode(int code);

private:
    void raise(const char* event);
    // Sweeps from old to new position; true on a hit.
    bool sweep(const ePoint3& from, const ePoint3& to);
    void alignToFlight();
};

extern unsigned eBullet_ClassID;
