// A 2D overlay in a frame of its own: cleared, drawn in the two passes the
// scene draws, then whatever draws after the scene, presented and captured.
// The overlay is left without a parent.
#pragma once

#include "platform/demo_mw.h"
#include "platform/gcn_starter.h"
#include "render/DrawContext.h"
#include "render/gcn/backend.h"
#include "ui/UI.h"
#include "ui/fonts.h"
#include "vi/vi.h"

#include <cstdint>
#include <functional>
#include <vector>

// The graphics stand-in ready for a frame, with the program's own font as
// the global font (callers skip when the program holds none).
inline eRef<eDrawContext> builtInFontDrawing()
{
    DEMOInitCW(nullptr);
    drawInit();
    theFont = nullptr;
    createTheFont();
    return eRef<eDrawContext>(new eDrawContext);
}

inline std::vector<uint8_t> drawOverlayFrame(eDrawContext* dc, eOrtho2D* overlay, uint32_t& w, uint32_t& h,
                                             const std::function<void()>& afterScene = {})
{
    eRef<eGroup> root(new eGroup);
    root->attachChild(overlay, -1);
    // The frame is cleared only when the clear colour changes: another
    // colour first, whatever ran before.
    gleClear3f(0.0f, 0.0f, 0.0f);
    gleFlip();
    gleClear3f(0.2f, 0.3f, 0.4f);
    for (unsigned pass : {NODE_PASS1, NODE_PASS2}) {
        dc->drawMask = NODE_VISIBLE | NODE_ENABLED | pass;
        root->innerDraw(dc);
    }
    if (afterScene)
        afterScene();
    gleFlip();
    root->detachChild(overlay);
    std::vector<uint8_t> rgb;
    VIHostCapture(rgb, w, h);
    return rgb;
}
