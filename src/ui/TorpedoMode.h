// The torpedo overlay, eTorpedoMode: while active, one image drawn over the
// whole screen after the scene, mirrored into the four quarters, its visible
// height squeezed by a scale that scripts blend and breathing with a slow
// sine. Copies of an actor share one overlay.
//
// drawSprite2D, one textured quad in screen coordinates (the loading screen
// uses it).
#pragma once

#include "effects/FSOp.h"
#include "render/Material.h"

class eTorpedoMode : public eFSOp {
    E_TYPE(eTorpedoMode)
    E_HANDLER()
public:
    // Property keys; the alpha of the pass holds 0 to 8.
    enum : int { BITMAP_NAME = 12, Y_SCALE = 16, OSCILATION = 28 };

    // "-notm": nothing is drawn for the whole run.
    static bool _NoTM;

    eString bitmapName = "misc/torpeda_mode.tga";
    // Held by value; its one texture is added at the first begin.
    eMaterial material;
    eFloatValue yScale;
    eFloatValue oscilation;
    bool active = false;
    float runningTime = 0.0f; // scene units since "activateTM"
    int beginCount = 0;

    eTorpedoMode();
    ~eTorpedoMode() override;

    // The overlay itself: copies of an actor share it.
    eObject* clone(eCloner&) override { return this; }
    // Only the first begin and the last end register and unregister the pass.
    void begin(Actor* actor, State* state) override;
    void end(Actor* actor, State* state) override;
    void restart() override;
    void postDraw(eDrawContext* dc) override;

    // The height of the mask, 0 to 1 of the screen, at oscillation phase osc
    // (-0.5 to 0.5).
    float visibleHeight(float osc) const;
};

// One triangle strip of four vertices at depth 0: (x, y) with (s0, t0),
// (x + w, y) with (s1, t0), (x, y + h) with (s0, t1), (x + w, y + h) with
// (s1, t1); in whatever projection, material and colour the caller set.
void drawSprite2D(float x, float y, float w, float h, float s0, float t0, float s1, float t1);

extern unsigned eTorpedoMode_ClassID;
