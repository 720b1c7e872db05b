// eSwitelikPim: the firefly that keeps the hero company. It flies to the
// hero's head bone (or to a node a script names with "detachTo", plus an
// offset), then circles it on a wobbling orbit that widens and narrows with
// the hero's movement and shrinks and lifts when the head is in a tight
// place. Set free by the thrower ("eagle", then "orientation") with
// "runAwayAfterFreeing", it runs away: a spiral up into the sky, or, when a
// ceiling hangs over the thrower, a flight towards the camera; "finishFly"
// tells the script the flight is over. A glow billboard ("fullbillboard")
// is scaled with the distance to the camera. Its place, attachment and
// run-away clock are committed with the scene and come back on restart.
//
// Script vocabulary: the automatic "runAwayAfterFreeing", "runAwayUp",
// "offset.x", "offset.y", "offset.z", "heroHeadName" (default "szyja_rot");
// the events "attached" and "finishFly"; the messages "detachTo" (a node),
// "enableMe", "disableMe", "setGlowTransform" (a node; answered -1 so that
// the actor's other handlers see it too); the status "isAttached". The
// thrower's "eagle" and "orientation" are answered but not listed.
#pragma once

#include "collision/QueryShapes.h"
#include "core/Point.h"
#include "core/String.h"
#include "scene/Scene.h"
#include "script/Gadget.h"

class eTransform;

// The vertical cylinder of the firefly's tight-space test: every triangle
// mesh but water (material bit 28) is tested, without the node checks.
class NoWaterCylinderIsectAction : public eCylinderIsectAction {
public:
    int processMesh(eTriMesh* mesh) override;
};

class eSwitelikPim : public Gadget, public eCommitable {
    E_TYPE(eSwitelikPim)
    E_HANDLER()
public:
    enum : int {
        RUN_AWAY_AFTER_FREEING_KEY = 1,
        RUN_AWAY_UP_KEY,
        OFFSET_X_KEY,
        OFFSET_Y_KEY,
        OFFSET_Z_KEY,
        HERO_HEAD_NAME_KEY,
    };
    static constexpr float kAttachDistance = 80.0f;
    static constexpr float kMaxRadius = 80.0f;
    static constexpr float kFlightSpeed = 24.0f;
    static constexpr float kFreedRadius = 64.0f;
    static constexpr float kSpiralEnd = 10.0f;
    static constexpr float kCameraFlightAfter = 20.0f;

    // What commit keeps and restart brings back.
    struct Committed {
        ePoint3 position{0.0f, 0.0f, 0.0f};
        bool attached = false;
        float radius = 80.0f;
        float heightFactor = 0.0f;
        eWeakRef<eTransform> detachTarget;
        bool enabled = false;
        float runAwayClock = 0.0f;
        bool toCameraPhase = false;
    };

    bool runAwayUp = false;
    // The firefly's own point, without the orbit offset.
    ePoint3 position{0.0f, 0.0f, 0.0f};
    // Unit direction towards the camera while running away.
    ePoint3 toCamera{0.0f, 0.0f, 0.0f};
    ePoint3 flightDirection{0.0f, 0.0f, 0.0f};
    // Added to a detach target's position.
    float offsetX = 0.0f, offsetY = 0.0f, offsetZ = 0.0f;
    bool attached = false;
    // Something blocks the way up above the thrower.
    bool ceiling = false;
    // Orbit radius, or spiral radius while running away.
    float radius = 80.0f;
    // Scale of the vertical wobble, 0.4 to 1.
    float heightFactor = 0.0f;
    // Held nodes are weak: any of them may be destroyed first.
    eWeakRef<eTransform> detachTarget;
    eWeakRef<eTransform> glow;
    float glowScale = 1.0f;
    bool enabled = false;
    bool runAwayAfterFreeing = false;
    // Time since the run-away began.
    float runAwayClock = 0.0f;
    bool toCameraPhase = false;
    float flightSpeed = 0.0f;
    // The thrower's actor; the ceiling test looks above it.
    eWeakRef<eTransform> eagleNode;
    // The hero actor or the hero's head bone.
    eWeakRef<eTransform> followNode;
    eString heroHeadName{"szyja_rot"};
    ePoint3 followOffset{0.0f, 0.0f, 0.0f};
    Committed committed;

    eSwitelikPim();
    ~eSwitelikPim() override;
    void serialize(eArchive& ar) override;
    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    // "isAttached"; any other name is fatal.
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void update(eAnimate* animation) override;
    void restart() override;
    void commit() override;

    virtual float getMaxDeltaTime() { return 30.0f; }
    virtual const char* getGadgetName() { return "eSwitelikPim"; }

    // The circling and the flight to the target.
    void followPim(float dt, float t);
    // The freed firefly's spiral or camera flight.
    void runAway(float dt, float t);
    // Whether something hangs over the thrower; prints "Is celling".
    bool checkIfCelling();
    // The thrower's release at a node.
    void orientation(eTransform* node);

private:
    // The scene this gadget is a commitable of.
    eWeakRef<eScene> commitScene;
    // Raises an event on the actor.
    void raise(const char* event);
};

extern unsigned eSwitelikPim_ClassID;
