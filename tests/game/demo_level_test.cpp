// The sample level as the program loads it: the sentry and the beacon, actors
// whose scripts are saved inside the level, have begun and entered their
// default states, the sentry reads its settings along the states that
// enclose the innermost one and has its node reference bound to the beacon,
// and as the scene runs the two wake, warn and alarm each other. The level
// list tracks the persistent shrine from one visit to the next.
#include "core/messages.h"
#include "dvd/dvd.h"
#include "emptiedScope.h"
#include "engineReady.h"
#include "core/theLang.h"
#include "game/mcGCN.h"
#include "game/pim2main.h"
#include "platform/demo_mw.h"
#include "render/gcn/backend.h"
#include "ui/fonts.h"
#include "game/camera/GameCamera.h"
#include "game/LevelList.h"
#include "platform/debugHooks.h"
#include "platform/vmuser.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Namespace.h"
#include "script/gadgets.h"
#include "sound/musicManagerGCN.h"
#include "render/Observer.h"
#include "questionPoolScope.h"

#include "ax/ax.h"
#include "seq/seq.h"
#include "syn/syn.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// This program's level hooks, in place of the console's empty ones: they note
// each call and what the scene looked like at it.
static std::vector<std::string> hookCalls;
static eScene* hookScene = nullptr;
static bool sentryBegunAtPostBegin = false;
// The passes' marks on the keyed nodes when the scene began.
static bool constantFoldedAtPostBegin = false;
static bool armKeysLaidOutAtPostBegin = false;

// Whether the first position keys of the keyed pivot's arm lie in the
// region where the end of the load lays key data out.
static bool armKeysLaidOut(eScene* scene)
{
    auto* arm = dynamic_cast<eTransform*>(scene->findNode(eString("keyedArm")));
    auto* curves = arm ? dynamic_cast<eSRPMultiCtrl*>(static_cast<eCtrl<eSRP>*>(arm->ctrl)) : nullptr;
    auto* first = curves ? dynamic_cast<eSRPCombineCtrl*>(static_cast<eCtrl<eSRP>*>(curves->tracks[0])) : nullptr;
    auto* keys = first ? dynamic_cast<ePoint3LeafCtrl*>(first->getPosCtrl()) : nullptr;
    if (!keys)
        return false;
    unsigned long size = 0;
    const auto* start = static_cast<const char*>(vmallocKeyData(size));
    const auto* data = reinterpret_cast<const char*>(keys->getKeyArray().data);
    return data >= start && data < start + size;
}

void pim3_init()
{
    hookCalls.push_back("init");
}
void pim3_preCreateWSGroup(eScene* scene)
{
    hookCalls.push_back("preCreateWSGroup");
    hookScene = scene;
}
void pim3_postBegin()
{
    hookCalls.push_back("postBegin");
    auto* sentry = dynamic_cast<Actor*>(hookScene ? hookScene->findNode(eString("sentry")) : nullptr);
    sentryBegunAtPostBegin = sentry && (sentry->flags & ACTOR_SCRIPT_BEGUN);
    auto* constant = dynamic_cast<eTransform*>(hookScene ? hookScene->findNode(eString("keyedConstant")) : nullptr);
    constantFoldedAtPostBegin = constant && !constant->ctrl;
    armKeysLaidOutAtPostBegin = hookScene && armKeysLaidOut(hookScene);
}
void reloadTextures(bool all)
{
    hookCalls.push_back(all ? "reloadTextures(true)" : "reloadTextures(false)");
}

namespace {

// The engine, the game's classes, the video, the font and the memory card,
// set up once per program, as registering classes and gadgets twice is fatal.
void ensureGame()
{
    static const bool ready = [] {
        ensureEngine();
        DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
        DEMOInitCW(nullptr);
        drawInit();
        createTheFont();
        theMC.init();
        return true;
    }();
    (void)ready;
}

// The sample level loaded as the game loads level 1, from its packed stream.
void loadDemoLevel(ePim2Gamelet& app)
{
    app.loadLevel(1);
}

// Each test reads the built disc's language table and level list anew into
// emptied ones (other tests leave theirs, or none), which come back at its end.
class DemoLevel : public testing::Test {
protected:
    void SetUp() override
    {
        ensureGame();
        DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
        theLang.load();
        theGame.initialize();
    }

