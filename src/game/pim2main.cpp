/*
 * Runs the game application: it starts the subsystems and menus, loads a level on the first tick
 * and answers script messages. Level changes asked for by scripts, cheats or the load test end up
 * as one number in _menuRequest, which postTick hands to processMenu once the tick is over.
 * Opening or closing the menu and starting a new game are handled at once in menuCallback. Level
 * numbers count from 1 while theGame.levels is indexed from 0, so level n is levels[n - 1].
 */
#include "game/pim2main.h"

#include "collision/AxisList.h"
#include "core/Logf.h"
#include "core/messages.h"
#include "core/theLang.h"
#include "effects/FSMB.h"
#include "effects/FSOp.h"
#include "effects/FSSprite.h"
#include "game/LevelList.h"
#include "game/gamePackages.h"
#include "game/hero/padgadget.h"
#include "game/mcGCN.h"
#include "platform/debugHooks.h"
#include "platform/demo_mw.h"
#include "platform/gcn_starter.h"
#include "platform/pad_gcn.h"
#include "render/DrawContext.h"
#include "render/Observer.h"
#include "render/gcn/gl.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "sound/musicManagerGCN.h"
#include "ui/UI.h"
#include "ui/fonts.h"

#include <cstdio>

E_REGISTER_CLASS(ePim2Gamelet, 0xca027a7e, eObject, &ePim2Gamelet::handler)

int ePim2Gamelet::_LoadTestIdleFrames = 0;
bool ePim2Gamelet::_LoadTestFinished = false;

namespace {

// Node flags every frame forces on the scene and its global environment:
// visible, enabled, updatable, begun and draw passes 1 and 2.
constexpr unsigned kAlwaysOnFlags = 0x30002409;
// Levels that count as bonus levels when the front-end level is present,
// and the race level.
constexpr int kBonusLevels[] = {7, 12, 16, 20, 23};
constexpr int kRaceLevel = 13;
// "activateNextLevel" opens no level past this one.
constexpr int kLastOpenableLevel = 23;

// Frames of the post-frame statistics.
constexpr int kStatsFirstFrame = 18;
constexpr int kStatsSumFrame = 44;
constexpr int kStatsDumpFrame = 55;

const char kSeparatorLine[] = " -----------------------------------------------------\n";

bool isInt(const eMsg* msg)
{
    return msg->instanceOf(&eIntMsg::_TypeInfo);
}

int levelCount()
{
    return theGame.levels.length();
}

// Opens level number n (1-based) when the list has it.
void openLevel(int n)
{
    if (n >= 1 && n <= levelCount())
        theGame.levels[n - 1]->accessible = true;
}

} // namespace

ePim2Gamelet::ePim2Gamelet()
{
    // These switches are static members of the classes, so they hold for the whole program and not
    // for this object alone.
    Actor::_IsDumpSubtreeEnabled = true;
    Actor::_IsDumpNamespaceEnabled = false;
    eTransform::_IsDumpSRPEnabled = false;
    eTransform::_IsDumpCtrlEnabled = false;
}

ePim2Gamelet::~ePim2Gamelet() = default;

