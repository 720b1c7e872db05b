// The game camera: the blend queue's cuts, blends, weights and pruning, the
// sub-steps and how often each controller runs, the eased mix, the shake,
// the zone stack and its handover, restarts, and the requests it refuses.
#include "cameraRig.h"
#include "core/Application.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "game/camera/GameCamera.h"
#include "game/camera/SecondCameraTarget.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using camrig::StubFollow;
using testing::ExitedWithCode;

namespace {

// A node that writes down the names of the messages it is sent.
class EarNode : public eTransform {
public:
    std::vector<std::string> heard;
    int vhandler(eMsg* msg) override
    {
        heard.push_back(*msg->name);
        return 1;
    }
};

class GameCameraTest : public testing::Test {
protected:
    camrig::ShakeDisc disc;
    eRef<eGameCamera> cam{new eGameCamera(eString("camera"))};
    eRef<StubFollow> follow{new StubFollow};
    std::string log;
    std::map<std::string, eRef<eCamera>> cameras;

    void SetUp() override
    {
        follow->eye = ePoint3(0, 0, 0);
        follow->look = ePoint3(0, 100, 0);
        follow->log = &log;
    }

    void makeCurrent()
    {
        cam->setFollowCtrl(follow, true);
        cam->checkFollowCtrlChange();
    }
    // A level camera of that name, made on first use with its eye at
    // (100 × its number, 0, 0) for names "A".."H" and "C1".."C9".
    eCamera* camera(const std::string& name)
    {
        eRef<eCamera>& c = cameras[name];
        if (!c) {
            const float k = name.size() == 1 ? float(name[0] - 'A' + 1) : float(name[1] - '0' + 10);
            c = camrig::levelCamera(name.c_str(), ePoint3(100.0f * k, 0, 0));
        }
        return c;
    }
    void frame(float dt) { cam->evalFrame(dt, 0.0f); }
    int tell(const char* name, eRefCounter* param = nullptr)
    {
        if (param) {
            eRefMsg m(name, param);
            return cam->vhandler(&m);
        }
        eMsg m(name);
        return cam->vhandler(&m);
    }
    // The queue oldest first: the slave camera's name, or F for the follow
    // controller, and the weight.
    std::string queue() const
    {
        std::string s;
        for (int k = 0; k < cam->blendCount; ++k) {
            const eGameCamera::BlendQueueEntry& e = cam->entry(k);
            char w[16];
            std::snprintf(w, sizeof w, ":%.3f", e.weight);
            s += (s.empty() ? "" : " ") + std::string(e.slaveCamera ? *e.slaveCamera->getName() : "F") + w;
        }
        return s;
    }
    // Runs "cut X", "blend X" (X a level camera, or "game" for the game
    // camera's own messages) or "frame dt".
    void run(const std::string& step)
    {
        const std::string op = step.substr(0, step.find(' '));
        const std::string arg = step.substr(step.find(' ') + 1);
        if (op == "frame")
            frame(std::stof(arg));
        else if (arg == "game")
            tell(op == "cut" ? "cut_to_game_camera" : "blend_to_game_camera");
        else
            tell(op == "cut" ? "cut_to_camera" : "blend_to_camera", camera(arg));
    }
};

} // namespace

// Each step and the queue after it: one sub-step a frame, so a weight is
// the blend clock at the frame's start less the entry's start, over 45.
TEST_F(GameCameraTest, BlendQueueTable)
{
    makeCurrent();
    struct Step {
        const char* step;
        const char* queue;
    } steps[] = {
        {"cut game", "F:1.000"}, // one follow entry: nothing to cut back from
        {"blend game", "F:1.000"},
        {"blend A", "F:1.000 A:0.000"},
        {"blend A", "F:1.000 A:0.000"}, // the newest again: ignored
        {"frame 15", "F:1.000 A:0.000"},
        {"frame 15", "F:1.000 A:0.333"},
        {"blend B", "F:1.000 A:0.333 B:0.000"},
        {"frame 15", "F:1.000 A:0.667 B:0.000"},
        {"frame 15", "A:1.000 B:0.333"}, // A reached 1: F went first
        {"blend A", "A:1.000 B:0.333 A:0.000"},
        {"blend game", "A:1.000 B:0.333 A:0.000 F:0.000"},
        {"cut game", "F:1.000"}, // two entries or more: cut even from a follow entry
        {"cut A", "A:1.000"},
        {"cut game", "F:1.000"}, // a slave camera in the one entry
        {"cut B", "B:1.000"},
        {"blend game", "B:1.000 F:0.000"},
    };
    for (const Step& s : steps) {
        run(s.step);
        EXPECT_EQ(queue(), s.queue) << "after " << s.step;
    }
}

