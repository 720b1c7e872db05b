// Loading and freeing levels, and the loading screen drawn while a level
// loads. A level is loaded whole from one packed stream ("<name>.PAK"), so
// the order of the steps that read files below is the order of the files in
// that stream: moving such a step means rebuilding every level's stream.
#include "game/pim2main.h"
#include "game/pim2mainLoad.h"
#include "game/pim2mainLoadTiming.h"

#include "ai/MapGenerator.h"
#include "ai/eEnemyMapUpgrader.h"
#include "core/Logf.h"
#include "core/MiscINI.h"
#include "core/fileio.h"
#include "core/mem.h"
#include "core/theLang.h"
#include "effects/FSSprite.h"
#include "effects/WaterTexGen.h"
#include "effects/shadows.h"
#include "game/LevelList.h"
#include "game/ctrlsLayoutInVM.h"
#include "game/level15_fix.h"
#include "game/pim2occluders.h"
#include "game/pim2validateEverything.h"
#include "game/pim2vs.h"
#include "os/os.h"
#include "platform/debugHooks.h"
#include "platform/gcn_starter.h"
#include "platform/pad_gcn.h"
#include "platform/vmuser.h"
#include "render/Bitmap.h"
#include "render/DrawContext.h"
#include "render/Environment.h"
#include "render/Material.h"
#include "render/Observer.h"
#include "render/Texture.h"
#include "render/WSGroup.h"
#include "render/XXXPadCamera.h"
#include "render/gcn/endc.h"
#include "render/gcn/gl.h"
#include "gx/gx.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/combineTextures.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"
#include "script/StaticPool.h"
#include "script/verify.h"
#include "sound/Snd.h"
#include "sound/SoundDevice.h"
#include "sound/musicManagerGCN.h"
#include "ui/TorpedoMode.h"
#include "ui/UI.h"
#include "ui/fonts.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

// Frees the running level, loads another by number and keeps a loading screen moving meanwhile.
// loadLevel calls freeLevel, opens the packed stream, reads misc.ini and then the scene and hero
// through loadScene, builds the menu and interface, runs the compile, begin and verify passes, and
// closes the stream. During this, file opens and stream progress come back through the notify
// callbacks, which redraw the screen with tickLoadingScreen. _loadedLevel links these parts: it is
// set before the first redraw, picks the title shown, and goes back to -1 at the end of freeLevel.
ePim2LoadTiming thePim2LoadTiming;
bool eTexture_InCompileMode = false;

namespace {

const char* const kCompileBanner = "  -----------------------------.compile.-------------------------------\n";
const char* const kDefaultNear = "16";
const char* const kDefaultFar = "110000";
const char* const kDefaultHeroScript = "Murok";

// A texture for the screen: clamped both ways, as nothing on the loading
// screen repeats.
eMaterial* screenMaterial(eBitmap* bitmap, uint8_t materialFlags)
{
    // A null bitmap still gives a material, only without a texture. tickLoadingScreen counts on
    // this and checks the texture count before it draws the picture.
    eRef<eTexture> texture;
    if (bitmap) {
        texture = new eTexture(bitmap);
        texture->flags |= eTexture::CLAMP_S | eTexture::CLAMP_T;
    }
    eMaterial* material = new eMaterial(static_cast<eTexture*>(texture));
    material->flags |= materialFlags;
    material->upload();
    return material;
}

// The scene's top-level environment named "global_env"; the scene itself
// when it has none.
eNode* findGlobalEnv(eScene* scene)
{
    // Only direct children of the scene are searched, and the first match wins.
    for (int i = 0; i < scene->getNumChildren(); ++i) {
        eNode* child = scene->getIthChild(i);
        if (child->instanceOf(&eEnvironment::_TypeInfo) && child->name == "global_env")
            return child;
    }
    return scene;
}

void moveToEnd(eGroup* parent, eNode* node)
{
    // The local reference keeps the node alive between detachChild and attachChild, when the old
    // parent no longer holds it.
    eRef<eNode> keep(node);
    if (node->parent)
        node->parent->detachChild(node);
    parent->attachChild(node, -1);
}

// Phases of the load timed for the benchmark.
class PhaseClock {
public:
    using Clock = std::chrono::steady_clock;
    // Clears the whole record, so phases never add up across loads. loadLevel creates the clock
    // after freeLevel, which keeps the old level out of startBytes and out of the peak.
    explicit PhaseClock(int level)
    {
        thePim2LoadTiming = ePim2LoadTiming();
        thePim2LoadTiming.level = level;
        thePim2LoadTiming.startBytes = eMem_LiveBytes;
        eMem_resetPeak();
        last = Clock::now();
    }
    // The time since the previous mark goes to that phase.
    void mark(double& phase)
    {
        // One reading both closes this phase and opens the next, so no time is lost between marks.
        // The sum is added, not assigned, so a phase may be marked more than once.
        const Clock::time_point now = Clock::now();
        phase += std::chrono::duration<double>(now - last).count();
        last = now;
    }
    // The peak is stored when the clock goes out of scope, which is at the end of loadLevel, so it
    // covers every phase.
    ~PhaseClock() { thePim2LoadTiming.peakBytes = eMem_PeakBytes; }

private:
    Clock::time_point last;
};

double g_archiveSeconds = 0; // loadScene's share of the level archive step

} // namespace

