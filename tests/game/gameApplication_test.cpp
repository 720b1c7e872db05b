// The game application base: the deferred requests, checkpoints, restarts,
// the start-point search, the hero with its listener and camera, the quick
// save and load with their observer-only fallbacks, and the developer keys.
#include "collision/ALBox.h"
#include "core/Archive.h"
#include "core/Logf.h"
#include "core/debugKeys.h"
#include "core/fileio.h"
#include "dvd/dvd.h"
#include "game/GameApplication.h"
#include "cameraRig.h"
#include "game/camera/GameCamera.h"
#include "heroScript.h"
#include "render/Observer.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

using herotest::ScriptedHero;
using testing::ExitedWithCode;
namespace fs = std::filesystem;

namespace {

// Counts the restarts and, like the game's own application object, makes
// the observer once the scene of a level is loaded.
class TestApp : public eGameApplication {
public:
    // Read by the request test and the start key test to tell that a restart really ran, as the
    // base class still does its whole work.
    int restarts = 0;
    void restart() override
    {
        ++restarts;
        eGameApplication::restart();
    }
    void loadScene(const char* name) override
    {
        eGameApplication::loadScene(name);
        // With a hero already set this makes the game camera, without one the plain observer, so a
        // fixture that wants the game camera sets its hero before it loads.
        createObserver();
    }
    // Null when the observer is a plain one, which is how the tests tell the two kinds apart.
    eGameCamera* camera() { return dynamic_cast<eGameCamera*>(getObserver()); }
};

// Registered with the scene by address, so it is declared before the application and outlives it.
struct CommitCounter : eCommitable {
    int commits = 0;
    void commit() override { ++commits; }
};

// The log stream into a string while it lives.
struct LogCapture {
    std::ostringstream text;
    // The swap returns the old buffer, which the destructor puts back. The text member has to stay
    // declared above this one, because its buffer is used in this initializer.
    std::streambuf* before = logStream().rdbuf(text.rdbuf());
    ~LogCapture() { logStream().rdbuf(before); }
};

// A disc folder of its own, with the build path made.
struct TempDisc {
    std::string root;
    TempDisc()
    {
        // mkdtemp overwrites the six X in place, so the pattern must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/gameappXXXXXX";
        root = mkdtemp(pattern);
        fs::create_directories(root + "/" + *eFS::getCommonPath() + *eFS::getBuildPath());
        // The root is set and the build folder made before the shake archive is written.
        DVDHostSetRoot(root);
        camrig::writeShakeArchive();
    }
    ~TempDisc() { fs::remove_all(root); }
    // The host path of a file named relative to the common path. It adds the common path itself,
    // so it takes quickLoadPath() and not quickSavePath(), which already holds it.
    std::string file(const eString& name) const { return root + "/" + *eFS::getCommonPath() + *name; }
};

eSRP placement(float x, float y, float z, float scale = 1.0f, eQuat q = eQuat::identityQuat)
{
    return eSRP(q, ePoint3(x, y, z), scale);
}

eProxy* proxy(eGroup* parent, const char* name, int category, float x)
{
    auto* p = new eProxy(eString(name), parent, eString(), category);
    // Filling both local and world here makes the placement usable by a search that runs before
    // any frame has been evaluated.
    p->local = p->setWorld(placement(x, 0, 0));
    return p;
}

// An actor of a script named className, or of one extending it when base
// is given.
Actor* scriptedActor(eGroup* parent, const char* name, const char* className, float x, const char* base = nullptr)
{
    // The script gets a name and a depth but is not started, so these actors can be told apart by
    // script name alone, their own or their base's.
    eRef<Namespace> ns(new Namespace);
    ns->setName(className);
    ns->setDepth(0);
    if (base) {
        eRef<Namespace> b(new Namespace);
        b->setName(base);
        b->setDepth(0);
        ns->setBase(b);
    }
    auto* a = new Actor(name);
    a->setNamespace(ns);
    a->local = a->setWorld(placement(x, 0, 0));
    parent->attachChild(a, -1);
    return a;
}

// Reads the world placement, which the start search must set at once. The quick load tests compare
// the local one instead.
ePoint3 heroAt(eGameApplication& app)
{
    return app.heroActor()->world.position;
}

} // namespace

