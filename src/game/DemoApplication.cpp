#include "game/DemoApplication.h"

#include "core/Logf.h"
#include "game/GameAutoreg.h"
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

bool eDemoApplication::parseOption(eString option)
{
    if (option.startsWith("-level=")) {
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
        createObserver();
        observer->attachCtrl(new eXXXPadCamera);
        // The camera's actor rides with the observer, so zones waiting for
        // a hero see the flight come in.
        observer->attachChild(Actor::load("scripts/camera.def"), -1);
    }
    combineTextures(scene, false);
    pim3_preCreateWSGroup(scene);
    createWSGroups(scene);
    beginScene(scene);
    eWSGroup::postBegin();
    pim3_postBegin();
    combineTextures(scene, false);
    reloadTextures(false);
    compileScene(scene);
    // The scene starts afresh: actors enter their scripts' first states.
    restart();
    vmendLoad();
    gleRestartTime();
}

eApplication* create()
{
    gameRegistration();
    return new eDemoApplication;
}