void setLevelViewRange(eObserver* observer, const eString& level)
{
    const char* nearText = theMiscINI.getProp(eString("nearPlane"), kDefaultNear);
    const char* farText = theMiscINI.getProp(eString("farPlane"), kDefaultFar);
    float nearZ = float(std::atof(nearText));
    float farZ = float(std::atof(farText));
    // Written as negated tests so that a NaN fails them too. Text that is no number becomes 0
    // through atof and fails the first test. One bad plane replaces both: near 16 with far 10
    // gives 16 and 110000.
    if (!(nearZ > 0.0f) || !(farZ > nearZ)) {
        std::printf("WARNING: misc.ini of %s: nearPlane %s and farPlane %s give no view range; using %s and %s.\n",
                    *level, nearText, farText, kDefaultNear, kDefaultFar);
        nearZ = float(std::atof(kDefaultNear));
        farZ = float(std::atof(kDefaultFar));
    }
    observer->setRange(nearZ, farZ);
}

namespace {

void printHeap(const char* what, const char* level)
{
    const long free = OSCheckHeap(0);
    std::printf("%s [%30s]: %6.2f MB (0x%08X B)\n", what, level, double(float(free) / 1048576.0f), unsigned(free));
}

} // namespace

eString ePim2Gamelet::getLevelName()
{
    // No level loaded (-1) or a number the list does not hold: no name.
    if (_loadedLevel < 1 || _loadedLevel > theGame.levels.count)
        return eString();
    // Level numbers count from 1 and the list from 0, so level 1 is entry 0.
    return theGame.levels[_loadedLevel - 1]->name;
}

eRef<eBitmap> ePim2Gamelet::loadImage(eString path)
{
    return eRef<eBitmap>(bmpLoad(*path));
}