// An application holding a hero with a started script, and so the game
// camera as its observer.
class HeroApp : public testing::Test {
protected:
    // The closing heard() empties the hero's message record, so that a test sees just the messages
    // it causes itself. The game camera has nothing current yet: a test that wants to run a frame
    // must first give it a controller or a camera.
    void SetUp() override
    {
        hero.start();
        app.setHero(hero.actor);
        hero.heard();
    }
    // Members are destroyed in reverse order, so the disc is still there while the hero and the
    // application go.
    camrig::ShakeDisc disc;
    TestApp app;
    ScriptedHero hero;
};

// ---- the request word

TEST(GameApplication, TheFirstRequestOfAFrameWins)
{
    struct Case {
        bool restartFirst;
        int restarts, commits;
    };
    // Each order gets a fresh application and counter. A losing request that was merely put off
    // would show up in the second tick as a count of 1 where 0 is expected.
    for (const Case c : {Case{true, 1, 0}, Case{false, 0, 1}}) {
        CommitCounter counter;
        TestApp app;
        // No hero is set, so this is the plain observer, which can run a frame without a follow
        // controller.
        app.createObserver();
        // A served save request is seen through the commit it causes in the scene.
        app.getScene()->addCommitable(&counter);
        testing::internal::CaptureStdout();
        if (c.restartFirst) {
            app.requestRestart();
            app.requestSaveState();
        } else {
            app.requestSaveState();
            app.requestRestart();
        }
        app.tick(1.0f / 60.0f);
        // Served once: the next frame has nothing to do.
        app.tick(1.0f / 60.0f);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(app.restarts, c.restarts) << c.restartFirst;
        EXPECT_EQ(counter.commits, c.commits) << c.restartFirst;
        EXPECT_EQ(app.getRequest(), eGameApplication::REQUEST_NONE);
    }
}

// ---- checkpoints

TEST(GameApplication, CheckpointsAreDeactivatedWhileCurrent)
{
    TestApp app;
    ScriptedHero first("cp1"), second("cp2");
    first.ns->setName("Checkpoint");
    second.ns->setName("Checkpoint");
    first.start();
    second.start();

    app.setCheckpoint(first.actor);
    EXPECT_EQ(first.heard(), "deactivate");
    // Setting the current checkpoint again must send nothing, not an activate and deactivate pair.
    app.setCheckpoint(first.actor);
    EXPECT_EQ(first.heard(), "");
    // A change wakes the old checkpoint and puts the new one to sleep, one message each.
    app.setCheckpoint(second.actor);
    EXPECT_EQ(first.heard(), "activate");
    EXPECT_EQ(second.heard(), "deactivate");
    // Null releases the current checkpoint. The first one was released a step earlier and must not
    // hear a second activate.
    app.setCheckpoint(nullptr);
    EXPECT_EQ(second.heard(), "activate");
    EXPECT_EQ(first.heard(), "");
    EXPECT_EQ(app.getCheckpoint(), nullptr);
}

// ---- restart

TEST(GameApplication, RestartPutsTheHeroAtTheCheckpointKeepingItsScale)
{
    camrig::ShakeDisc disc;
    TestApp app;
    ScriptedHero hero;
    hero.start();
    // The hero has scale 2 and the checkpoint scale 3, so a restart that copied the whole
    // placement would be caught.
    hero.actor->local = hero.actor->setWorld(placement(0, 0, 0, 2.0f));
    app.getScene()->attachChild(hero.actor, 0);
    app.setHero(hero.actor);
    hero.heard();
    // Already of unit length, as 0.36 + 0.64 = 1, and it turns about z alone, so the checks below
    // compare just z and w.
    const eQuat turned(0.0f, 0.0f, 0.6f, 0.8f);
    ScriptedHero cp("cp");
    cp.ns->setName("Checkpoint");
    cp.start();
    cp.actor->local = cp.actor->setWorld(placement(10, 20, 30, 3.0f, turned));
    app.setCheckpoint(cp.actor);

    testing::internal::CaptureStdout();
    app.restart();
    // The start is reported by the actor's name, cp, and not by its script's name, Checkpoint.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  -------------------------------.restart.-------------------------------\n"
              "PlayerStart <cp> found at (10, 20, 30)\n");
    const eSRP& w = hero.actor->world;
    EXPECT_EQ(w.position, ePoint3(10, 20, 30));
    EXPECT_EQ(w.rotation.z, 0.6f);
    EXPECT_EQ(w.rotation.w, 0.8f);
    EXPECT_EQ(w.scale, 2.0f);
    // The local scale is checked too, since a wrong one could return to the world placement at the
    // next update.
    EXPECT_EQ(hero.actor->local.scale, 2.0f);
    EXPECT_EQ(hero.heard(), "reset_gravity");
    // The game camera was told first: it waits for its follow controller.
    EXPECT_TRUE(app.camera()->restartFlag);
}