    EmptiedScope<ePair<eString, eStringW>> texts{theLang.table.pairs};
    EmptiedScope<eRef<eLevelDesc>> levels{theGame.levels};
    // The menus' questions go back to the pool after each test.
    QuestionPoolScope pool;
};

} // namespace

TEST_F(DemoLevel, InitAndLoadCallTheLevelHooksInTheirPlaces)
{
    hookCalls.clear();
    ePim2Gamelet app;
    loadDemoLevel(app);
    EXPECT_EQ(hookCalls, (std::vector<std::string>{"preCreateWSGroup", "postBegin", "reloadTextures(false)"}));
    EXPECT_EQ(hookScene, app.getScene());
    EXPECT_TRUE(sentryBegunAtPostBegin);
    // Init loads no level (the first frame does) and calls only its own
    // hook; it reads the level list anew.
    hookCalls.clear();
    theGame.levels.create(0, 0);
    app.init();
    EXPECT_EQ(hookCalls, std::vector<std::string>{"init"});
    EXPECT_EQ(theGame.levels.count, 6);
}

TEST_F(DemoLevel, LoadRunsItsPassesInTheirPlaces)
{
    ePim2Gamelet app;
    testing::internal::CaptureStdout();
    loadDemoLevel(app);
    const std::string out = testing::internal::GetCapturedStdout();
    // Validation before the scene begins, the key layout only at the end.
    EXPECT_TRUE(constantFoldedAtPostBegin);
    EXPECT_FALSE(armKeysLaidOutAtPostBegin);
    EXPECT_TRUE(armKeysLaidOut(app.getScene()));
    const size_t compile = out.find("  -----------------------------.compile.-------------------------------\n");
    const size_t total = out.find("total used in key data: ");
    const size_t vminfo = out.find("vminfo: ");
    ASSERT_NE(compile, std::string::npos);
    EXPECT_LT(compile, total);
    EXPECT_LT(total, vminfo);
    EXPECT_NE(vminfo, std::string::npos);
    // Static scenery is left out of the update pass.
    eNode* terrain = app.getScene()->findNode(eString("terrain"));
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(terrain->flags & NODE_UPDATABLE, 0u);
}

TEST_F(DemoLevel, LoadStartsTheSentrysScript)
{
    ePim2Gamelet app;
    loadDemoLevel(app);
    ASSERT_NE(app.getScene(), nullptr);
    auto* sentry = dynamic_cast<Actor*>(app.getScene()->findNode(eString("sentry")));
    ASSERT_NE(sentry, nullptr);
    const Namespace* script = sentry->getNamespace();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->getName(), "Sentry");
    EXPECT_TRUE(sentry->flags & ACTOR_SCRIPT_BEGUN);
    EXPECT_FALSE(script->needsFixing());

    const auto expectScanning = [&] {
        ASSERT_EQ(sentry->activePathLength, 3);
        EXPECT_EQ(sentry->_activePath[0], script);
        EXPECT_TRUE(sentry->isInState("Watch::Scan"));
    };
    expectScanning();
    State* scan = sentry->_activePath[2];
    EXPECT_FLOAT_EQ(scan->getFloatProp("misc.sphere.radius", -1.0f), 12.0f);
    EXPECT_FLOAT_EQ(scan->getFloatProp("watch.range", -1.0f), 150.0f);
    EXPECT_FLOAT_EQ(script->getChild("Rest")->getFloatProp("watch.range", -1.0f), -1.0f);

    auto* beacon = dynamic_cast<Actor*>(app.getScene()->findNode(eString("beacon")));
    ASSERT_NE(beacon, nullptr);
    ASSERT_EQ(sentry->nodes.count, 2);
    EXPECT_EQ(sentry->nodes[0], sentry);
    EXPECT_EQ(sentry->nodes[1], beacon);

    // Frame by frame: a delay of n frames runs in the frame after the n-th,
    // so the wake comes in frame 11; the beacon's post rises for 5 frames
    // and its word sets the alarm in frame 16; the alarm reaches it 6 frames
    // later; after 20 frames of alarm the sentry scans again, and the round
    // starts over. The post's height: at rest (-32), on top of its rise
    // (-24), then bobbing between -24 and -28 (0 leaves it unchecked).
    const float any = 0.0f, bobbing = 1.0f;
    struct Step {
        int frames;
        const char* sentry;
        const char* beacon;
        float height;
    };
    const Step steps[] = {
        {10, "Watch::Scan", "Lamp::Dark", -32.0f},  {1, "Watch::Scan", "Lamp::Lit", any},
        {4, "Watch::Scan", "Lamp::Lit", any},       {1, "Watch::Alarm", "Lamp::Lit", -24.0f},
        {5, "Watch::Alarm", "Lamp::Lit", -24.0f},   {1, "Watch::Alarm", "Lamp::Blink", any},
        {5, "Watch::Alarm", "Lamp::Blink", bobbing}, {8, "Watch::Alarm", "Lamp::Blink", any},
        {1, "Watch::Scan", "Lamp::Blink", any},     {11, "Watch::Scan", "Lamp::Lit", any},
        {5, "Watch::Alarm", "Lamp::Lit", -24.0f},
    };
    float t = 0.0f;
    for (const Step& step : steps) {
        for (int i = 0; i < step.frames; ++i, t += 1.0f)
            app.getScene()->update(1.0f, t);
        SCOPED_TRACE(t);
        EXPECT_TRUE(sentry->isInState(step.sentry));
        EXPECT_TRUE(beacon->isInState(step.beacon));
        const float z = beacon->local.position.z;
        if (step.height == bobbing) {
            EXPECT_GT(z, -28.01f);
            EXPECT_LT(z, -24.5f);
        } else if (step.height != any) {
            EXPECT_NEAR(z, step.height, 0.01f);
        }
    }
}