void ePim2Gamelet::loadLevel(int n)
{
    // Checked before freeLevel, so a number outside the list leaves the running level untouched.
    if (n < 1 || n > theGame.levels.count) {
        std::printf("WARNING: level %i is not in the level list (%i levels); not loaded.\n", n,
                    theGame.levels.count);
        return;
    }
    // Every file of the level is named after it.
    const eString levelName = theGame.levels[n - 1]->name;
    // The name becomes part of file paths below, so an empty name or one that climbs out of the
    // folder is reported before anything is freed or opened.
    if (!levelName.length() || !eFS::staysInDiscFolder(*levelName))
        errorf("level %i: its name '%s' leads out of the disc folder.", n, *levelName);

    // Stays set for the whole load and is cleared near the end of this method.
    eTexture_InCompileMode = true;
    freeLevel();
    printHeap("AFTER freeLevel", "<none>");

    PhaseClock clock(n);
    vmbeginLoad();
    setFrozen(false);
    const u32 loadTimer = timerStart();
    // Must come after freeLevel, which sets it to -1, and before getLevelName, which looks the
    // name up by it. The loading screen also reads it to choose its text.
    _loadedLevel = n;

    const eString N = getLevelName();
    // The free camera's actor (scripts/camera.def) rides with its observer,
    // so that zones waiting for a hero see the flight come in. It is read
    // before the level's stream opens, which holds only what every load reads.
    eRef<Actor> cameraActor;
    if (_freeCamera)
        cameraActor = Actor::load("scripts/camera.def");
    // From here to endGroup the files come from the level's stream, in the order of the calls
    // between the two.
    eFS::beginGroup(*N, *theLang.getLangID());
    eRef<eBitmap> picture = loadImage("levels/" + N + "/" + "loading.bmp");
    {
        eRef<eBitmap> bar(tgaLoad("misc/powerBars/loading_bar.tga"));
        _loadingBar = screenMaterial(bar, 0);
    }
    // The font goes up before the first tick, since the loading screen draws its text with it.
    theFont->upload();
    beginLoadingScreen(picture);
    tickLoadingScreen(0.0f, false, 1.0f);
    theFSSprite.suppressed = true;
    // Has to be loaded before the scene, because loadScene takes heroScript from it. It stays
    // loaded until freeLevel, so the view range and the check further down can still use it.
    theMiscINI.load(N);
    {
        eRef<eBitmap> logo(tgaLoad("misc/demo/pim_small_logo.tga"));
        _smallLogo = screenMaterial(logo, eMaterial::TWO_SIDED | (eMaterial::TM_BLEND << 1));
    }
    clock.mark(thePim2LoadTiming.stream);

    g_archiveSeconds = 0;
    eGameApplication::loadLevel(N, false);
    if (_freeCamera) {
        // No hero: the view is an engine observer flown by the pad.
        eApplication::createObserver();
        observer->attachCtrl(new eXXXPadCamera);
        observer->attachChild(cameraActor, -1);
    }
    clock.mark(thePim2LoadTiming.proxies);
    thePim2LoadTiming.archive = g_archiveSeconds;
    // The mark above covers the whole step, loadScene included, so that share is moved out. With 5
    // seconds in all and 3 of them in loadScene, archive gets 3 and proxies keeps 2.
    thePim2LoadTiming.proxies -= g_archiveSeconds;

    eInputManager::update();
    _orthoNode = new eOrtho2D;
    _orthoNode->setName("OrthoNode");
    scene->attachChild(_orthoNode, -1);
    _menuOrtho = new eOrtho2D;
    _menu = new eMenu(this, false, true);
    _menuOrtho->attachChild(_menu, -1);
    _uiActor = Actor::load("scripts\\userInterface.def");
    _uiActor->setName("userInterface");
    _orthoNode->attachChild(_uiActor, -1);
    _uiActor->begin();
    _menu->initialize(static_cast<eUI*>(_uiActor->findGadget(&eUI::_TypeInfo)));
    // The menu is made anew on each load while these option items belong to the gamelet and
    // outlive it, so they must be pointed at the new menu's emitter every time.
    eSndEmiter* menuSound = _menu->getSoundEmitter();
    _vibrationOnOff.emitter = menuSound;
    _soundVolume.emitter = menuSound;
    _musicVolume.emitter = menuSound;
    _soundMode.emitter = menuSound;

    combineTextures(scene, false);
    pim3_preCreateWSGroup(scene);
    createWSGroups(scene);
    // A negative result means the marker is absent. A scene whose description carries it skips all
    // these passes; _noVS leaves out only createVS.
    if (scene->getDescription().findSubString(eString(".COMPILED.")) < 0) {
        if (!_noVS)
            createVS(scene);
        printAndLog(kCompileBanner);
        validateEverything(scene);
        convertProxiesToPX_OCC(scene);
        regenerateNPCMaps(scene);
    }
    setLevelViewRange(observer, N);
    attachWaterModifiers(scene);
    clock.mark(thePim2LoadTiming.passes);

    std::printf("  -------------------------------.begin.-------------------------------\n");
    theStaticPool.begin();
    scene->collisionMgr.dump(logStream(), false, "before begin.");
    setupNoCollisionFlags(scene);
    beginScene(scene);
    _globalEnv = findGlobalEnv(scene);
    serveCheatResults();
    scene->collisionMgr.dump(logStream(), false, "after begin.");
    // With the free camera loadScene loads no hero, so the hero may be null here.
    if (hero) {
        eNode* env = findGlobalEnv(scene);
        moveToEnd(static_cast<eGroup*>(env), hero);
        // An environment's lights reach its subtree only when it updates.
        env->flags |= NODE_UPDATABLE;
        // The observer goes behind the environment that holds the hero, and _orthoNode is later
        // moved behind the observer, so the order of these children is hero's environment,
        // observer, interface.
        moveToEnd(scene, observer);
    }
    eShadowManager::postBegin();
    eWSGroup::postBegin();
    pim3_postBegin();
    moveToEnd(scene, _orthoNode);
    std::printf("  -------------------------------.verify.-------------------------------\n");
    verifyScene(scene);
    theMiscINI.check();
    scene->collisionMgr.setupEntries();
    clock.mark(thePim2LoadTiming.begin);

    // The second merge, this time after the nodes have begun. It, the reload and the test scaling
    // all change textures, so they stand ahead of compileScene.
    combineTextures(scene, false);
    reloadTextures(false);
    if (_scaleTexturesForTest) {
        std::fprintf(stderr, "HACK: scaleTextures\n");
        scaleTextures(scene, 128, 128);
    }
    compileScene(scene);
    eFS::startLang();
    eSnd::uploadAllSpeeches();
    // The speeches above are the last files taken from the stream; a read added below this line
    // would no longer find it open.
    eFS::endGroup();
    restart();
    _mainMenu.checkMode = false;
    _mainMenu.retrieveState(true);
    _menu->setItemGroup(0, &_noPadMenu, true, false);
    _menu->setActive(false);
    _menu->setItemGroup(1, &_mainMenu, false, false);
    // The session takes the list index, not the level number: level 3 is passed as 2.
    theGame.beginSession(scene, n - 1);
    // False when beginLoadingScreen turned back early because no frame had been drawn since the
    // last loading screen.
    if (_loadingActive)
        endLoadingScreen();
    theFSSprite.suppressed = false;
    updateMenuForLevel();
    timerStop(loadTimer);
    memInfo();
    theMusicManager.turnOn();
    printHeap("MEMINFO:  free memory left", *N);
    endc_info();
    changeCtrlsLayoutInVM();
    vmendLoad();
    // Writes the data cache back to memory for 0x01800000 bytes, which is 24 MB, so that hardware
    // reading memory directly sees what the load wrote.
    DCFlushRange(reinterpret_cast<void*>(uintptr_t(0x80000000u)), 0x01800000u);
    fixLevelData(N);
    gleRestartTime();
    eTexture_InCompileMode = false;
    theMusicManager.commitVolume();
    // Mode 2 first, so that mode 1 reaches the hardware even when the
    // context already remembers it.
    drawContext->setCullFace(2);
    drawContext->setCullFace(1);
    clock.mark(thePim2LoadTiming.compile);
}

