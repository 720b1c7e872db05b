// eCinemaMode: frames cutscenes with two black curtains in the screen
// overlay, one coming down from the top edge and one rising from the bottom,
// and hides the head-up display meanwhile. The hint variant closes only the
// lower curtain. A count over the class tells scripts whether any cutscene
// framing is on.
#pragma once

#include "scene/Scene.h"
#include "scene/Transform.h"
#include "script/Gadget.h"

class eCinemaMode : public Gadget, public ePostUpdateCallback {
    E_TYPE(eCinemaMode)
    E_HANDLER()
public:
    // Property keys.
    enum : int { IN_SPEED = 1, OUT_SPEED, CURTAIN_UP_HEIGHT, CURTAIN_DOWN_HEIGHT };

    // Cinema modes between an enable and the matching disable, end or restart.
    static int _ActiveCount;

    eRef<eTransform> upperCurtain;
    eRef<eTransform> lowerCurtain;
    bool slidingIn = false;
    bool slidingOut = false;
    float angle = 0.0f; // degrees: 0 open, 90 closed
    float inSpeed = 3.0f; // degrees per scene unit
    float outSpeed = 3.0f;
    float curtainUpHeight = 60.0f;
    float curtainDownHeight = 60.0f;
    // The head-up display actor; reads null once it is gone.
    eWeakRef<eNode> hud;
    // This gadget is in the active count.
    bool counted = false;
    // The scene whose post-update callbacks hold this gadget.
    eWeakRef<eScene> registeredIn;

    eCinemaMode();
    ~eCinemaMode() override;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    int getStatus(const eString& name, eObject* argument) override;
    void enter(State*) override {}
    void update(eAnimate*) override {}
    void restart() override;
    const char* getGadgetName() const { return "eCinemaMode"; }
    float getMaxDeltaTime() const { return 30.0f; }

    // After every scene update: the curtains follow the angle.
    void postUpdate() override;

    void enableCinemaMode();
    void enableHint();
    void disableCinemaMode();

private:
    void countIn();
    void countOut();
    void tellHud(const char* message);
    void leaveScene();
};

extern unsigned eCinemaMode_ClassID;