TEST_F(HeroApp, RestartWithoutCheckpointSearchesTheStartPoints)
{
    proxy(app.getScene(), "pim07", eProxy::HERO, 7.0f);
    LogCapture log;
    testing::internal::CaptureStdout();
    app.restart();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  -------------------------------.restart.-------------------------------\n"
              "PlayerStart <pim07> found at (7, 0, 0)\n");
    // The restart banner goes to both the output and the log, the line about the start point to
    // the output alone.
    EXPECT_EQ(log.text.str(), "  -------------------------------.restart.-------------------------------\n");
    EXPECT_EQ(heroAt(app), ePoint3(7, 0, 0));
    // The name found is stored, and it is the one that the next and previous modes step from.
    EXPECT_EQ(app.getPlayerStart(), "pim07");
}

// ---- the start-point search

// Candidates in pre-order: a group holding "pim01" (x 1), then "pim02",
// "pimA" (a checkpoint actor), "pim_x", "zzz" (an actor whose script extends
// "Checkpoint"), "pimXXXXXXXXXX" and a second "pim01" (x 7); and nodes that
// are no start points although their names sort first: an enemy proxy
// "pim00" and an actor of another script "pim000".
class StartPoints : public HeroApp {
protected:
    void SetUp() override
    {
        HeroApp::SetUp();
        eScene* s = app.getScene();
        // The group comes first in the scene, so its pim01 at x 1 is met before the one at x 7.
        // The first start must give x 1.
        auto* group = new eTransform(eString("group"), s);
        proxy(group, "pim01", eProxy::HERO, 1);
        proxy(s, "pim02", eProxy::HERO, 2);
        scriptedActor(s, "pimA", "Checkpoint", 3);
        proxy(s, "pim_x", eProxy::HERO, 4);
        scriptedActor(s, "zzz", "SpecialCheckpoint", 5, "Checkpoint");
        proxy(s, "pimXXXXXXXXXX", eProxy::HERO, 6);
        proxy(s, "pim01", eProxy::HERO, 7);
        proxy(s, "pim00", eProxy::ENEMY, 100);
        scriptedActor(s, "pim000", "Enemy", 101);
    }
};

// Names compare by character code: digits come before capitals, capitals before the underscore,
// and that before small letters. The order is therefore pim01, pim02, pimA, pimXXXXXXXXXX, pim_x,
// zzz. A strict comparison also keeps the next start after pim01 from stopping at the second
// pim01.
TEST_F(StartPoints, ModesChooseByStrictNameOrder)
{
    struct Case {
        int mode;
        const char* previous;
        const char* found; // null: none
        float x;
    };
    // From pimA the next is pimXXXXXXXXXX at x 6, although pim_x at x 4 comes earlier in the
    // scene: the name decides, not the place in the tree. Stepping past either end finds nothing
    // and does not wrap round.
    const Case cases[] = {
        {eGameApplication::START_FIRST, "", "pim01", 1},
        {eGameApplication::START_LAST, "", "zzz", 5},
        {eGameApplication::START_NEXT, "pim01", "pim02", 2},
        {eGameApplication::START_NEXT, "pim02", "pimA", 3},
        {eGameApplication::START_NEXT, "pimA", "pimXXXXXXXXXX", 6},
        {eGameApplication::START_NEXT, "pimXXXXXXXXXX", "pim_x", 4},
        {eGameApplication::START_NEXT, "pim_x", "zzz", 5},
        {eGameApplication::START_NEXT, "zzz", nullptr, 0},
        {eGameApplication::START_PREVIOUS, "zzz", "pim_x", 4},
        {eGameApplication::START_PREVIOUS, "pim02", "pim01", 1},
        {eGameApplication::START_PREVIOUS, "pim01", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " after " << c.previous);
        // No candidate stands at this point, so a hero still there afterwards was not moved. The
        // message record is emptied for the same reason.
        hero.actor->local = hero.actor->setWorld(placement(-1, -1, -1));
        hero.heard();
        app.setStartSearchMode(c.mode);
        app.setPlayerStart(eString(c.previous));
        testing::internal::CaptureStdout();
        app.putHeroAtHeroProxy();
        const std::string out = testing::internal::GetCapturedStdout();
        if (!c.found) {
            // Searched for rather than compared whole, because the stepping modes print the
            // previous name first.
            EXPECT_NE(out.find("no PlayerStart found.\n"), std::string::npos);
            EXPECT_EQ(heroAt(app), ePoint3(-1, -1, -1));
            EXPECT_EQ(hero.heard(), "");
            // With nothing found the hero is neither moved nor told to reset its gravity, and the
            // checks below do not apply.
            continue;
        }
        EXPECT_EQ(app.getPlayerStart(), c.found);
        EXPECT_EQ(heroAt(app), ePoint3(c.x, 0, 0));
        EXPECT_EQ(hero.heard(), "reset_gravity");
    }
}