// Also runs when no level is loaded, as before the first load, so steps that need a context, a
// session or a scene are guarded. The scene is ended while its nodes and materials still exist,
// and only then are the references dropped.
void ePim2Gamelet::freeLevel()
{
    for (int i = 0; i < kSlotCount; ++i) {
        _saveSlots[i].text = eStringW();
        _loadSlots[i].text = eStringW();
    }
    theMusicManager.mute();
    theFactory.purge();
    // Unbinds the current material before the level's materials are unloaded, so the context is
    // not left holding one of them.
    if (drawContext)
        drawContext->setMaterial(nullptr, 0);
    if (_loadedLevel != -1)
        theGame.endSession();
    theStaticPool.end();
    if (scene) {
        endScene(scene);
        unloadMaterials(scene);
    }
    // Upgraders that never ended still share the level's walk maps.
    eEnemyMapUpgrader::releaseMaps();
    theMiscINI.free();
    _smallLogo = nullptr;
    levelName = eString();
    hero = nullptr;
    observer = nullptr;
    _orthoNode = nullptr;
    _uiActor = nullptr;
    scene = nullptr;
    _menu = nullptr;
    _menuOrtho = nullptr;
    checkpoint = nullptr;
    _playerStart = eString();
    if (_loadedLevel != -1) {
        eSoundDevice::removeSmpls();
        eSoundDevice::purgeCache();
    }
    // Reset last, because the session and sound steps above test it to learn whether a level was
    // loaded.
    _loadedLevel = -1;
}