// A ninth entry pushes the oldest out: the ring never holds more than eight
// and no live entry is written over.
TEST_F(GameCameraTest, NinthEntryDropsTheOldest)
{
    makeCurrent();
    const char* names[] = {"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"};
    for (const char* n : names)
        run(std::string("blend ") + n);
    EXPECT_EQ(queue(), "C1:0.000 C2:0.000 C3:0.000 C4:0.000 C5:0.000 C6:0.000 C7:0.000 C8:0.000");
    run("blend A");
    EXPECT_EQ(queue(), "C2:0.000 C3:0.000 C4:0.000 C5:0.000 C6:0.000 C7:0.000 C8:0.000 A:0.000");
    frame(1.0f);
    // The oldest's own view: the others still weigh nothing.
    EXPECT_EQ(cam->local.position, ePoint3(1200, 0, 0));
}

// A shared controller runs once a sub-step, however many entries name it;
// the targets are prepared once a frame for each entry carrying one.
TEST_F(GameCameraTest, ControllerCallsPerSubStep)
{
    makeCurrent();
    run("blend A");
    run("frame 15");
    run("frame 15");
    run("blend game");
    ASSERT_EQ(queue(), "F:1.000 A:0.333 F:0.000");
    follow->lowPass = true;
    camrig::StubCameraCtrl* a = camrig::stubCtrlOf(camera("A"));
    follow->evals = a->evals = follow->preUpdates = follow->postUpdates = 0;
    frame(0.5f);
    EXPECT_EQ(cam->lastSubSteps, 3);
    EXPECT_EQ(follow->evals, 3);
    EXPECT_EQ(a->evals, 3);
    EXPECT_EQ(follow->preUpdates, 2);
    EXPECT_EQ(follow->postUpdates, 2);
}

// A target shared by several entries is advanced once a sub-step: its
// clocks must not run faster while the view blends away and back.
TEST_F(GameCameraTest, SharedTargetAdvancesOncePerSubStep)
{
    for (bool follows : {false, true}) {
        SCOPED_TRACE(follows ? "the level camera follows the target" : "the level camera looks elsewhere");
        cam->preRestart();
        cameras["A"] = camrig::levelCamera("A", ePoint3(100, 0, 0), follows);
        follow->lowPass = true;
        makeCurrent();
        run("frame 0.75");
        run("blend A");
        run("frame 0.75");
        run("blend game");
        ASSERT_EQ(queue(), "F:1.000 A:0.011 F:0.000");
        follow->preEvals = 0;
        frame(0.75f);
        EXPECT_EQ(cam->lastSubSteps, 3);
        EXPECT_EQ(follow->preEvals, 3);
        EXPECT_EQ(follow->lastFrac, 1.0f);
    }
}

// ceil(150 dt / 30) sub-steps, one to three, only with a low-pass target;
// the last one always reaches the whole frame.
TEST_F(GameCameraTest, SubStepCounts)
{
    makeCurrent();
    struct Case {
        bool lowPass;
        float dt;
        int steps;
    } cases[] = {
        {true, 0.5f, 3}, {true, 0.19f, 1}, {true, 0.2f, 1}, {true, 0.25f, 2},
        {true, 1.0f, 3}, {true, 0.0f, 1},  {false, 0.5f, 1},
    };
    for (const Case& c : cases) {
        follow->lowPass = c.lowPass;
        follow->evals = 0;
        const float clock = cam->blendClock;
        frame(c.dt);
        EXPECT_EQ(cam->lastSubSteps, c.steps) << c.dt;
        EXPECT_EQ(follow->evals, c.steps) << c.dt;
        EXPECT_EQ(follow->lastFrac, 1.0f) << c.dt;
        EXPECT_FLOAT_EQ(cam->blendClock - clock, c.dt) << c.dt;
    }
}