TEST_F(StartPoints, StepsPrintThePreviousName)
{
    app.setStartSearchMode(eGameApplication::START_NEXT);
    app.setPlayerStart(eString("pim01"));
    testing::internal::CaptureStdout();
    app.putHeroAtHeroProxy();
    // The first line shows the name stepped from, the second the name found.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " *_playerStart pim01\nPlayerStart <pim02> found at (2, 0, 0)\n");
}

// Every candidate fails in its own way: pim_x, zzz and pimXXXXXXXXXX do not sort before the bound,
// abc sorts before pim, the proxy pim01 has the wrong category and the actor pim02 the wrong
// script.
TEST_F(HeroApp, FirstStartNeedsAPimNameBeforeTheBound)
{
    eScene* s = app.getScene();
    proxy(s, "pim_x", eProxy::HERO, 1);
    proxy(s, "zzz", eProxy::HERO, 2);
    proxy(s, "pimXXXXXXXXXX", eProxy::HERO, 3);
    proxy(s, "abc", eProxy::HERO, 4);
    proxy(s, "pim01", eProxy::OBJECT, 5);
    scriptedActor(s, "pim02", "Door", 6);
    hero.actor->local = hero.actor->setWorld(placement(9, 9, 9));
    app.setStartSearchMode(eGameApplication::START_FIRST);
    testing::internal::CaptureStdout();
    app.putHeroAtHeroProxy();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "no PlayerStart found.\n");
    EXPECT_EQ(heroAt(app), ePoint3(9, 9, 9));
    // The last start takes any candidate after "pim".
    app.setStartSearchMode(eGameApplication::START_LAST);
    testing::internal::CaptureStdout();
    app.putHeroAtHeroProxy();
    testing::internal::GetCapturedStdout();
    // With no upper bound zzz wins over pim_x and pimXXXXXXXXXX. The name abc is still no
    // candidate.
    EXPECT_EQ(app.getPlayerStart(), "zzz");
}

// ---- hero, observer and listener

TEST(GameApplication, DeleteHeroIsFatalWhileAHeroIsHeld)
{
    camrig::ShakeDisc disc;
    TestApp app;
    // Without a hero the call must simply return.
    app.deleteHero();
    // The block runs in a child process, so the hero set there does not reach the application of
    // this process.
    EXPECT_EXIT(
        {
            ScriptedHero hero;
            app.setHero(hero.actor);
            app.deleteHero();
        },
        ExitedWithCode(1), "eGameApplication::deleteHero");
}

