// eLisajoux: swarms of one particle effect that dance around a target on
// Lissajous curves and then fly to a goal, the hero or a point straight up
// from the target. Begin copies the effect into numCurves instances of
// numCurveXforms transforms each, all held by one group in the scene; every
// "attachTo" starts the next instance in turn at the given transform. After
// every scene update step the running instances blend from their curves to
// the goal; once there their effects stop emitting, and a while later the
// instance switches its transforms off.
//
// Script use: message "attachTo" (eTransform); direct properties
// "particleName" (string), "numCurveXforms" (int, 2), "numCurves" (int, 3),
// "rx", "ry", "rz" (float, 48: curve amplitudes), "goUp" (float, 0: above 0
// the goal is that far above the target instead of at the hero),
// "timeScale" (float, 4), "scale" (float, 1) and "timeBase" (int, 1: the
// blend's easing, TIME_LINEAR, TIME_SQUARE or TIME_SINF).
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "core/String.h"
#include "scene/Scene.h"
#include "script/Gadget.h"

class eGroup;
class eTransform;

// One instance: its transforms, each carrying one copy of the effect as its
// first child.
class eLisajouxInstace : public eRefCounter {
public:
    eArray<eRef<eTransform>> transforms;
    float time = 0.0f;   // instance time since its start
    float active = 0.0f; // 1 while running, 0 when idle
    float phase = 0.0f;  // degrees, drawn at start
    // Counted: a target that level logic deletes while the swarm still
    // circles it stays readable until the next start replaces it.
    eRef<eTransform> target;
    bool finished = false; // at the goal, the effects told to finish
};

class eLisajoux : public Gadget, public ePostUpdateCallback {
    E_TYPE(eLisajoux)
    E_HANDLER()
public:
    enum {
        PARTICLE_NAME = 1,
        NUM_CURVE_XFORMS,
        NUM_CURVES,
        RX,
        RY,
        RZ,
        GO_UP,
        TIME_SCALE,
        SCALE,
        TIME_BASE,
    };
    enum { TIME_LINEAR = 0, TIME_SQUARE = 1, TIME_SINF = 2 };

    eArray<eRef<eLisajouxInstace>> instances;
    eRef<eGroup> root; // holds every transform of the gadget
    eString particleName = "eLisajoux particle name is invalid";
    int numCurves = 3;
    int numCurveXforms = 2;
    float rx = 48.0f;
    float ry = 48.0f;
    float rz = 48.0f;
    float timeScale = 4.0f;
    float goUp = 0.0f;
    float scale = 1.0f;
    int nextInstance = 0;
    int timeBase = TIME_SQUARE;

    ~eLisajoux() override;
    // The gadget itself: no copy is made.
    eObject* clone(eCloner& cloner) override;
    // Builds the instances once; a later begin finds them built.
    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void enter(State*) override {}
    void update(eAnimate*) override {}
    // Every instance idle, its effects restarted, its transforms off until
    // their next start.
    void restart() override;
    float getMaxDeltaTime() const { return 30.0f; }
    const char* getGadgetName() const { return "eLisajoux"; }
    // The curve point of transform k at instance time t; phase in degrees.
    virtual ePoint3 lisajouxFunction(float t, float k, float phase);
    // Moves the running instances; nothing without a hero.
    void postUpdate() override;

    // Starts the next instance at target; false before begin (no instance)
    // or without a target.
    bool attachTo(eTransform* target);

private:
    // Leaves the scene's post-update list it joined, if it still exists.
    void leaveScene();
    eWeakRef<eScene> registeredIn;
};

extern unsigned eLisajoux_ClassID;