// The running eye moves towards a blending entry's by ease(w, 0.5, 0.5):
// quadratic in, quadratic out.
TEST_F(GameCameraTest, BlendIsEased)
{
    struct Case {
        float elapsed, x;
    } cases[] = {{4.5f, 2.0f}, {11.25f, 12.5f}, {22.5f, 50.0f}, {33.75f, 87.5f}, {40.5f, 98.0f}, {45.0f, 100.0f}};
    for (const Case& c : cases) {
        cam->preRestart();
        makeCurrent();
        run("blend A");
        frame(c.elapsed);
        frame(0.01f);
        EXPECT_FLOAT_EQ(cam->local.position.x, c.x) << c.elapsed;
    }
}

// When an entry's weight reaches 1 between two sub-steps of a frame, the
// older entries are gone before the next sub-step runs any controller.
TEST_F(GameCameraTest, WeightReachingOneMidFrame)
{
    makeCurrent();
    run("blend A");
    frame(1.0f);
    follow->lowPass = true;
    for (int k = 0; k < 29; ++k)
        frame(1.5f);
    ASSERT_EQ(queue(), "F:1.000 A:0.978");
    camrig::StubCameraCtrl* a = camrig::stubCtrlOf(camera("A"));
    follow->evals = a->evals = 0;
    // Sub-steps at clocks 44.5, 45 and 45.5 after the start.
    frame(1.5f);
    EXPECT_EQ(queue(), "A:1.000");
    EXPECT_EQ(follow->evals, 1);
    EXPECT_EQ(a->evals, 3);
    EXPECT_EQ(cam->local.position, ePoint3(100, 0, 0));
}

// A level camera without a camera target looks at its look-at target, or
// along the view at its optimal distance.
TEST_F(GameCameraTest, LevelCameraLookAt)
{
    makeCurrent();
    eCamera* a = camera("A");
    auto* target = new eTransform(eString("t"), nullptr);
    target->local.position = ePoint3(100, 50, 0);
    target->setWorld(target->local);
    a->lookAtTarget = target;
    run("cut A");
    frame(1.0f);
    EXPECT_EQ(cam->entry(0).lookAt, ePoint3(100, 50, 0));
    EXPECT_NEAR((cam->direction - ePoint3(0, 1, 0)).length(), 0.0f, 1e-6f);

    a->lookAtTarget = nullptr;
    a->optimalDistance = 10.0f;
    frame(1.0f);
    EXPECT_NEAR((cam->entry(0).lookAt - ePoint3(100, 10, 0)).length(), 0.0f, 1e-4f);
}