TEST(GameApplication, ObserverIsTheGameCameraOnlyWithAHero)
{
    camrig::ShakeDisc disc;
    TestApp app;
    app.createObserver();
    EXPECT_EQ(app.camera(), nullptr);
    // Both kinds of observer carry the same name, so the name cannot tell which one is in place.
    EXPECT_EQ(app.getObserver()->name, "$observer");

    ScriptedHero hero;
    // Setting the hero replaces the observer by itself, with no second call to createObserver.
    app.setHero(hero.actor);
    eGameCamera* camera = app.camera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->name, "$observer");
    eScene* s = app.getScene();
    EXPECT_EQ(s->children[s->children.count - 1], camera);
    EXPECT_EQ(camera->noCollisionFlags, 0xFF);
    ASSERT_NE(camera->alBox, nullptr);
    const eBox3 box = *camera->alBox;
    // The collision box is a cube with sides of 100, centred on the camera's position.
    EXPECT_EQ(box.min, camera->local.position - ePoint3(50, 50, 50));
    EXPECT_EQ(box.max, camera->local.position + ePoint3(50, 50, 50));
    // The one observer: the engine's one has left the scene.
    int observers = 0;
    // The type test counts the game camera as an observer too, so a total of 1 means that the
    // plain one is gone.
    for (int i = 0; i < s->children.count; ++i)
        observers += s->children[i]->instanceOf(&eObserver::_TypeInfo);
    EXPECT_EQ(observers, 1);
}

// Nothing made current: the first frame stops with the camera's advice.
TEST(GameApplication, GameCameraWithNothingCurrentIsFatalOnTheFirstFrame)
{
    camrig::ShakeDisc disc;
    TestApp app;
    ScriptedHero hero;
    hero.start();
    app.getScene()->attachChild(hero.actor, 0);
    app.setHero(hero.actor);
    // The expected text is a regular expression matched against the child's error output, hence
    // the escaped parentheses.
    EXPECT_EXIT(app.update(1.0f / 30.0f, 1.0f / 30.0f), ExitedWithCode(1),
                "Close your eyes.\nNo active SlaveCamera nor FollowCtrl in masterCamera.\nUse "
                "eCamera::cut_to_camera or FollowCtrl::makeCurrent\\(\\) to attach something.");
}

TEST(GameApplication, ListenerPublishesItsParentsWorldPlacement)
{
    TestApp app;
    auto* holder = new eTransform(eString("holder"), app.getScene());
    // Just the local placement is given. The update has to work out the world placement before the
    // listener publishes it, or the old value would still be seen.
    holder->local = placement(1, 2, 3, 2.0f, eQuat(0.0f, 0.6f, 0.0f, 0.8f));
    eRef<eListener> listener(new eListener);
    holder->attachChild(listener, -1);
    // This placement is static and shared by the whole process, so it is reset lest a value left
    // by an earlier test satisfy the check.
    eSoundDevice::lstnrWorldSRP = placement(0, 0, 0);
    app.update(1.0f / 30.0f, 1.0f / 30.0f);
    EXPECT_EQ(eSoundDevice::lstnrWorldSRP, holder->world);
    EXPECT_EQ(eSoundDevice::lstnrWorldSRP.position, ePoint3(1, 2, 3));
}

// The hero from an archive on a disc of the test's own: named "$hero",
// first in the scene, with the listener as its last child.
TEST(GameApplication, LoadHeroHangsTheListenerUnderTheHero)
{
    TempDisc disc;
    {
        // A shared scene file: its first pivot is the actor.
        eRef<eGroup> file(new eGroup);
        auto* saved = new Actor("saved");
        // The saved actor already has a child, so finding the listener last shows that it was
        // added behind the existing ones.
        saved->attachChild(new eTransform(eString("part"), nullptr), -1);
        file->attachChild(saved, -1);
        ASSERT_TRUE(eArchive::save(*(eFS::getBuildPath() + "hero.ar"), file, eArchive::kCurrentVersion, false));
    }
    TestApp app;
    // Something must already be in the scene for the hero's place at index 0 to mean anything.
    new eTransform(eString("first"), app.getScene());
    // The instance count is static, so the test compares against its value beforehand and not
    // against a fixed number.
    const int before = eListener::_InstanceCount;
    {
        LogCapture log;
        testing::internal::CaptureStdout();
        app.loadHero(eString("hero.ar"), true, ePoint3(5, 5, 5));
        EXPECT_EQ(testing::internal::GetCapturedStdout().find("Warning"), std::string::npos);
        EXPECT_EQ(log.text.str(), "");
    }
    EXPECT_EQ(eListener::_InstanceCount, before + 1);
    Actor* hero = app.heroActor();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->name, "$hero");
    EXPECT_EQ(app.getScene()->children[0], hero);
    eNode* last = hero->children[hero->children.count - 1];
    EXPECT_TRUE(last->instanceOf(&eListener::_TypeInfo));
    EXPECT_EQ(last->name, "$listener");
    EXPECT_NE(app.camera(), nullptr);

    // A second listener alive is told about, on the output and in the log;
    // the first hero's went with it.
    app.getScene()->detachChild(hero);
    // Once detached and no longer held by the application the hero is gone along with its
    // listener. The raw hero pointer must not be used from here on.
    app.setHero(nullptr);
    EXPECT_EQ(eListener::_InstanceCount, before);
    // Held for the rest of the test, so the listener that comes with the next hero is the second
    // one alive.
    eRef<eListener> stray(new eListener);
    LogCapture log;
    testing::internal::CaptureStdout();
    app.loadHero(eString("hero.ar"), false, ePoint3());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " Warning ! More than one listener attached !\n");
    EXPECT_EQ(log.text.str(), " Warning ! More than one listener attached !\n");
}