void ePim2Gamelet::loadScene(const char* name)
{
    const auto start = std::chrono::steady_clock::now();
    // The hero's script is named by the level's data: checked before anything
    // of the level is read.
    const eString heroScript(theMiscINI.getProp(eString("heroScript"), kDefaultHeroScript));
    // The default script gives "characters/pim/scripts/Murok.def". The path is only used after the
    // check below.
    const eString path = eString("characters/pim/") + "scripts" + "/" + heroScript + ".def";
    if (!eFS::staysInDiscFolder(*heroScript))
        errorf("misc.ini: heroScript '%s' leads out of the disc folder.", *heroScript);
    deleteHero();
    // Takes the interface node out of the old scene so that it can be attached to the new one.
    // During loadLevel it is null, since freeLevel cleared it and it is created later.
    if (_orthoNode && _orthoNode->parent)
        _orthoNode->parent->detachChild(_orthoNode);
    eApplication::loadScene(name);
    if (_orthoNode)
        scene->attachChild(_orthoNode, -1);
    // The free camera flies without the hero: his script makes his follow
    // camera current, which only a game camera's view allows.
    if (!_freeCamera)
        loadHero(path, true, ePoint3(0, 0, 0));
    g_archiveSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---- the loading screen

void ePim2Gamelet::beginLoadingScreen(eBitmap* picture)
{
    // The flag is cleared below, so a second call does nothing until a frame has been drawn again.
    if (!_frameDrawn)
        return;
    _frameDrawn = false;
    _loadingActive = true;
    _loadingImage = screenMaterial(picture, eMaterial::TWO_SIDED);
    eRef<eBitmap> checker(new eCheckerboard(32, 32, 4, 4, eBitmap::BitmapFormat(3), 0xFFFFFFFFu, 0xFF000000u));
    _loadingChecker = new eMaterial(static_cast<eBitmap*>(checker));
    _loadingChecker->upload();
    eFS::setFileOpenCallback(this);
    eFS::setStreamProgressCallback(this);
    _fileOpenCount = 0;
}

void ePim2Gamelet::endLoadingScreen()
{
    // The callbacks are removed before the materials go, so no file event can start a redraw with
    // half of them released.
    eFS::setFileOpenCallback(nullptr);
    eFS::setStreamProgressCallback(nullptr);
    _loadingImage = nullptr;
    _loadingChecker = nullptr;
    _loadingBar = nullptr;
    _loadingActive = false;
    if (drawContext)
        drawContext->disableTexture();
}

// Draws and presents one complete frame. Progress runs from 0 to 1; a negative value shows the
// picture alone, without bar or text.
void ePim2Gamelet::tickLoadingScreen(float progress, bool runSpritePass, float brightness)
{
    if (!_loadingImage)
        return;
    eDrawContext* dc = drawContext;
    gleClear3f(0.0f, 0.0f, 0.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    dc->beginOrtho2D(0.0f, 640.0f, 480.0f, 0.0f);
    dc->setMaterial(_loadingChecker, 0);
    drawSprite2D(0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f);

    dc->setMaterial(_loadingImage, 0);
    eTexture* texture = _loadingImage->textures.count ? static_cast<eTexture*>(_loadingImage->textures[0]) : nullptr;
    if (texture) {
        if (brightness != 1.0f)
            glColor3f(brightness, brightness, brightness);
        const eBitmap* bitmap = texture->bitmap;
        // A 512 by 256 picture keeps its 2:1 shape as 640 by 320: centred at y 80, or raised to 60
        // when the bar needs room below. Any other size fills the screen with three quarters of
        // its height, so a 512 by 512 picture shows 384 rows, which is 4:3.
        if (bitmap && bitmap->width == 512 && bitmap->height == 256)
            drawSprite2D(0.0f, progress >= 0.0f ? 60.0f : 80.0f, 640.0f, 320.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        else
            drawSprite2D(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 0.0f, 1.0f, 0.75f);
        glColor3f(1.0f, 1.0f, 1.0f);
    }

    if (progress >= 0.0f) {
        dc->setMaterial(nullptr, 0);
        // The cull mode is set on the hardware and in the context's own record together, so that
        // the two agree. The same pair is set again after the text.
        GXSetCullMode(GX_CULL_NONE);
        dc->cullMode = GX_CULL_NONE;
        // The bar's frame is (28, 420, 584, 20); the bar lies 4 inside it.
        constexpr float x = 32.0f, y = 424.0f, w = 576.0f, h = 12.0f;
        dc->setMaterial(_loadingBar, 0);
        glColor3f(1.0f, 1.0f, 1.0f);
        drawSprite2D(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f);
        dc->setMaterial(nullptr, 0);
        glColor3f(0.0f, 0.0f, 0.0f);
        // The bar is drawn full and its unfilled right part is covered in black. At progress 0.25
        // that is 576 * 0.75 = 432 wide from x 176, leaving 144 of the bar visible.
        const int unfilled = int(w * (1.0f - progress));
        drawSprite2D(x + w - float(unfilled), y, float(unfilled), h, 0.0f, 0.0f, 1.0f, 1.0f);
        glColor3f(1.0f, 1.0f, 1.0f);
        if (_loadedLevel != -1) {
            dc->setMaterial(theFont, 0);
            theFont->drawString(theLang.convert(eString("loading_in_progress")), 32, 399, 0.5f, 1, 0.8f, 0.8f, 0.8f,
                                0.0f, 1.0f);
        }
        // Level 1 gets no title; level 3 looks up the language tag "level_3".
        if (_loadedLevel != -1 && _loadedLevel != 1) {
            char tag[32];
            std::snprintf(tag, sizeof tag, "level_%i", _loadedLevel);
            eStringW title = theLang.convert(eString(tag));
            float scale = 0.5f, tx = 0.0f, ty = 0.0f;
            getCenterAndScale(theFont, title, scale, tx, ty, 415.0f);
            const float width = theFont->getTextScreenWidth(*title, scale);
            // The drop of up to 7.5 is half the slant of up to 15 passed to drawString, and both
            // grow with the title's width. At scale 0.5 and width 415 this gives 322 - 20 + 7.5 =
            // 309.5, cut to 309.
            const float titleY = 322.0f - 40.0f * scale + 7.5f * width / 415.0f;
            dc->setMaterial(theFont, 0);
            theFont->drawString(title, 320, int(titleY), scale, 0, 0.98f, 0.81f, 0.015f, -15.0f * width / 415.0f,
                                1.0f);
        }
        GXSetCullMode(GX_CULL_FRONT);
        dc->cullMode = GX_CULL_FRONT;
    }
    dc->endOrtho2D();
    if (runSpritePass)
        processFSSprite();
    gleFlip();
}

void ePim2Gamelet::notifyStreamProgress(int done, int total)
{
    if (!_loadingActive)
        return;
    // An empty stream has no position to show.
    if (total <= 0)
        return;
    // The division is done in floats, as whole numbers would give 0 until the end: 30 of 120 gives
    // 0.25.
    tickLoadingScreen(float(done) / float(total), false, 1.0f);
    removeLoadingBitmapsPS2();
}

void ePim2Gamelet::notifyFileOpen(const char*)
{
    notifyFileOpen();
}

void ePim2Gamelet::notifyFileOpen()
{
    if (!_loadingActive)
        return;
    ++_fileOpenCount;
    // The number of files is not known here, so the bar swings instead of measuring: the 10th file
    // shows 0.25, the 60th folds to 20 and shows 0.5, and the 80th is empty again.
    int m = _fileOpenCount % 80;
    // Up and down again: empty to full over 40 files, then back.
    if (m > 40)
        m = 80 - m;
    tickLoadingScreen(float(m) / 40.0f, false, 1.0f);
    removeLoadingBitmapsPS2();
}

void ePim2Gamelet::removeLoadingBitmapsPS2() {}