// With the free camera the observer carries an actor of the class zones wait
// for. The door, an actor whose script the load compiles from the disc,
// opens when that actor comes into the zone in front of it, stands open for
// its timer's while, shuts again, and counts its openings.
TEST_F(DemoLevel, TheFreeCamerasActorOpensTheDoor)
{
    ePim2Gamelet app;
    app._freeCamera = true;
    loadDemoLevel(app);
    ASSERT_NE(app.getScene(), nullptr);
    auto* door = dynamic_cast<Actor*>(app.getScene()->findNode(eString("door")));
    ASSERT_NE(door, nullptr);
    ASSERT_NE(door->getNamespace(), nullptr);
    EXPECT_EQ(door->getNamespace()->getName(), "Door");
    auto* openings = dynamic_cast<Float*>(door->findGadget(&Float::_TypeInfo));
    ASSERT_NE(openings, nullptr);
    eObserver* observer = app.getObserver();
    ASSERT_NE(observer, nullptr);
    // The test flies the observer itself.
    observer->detachCtrl();
    const ePoint3 outside(0, -300, 0), inside(25, -350, 75);

    // The leaf's turn about z, in quarter turns.
    const auto quarters = [&] {
        const eQuat& q = door->local.rotation;
        return 2.0f * std::atan2(q.z, q.w) / (0.5f * 3.14159265f);
    };
    struct Step {
        int frames;
        ePoint3 at;
        const char* state;
        float turn; // any leaves it unchecked
        float count;
    };
    const float any = 9.0f;
    // Frame by frame: the zone sees the actor come in during the update that
    // finds it inside and its message arrives in the next one. The leaf
    // swings for 15 frames (a quarter turn, clockwise), the timer ends Open
    // once 40 frames have passed since its entry, and the leaf swings shut. A
    // stay in the zone opens it once; going out and in again opens it anew.
    const Step steps[] = {
        {11, outside, "Closed", 0.0f, 0}, {1, inside, "Closed", 0.0f, 0},   {1, inside, "Opening", 0.0f, 1},
        {7, inside, "Opening", any, 1},   {8, inside, "Open", -1.0f, 1},    {38, inside, "Open", -1.0f, 1},
        {1, inside, "Closing", -1.0f, 1}, {15, inside, "Closed", 0.0f, 1},  {30, inside, "Closed", 0.0f, 1},
        {1, outside, "Closed", 0.0f, 1},  {1, inside, "Closed", 0.0f, 1},   {1, inside, "Opening", 0.0f, 2},
    };
    float t = 0.0f;
    for (const Step& step : steps) {
        for (int i = 0; i < step.frames; ++i, t += 1.0f) {
            observer->local.position = step.at;
            app.getScene()->update(1.0f, t);
        }
        SCOPED_TRACE(t);
        EXPECT_TRUE(door->isInState(step.state)) << step.state;
        if (step.turn != any) {
            EXPECT_NEAR(quarters(), step.turn, 0.01f);
        }
        EXPECT_EQ(openings->getValue(), step.count);
    }
}