// ---- levels, quick save and quick load

// A level "lvl" with one start point "pim05" at (10, 20, 0), on a disc of
// the test's own, loaded with a hero.
class QuickSave : public testing::Test {
protected:
    void SetUp() override
    {
        eRef<eScene> level(new eScene);
        auto* start = proxy(level, "pim05", eProxy::HERO, 10);
        // The helper places the start at (10, 0, 0). Both placements are moved to y 20, so the
        // test can tell that more than x is taken over.
        start->local.position = start->world.position = ePoint3(10, 20, 0);
        eNode_placementChanged();
        ASSERT_TRUE(eArchive::save(*(eFS::getBuildPath() + "lvl.ar"), level, eArchive::kCurrentVersion, false));
        hero.start();
        // The hero is set before the level loads, so that loadScene makes the game camera and not
        // the plain observer.
        app.setHero(hero.actor);
        testing::internal::CaptureStdout();
        // False leaves the quick save alone. LoadLevelLoadsTheQuickSaveBeforeTheStartSearch passes
        // true.
        app.loadLevel(eString("lvl"), false);
        loadOutput = testing::internal::GetCapturedStdout();
        hero.heard();
        // Toggle counts are global. With 42 switched on, quickSave would write the observer alone,
        // so it is cleared before and after each test.
        esetKeyToggleCount(42, 0);
    }
    void TearDown() override { esetKeyToggleCount(42, 0); }
    TempDisc disc;
    TestApp app;
    ScriptedHero hero;
    std::string loadOutput;
};

TEST_F(QuickSave, LoadLevelPutsTheHeroAtTheFirstStart)
{
    EXPECT_EQ(app.getLevelName(), "lvl");
    EXPECT_EQ(app.getScene()->children[0], hero.actor);
    // Loading prints other lines as well, so the start line is searched for and not compared
    // whole.
    EXPECT_NE(loadOutput.find("PlayerStart <pim05> found at (10, 20, 0)\n"), std::string::npos);
    EXPECT_EQ(heroAt(app), ePoint3(10, 20, 0));
    EXPECT_EQ(app.getStartSearchMode(), eGameApplication::START_FIRST);
}