int ePim2Gamelet::handler(eObject* self, eMsg* msg)
{
    // Asked as a class, the object publishes nothing.
    if (!self)
        return eObject::handler(self, msg);
    auto* app = static_cast<ePim2Gamelet*>(self);
    const eString& name = msg->name;

    if (name == "enableBackToHubInMenu") {
        app->_backToHubItem.shown = true;
        return 1;
    }
    // With a payload that is not an int the condition fails, and the message goes on to the base
    // handler.
    if (name == "setBackToHubItem" && isInt(msg)) {
        app->_backToHubItem.shown = static_cast<eIntMsg*>(msg)->param != 0;
        return 1;
    }
    if (name == "showLevelPanel" && isInt(msg)) {
        if (app->_menu)
            app->_menu->showPanel(static_cast<eIntMsg*>(msg)->param != 0);
        return 1;
    }
    if (name == "showLevelStatistic") {
        if (isInt(msg)) {
            // Just noted here; update shows the page after the base update and a session sync.
            app->_levelStatsPending = true;
            app->_levelStatsPage = static_cast<eIntMsg*>(msg)->param;
        }
        return 1;
    }
    // Both names are accepted without effect, so the base handler does not see them.
    if (name == "enableSteering" || name == "disableSteering")
        return 1;
    if (name == "getCurrentLevel" && isInt(msg)) {
        // The answer travels back in the message itself, over the value it came with.
        static_cast<eIntMsg*>(msg)->param = app->_loadedLevel;
        return 1;
    }
    if (name == "loadLevel") {
        app->setFrozen(false);
        // The level comes as an int or as a float object, which is cut towards zero: 7.9 asks for
        // level 7. Another payload leaves -1.
        int value = -1;
        if (isInt(msg)) {
            value = static_cast<eIntMsg*>(msg)->param;
        } else if (msg->instanceOf(&eRefMsg::_TypeInfo)) {
            eRefCounter* p = static_cast<eRefMsg*>(msg)->param;
            if (p && p->instanceOf(&eFloat::_TypeInfo))
                value = int(static_cast<eFloat*>(p)->value);
        }
        app->menuCallback(value);
        return 1;
    }
    if (name == "activateNextLevel") {
        std::printf("_loadedLevel: %i\n", app->_loadedLevel);
        app->activateNextLevel();
        return 1;
    }
    if (name == "activateLevelByIdx") {
        if (!isInt(msg))
            errorf("activateLevelByIdx requires int msg !");
        // Position value + 1 only when the list has it.
        const int position = static_cast<eIntMsg*>(msg)->param + 1;
        // Value 4 gives position 5, which is level number 6; value -1 gives position 0, the first
        // level.
        if (position >= 0 && position < levelCount())
            theGame.levels[position]->accessible = true;
        return 1;
    }
    if (name == "altF4") {
        std::printf("ALT - F4\n");
        return 1;
    }
    return eObject::handler(self, msg);
}

void ePim2Gamelet::activateNextLevel()
{
    // A list shorter than 23 levels opens nothing here. With a full list, level 22 opens 23, and
    // from 23 on there is nothing more to open.
    if (_loadedLevel < kLastOpenableLevel && levelCount() >= kLastOpenableLevel) {
        std::printf("zeroBasedLevelIndex: %i\n", _loadedLevel - 1);
        openLevel(_loadedLevel + 1);
    }
}

void ePim2Gamelet::onKey(int) {}

bool ePim2Gamelet::init()
{
    theGame.initialize();
    // Every level number, menu and hub rule needs a level to start in.
    if (levelCount() == 0)
        errorf("The level list is empty: levels.ini names no \"+level:\", and the game needs at least one level.");
    // Done before the menu and the game are localized below, so their texts follow the replaced
    // language.
    if (theLang.getLangID() == "pl")
        theLang.setLangID("en");

    _fewLevels = levelCount() <= 5;
    _frontEndPresent = theGame.levels[0]->name == kFrontEndLevelName;
    // With the front end in first place the hub is the second level. setHubLevel gets its index, 1
    // or 0, and _hubLevelNumber its number, 2 or 1.
    theGame.setHubLevel(_frontEndPresent ? 1 : 0);
    _hubLevelNumber = _frontEndPresent ? 2 : 1;

    theMC.init();

    // Developer entries of the main page.
    _chooseBonusLevelItem.shown = false;
    _restartItem.shown = false;
    // A list of five levels or fewer leaves these two entries as they are.
    if (!_fewLevels) {
        _nextLevelItem.shown = false;
        _chooseLevelItem.shown = false;
    }

    pim3_init();
    eGameApplication::init();
    eTextMenu::localize();
    theGame.localize();
    theGame.newGame();

    theGame.enable();
    _startLevel = 1;

    setupMenu();
    _noPadMenu.bootPage = &_mainMenu;
    _mainMenu.listener = this;

    std::printf("%s", kSeparatorLine);
    return true;
}

bool ePim2Gamelet::parseOption(eString option)
{
    // The base class and the game are asked first, so an option they take does not reach the tests
    // below.
    if (eGameApplication::parseOption(option) || theGame.parseOption(option))
        return true;
    if (option == "-loadtest") {
        theGame.enterCountMaxItemsMode();
        // Just arms the test; postTick then calls makeLoadTest, which walks through the levels.
        _loadTestRunning = true;
        return true;
    }
    if (option == "-lqt") {
        _scaleTexturesForTest = true;
        return true;
    }
    if (option == "-novs") {
        _noVS = true;
        return true;
    }
    if (option == "-nohero" || option == "-fc") {
        _freeCamera = true;
        return true;
    }
    static const struct {
        const char* option;
        const char* buildPath;
    } kBuildPaths[] = {{"-gcn", "build/gcn/"}, {"-ps2", "build/ps2/"}, {"-xbox", "build/xbox/"}};
    for (const auto& b : kBuildPaths) {
        if (option == b.option) {
            eFS::setBuildPath(b.buildPath);
            return true;
        }
    }
    return false;
}

