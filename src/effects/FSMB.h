// The full-screen motion blur: hands its alpha to the console layer, which
// does nothing with it on this console; it draws nothing itself.
#pragma once

#include "effects/FSOp.h"

class eFSMB : public eFSOp {
    E_TYPE(eFSMB)
public:
    eFSMB();

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void postDraw(eDrawContext*) override {}
    bool isPostDrawCallbackRequired() override { return false; }
};

// "fsmb", a member of the static gadget pool.
extern eFSMB theFSMB;
// Set by the frame draw while only the menu is drawn.
extern bool theFSMB_isDisabled;
extern unsigned eFSMB_ClassID;