TEST_F(QuickSave, RestoresHeroAndCamera)
{
    eGameCamera* camera = app.camera();
    ASSERT_NE(camera, nullptr);
    // Showing a level camera: the load goes back to the follow controller.
    eRef<camrig::StubFollow> follow(new camrig::StubFollow);
    camera->setFollowCtrl(follow, true);
    // Takes up the new controller at once, without running a frame, so that the cut to the level
    // camera comes after it.
    camera->checkFollowCtrlChange();
    eRef<eCamera> level = camrig::levelCamera("level", ePoint3(1, 2, 3));
    camera->cutTo(level, PATH_SEARCH_NONE);
    // Differs from the start point (10, 20, 0) in each coordinate, so the restored position cannot
    // be mistaken for the start.
    hero.actor->local.position = ePoint3(11, 21, 1);
    camera->local.position = ePoint3(-5, -6, 7);
    {
        LogCapture log;
        testing::internal::CaptureStdout();
        app.quickSave();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(log.text.str(), "archive '" + std::string(*app.quickSavePath()) + "' saved.\n");
    }
    // The saving path carries the common path and the loading path does not. The two log lines
    // differ in the same way.
    EXPECT_EQ(app.quickSavePath(), eFS::getCommonPath() + app.quickLoadPath());
    EXPECT_TRUE(fs::exists(disc.file(app.quickLoadPath())));

    // Both are moved away, so the positions checked below can come from nowhere but the file.
    hero.actor->local.position = ePoint3(0, 0, 0);
    camera->local.position = ePoint3(0, 0, 0);
    LogCapture log;
    testing::internal::CaptureStdout();
    app.quickLoad();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.text.str(), "archive '" + std::string(*app.quickLoadPath()) + "' loaded.\n");
    EXPECT_EQ(hero.actor->local.position, ePoint3(11, 21, 1));
    EXPECT_EQ(camera->local.position, ePoint3(-5, -6, 7));
    EXPECT_EQ(hero.heard(), "quickLoadNotification");
    // One blend entry and no slave camera: the view has cut to the follow controller and does not
    // blend out of the level camera.
    EXPECT_EQ(camera->blendCount, 1);
    EXPECT_EQ(camera->getSlaveCamera(), nullptr);
}

TEST_F(QuickSave, LoadLevelLoadsTheQuickSaveBeforeTheStartSearch)
{
    hero.actor->local.position = ePoint3(11, 21, 1);
    testing::internal::CaptureStdout();
    app.quickSave();
    app.loadLevel(eString("lvl"), true);
    testing::internal::GetCapturedStdout();
    // The order of the messages shows the order of the steps: the save is read first, then the
    // start search moves the hero. It therefore ends at (10, 20, 0) and not at the saved (11, 21,
    // 1).
    EXPECT_EQ(hero.heard(), "quickLoadNotification reset_gravity");
    EXPECT_EQ(heroAt(app), ePoint3(10, 20, 0));
}

TEST_F(QuickSave, AFailedWriteIsNotLoggedAsSaved)
{
    // A folder where the file should go: the write cannot replace it.
    fs::create_directories(disc.file(app.quickLoadPath()));
    LogCapture log;
    testing::internal::CaptureStdout();
    app.quickSave();
    const std::string out = testing::internal::GetCapturedStdout();
    // The failure is reported on the output, and the log must not claim a saved archive.
    EXPECT_NE(out.find("WARNING: "), std::string::npos);
    EXPECT_EQ(log.text.str().find("saved."), std::string::npos);
}

TEST_F(QuickSave, FallsBackToTheObserverAlone)
{
    const std::string qs = disc.file(app.quickLoadPath());
    const std::string observerFile = disc.file(eString("observer.ar"));
    // The orthographic view's toggle; no hero; no observer.
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        // Keeps the hero alive while the second variant takes it from the application, and gives
        // it back at the end of the round.
        eRef<Actor> keep = app.heroActor();
        if (variant == 0)
            esetKeyToggleCount(42, 1);
        if (variant == 1)
            app.setHero(nullptr);
        if (variant == 2)
            app.setObserver(nullptr);
        // Removes what the round before wrote, so the file's existence speaks for this variant
        // alone. Removing a missing file is no error.
        fs::remove(observerFile);
        app.quickSave();
        EXPECT_FALSE(fs::exists(qs));
        // Without an observer there is nothing to write, so the last variant leaves neither file.
        EXPECT_EQ(fs::exists(observerFile), variant != 2);
        if (variant != 2) {
            // The engine's quick load reads the observer's file back.
            app.getObserver()->local.position = ePoint3(3, 3, 3);
            app.quickLoad();
            // The hero is not part of this fallback, so it hears no quick load message.
            EXPECT_EQ(hero.heard(), "");
        }
        app.quickLoad();
        // The toggle must be off before the next round, or the variant without a hero would fall
        // back because of the toggle instead.
        esetKeyToggleCount(42, 0);
        app.setHero(keep);
    }
}

// ---- developer keys

