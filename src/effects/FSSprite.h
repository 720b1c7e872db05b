// The screen fader: a flat coloured rectangle over the whole screen whose
// alpha scripts and the game shell blend; drawn by the console layer's
// post-anti-aliasing hook after everything else of the frame.
#pragma once

#include "effects/FSOp.h"
#include "render/Material.h"

class eFSSprite : public eFSOp {
    E_TYPE(eFSSprite)
    E_HANDLER()
public:
    // "-nofss": no fader for the whole run.
    static bool _NoFSS;

    eMaterial material;
    // Set while the shell shows something else over the whole screen; the
    // fader then draws nothing.
    bool suppressed = false;

    eFSSprite();

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void postDraw(eDrawContext* dc) override;
    bool isPostDrawCallbackRequired() override { return false; }

    // Draws theFSSprite with the current draw context.
    static void postAACallback();

private:
    void drawFader(eDrawContext* dc);
};

// "fsSprite", a member of the static gadget pool.
extern eFSSprite theFSSprite;
extern unsigned eFSSprite_ClassID;
