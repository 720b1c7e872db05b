// eSpider: a creature hanging on a thread. The actor's script plays the
// drop, attack and hit animations; the gadget fits them to the level: at
// begin it measures the floor below and stretches the bone's animated
// vertical movement so that a drop made for minHeight units ends
// heightOverFloor above the floor, with the animation rate following the
// stretch, and lengthens the thread's box so the stretched thread is not
// culled. With rotation enabled it faces away from the hero and wobbles,
// dying out, after "attack" or "hitMe". "dropDown" puts it at a transform.
#pragma once

#include "core/Quat.h"
#include "core/String.h"
#include "script/Gadget.h"

class eExtraPosMultiCtrl;
class eNode;
class eTransform;

class eSpider : public Gadget {
    E_TYPE(eSpider)
    E_HANDLER()
public:
    enum : int {
        MIN_HEIGHT_KEY = 1,
        HEIGHT_OVER_FLOOR_KEY,
        ENABLE_ROTATION_KEY,
    };
    static constexpr float kFloorProbe = 2500.0f;
    static constexpr const char* kThread = "Dadad-Nic / siec";

    // Weak: the bone holds it.
    eWeakRef<eExtraPosMultiCtrl> boneCtrl;
    float amplitude = 0.0f; // degrees
    float phase = 0.0f;     // time units since the wobble started
    float decay = 0.0f;     // degrees per time unit
    bool enableRotation = false;
    eQuat hitRotation{0.0f, 0.0f, 0.0f, 1.0f};
    eWeakRef<eNode> bone;
    float minHeight = 350.0f;
    float heightOverFloor = 150.0f;
    // The stretch of the last begin (1 without a floor).
    float stretch = 1.0f;
    // The last begin found a floor and set the rate.
    bool fitted = false;

    eSpider();
    ~eSpider() override;

    void begin(Actor* actor, State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;
    const char* getGadgetName() const { return "eSpider"; }
    float getMaxDeltaTime() const { return 30.0f; }

    // The yaw of the line from the hero to the spider; the actor's world
    // rotation without a hero.
    eQuat calculateHitDirection();
    // The animation rate that goes with a stretch r.
    static float rateFor(float r);
    void attack();
    void hitMe();
    void dropDown(eTransform* at);
};

extern unsigned eSpider_ClassID;