TEST_F(DemoLevel, TheLevelListRemembersTheSpentShrineAndCountsTheItems)
{
    const int demo = 0;
    theGame.newGame();
    theGame.enable();
    ASSERT_EQ(theGame.find("demo"), demo);
    {
        // The load begins the level's session, and freeing the level ends it.
        ePim2Gamelet app;
        loadDemoLevel(app);
        ASSERT_EQ(theGame.trackedActors.count, 1);
        Actor* shrine = theGame.trackedActors[0].get();
        EXPECT_EQ(shrine->name, "shrine");
        EXPECT_TRUE(shrine->isInState("Lit"));
        // The items: the lane's four collectables (first, as the scene holds
        // them), the crane's prize of a thousand medals, collected once
        // persistent float 6 is above 0, and the star.
        ASSERT_EQ(theGame.itemActors.count, 6);
        const char* const items[] = {"pickupsMedal2", "pickupsStar", "pickupsCrystal", "pickupsMedal1", "crane", "star"};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(theGame.itemActors[i]->name, items[i]);
        eMsg use("use");
        shrine->vhandler(&use);
        EXPECT_TRUE(shrine->isInState("Spent"));
        theGame.setPersistentFloat(6, 1.0f);
        app.freeLevel();
        EXPECT_EQ(theGame.levels[demo]->trackedCount, 1);
        EXPECT_EQ(theGame.levels[demo]->goneSet[0], 1u);
        EXPECT_EQ(theGame.levels[demo]->collectedItems[0], 1000);
        EXPECT_EQ(theGame.levels[demo]->collectedItems[2], 0);
    }
    // The next visit finds it gone and finalises it at once, as the load
    // begins the session after the scene's restart: its script takes
    // "finalize" to Spent.
    ePim2Gamelet app;
    loadDemoLevel(app);
    auto* shrine = dynamic_cast<Actor*>(app.getScene()->findNode(eString("shrine")));
    ASSERT_NE(shrine, nullptr);
    EXPECT_TRUE(shrine->isInState("Spent"));
    app.freeLevel();
    theGame.abandonGame();
}

// The demo is the game's application base: the disc's hero stands at the
// level's start point "pim01" (the check point put in place of the proxy)
// in the scene, and the game camera hangs behind and above it as it walks.
// With the free camera there is no hero (his script would make his follow
// camera current, which needs the game camera): the observer is the
// engine's, flown by the pad, and carries the camera's actor.
TEST_F(DemoLevel, TheHeroStartsAtTheStartPointWithTheGameCameraBehindIt)
{
    {
        ePim2Gamelet app;
        loadDemoLevel(app);
        eScene* scene = app.getScene();
        ASSERT_NE(scene, nullptr);
        auto* hero = dynamic_cast<Actor*>(app.getHero());
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(hero->name, "$hero");
        EXPECT_EQ(hero->getParent(), scene);
        ASSERT_NE(hero->getNamespace(), nullptr);
        EXPECT_EQ(hero->getNamespace()->getName(), "Murok");
        EXPECT_EQ(app.getPlayerStart(), "pim01");
        auto* start = dynamic_cast<Actor*>(scene->findNode(eString("pim01")));
        ASSERT_NE(start, nullptr);
        EXPECT_TRUE(start->isKindOf("Checkpoint"));
        EXPECT_EQ(hero->world.position.x, 0.0f);
        EXPECT_EQ(hero->world.position.y, 100.0f);

        eObserver* camera = app.getObserver();
        ASSERT_NE(camera, nullptr);
        ASSERT_TRUE(camera->instanceOf(&eGameCamera::_TypeInfo));
        // The hero walks; the camera keeps its place behind the hero.
        float t = 0.0f;
        for (int i = 0; i < 30; ++i, t += 0.5f)
            scene->update(0.5f, t);
        const ePoint3 moved = hero->world.position;
        EXPECT_GT((moved - ePoint3(0, 100, 0)).length(), 10.0f);
        // The hero faces along its -y: behind it is its +y.
        const ePoint3 behind = hero->world.rotation * ePoint3(0.0f, 1.0f, 0.0f);
        const ePoint3 fromHero = camera->local.position - moved;
        EXPECT_GT(fromHero * behind, 0.0f);
        EXPECT_GT(fromHero.z, 0.0f);
    }
    ePim2Gamelet app;
    app._freeCamera = true;
    loadDemoLevel(app);
    EXPECT_EQ(app.getHero(), nullptr);
    eObserver* observer = app.getObserver();
    ASSERT_NE(observer, nullptr);
    EXPECT_FALSE(observer->instanceOf(&eGameCamera::_TypeInfo));
    ASSERT_EQ(observer->getNumChildren(), 1);
    auto* rider = dynamic_cast<Actor*>(observer->getIthChild(0));
    ASSERT_NE(rider, nullptr);
    ASSERT_NE(rider->getNamespace(), nullptr);
    EXPECT_EQ(rider->getNamespace()->getName(), "Hero");
}

