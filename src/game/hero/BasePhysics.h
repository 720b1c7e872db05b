// The physics base of the hero's movement modes. eBasePhysics runs the frame
// skeleton every mode shares: follow the platform the hero stood on, let the
// mode turn the pad into a wanted move, let it resolve that move against the
// scene, write the placement back and let the environment history send its
// events. ePhysics gives the two central steps their common form: the pad
// response (root motion turned towards the stick) and the ground, wall and
// ceiling response swept in sub-steps with the hero's collision query.
//
// The base owns the hero's query and holds its two required siblings, the
// history and the pad gadget. It takes root motion away from the pivot: the
// pivot stops applying its placement controller, and the physics composes
// the controller's delta into its own result.
#pragma once

#include "collision/Tracer.h"
#include "core/SRP.h"
#include "game/hero/hshape_tri.h"
#include "script/Gadget.h"

#include <cstdio>

class eGeometry;
class eGiraffeNeck;
class eHistory;
class ePadGadget;

// The developer teleport's console: fills line with one line of input
// without its line break, at most size - 1 characters (the rest of a longer
// line is dropped); false at the end of the input.
using eTeleportReadLine = bool (*)(char* line, int size);

class eBasePhysics : public Gadget {
    E_TYPE(eBasePhysics)
    E_HANDLER()
public:
    // The teleport's line buffer, terminator included.
    static constexpr int kTeleportLineSize = 1024;
    // Where the teleport aid reads from: standard input unless a test sets
    // another. It is only asked while a window is open, never headless.
    static eTeleportReadLine teleportReadLine;
    // Whether the run has a window (and so a developer at the console); tests
    // may pretend one.
    static bool (*teleportConsoleAvailable)();
    // One line of in as eTeleportReadLine reads it.
    static bool readLine(std::FILE* in, char* line, int size);

    eMurokIA query;
    // The actor's animation step of this update; every quantity of the
    // modes is per step.
    float frameStep = 0.5f;
    eSRP startSRP{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};
    eSRP targetSRP{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};
    eRef<eHistory> history;
    eRef<ePadGadget> pad;
    eGiraffeNeck* neck = nullptr; // optional; a sibling gadget, held by the actor
    eSRP ctrlDelta{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};
    ePoint3 displacement{0.0f, 0.0f, 0.0f};
    bool moveOnTheWall = false;
    State* currentState = nullptr;
    float animRate = 1.0f;

    eBasePhysics();
    ~eBasePhysics() override;

    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override { currentState = state; }
    void leave(State*) override {}
    void update(eAnimate* animation) override;
    void restart() override;

    virtual const char* getGadgetName() const { return "eBasePhysics"; }
    virtual void attachHShape();
    virtual void collisionResponse() = 0;
    virtual void underWaterNeckSetting(float waterTop, bool inWater);
    virtual void checkEnv() {}
    virtual void sendEvents();
    virtual ePoint3 padResponse() = 0;
    virtual void linkToParent(bool notifyActors);

    // The rotation about the vertical axis by an angle in radians, quantised
    // to 1/65,536 of a turn.
    static eQuat yawRotation(float radians);
    // atan2(v.x, v.y) of R applied to (1, 1, 1).
    static float yawOf(const eQuat& r);

protected:
    // Step 3 of update: asks for a position while debug key '1' is on and
    // 'r' is off; switches '1' off.
    void teleportAid();
    // The hull sized from the history, with the cylinder height h.
    void sizeHull(class eHShape* hull, float cylinderH) const;
    // One run of the hero's query with the hull at pos, over the colliders
    // of the actor's box: every collider, not only up to the first hit.
    void runQuery(const ePoint3& pos);
    // With the stick out of its dead zone: r := the slerp from startSRP's
    // rotation towards the stick's heading by share, normalised; false, r
    // untouched, inside the dead zone.
    bool turnTowardsStick(eQuat& r, float share) const;
    // The hurt flag of what the query's last run touched: 0x800 over 0x400
    // over 0x200.
    void raiseHurtFlag();
    // The same for another query's material bookkeeping.
    void raiseHurtFlag(const eMaterialService& materials);
    // ceil(length / each) held to 1 … most; a NaN length is one step.
    static int stepCount(float length, float each, int most);
    // The same rounded down, as the sliding modes count their steps.
    static int truncStepCount(float length, float each, int most);
};

class ePhysics : public eBasePhysics {
    E_TYPE(ePhysics)
    E_HANDLER()
public:
    ePhysics();
    ~ePhysics() override;

    void begin(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State* state) override;
    void leave(State*) override {}
    void update(eAnimate* animation) override;

    const char* getGadgetName() const override { return "ePhysics"; }
    void collisionResponse() override;
    ePoint3 padResponse() override;

    // The number of sub-steps of a displacement: ceil(|d| / 10) held to 1 … 5.
    static int subStepCount(const ePoint3& displacement) { return stepCount(displacement.length(), 10.0f, 5); }

protected:
    // The pad response turning share of the way to the stick each update;
    // the modes differ only in the share.
    ePoint3 turningPadResponse(float share);
};

// The segment probe of the slope step: keeps the highest crossing, passing
// over the flat faces of the ground the hero stands on.
class eHeroTracer : public eTracer {
public:
    int hitType = -1; // -1: no hit yet; 0: a geometry without material
    ePoint3 hitPoint{0.0f, 0.0f, 0.0f};
    ePoint3 hitNormal{0.0f, 0.0f, 0.0f};
    eGeometry* skipGeometry = nullptr;

    int hit(const ePoint3& point, eGeometry* geometry, int triangle, ePlane& plane) override;
    using eTracer::hit;
};

extern unsigned eBasePhysics_ClassID;
extern unsigned ePhysics_ClassID;