// "shake" moves the eye by the track's offset scaled along the view, for
// 20 time units from the message.
TEST_F(GameCameraTest, ShakeOffsetsAlongTheViewForTwentyUnits)
{
    makeCurrent();
    frame(1.0f);
    ASSERT_EQ(cam->direction, ePoint3(0, 1, 0));
    eRef<eFloat> two(new eFloat(2.0f));
    EXPECT_EQ(tell("shake", two), 1);
    std::vector<ePoint3> eyes;
    for (int k = 0; k < 6; ++k) {
        frame(5.0f);
        eyes.push_back(cam->local.position);
    }
    // Only the y of the offset counts: the view is along +y.
    const ePoint3 shaken(0.0f, 2.0f * camrig::kShakeOffset.y, 0.0f), still(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(eyes, (std::vector<ePoint3>{shaken, shaken, shaken, shaken, shaken, still}));

    tell("shake");
    frame(5.0f);
    EXPECT_EQ(cam->local.position, ePoint3(0.0f, camrig::kShakeOffset.y, 0.0f));
}

TEST(GameCameraShake, MalformedTracksAreFatal)
{
    struct Case {
        camrig::ShakeFault fault;
        const char* text;
    } cases[] = {
        {camrig::ShakeFault::Missing, "shaking_camera_offset.ar: dummy '\\+Dummy01' not found."},
        {camrig::ShakeFault::NoDummy, "shaking_camera_offset.ar: dummy '\\+Dummy01' not found."},
        {camrig::ShakeFault::DummyNotTransform, "shaking_camera_offset.ar: dummy '\\+Dummy01' must be eTransform."},
        {camrig::ShakeFault::NoCombineCtrl,
         "shaking_camera_offset.ar: xform of dummy '\\+Dummy01' hasn't eSRPCombineCtrl."},
    };
    for (const Case& c : cases) {
        camrig::ShakeDisc disc(c.fault);
        EXPECT_EXIT(eRef<eGameCamera>(new eGameCamera(eString("camera"))), ExitedWithCode(1), c.text);
    }
}

// Nothing current: the queue is empty and the first frame is fatal. Cuts
// and blends that would make an entry without a controller are refused
// with a warning and leave it empty.
TEST_F(GameCameraTest, RequestsWithoutAControllerAreRefused)
{
    eRef<eCamera> bare(new eCamera(eString("bare")));
    testing::internal::CaptureStdout();
    cam->cutTo(nullptr, PATH_SEARCH_NONE);
    cam->blendTo(nullptr, PATH_SEARCH_NONE);
    cam->cutTo(bare, PATH_SEARCH_NONE);
    cam->blendTo(bare, PATH_SEARCH_NONE);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "WARNING: cut to the game camera ignored: no follow controller is set.\n"
              "WARNING: blend to the game camera ignored: no follow controller is set.\n"
              "WARNING: cut to camera 'bare' ignored: it carries no camera controller.\n"
              "WARNING: blend to camera 'bare' ignored: it carries no camera controller.\n");
    EXPECT_EQ(cam->blendCount, 0);
    EXPECT_EXIT(frame(0.5f), ExitedWithCode(1),
                "Close your eyes.\nNo active SlaveCamera nor FollowCtrl in masterCamera.\nUse "
                "eCamera::cut_to_camera or FollowCtrl::makeCurrent\\(\\) to attach something.");
}

// Parameters of the wrong class are a warning and change nothing.
TEST_F(GameCameraTest, ParametersOfTheWrongClassAreWarnings)
{
    makeCurrent();
    eRef<eFloat> number(new eFloat(3.0f));
    const float nearBefore = cam->nearPlane;
    struct Case {
        const char* name;
        eRefCounter* param;
    } cases[] = {
        {"cut_to_camera", number},    {"blend_to_camera_fwd_search", nullptr}, {"setNear", nullptr},
        {"set2ndTarget", number},     {"enterCameraZone", nullptr},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(tell(c.name, c.param), 1) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("WARNING: ", 0), 0u) << c.name;
    }
    EXPECT_EQ(queue(), "F:1.000");
    EXPECT_EQ(cam->nearPlane, nearBefore);
    EXPECT_EQ(cam->secondTargets.count, 0);
    EXPECT_EQ(cam->zoneStack.count, 0);
}

TEST_F(GameCameraTest, NearPlaneMessages)
{
    eRef<eFloat> value(new eFloat(4.5f));
    testing::internal::CaptureStdout();
    tell("setNear", value);
    EXPECT_EQ(cam->nearPlane, 4.5f);
    tell("setDefaultNear");
    EXPECT_EQ(cam->nearPlane, 16.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "me->depthNear = 4.500000\nme->depthNear = 16.000000\n");
}

// getCtrl answers something that can be called and does nothing; a cut to
// the game camera as a level camera runs that marker harmlessly.
TEST_F(GameCameraTest, CtrlIsAnInertMarker)
{
    makeCurrent();
    eCameraCtrl* marker = cam->getCtrl();
    ASSERT_NE(marker, nullptr);
    cam->local.position = ePoint3(1, 2, 3);
    marker->eval(cam, 1.0f, 0.0f);
    marker->reset(cam);
    marker->setTarget(nullptr);
    {
        eRef<eCameraCtrl> held(marker);
    }
    EXPECT_EQ(cam->getCtrl(), marker);
    EXPECT_EQ(cam->local.position, ePoint3(1, 2, 3));
    cam->attachCtrl(camrig::stubCtrlOf(camera("A")));
    EXPECT_EQ(cam->getCtrl(), marker);

    tell("cut_to_camera", static_cast<eCamera*>(cam));
    frame(1.0f);
    EXPECT_EQ(cam->local.position, ePoint3(1, 2, 3));
    // The entry holds the game camera itself: let it go.
    run("cut game");
}