void ePim2Gamelet::tick(float dt)
{
    // The first level is loaded ahead of the base tick, and prepareDemo, guarded by its own flag,
    // comes before that load.
    if (_firstTick) {
        _firstTick = false;
        if (!_BootShown) {
            _BootShown = true;
            prepareDemo();
        }
        loadLevel(_startLevel);
    }
    eGameApplication::tick(dt);
    // Menu time runs 30 times as fast as the tick's: a dt of 0.02 is passed as 0.6.
    if (_menu && scene)
        _menu->update(static_cast<eAnimate*>(static_cast<eScene*>(scene)), 30.0f * dt, 30.0f * getClock(),
                      &scene->world, false);
    // A frozen game gets no gameTick, but cheat codes are still read, because the menu that
    // freezes the game also enters cheat mode.
    if (isFrozen())
        theGame.cheatCode.update();
    else
        theGame.gameTick(dt);
    serveCheatResults();
}

void ePim2Gamelet::serveCheatResults()
{
    // Three of the flags are one-time requests, lowered before they are served so that they act
    // once. SHOW_HERO_POS is left alone here, as draw reads it in each frame.
    bool* flags = theGame.cheatCode.flags;
    if (flags[eCheatCode::OPEN_NEXT_LEVEL]) {
        flags[eCheatCode::OPEN_NEXT_LEVEL] = false;
        if (_menu)
            _menu->setActive(false);
        std::printf("OPEN_NEXT_LEVEL: _loadedLevel: %i\n", _loadedLevel);
        menuCallback(MENU_NEXT_LEVEL);
    }
    if (flags[eCheatCode::LOADTEST]) {
        flags[eCheatCode::LOADTEST] = false;
        _loadTestRunning = true;
        // makeLoadTest waits while the menu is active, so an open menu would hold up the test.
        if (_menu)
            _menu->setActive(false);
    }
    if (flags[eCheatCode::OPEN_ALL_LEVELS]) {
        flags[eCheatCode::OPEN_ALL_LEVELS] = false;
        for (int n = 1; n <= levelCount(); ++n)
            openLevel(n);
    }
}

void ePim2Gamelet::update(float dt, float t)
{
    // Set ahead of the base update, so a flag cleared since the last frame is back before that
    // update runs.
    if (_globalEnv)
        _globalEnv->flags |= kAlwaysOnFlags;
    if (scene)
        scene->flags |= kAlwaysOnFlags;
    eGameApplication::update(dt, t);
    if (_levelStatsPending) {
        // Lowered even when there is no menu, so the request does not wait for one to appear.
        _levelStatsPending = false;
        theGame.syncSession();
        if (_menu)
            _menu->showLevelStatistic(_levelStatsPage);
    }
}

void ePim2Gamelet::draw()
{
    _frameDrawn = true;
    eDrawContext* dc = getDrawContext();
    // With the menu up the base draw is skipped and just the menu's own tree is drawn, in pass 2.
    // The other branch lifts the two effect blocks after the base draw, so the first frame after
    // the menu is still drawn with them set, while processFSSprite runs with them lifted.
    const bool menuUp = _menu && _menu->isActive();
    if (menuUp) {
        theFSMB_isDisabled = true;
        theFSSprite.suppressed = true;
        dc->drawMask = NODE_PASS2;
        if (_menuOrtho)
            _menuOrtho->outerDraw(dc);
    } else {
        eGameApplication::draw();
        theFSMB_isDisabled = false;
        theFSSprite.suppressed = false;
        processFSSprite();
    }

    Actor* hero = heroActor();
    if (theGame.cheatCode.flags[eCheatCode::SHOW_HERO_POS] && hero && theFont) {
        const ePoint3& p = hero->world.position;
        char text[96];
        // The coordinates are cut towards zero, so -3.7 prints as -3.
        std::snprintf(text, sizeof text, "Pim at %i, %i, %i", int(p.x), int(p.y), int(p.z));
        // A virtual screen of 640 by 480 with y running downwards, whatever the real resolution;
        // 30, 60 is near the top left.
        dc->beginOrtho2D(0.0f, 640.0f, 480.0f, 0.0f);
        dc->setMaterial(theFont, 0);
        theFont->drawStringA(text, 30, 60, 0.4f, 3, 0.6f, 0.6f, 0.6f, 0.0f, 1.0f);
        dc->endOrtho2D();
    }

    // A new game hides _newGameItem, so the logo goes away even while level 1 is still loaded.
    const bool titleScreen = _newGameItem.shown && _loadedLevel == 1 && _frontEndPresent;
    if (titleScreen || menuUp) {
        // The current GL colour persists between draws; white keeps an earlier colour from tinting
        // the logo.
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        dc->setMaterial(_smallLogo, 0);
        dc->beginOrtho2D(0.0f, 640.0f, 480.0f, 0.0f);
        drawTexturedRect(470.0f, 60.0f, 128.0f, 64.0f);
        dc->endOrtho2D();
    }
}

