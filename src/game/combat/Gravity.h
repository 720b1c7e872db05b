// eGravitation: lets an actor fall and rest on the ground. Each update lowers
// it by a speed that grows by the gravity factor times the square of the
// frame step, finds the ground under it (a floor probe, or the walk map of
// the state's path finder with "useGT" off) and puts it on it, answering
// "isOnTheFloor". A negative factor makes it rise through any ground. With
// "castShadow" a blob shadow ("shadowMesh") is laid on the ground under its
// starting place; it fades out over 20 time units after each restart while
// it widens to 1.3 times "shadowScale".
#pragma once

#include "core/String.h"
#include "core/lang.h"
#include "script/Gadget.h"

class eGroundTest;
class ePathFinder;
class ePivot;
class eTriMesh;

class eGravitation : public Gadget {
    E_TYPE(eGravitation)
    E_HANDLER()
public:
    enum : int {
        GRAVITY_FACTOR_KEY = 1,
        USE_GRAVITATION_KEY,
        CAST_SHADOW_KEY,
        SHADOW_MESH_KEY,
        SHADOW_SCALE_KEY,
        USE_WORLD_SRP_KEY,
        USE_GT_KEY,
        START_SPEED_KEY,
        USE_PROPS_KEY,
    };
    // The probe sits this far above the actor.
    static constexpr float kProbeRise = 32.0f;
    // Shadow opacity lost per time unit.
    static constexpr float kFadeRate = 0.05f;

    // A child of the actor; not counted (the actor holds it).
    eWeakRef<eGroundTest> groundTest;
    float fallSpeed = 0.0f;
    bool useGravitation = true;
    float startSpeed = 0.0f;
    float gravityFactor = 5.0f;
    bool onTheFloor = false;
    bool useWorldSRP = false;
    bool castShadow = false;
    eString shadowMesh;
    float shadowScale = 1.0f;
    bool useProps = true;
    float msgStartSpeed = 0.0f;
    float msgGravityFactor = 0.0f;
    bool useGT = true;
    float shadowOpacity = 0.0f;
    eRef<ePivot> shadowPivot;
    // The shadow pivot holds it.
    eWeakRef<eTriMesh> shadow;
    eRef<ePathFinder> pathFinder;

    eGravitation();
    ~eGravitation() override;
    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    // "isOnTheFloor"; any other name is fatal.
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;

private:
    void layShadow(Actor* actor);
};

extern unsigned eGravitation_ClassID;