// The zone stack: each change hands the top packet and its zone's transform
// to the follow controller; a foreign leave clears it with a warning;
// disableHintZone pops and tells the zone "disable".
TEST_F(GameCameraTest, ZoneStackHandsTheTopOver)
{
    makeCurrent();
    eRef<eTransform> room1(new eTransform), room2(new eTransform);
    eRef<EarNode> zone1(new EarNode), zone2(new EarNode);
    room1->attachChild(zone1, -1);
    room2->attachChild(zone2, -1);
    eRef<eCameraZonePacket> packet1(new eCameraZonePacket), packet2(new eCameraZonePacket);
    eRefMsg enter1("enterCameraZone", packet1), enter2("enterCameraZone", packet2);
    eMsg leave("leaveCameraZone");

    zone1->send(cam, &enter1);
    EXPECT_EQ(follow->packet, packet1);
    EXPECT_EQ(follow->zone, room1);
    zone2->send(cam, &enter2);
    EXPECT_EQ(follow->packet, packet2);
    EXPECT_EQ(follow->zone, room2);
    zone2->send(cam, &leave);
    EXPECT_EQ(follow->packet, packet1);
    EXPECT_EQ(follow->zone, room1);

    testing::internal::CaptureStdout();
    zone2->send(cam, &leave);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "WARNING: [MC]::leaveHint(): Unable to pop. clearing everyting.\n");
    EXPECT_EQ(cam->zoneStack.count, 0);
    EXPECT_EQ(follow->packet, nullptr);
    EXPECT_EQ(follow->zone, nullptr);

    zone1->send(cam, &enter1);
    zone2->send(cam, &enter2);
    EXPECT_EQ(tell("disableHintZone"), 1);
    EXPECT_EQ(follow->packet, packet1);
    EXPECT_EQ(cam->zoneStack.count, 1);
    EXPECT_EQ(zone2->heard, (std::vector<std::string>{"disable"}));
    EXPECT_TRUE(zone1->heard.empty());
    EXPECT_EQ(tell("disableHintZone"), 1);
    EXPECT_EQ(follow->packet, nullptr);
    // An empty stack: nothing to pop.
    EXPECT_EQ(tell("disableHintZone"), 1);
}

// Zones, second targets and the follow controller may die before the game
// camera: it reads them as gone and carries on.
TEST_F(GameCameraTest, NothingHeldDangles)
{
    makeCurrent();
    {
        eRef<EarNode> zone(new EarNode);
        eRef<eCameraZonePacket> packet(new eCameraZonePacket);
        eRefMsg enter("enterCameraZone", packet);
        zone->send(cam, &enter);
        eRef<Gadget> second(new eSecondCameraTarget);
        tell("set2ndTarget", second);
        ASSERT_EQ(cam->secondTargets.count, 1);
        EXPECT_EQ(cam->secondTargets[0].get(), second);
    }
    EXPECT_EQ(cam->secondTargets[0].get(), nullptr);
    ASSERT_EQ(cam->zoneStack.count, 1);
    EXPECT_EQ(cam->zoneStack[0].sender.get(), nullptr);
    // The packet stays while the stack holds it.
    EXPECT_NE(cam->zoneStack[0].packet, nullptr);
    EXPECT_EQ(tell("disableHintZone"), 1);

    run("blend A");
    follow = nullptr;
    EXPECT_EQ(cam->getFollowCtrl(), nullptr);
    EXPECT_EQ(cam->getCameraTarget(), nullptr);
    frame(1.0f);
    frame(50.0f);
    frame(50.0f);
    EXPECT_EQ(queue(), "A:1.000");
    EXPECT_EQ(cam->local.position, ePoint3(100, 0, 0));
}