// The level's music zone, high above every course: the free camera's actor
// coming into it makes the music actor ask for the drum loop, which the
// music manager fades in after the melody fades out, and then the actor
// raises the tempo. The sequencer plays the drums, and the mixer's output
// carries them.
TEST_F(DemoLevel, TheMusicZoneSwitchesToTheDrumLoopAudibly)
{
    ePim2Gamelet app;
    app._freeCamera = true;
    loadDemoLevel(app);
    ASSERT_NE(app.getScene(), nullptr);
    auto* music = dynamic_cast<Actor*>(app.getScene()->findNode(eString("music")));
    ASSERT_NE(music, nullptr);
    ASSERT_NE(music->getNamespace(), nullptr);
    eMusicManager& mm = theMusicManager;
    ASSERT_TRUE(mm.loaded);
    EXPECT_EQ(mm.currentSong, 0) << "the melody plays from the level's start";
    eObserver* observer = app.getObserver();
    ASSERT_NE(observer, nullptr);
    observer->detachCtrl();

    float t = 0.0f;
    const auto frames = [&](int n, const ePoint3& at) {
        for (int i = 0; i < n; ++i, t += 1.0f) {
            observer->local.position = at;
            app.getScene()->update(1.0f, t);
        }
    };
    frames(5, ePoint3(0, 100, 0));
    EXPECT_TRUE(music->isInState("Waiting"));
    testing::internal::CaptureStdout();
    frames(2, ePoint3(0, -300, 12000));
    EXPECT_TRUE(music->isInState("Drums"));
    // The melody fades out over 10 units, the drums in over 15.
    frames(30, ePoint3(0, 100, 0));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(" resuming player :1\n"), std::string::npos) << printed;
    EXPECT_EQ(mm.currentSong, 1);
    EXPECT_EQ(SEQGetState(mm.song(0)), u32(SEQ_STATE_PAUSE));
    EXPECT_EQ(SEQGetState(mm.song(1)), u32(SEQ_STATE_RUNLOOPED));
    EXPECT_EQ(SEQGetVolume(mm.song(1)), mm.runningLevel());
    EXPECT_GT(SEQGetVolume(mm.song(1)), -900);

    // A tenth of a second of audio: the drums' notes sound and the mix is
    // not silent.
    int peak = 0;
    const auto listen = [](const s16* stereo, u32 n, void* context) {
        int& p = *static_cast<int*>(context);
        for (u32 i = 0; i < 2 * n; ++i)
            p = std::max(p, std::abs(int(stereo[i])));
    };
    AXHostSetOutput(listen, &peak);
    u32 notes = 0;
    for (int i = 0; i < 20; ++i) {
        AXHostRunFrame();
        notes = std::max(notes, SYNHostActiveNotes(SEQHostSynth(mm.song(1))));
    }
    AXHostSetOutput(nullptr, nullptr);
    EXPECT_GT(notes, 0u);
    EXPECT_EQ(SYNHostActiveNotes(SEQHostSynth(mm.song(0))), 0u);
    EXPECT_GT(peak, 100);

    // 120 units after the switch the actor asks for a quarter faster; the
    // tempo climbs 0.0025 a unit towards it.
    EXPECT_EQ(mm.targetTempo, 1.0f);
    frames(95, ePoint3(0, 100, 0));
    EXPECT_TRUE(music->isInState("Faster"));
    EXPECT_EQ(mm.targetTempo, 1.25f);
    frames(120, ePoint3(0, 100, 0));
    EXPECT_EQ(mm.currentTempo, 1.25f);
}
