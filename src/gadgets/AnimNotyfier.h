// eAnimNotyfier: tells its actor when the actor's current animation passes
// one of two chosen frames ("notifyFrameA", "notifyFrameB"), counting from
// frame 0 at every state entry; a step that wraps past the end of the track
// tells nothing. eAskXRefAboutFrame binds an actor drawn through a shared
// external scene to that scene's animation and reports its frame on the
// status "inRange".
#pragma once

#include "scene/Scene.h"
#include "script/Gadget.h"

class eAnimState;

class eAnimNotyfier : public Gadget {
    E_TYPE(eAnimNotyfier)
    E_HANDLER()
public:
    enum : int {
        FRAME_A_KEY = 1,
        FRAME_B_KEY = 2,
    };

    // -1: never.
    int frameA = -1;
    int frameB = -1;
    // The position seen at the previous update.
    float lastFrame = 0.0f;
    // No update since the state was entered: a frame at lastFrame (0) is
    // still to come.
    bool entered = true;

    eAnimNotyfier();
    ~eAnimNotyfier() override;

    void enter(State* state) override;
    // Nothing while no animation plays.
    void update(eAnimate* animation) override;
    virtual float getMaxDeltaTime() { return 30.0f; }
    virtual const char* getGadgetName() { return "eAnimNotyfier"; }
};

class eAskXRefAboutFrame : public Gadget {
    E_TYPE(eAskXRefAboutFrame)
    E_HANDLER()
public:
    eAskXRefAboutFrame();
    ~eAskXRefAboutFrame() override;

    // The actor must be an xref actor whose shared scene is loaded: fatal
    // otherwise.
    void begin(Actor* actor, State* state) override;
    // "inRange": prints the shared scene's previous and current frame and
    // answers true; false, printing nothing, while it plays no animation.
    int getStatus(const eString& name, eObject* argument) override;

    // The shared scene's animation; null before begin or once the scene has gone.
    eAnimate* xrefAnimate() const { return xrefScene.get(); }

private:
    eWeakRef<eScene> xrefScene;
};

extern unsigned eAnimNotyfier_ClassID;
extern unsigned eAskXRefAboutFrame_ClassID;