// preRestart forgets the queue and the follow controllers; restart applies
// the controller made current meanwhile and settles the view at once.
TEST_F(GameCameraTest, RestartSettlesAtOnce)
{
    follow->eye = ePoint3(5, 6, 7);
    makeCurrent();
    run("blend A");
    frame(10.0f);
    cam->steering[0] = 0.5f;
    cam->steeringHistory[1][3] = 0.25f;

    cam->preRestart();
    EXPECT_EQ(cam->blendCount, 0);
    EXPECT_EQ(cam->blendClock, 0.0f);
    EXPECT_TRUE(cam->restartFlag);
    EXPECT_EQ(cam->getFollowCtrl(), nullptr);

    cam->setFollowCtrl(follow, true);
    log.clear();
    follow->preUpdates = follow->postUpdates = 0;
    cam->local.position = ePoint3(0, 0, 0);
    cam->restart(nullptr);
    EXPECT_EQ(queue(), "F:1.000");
    EXPECT_EQ(cam->local.position, ePoint3(5, 6, 7));
    EXPECT_EQ(cam->blendClock, 0.0f);
    EXPECT_EQ(log, "F.zone F.reset F.reset ");
    EXPECT_EQ(follow->preUpdates, 1);
    EXPECT_EQ(follow->postUpdates, 1);
    EXPECT_EQ(cam->steering[0], 0.0f);
    EXPECT_EQ(cam->steeringHistory[1][3], 0.0f);
    // The flag holds until the first sub-step.
    EXPECT_TRUE(cam->restartFlag);
    frame(0.5f);
    EXPECT_FALSE(cam->restartFlag);
}

// A quick load goes back to the follow controller; setFollowCtrl with the
// controller already current or scheduled changes nothing.
TEST_F(GameCameraTest, FollowControllerChanges)
{
    makeCurrent();
    run("cut A");
    log.clear();
    cam->postQuickSaveLoad();
    EXPECT_EQ(queue(), "F:1.000");
    EXPECT_EQ(log, "F.reset ");

    cam->setFollowCtrl(follow, false);
    EXPECT_EQ(cam->scheduledFollowCtrl.get(), nullptr);
    eRef<StubFollow> other(new StubFollow);
    cam->setFollowCtrl(other, false);
    cam->setFollowCtrl(other, true);
    EXPECT_FALSE(cam->cutOnChange);
    run("blend B");
    cam->checkFollowCtrlChange();
    EXPECT_EQ(cam->getFollowCtrl(), static_cast<StubFollow*>(other));
    EXPECT_EQ(cam->getCameraTarget(), static_cast<StubFollow*>(other));
    // Without cut on change the queue stays.
    EXPECT_EQ(queue(), "F:1.000 B:0.000");
}

// The record is written whole even while the developer key asks for the
// observer's alone, so that it reads back without the key.
TEST_F(GameCameraTest, RecordIsWholeWhateverTheDebugKeySays)
{
    cam->optimalDistance = 321.0f;
    cam->pathSpeed = 12.0f;
    const eString name = eFS::getBuildPath() + "gamecamera.ar";
    esetKeyToggleCount(42, 1);
    const int saved = eArchive::save(*name, cam, eArchive::kCurrentVersion, false);
    esetKeyToggleCount(42, 0);
    ASSERT_TRUE(saved);
    eObject* loaded = eArchive::load(*name, eArchive::kOldestVersion, eArchive::kCurrentVersion, false);
    eRef<eGameCamera> back(dynamic_cast<eGameCamera*>(loaded));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->optimalDistance, 321.0f);
    EXPECT_EQ(back->pathSpeed, 12.0f);
}

// A level camera's requests reach the game camera as the application's
// observer: it cuts and blends to the camera that passed them on.
TEST_F(GameCameraTest, LevelCamerasPassRequestsOn)
{
    struct App : eApplication {
        explicit App(eObserver* o) { setObserver(o); }
    } app(cam);
    makeCurrent();
    eCamera* a = camera("A");
    eMsg cut("cut_to_camera"), back("blend_to_game_camera");
    EXPECT_EQ(a->vhandler(&cut), 1);
    EXPECT_EQ(queue(), "A:1.000");
    EXPECT_EQ(a->vhandler(&back), 1);
    EXPECT_EQ(queue(), "A:1.000 F:0.000");
}