void ePim2Gamelet::postTick()
{
    eGameApplication::postTick();
    // Comes before the request is served, so a level the load test asks for is handled in this
    // same call.
    if (_loadTestRunning)
        makeLoadTest();
    if (_menuRequest != 0)
        processMenu();
    finishDumpFrame();
}

namespace {

// The seven frame times of the statistics, in their printed order:
// graphics, vertical sync, update, actors, draw, hero collision, observer.
// Actors and the hero collision are not timed apart on this build.
void frameTimes(float t[7])
{
    t[0] = lastVU1Time;
    t[1] = lastVSyncTime;
    t[2] = lastUpdateTime;
    t[3] = 0.0f;
    t[4] = lastDrawTime;
    t[5] = 0.0f;
    t[6] = lastObserverTime;
}

void printStatsLine(eApplication* app)
{
    float t[7];
    frameTimes(t);
    eNode* hero = app->getHero();
    const int heroRefs = hero ? hero->getRefCount() : -1;
    const float fps = app->averageFPS;
    const int* s = app->getDrawContext()->frameStats;
    const int tpf = s[STAT_OPAQUE_TRIS] + s[STAT_BLENDED_TRIS];
    // The counter is cleared after reading, so a line covers the sorts made since the line before
    // it.
    const int sorts = eAABBCoord_sort_callCount / 6;
    eAABBCoord_sort_callCount = 0;
    // Times are multiplied by 60, so 1/60 prints as 1.0000. Triangles per frame times the frame
    // rate gives millions per second: 20000 at 60 frames prints as 1.2. The last two figures are
    // constant zeros.
    std::printf("%i%5.1f [%.4f, %.4f, u: %.4f, a: %.4f, d: %.4f, k: %.4f, c: %.4f]\n%.6f mtps, %8i tpf, %i alc sc, "
                "mainpkt: %6.1f of %6.1f\n",
                heroRefs, double(fps), double(t[0] * 60.0f), double(t[1] * 60.0f), double(t[2] * 60.0f),
                double(t[3] * 60.0f), double(t[4] * 60.0f), double(t[5] * 60.0f), double(t[6] * 60.0f),
                double(float(tpf) * fps / 1000000.0f), tpf, sorts, 0.0, 0.0);
}

const char kStatsSeparator[] = "\n -------------------------------------- \n\n";

} // namespace

void ePim2Gamelet::postFrame()
{
    const int frame = getDrawContext()->frameCounter;
    if (frame == kStatsFirstFrame) {
        std::printf("%s", kStatsSeparator);
        printStatsLine(this);
    }
    // Both ends are included: frames 18 to 44 make 27 samples.
    if (frame >= kStatsFirstFrame && frame <= kStatsSumFrame) {
        float t[7];
        frameTimes(t);
        for (int i = 0; i < 7; ++i)
            _statsSums[i] += t[i];
        ++_statsFrames;
    }
    if (frame == kStatsSumFrame) {
        float avg[7];
        // The divisor is at least 1, because this frame has just been counted above.
        for (int i = 0; i < 7; ++i)
            avg[i] = _statsSums[i] * 60.0f / float(_statsFrames);
        std::printf("%i..%i:[%.4f, %.4f, u: %.4f, a: %.4f, d: %.4f, k: %.4f, c: %.4f]\n", kStatsFirstFrame,
                    kStatsSumFrame, double(avg[0]), double(avg[1]), double(avg[2]), double(avg[3]), double(avg[4]),
                    double(avg[5]), double(avg[6]));
    }
    if (frame == kStatsDumpFrame) {
        scheduleDump();
        framesSinceAverage = 1;
        std::printf("%s", kStatsSeparator);
        printStatsLine(this);
        getDrawContext()->printStats();
    }
}