TEST_F(HeroApp, StartKeysChooseTheModeAndRestart)
{
    ScriptedHero cp("cp");
    cp.ns->setName("Checkpoint");
    cp.start();
    eScene* s = app.getScene();
    proxy(s, "pim01", eProxy::HERO, 1);
    proxy(s, "pim02", eProxy::HERO, 2);
    proxy(s, "pim03", eProxy::HERO, 3);
    struct Case {
        int key;
        int mode;
        float x;
    };
    testing::internal::CaptureStdout();
    // The cases build on one another, as each step starts from the name stored before: first
    // pim01, next pim02, next pim03, previous pim02, last pim03. Reordering them changes the
    // expected x.
    for (const Case c : {Case{4101, 1, 1}, Case{4103, 3, 2}, Case{4103, 3, 3}, Case{4102, 4, 2}, Case{4104, 2, 3}}) {
        // Set anew for each key, because a checkpoint still current would win over the start
        // search in the restart.
        app.setCheckpoint(cp.actor);
        app.onKey(c.key);
        EXPECT_EQ(app.getStartSearchMode(), c.mode) << c.key;
        EXPECT_EQ(app.getCheckpoint(), nullptr) << c.key;
        EXPECT_EQ(heroAt(app), ePoint3(c.x, 0, 0)) << c.key;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(app.restarts, 5);
}

TEST_F(HeroApp, HeroKeysMoveTheHero)
{
    eObserver* o = app.getObserver();
    o->local.position = ePoint3(1, 2, 3);
    o->setDir(ePoint3(0, 1, 0));
    app.onKey('k');
    // The hero lands 128 ahead of the observer along its direction: from (1, 2, 3) along +y that
    // is y = 2 + 128 = 130.
    EXPECT_EQ(hero.actor->local.position, ePoint3(1, 130, 3));
    EXPECT_EQ(hero.actor->world.position, ePoint3(1, 130, 3));
    EXPECT_EQ(hero.heard(), "reset_gravity");
    app.onKey('x');
    EXPECT_EQ(hero.actor->local.position, ePoint3(0, 0, 50));
    // 'd' is swallowed: the engine's freeze key is 13, and 'd' must not
    // reach anything.
    app.onKey('d');
    // Checked before key 13 is sent, so the freeze seen below can be put down to that key.
    EXPECT_FALSE(app.isFrozen());
    testing::internal::CaptureStdout();
    app.onKey(13);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(app.isFrozen());
}

TEST_F(HeroApp, OrthoViewCyclesAroundTheHeroAndSwitchesQuickSaves)
{
    // A quarter turn about +z takes +x to -y.
    const float h = std::sqrt(0.5f);
    const eQuat q(0.0f, 0.0f, h, h);
    // The hero stands off the origin and is turned, so a view that ignored its position or its
    // heading would fail.
    hero.actor->setWorld(placement(10, 20, 30, 1.0f, q));
    eObserver* o = app.getObserver();
    struct Case {
        int count;
        ePoint3 dir, at;
    };
    const eQuat inverse(0.0f, 0.0f, -h, h);
    // In the first row the observer looks straight down from 130 above the hero: 30 + 130 = 160.
    const Case cases[] = {
        {1, ePoint3(0, 0, -1), ePoint3(10, 20, 160)},
        {2, inverse * ePoint3(1, 0, 0), ePoint3(10, 20, 30) + q * ePoint3(-130, 0, 0)},
        {3, inverse * ePoint3(0, 1, 0), ePoint3(10, 20, 30) + q * ePoint3(0, -130, 0)},
    };
    for (const Case& c : cases) {
        // Cleared in each round, so the count of 1 found below was set by key 36 itself.
        esetKeyToggleCount(42, 0);
        // The count is set by hand, so each view is reached directly and does not depend on the
        // round before.
        esetKeyToggleCount(36, (unsigned char)c.count);
        app.onKey(36);
        EXPECT_EQ(o->direction, c.dir) << c.count;
        EXPECT_EQ(o->local.position, c.at) << c.count;
        // This is the toggle that makes quickSave and quickLoad use the observer's file alone.
        EXPECT_EQ(egetKeyToggleCount(42), 1) << c.count;
        EXPECT_TRUE(o->ortho);
        EXPECT_EQ(o->orthoBox[0], 200.0f);
    }
    // Both counts are global and would otherwise carry over into later tests.
    esetKeyToggleCount(42, 0);
    esetKeyToggleCount(36, 0);
}
