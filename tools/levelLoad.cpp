#include "levelLoad.h"

#include "ai/MapGenerator.h"
#include "ai/enemyMap.h"
#include "core/Archive.h"
#include "core/fileio.h"
#include "core/theLang.h"
#include "dvd/dvd.h"
#include "game/gamePackages.h"
#include "game/pim2validateEverything.h"
#include "pad/pad.h"
#include "platform/vmuser.h"
#include "scene/Proxy.h"
#include "render/Observer.h"
#include "scene/Scene.h"
#include "scene/engineRegistration.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "sound/musicManagerGCN.h"
#include "ui/UI.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

EngineStart::EngineStart()
{
    engineRegistration();
    registerGamePackages();
    // The tools never begin the static pool, so no level's music is loaded:
    // the music manager plays nothing, as with the game's "-nomusic".
    eMusicManager::useNoMusic = true;
    vminit();
    vmbeginLoad();
}

ToolLoad::ToolLoad()
{
    app.setObserver(new eObserver("Observer", ePoint3(0, 0, 0), 0, 0));
}

bool loadPadFile(const char* tool, const char* file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", tool, file);
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::string why;
    if (!PADHostLoadScript(text, why)) {
        std::fprintf(stderr, "%s: %s: %s\n", tool, file, why.c_str());
        return false;
    }
    return true;
}

eRef<eScene> readSceneFile(const char* tool, const char* file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", tool, file);
        return eRef<eScene>();
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    eArchiveMemoryBlock block;
    block.data = bytes.data();
    block.size = unsigned(bytes.size());
    eObject* root = eArchive::load(block.name(), eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
    if (!root || !root->instanceOf(&eScene::_TypeInfo)) {
        std::fprintf(stderr, "%s: %s holds %s, not a scene\n", tool, file, root ? root->getType()->getName() : "nothing");
        return eRef<eScene>();
    }
    return eRef<eScene>(static_cast<eScene*>(root));
}

void hangUserInterface(eScene* scene)
{
    // The labs' own fixture discs carry no user interface.
    if (!eFS::fileExists("scripts\\userInterface.def"))
        return;
    auto* ortho = new eOrtho2D;
    ortho->setName("OrthoNode");
    scene->attachChild(ortho, -1);
    eRef<Actor> ui = Actor::load("scripts\\userInterface.def");
    ui->setName("userInterface");
    ortho->attachChild(ui, -1);
    ui->begin();
}

void readLanguageTable()
{
    if (theLang.table.length() == 0 && eFS::fileExists(eLang::fileName))
        theLang.load();
}

void startLevel(eScene* scene, const char* disc)
{
    DVDHostSetRoot(disc);
    readLanguageTable();
    eProxy::uploadProxies(scene, 0xFFFFFFFF, true);
    // The walk maps are rebuilt before anything begins, as the level load
    // does, over the scene placed as the load's validation places it: their
    // probes need the world placements and boxes. A compiled level carries
    // them built; a level without one stays as the tools load it.
    if (scene->getDescription().findSubString(eString(".COMPILED.")) < 0 && findNode(scene, &eNPCMap::_TypeInfo)) {
        validateEverything(scene);
        regenerateNPCMaps(scene);
    }
    setupNoCollisionFlags(scene);
    hangUserInterface(scene);
    beginScene(scene);
    scene->restart(scene);
}

bool saveFixture(const char* tool, const char* file, const char* description, void (*build)(eScene*))
{
    eRef<eScene> built(new eScene);
    built->description = description;
    build(built);
    if (eArchive::save(file, built, eArchive::kCurrentVersion, false))
        return true;
    std::fprintf(stderr, "%s: %s was not saved\n", tool, file);
    return false;
}

eRef<eScene> startDiscScene(const char* tool, const char* disc, const char* file)
{
    const std::string path = std::string(disc) + "/output/" + file;
    eRef<eScene> scene = readSceneFile(tool, path.c_str());
    if (scene)
        startLevel(scene, disc);
    return scene;
}

FILE* openToolOutput(const char* tool, const char* file)
{
    if (!file)
        return stdout;
    FILE* f = std::fopen(file, "w");
    if (!f)
        std::fprintf(stderr, "%s: cannot write %s\n", tool, file);
    return f;
}
