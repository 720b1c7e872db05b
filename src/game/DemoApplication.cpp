/*
 * Options are turned into a level path and a free camera flag, which init acts on, so they have to
 * be parsed before init runs. A level load then passes through the base class's loader and a fixed
 * chain of scene passes, ending in a restart and the end-of-load passes. The free camera flag
 * decides whether a hero exists, and the base class's placement, restart and observer code branch
 * on that.
 */
#include "game/DemoApplication.h"

#include "core/Logf.h"
#include "game/GameAutoreg.h"
#include "game/ctrlsLayoutInVM.h"
#include "game/level15_fix.h"
#include "game/pim2occluders.h"
#include "game/pim2vs.h"
#include "game/pim2validateEverything.h"
#include "platform/debugHooks.h"
#include "platform/gcn_starter.h"
#include "platform/vmuser.h"
#include "render/Observer.h"
#include "render/WSGroup.h"
#include "render/XXXPadCamera.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/combineTextures.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"

#include <cstdio>
#include <cstring>
#include <ostream>

bool eDemoApplication::parseOption(eString option)
{
    if (option.startsWith("-level=")) {
        // The prefix is seven characters long, so "-level=a/b.ar" leaves "a/b.ar".
        levelName = option.mid(7, option.length());
        return true;
    }
    if (option == "-fc" || option == "-nohero") {
        freeCamera = true;
        return true;
    }
    return false;
}

bool eDemoApplication::init()
{
    pim3_init();
    eGameApplication::init();
    if (levelName.length())
        loadDemoLevel(*levelName);
    return true;
}

void eDemoApplication::loadScene(const char* name)
{
    // Frees nothing: it raises an error if a hero is still held, before the scene file is read.
    deleteHero();
    loadSceneFile(name);
    if (!freeCamera)
        loadHero(kHeroScript, true, ePoint3(0, 0, 0));
}

void eDemoApplication::loadDemoLevel(const char* path)
{
    const eString name(path);
    if (!(name.right(3) == ".ar"))
        errorf("-level=%s: a level is a \".ar\" archive", path);
    vmbeginLoad();
    // The game's loader appends ".ar" again.
    loadLevel(name.mid(0, name.length() - 3), false);
    if (freeCamera) {
        // With no hero held, this makes the engine's plain observer instead of the game camera,
        // and the pad controller goes onto that.
        createObserver();
        observer->attachCtrl(new eXXXPadCamera);
        // The camera's actor rides with the observer, so zones waiting for
        // a hero see the flight come in.
        observer->attachChild(Actor::load("scripts/camera.def"), -1);
    }
    combineTextures(scene, false);
    pim3_preCreateWSGroup(scene);
    createWSGroups(scene);
    runCompilePasses(scene);
    beginScene(scene);
    eWSGroup::postBegin();
    pim3_postBegin();
    combineTextures(scene, false);
    reloadTextures(false);
    compileScene(scene);
    // The scene starts afresh: actors enter their scripts' first states.
    restart();
    runEndOfLoadPasses(levelNameOf(path));
    gleRestartTime();
}

eString levelNameOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    // Without a slash the whole path is the name; "data/level15.ar" gives "level15".
    eString name(slash ? slash + 1 : path);
    if (name.right(3) == ".ar")
        name = name.mid(0, name.length() - 3);
    return name;
}

void runCompilePasses(eScene* scene)
{
    // A scene saved after these passes says so in its description.
    if (scene->getDescription().findSubString(eString(".COMPILED.")) >= 0)
        return;
    createVS(scene);
    const char* banner = "  -----------------------------.compile.-------------------------------\n";
    std::fputs(banner, stdout);
    logStream() << banner;
    validateEverything(scene);
    convertProxiesToPX_OCC(scene);
}

void runEndOfLoadPasses(const eString& levelName)
{
    changeCtrlsLayoutInVM();
    // Closes the load that loadDemoLevel opened with vmbeginLoad, so the key layout has to be done
    // before it.
    vmendLoad();
    fixLevelData(levelName);
}
