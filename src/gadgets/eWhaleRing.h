// eWhaleRingManager: leads the player through the numbered rings of the scene
// (coreName01, coreName02, ... up to the first missing number). Only the
// current ring is active; "showNext" moves on and, after the last ring, tells
// the script "sequenceComplete". An arrow from its own archive floats in
// front of the camera and turns toward the current ring after every scene
// update.
#pragma once

#include "scene/Scene.h"
#include "script/Gadget.h"

#include <vector>

class eTransform;

class eWhaleRingManager : public Gadget, public ePostUpdateCallback {
    E_TYPE(eWhaleRingManager)
    E_HANDLER()
public:
    enum : int { CORE_NAME_KEY = 1, AR_NAME_KEY, X_OFFSET_KEY, Y_OFFSET_KEY, Z_OFFSET_KEY };

    ~eWhaleRingManager() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void enter(State*) override {}
    void update(eAnimate* animation) override;
    void restart() override;
    // Places and turns the arrow.
    void postUpdate() override;

    void showNext();
    int ringCount() const { return int(rings.size()); }
    // The name of ring k (from 1): coreName with two digits below 10.
    static eString ringName(const eString& coreName, int k);
    // The arrow's heading in 16-bit angle units toward (dx, dy).
    static int headingUnits(float dx, float dy);

    eString coreName = "ring";
    eString arName = "orka_strzalka.ar";
    // Weak: a ring destroyed by level logic reads null and is skipped.
    std::vector<eWeakRef<eNode>> rings;
    int current = 0;
    bool enableFirstPending = false;
    float xOffset = 0.0f;
    float yOffset = 415.0f;
    float zOffset = -1110.0f;
    eRef<eTransform> arrow;
    // The scene whose post-update callbacks hold this gadget (once at most).
    eWeakRef<eScene> registeredIn;

private:
    void leaveScene();
    void sendToRing(int index, const char* message);
};

extern unsigned eWhaleRingManager_ClassID;
