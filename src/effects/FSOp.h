// Full-screen passes: gadgets that draw over the whole finished frame. The
// base holds a colour and an eased alpha and, when it asks for it, registers
// as a post-draw callback of the current application. Also the two 2D
// rectangle helpers the loading screen, the frame draw and the menus use.
#pragma once

#include "core/Application.h"
#include "core/Point.h"
#include "script/FloatValue.h"
#include "script/Gadget.h"

class eFSOp : public Gadget, public ePostDrawCallback {
    E_TYPE(eFSOp)
    E_HANDLER()
public:
    eApplication* application = nullptr; // whose post-draw list holds this pass
    ePoint3 color = ePoint3(1.0f, 1.0f, 1.0f);
    eFloatValue alpha;

    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void restart() override;

    void postDraw(eDrawContext*) override {}
    // Whether begin registers the pass as a post-draw callback.
    virtual bool isPostDrawCallbackRequired() { return true; }
};

// One textured rectangle, texture coordinates (0, 0) at (x, y) to (1, 1) at
// (x + w, y + h), at depth 0; material and projection are the caller's.
void drawTexturedRect(float x, float y, float w, float h);
// The same in colour with per-vertex alpha.
void drawTexturedAlphaRect(float x, float y, float w, float h, const ePoint3& color, float alpha);

extern unsigned eFSOp_ClassID;
