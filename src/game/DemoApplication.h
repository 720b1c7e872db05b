// The application the program runs until the game shell exists: the engine's
// own frame driver, which loads the level that the developer options name
// ("-level=NAME", a disc path) and, with "-fc" or "-nohero", lets the free
// camera fly it by the pad.
#pragma once

#include "core/Application.h"

class eDemoApplication : public eApplication {
public:
    // "-level=NAME", "-fc" and "-nohero".
    bool parseOption(eString option) override;
    // The language and the observer, then the level when one is named.
    bool init() override;
    // A disc path, not under the build path: the sample level lies beside
    // the compiled data rather than inside it.
    void loadScene(const char* name) override;

    // Loads the level as the game's loader does: the scene with its proxies
    // uploaded, a new observer (flown by the free camera when asked, carrying
    // the camera's actor, scripts/camera.def, for zones to see), equal
    // textures and materials merged, static meshes batched, every node begun,
    // the merge run again, the scene compiled for drawing and restarted; the
    // next frame's step starts afterwards.
    void loadLevel(const char* name);

    eString levelName;
    bool freeCamera = false;
};

// Registers nothing further yet and returns the application; never null.
eApplication* create();