void ePim2Gamelet::restart()
{
    eGameApplication::restart();
    // Chooses the entries afresh from the level number, which also takes back what menuCallback
    // switched for a new game.
    updateMenuForLevel();
    theMusicManager.postRestart();
}

void ePim2Gamelet::updateMenuForLevel()
{
    const int n = _loadedLevel;
    // Without the front end the hub is level 1, so the first level then follows the hub's rules as
    // well.
    const bool first = _frontEndPresent ? n == 1 : n == _hubLevelNumber;
    bool bonus = false;
    if (_frontEndPresent)
        for (int b : kBonusLevels)
            bonus = bonus || n == b;
    const bool race = _frontEndPresent && n == kRaceLevel;

    // With the front end, levels 1, 2 and 7 hide this entry as first, hub and bonus level, while 5
    // and the race level 13 show it. Script messages can change it until this runs again.
    _backToHubItem.shown = !first && n != _hubLevelNumber && !bonus;
    _newRaceItem.shown = race;
    _newGameItem.shown = first;
    _loadGameItem.shown = first;
    _abandonItem.shown = !first;
    _saveGameItem.shown = !first;
    _mainMenu.poll = first;
}

int ePim2Gamelet::menuCallback(int code)
{
    // The two activation codes are compared with all their bits, the others by the low 16 alone;
    // higher bits are dropped before a code is stored.
    const unsigned c = unsigned(code);
    if (c == MENU_BECAME_ACTIVE) {
        setFrozen(true);
        theMusicManager.mute();
        eInputManager::resetVibration();
        theGame.cheatCode.enter();
        std::printf("frozen = true;\n");
    } else if (c == MENU_BECAME_INACTIVE) {
        // Undoes what opening the menu did: the freeze, the muted music and the cheat mode have to
        // be lifted together.
        setFrozen(false);
        theMusicManager.turnOn();
        theGame.cheatCode.leave();
        ePadGadget::_firstCrossRelesae = false;
        ePadGadget::_firstQuadRelesae = false;
        std::printf("frozen = false;\n");
    } else if ((c & 0xFFFF) == MENU_NEW_GAME) {
        theGame.newGame();
        if (eNode* hero = getHero()) {
            eMsg msg("newGame");
            send(hero, &msg);
        }
        // Switched by hand because no level is loaded here; updateMenuForLevel would go by the
        // level number and might show the new-game entry again.
        _newGameItem.shown = false;
        _abandonItem.shown = true;
        _loadGameItem.shown = false;
    } else {
        // There is room for one request: a later one in the same tick replaces it.
        _menuRequest = int(c & 0xFFFF);
    }
    return 1;
}

void ePim2Gamelet::makeLoadTest()
{
    if (_menuRequest != 0 || (_menu && _menu->isActive()))
        return;
    // Ten calls pass idle and the eleventh goes on, which leaves a level some frames to run before
    // the next is asked for.
    if (++_LoadTestIdleFrames <= 10)
        return;
    ++_loadTestLevel;
    if (_loadTestLevel >= levelCount()) {
        // The closing reports are written once, while the quit request is raised again in later
        // calls for as long as the application still runs.
        if (!_LoadTestFinished) {
            _LoadTestFinished = true;
            eFS::endLoadTest(false);
            theGame.writeItemsFile();
            theGame.dumpItems("after loadtest");
            std::printf("pim2main is going down. some artifacts may occur... ");
        }
        _menuRequest = MENU_QUIT;
        return;
    }
    // The test counts from 0 and the request from 1: index 3 asks for level 4. In a list of ten,
    // index 10 ends the test.
    _menuRequest = _loadTestLevel + 1;
    std::printf("\n");
    std::printf("///////////////////////////////////////////////////////////////////\n");
    std::printf("\n");
    _LoadTestIdleFrames = 0;
}

eApplication* create()
{
    // The packages are registered before the application object is constructed; the new object
    // goes to the caller and no pointer to it is kept here.
    registerGamePackages();
    return new ePim2Gamelet;
}
