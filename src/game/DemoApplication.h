// The application the program runs until the game shell exists: the game's
// application base, which loads the level that the developer options name
// ("-level=NAME", a disc path to a ".ar" archive) with the disc's hero at
// the start point "pim01", followed by the game camera; with "-fc" or
// "-nohero" the level has no hero and the free camera flies it by the pad.
#pragma once

#include "game/GameApplication.h"

class eDemoApplication : public eGameApplication {
public:
    // The disc's hero script, which the game's options will name later.
    static constexpr const char* kHeroScript = "characters/pim/scripts/murok.def";

    // "-level=NAME", "-fc" and "-nohero".
    bool parseOption(eString option) override;
    // The language and the observer, then the level when one is named.
    bool init() override;
    // A disc path, not under the build path: the sample level lies beside
    // the compiled data rather than inside it. The hero joins the scene as
    // it is loaded, with the game camera, unless the free camera flies.
    void loadScene(const char* name) override;

    // Loads the level as the game's loader does: the scene with its proxies
    // uploaded and the hero put at the first start point (or, with the free
    // camera, a new observer flown by the pad, carrying the camera's actor,
    // scripts/camera.def, for zones to see), equal textures and materials
    // merged, static meshes batched, the compile-time passes run, every node
    // begun, the merge run again, the scene compiled for drawing and
    // restarted, the key data laid out and the level's data fixed; the next
    // frame's step starts afterwards.
    void loadDemoLevel(const char* path);

    eString levelName;
    bool freeCamera = false;
};

// A level's name: its archive's file name without folders and ".ar".
eString levelNameOf(const char* path);

// The load-time passes, for a scene whose description is not marked
// ".COMPILED.", run after the static meshes are batched and before the
// scene begins: visibility sets, validation, occluder copies.
void runCompilePasses(eScene* scene);
// The passes that end a level load, after the scene has begun and been
// compiled: the key data laid out in the arena, whose load then ends, and
// the level's data fixes.
void runEndOfLoadPasses(const eString& levelName);
