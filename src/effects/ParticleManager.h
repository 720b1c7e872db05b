// eParticleManager: a pool of copies of one particle effect, loaded from an
// effect archive at begin. Each "attachTo" (an eRefMsg carrying a node) takes
// the next copy in turn, hangs it under that node, or, in scene-root mode,
// under a placement transform fixed at the node's place, and replays it; when
// the pool is used up the oldest copy is taken away from where it played.
//
// Script use: message "attachTo" (eGroup); direct properties
// "maxNumParticles" (int, 3: copies in the pool), "particleName" (string),
// "attachToSceneRoot" (bool), "offset.x", "offset.y", "offset.z" (float,
// the offset from the target in its orientation) and "scale" (float, 1.0),
// the last four in scene-root mode only.
#pragma once

#include "core/Array.h"
#include "core/Point.h"
#include "core/String.h"
#include "script/Gadget.h"

class eGroup;
class eParticleEmiter;
class eTransform;

class eParticleManager : public Gadget {
    E_TYPE(eParticleManager)
    E_HANDLER()
public:
    static int _InstanceCount;
    enum {
        MAX_NUM_PARTICLES = 1,
        PARTICLE_NAME,
        ATTACH_TO_SCENE_ROOT,
        OFFSET_X,
        OFFSET_Y,
        OFFSET_Z,
        SCALE,
    };

    eArray<eRef<eParticleEmiter>> emitters;
    // One per pool emitter, in scene-root mode only.
    eArray<eRef<eTransform>> transforms;
    int maxNumParticles = 3;
    eString particleName;
    int nextIndex = 0;
    bool begun = false;
    bool attachToSceneRoot = false;
    ePoint3 offset{0.0f, 0.0f, 0.0f};
    float scale = 1.0f;

    eParticleManager();
    ~eParticleManager() override;
    // The gadget itself: the pool is not copied.
    eObject* clone(eCloner& cloner) override;
    // Builds the pool once.
    void begin(Actor* actor, State* state) override;
    void enter(State*) override {}
    void update(eAnimate*) override {}
    // In scene-root mode every placement transform is switched off until
    // its next "attachTo"; the emitters stay where they were hung.
    void restart() override;
    float getMaxDeltaTime() const { return 30.0f; }
    const char* getGadgetName() const { return "eParticleManager"; }

    // Hangs and replays the next pool emitter at target; false when there
    // is no pool yet or the target does not fit the mode.
    bool attachTo(eGroup* target);

private:
    void addToPool(eParticleEmiter* emitter);
};

extern unsigned eParticleManager_ClassID;
