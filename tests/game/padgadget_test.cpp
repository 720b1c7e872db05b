// The pad gadget and the scripted pad: the sticks' lengths and dead zone,
// the first-release latches, the button finder and the cross-only gate, the
// suppression of steering, the statuses, the camera-relative rotation, what
// a restart keeps, the script interface, and the scripted pad's sequence and
// its bad texts.
#include "core/Application.h"
#include "core/Logf.h"
#include "core/cameraMath.h"
#include "core/messages.h"
#include "game/hero/padgadget.h"
#include "heroScript.h"
#include "platform/pad_gcn.h"
#include "render/Observer.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/Property.h"
#include "script/When.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using testing::ExitedWithCode;

namespace {

enum { A = 0, X = 1, B = 2, Y = 3, R = 4, L = 5, START = 9 };

// An application whose observer looks along a direction, which writes down
// the messages sent to it and may name a hero.
class PadApp : public eApplication {
public:
    eRef<eObserver> observer{new eObserver};
    eNode* hero = nullptr;
    std::vector<std::string> told;

    explicit PadApp(const ePoint3& direction = ePoint3(0, -1, 0), const ePoint3& up = ePoint3(0, 0, 1))
    {
        look(direction, up);
        setObserver(observer);
    }
    void look(const ePoint3& direction, const ePoint3& up)
    {
        observer->direction = direction;
        observer->up = up;
    }
    eNode* getHero() override { return hero; }
    int vhandler(eMsg* msg) override
    {
        told.push_back(*msg->name);
        return -1;
    }
};

// A node that writes down the messages sent to it.
class UiEar : public eNode {
public:
    std::vector<std::string> told;
    int vhandler(eMsg* msg) override
    {
        told.push_back(*msg->name);
        return -1;
    }
};

// The active pad's raw state: logical buttons held and the main stick.
void hold(std::initializer_list<int> buttons, int stickX = 0, int stickY = 0)
{
    u16 bits = 0;
    for (int b : buttons)
        bits |= eInputManager::buttonBit(b);
    eInputManager::_activePad = 0;
    eInputManager::Pad[0] = PADStatus{};
    eInputManager::Pad[0].button = bits;
    eInputManager::Pad[0].stickX = static_cast<s8>(stickX);
    eInputManager::Pad[0].stickY = static_cast<s8>(stickY);
}

void setLatches(bool on)
{
    ePadGadget::_firstCrossRelesae = ePadGadget::_firstCircleRelesae = on;
    ePadGadget::_firstQuadRelesae = ePadGadget::_firstTriRelesae = on;
}

// An actor whose script declares a pad gadget (or a scripted one) and
// handlers of pad messages, in a scene of its own with the scene step 1.
class PadTest : public testing::Test {
protected:
    PadApp app;
    eRef<eScene> scene{new eScene};
    herotest::ScriptedHero h;
    int padIndex = -1;
    int savedActive = eInputManager::_activePad;

    void SetUp() override
    {
        scene->setAsCurrent();
        scene->getAnimate()->lastStep = 1.0f;
        scene->attachChild(h.actor, -1);
        setLatches(true);
        hold({});
    }
    void TearDown() override
    {
        eInputManager::Pad[0] = PADStatus{};
        eInputManager::_activePad = savedActive;
        setLatches(false);
    }
    // A handler of the pad message name in state s, for that pad class.
    static void handles(State* s, const char* message, const eTypeInfo* type = &ePadGadget::_TypeInfo)
    {
        s->addWhen(new GadgetClassWhen(type, message, nullptr));
    }
    State* childState(const char* name)
    {
        auto* s = new State(name, h.ns);
        s->setDepth(1);
        h.ns->addChild(s);
        return s;
    }
    // The restart of the start clears the cross latch: every latch is set
    // again, as if every button had been let go before.
    void start(const eTypeInfo* type = &ePadGadget::_TypeInfo)
    {
        padIndex = h.declare(h.ns, type, "pad");
        h.start();
        h.heard();
        setLatches(true);
    }
    ePadGadget* pad() { return h.gadget<ePadGadget>(padIndex); }
    // One update; the messages the actor was sent meanwhile.
    std::string frame()
    {
        pad()->update(h.actor->getAnimate());
        return h.heard();
    }
    bool status(const char* name, float parameter = 0.0f)
    {
        eRef<eFloat> p(new eFloat(parameter));
        return pad()->getStatus(eString(name), p) != 0;
    }
};

using PadDeathTest = PadTest;

// ---- sticks

TEST_F(PadTest, StickLengthsPassTheDeadZoneTwiceAndSaturate)
{
    start();
    // Raw readings are the main stick / 56; the dead zone 0.1 is passed
    // before and after the rescaling, which saturates above 0.85.
    const struct {
        int x, y;
        float length;
        int zone;
        uint32_t stickBits;
    } rows[] = {
        {8, 0, 0.0f, 0, 0},                                             // raw 0.143
        {9, 0, 0.0f, 0, 0},                                             // raw 0.161, rescaled 0.079
        {10, 0, 0.1027078f, 1, ePadGadget::STICK | ePadGadget::STICK_RIGHT}, // raw 0.179
        {-47, 0, 0.9663866f, 2, ePadGadget::STICK | ePadGadget::STICK_LEFT},
        {50, 0, 1.0f, 2, ePadGadget::STICK | ePadGadget::STICK_RIGHT},   // rescaled 0.881
        {0, 56, 1.0f, 2, ePadGadget::STICK | ePadGadget::STICK_UP},      // pushed away
        {0, -56, 1.0f, 2, ePadGadget::STICK | ePadGadget::STICK_DOWN},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x << ", " << row.y);
        hold({}, row.x, row.y);
        frame();
        EXPECT_NEAR(pad()->getLeftLength(), row.length, 1e-6);
        EXPECT_EQ(pad()->_stickZone, row.zone);
        EXPECT_EQ(pad()->_currentMask, row.stickBits);
        EXPECT_EQ(status("noStick"), row.length == 0.0f);
        EXPECT_EQ(pad()->getLeftStick().y, row.y == 0 ? 0.0f : (row.y > 0 ? -row.length : row.length));
    }
}

TEST_F(PadTest, AStickLengthOfExactlyTheDeadZoneStaysButHasNoZoneAndNoBits)
{
    // A raw reading and a dead zone whose rescaled length is exactly the
    // dead zone, found as the update computes it.
    int foundX = 0;
    float foundZone = 0.0f;
    for (int x = 10; x <= 47 && !foundX; x++) {
        const float raw = float(x) / 56.0f;
        auto rescaled = [raw](float dz) { return applyDeadZone(raw, dz) / 0.85f; };
        float lo = 0.0f, hi = raw;
        for (int i = 0; i < 60; i++) {
            const float mid = 0.5f * (lo + hi);
            (rescaled(mid) > mid ? lo : hi) = mid;
        }
        float dz = lo;
        for (int i = 0; i < 16 && !foundX; i++, dz = std::nextafter(dz, 1.0f))
            if (rescaled(dz) == dz) {
                foundX = x;
                foundZone = dz;
            }
    }
    ASSERT_NE(foundX, 0) << "no raw reading lands on its dead zone";
    h.setProp(0, "deadZone", foundZone);
    start();
    ASSERT_EQ(pad()->deadZone, foundZone);
    hold({}, foundX, 0);
    pad()->_deadZoneTime = 5.0f;
    frame();
    ASSERT_EQ(pad()->getLeftLength(), foundZone);
    EXPECT_EQ(pad()->getLeftStick().x, foundZone);
    EXPECT_EQ(pad()->_deadZoneTime, 0.0f);
    EXPECT_EQ(pad()->_stickZone, 0);
    EXPECT_EQ(pad()->_currentMask, 0u);
    EXPECT_TRUE(status("noStick"));
    EXPECT_FALSE(pad()->isOutSideDeadZone());
}

TEST_F(PadTest, DeadZoneTimeCountsTheSceneStepWhileTheStickRests)
{
    start();
    scene->getAnimate()->lastStep = 0.5f;
    h.actor->lastStep = 3.0f;
    frame();
    frame();
    EXPECT_EQ(pad()->_deadZoneTime, 1.0f);
    EXPECT_TRUE(status("inDeadZoneTimeGT", 0.9f));
    EXPECT_FALSE(status("inDeadZoneTimeGT", 1.0f));
    hold({}, 56, 0);
    frame();
    EXPECT_EQ(pad()->_deadZoneTime, 0.0f);
}

// ---- buttons

TEST_F(PadTest, FaceButtonsNeedTheirFirstReleaseTriggersAndStartNever)
{
    enum Between { NOTHING, RESTART, MENU };
    const struct {
        const char* what;
        int button;
        uint32_t bit;
        bool primed;    // the latches start set (the button was let go before)
        Between between;
        bool before, after; // the bit while held, before and after the event
    } rows[] = {
        {"cross held through a restart", A, ePadGadget::CROSS, true, RESTART, true, false},
        {"cross held through a menu", A, ePadGadget::CROSS, true, MENU, true, false},
        {"square held through a menu", B, ePadGadget::QUAD, true, MENU, true, false},
        {"square held through a restart", B, ePadGadget::QUAD, true, RESTART, true, true},
        {"triangle held through a restart", Y, ePadGadget::TRI, true, RESTART, true, true},
        {"circle held through a restart", X, ePadGadget::CIRCLE, true, RESTART, true, true},
        {"circle held from the start of the run", X, ePadGadget::CIRCLE, false, NOTHING, false, false},
        {"triangle held from the start of the run", Y, ePadGadget::TRI, false, NOTHING, false, false},
        {"R held from the start, through a menu", R, ePadGadget::L2, false, MENU, true, true},
        {"L held from the start, through a restart", L, ePadGadget::R2, false, RESTART, true, true},
        {"Start held from the start", START, ePadGadget::START, false, NOTHING, true, true},
    };
    start();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        pad()->restart();
        setLatches(row.primed);
        hold({row.button});
        frame();
        EXPECT_EQ((pad()->_currentMask & row.bit) != 0, row.before);
        if (row.between == RESTART)
            pad()->restart();
        else if (row.between == MENU)
            ePadGadget::_firstCrossRelesae = ePadGadget::_firstQuadRelesae = false;
        frame();
        EXPECT_EQ((pad()->_currentMask & row.bit) != 0, row.after);
        // Once let go, a press counts.
        hold({});
        frame();
        hold({row.button});
        frame();
        EXPECT_NE(pad()->_currentMask & row.bit, 0u);
    }
}

TEST_F(PadTest, ButtonsReachTheScriptInTheFixedOrderOnlyWhenHandled)
{
    handles(h.ns, "cross");
    handles(h.ns, "circleUp");
    handles(h.ns, "tri");
    handles(h.ns, "quad");
    handles(h.ns, "L2Up");
    handles(h.ns, "R2");
    start();
    EXPECT_EQ(pad()->_usedMask, ePadGadget::CROSS | ePadGadget::CIRCLE | ePadGadget::TRI | ePadGadget::QUAD |
                                    ePadGadget::L2 | ePadGadget::R2);
    EXPECT_FALSE(pad()->_crossOnly);
    hold({A, X, Y, B, R, L, START}, 56, 0);
    EXPECT_EQ(frame(), "cross circle tri quad L2 R2");
    EXPECT_TRUE(status("start"));
    EXPECT_EQ(frame(), "");
    hold({});
    EXPECT_EQ(frame(), "crossUp circleUp triUp quadUp L2Up R2Up");
    // Buttons 16 and 17 are never down on this console.
    EXPECT_FALSE(status("sb1"));
    EXPECT_FALSE(status("sb2"));
}

TEST_F(PadTest, TheFinderCountsOnlyExactPadHandlersAndAtMostThreeCrossStates)
{
    std::ostringstream log;
    std::streambuf* saved = logStream().rdbuf(log.rdbuf());
    handles(h.ns, "crossUp");
    handles(h.ns, "quad", &ePadGadgetSim::_TypeInfo); // a subclass: not counted
    handles(h.ns, "wiggle");
    State* states[3] = {childState("one"), childState("two"), childState("three")};
    for (State* s : states)
        handles(s, "cross");
    start();
    logStream().rdbuf(saved);
    EXPECT_EQ(pad()->_usedMask, ePadGadget::CROSS);
    EXPECT_EQ(log.str(), "unknown key\n");
    // The root's "crossUp" is the first of four cross handlers: the fourth
    // state is not kept, and the script is not cross-only.
    ASSERT_EQ(pad()->_crossStates.length(), 3);
    EXPECT_EQ(pad()->_crossStates[0], static_cast<State*>(h.ns));
    EXPECT_EQ(pad()->_crossStates[2], states[1]);
    EXPECT_FALSE(pad()->_crossOnly);
    hold({A});
    EXPECT_EQ(frame(), "cross");
}

TEST_F(PadTest, ACrossOnlyScriptHearsCrossOnlyInItsCrossStates)
{
    State* jump = childState("jump");
    State* idle = childState("idle");
    handles(jump, "cross");
    handles(jump, "crossUp");
    start();
    ASSERT_TRUE(pad()->_crossOnly);
    hold({A});
    EXPECT_EQ(frame(), "");
    pad()->enter(idle);
    hold({});
    EXPECT_EQ(frame(), "");
    pad()->enter(jump);
    hold({A});
    EXPECT_EQ(frame(), "cross");
    pad()->leave(idle);
    hold({});
    EXPECT_EQ(frame(), "crossUp");
    pad()->leave(jump);
    hold({A});
    EXPECT_EQ(frame(), "");
}

TEST_F(PadTest, ResetJumpMakesAHeldCrossPressedAgain)
{
    handles(h.ns, "cross");
    start();
    hold({A});
    EXPECT_EQ(frame(), "cross");
    const struct {
        const char* name;
        bool value;
        bool again;
    } rows[] = {{"resetJump", false, false}, {"resetPunch", true, false}, {"resetJump", true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        eRef<Property> p(new Property(row.name));
        p->setBoolValue(row.value);
        eRefMsg msg("propChanged", p);
        EXPECT_EQ(pad()->vhandler(&msg), 1);
        EXPECT_EQ(frame(), row.again ? "cross" : "");
        EXPECT_EQ(status("jumpContinous"), row.again);
    }
    frame();
    EXPECT_TRUE(status("jumpContinous"));
    hold({});
    EXPECT_EQ(frame(), "crossUp");
    EXPECT_FALSE(status("jumpContinous"));
}

TEST_F(PadTest, AScriptSetsThePropertiesAndItsResetJumpReachesThePadAsAChange)
{
    // Written properties reach their members, the others keep their
    // defaults; resetJump is not a member: the state's entry hands it over.
    eRef<Actor> actor = Actor::load("?actor padScript {\n"
                                    "    gadget ePadGadget pad\n"
                                    "    prop pad.perFrameMaximumAngle = 20\n"
                                    "    prop pad.waitForDirection = true\n"
                                    "    when pad.quad() {}\n"
                                    "    default state jumping {\n"
                                    "        prop pad.resetJump = true\n"
                                    "        update if (pad.leftLengthGT(0.5)) shift jumping\n"
                                    "    }\n"
                                    "}\n");
    scene->attachChild(actor, -1);
    actor->begin();
    auto* p = static_cast<ePadGadget*>(actor->findGadget(&ePadGadget::_TypeInfo));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->_usedMask, ePadGadget::QUAD);
    p->_currentMask = ePadGadget::CROSS;
    actor->restart(actor->getAnimate());
    EXPECT_EQ(p->perFrameMaximumAngle, 20.0f);
    EXPECT_TRUE(p->waitForDirection);
    EXPECT_EQ(p->deadZone, 0.1f);
    EXPECT_EQ(p->firstRangeZone, 0.6f);
    EXPECT_EQ(p->toDemandVelocity, 25.0f);
    EXPECT_TRUE(p->getStatus(eString("jumpContinous"), nullptr));
    scene->detachChild(actor);
}

// ---- suppression and steering

TEST_F(PadTest, WhileSteeringIsOffNothingIsReportedAndHeldButtonsComeBackPressed)
{
    handles(h.ns, "cross");
    handles(h.ns, "quad");
    auto* ui = new UiEar;
    ui->setName("UserInterfaceGadget");
    scene->attachChild(ui, -1);
    app.hero = h.actor;
    start();
    hold({A, B}, 56, 0);
    EXPECT_EQ(frame(), "cross quad");
    h.send("disableSteering");
    h.heard();
    EXPECT_EQ(app.told, std::vector<std::string>{"disableSteering"});
    EXPECT_EQ(ui->told, std::vector<std::string>{"disableUI"});
    // Held cross is not released, let-go square is never reported.
    hold({A}, 56, 0);
    EXPECT_EQ(frame(), "");
    EXPECT_EQ(pad()->_currentMask, 0u);
    EXPECT_EQ(pad()->getLeftLength(), 0.0f);
    EXPECT_TRUE(status("noStick"));
    EXPECT_TRUE(status("inDeadZoneTimeGT", 1000.0f));
    // The wanted rotation is still computed: from a stick at rest.
    EXPECT_EQ(pad()->_turnSpeed, 0.0f);
    h.send("enableSteering");
    h.heard();
    EXPECT_EQ(app.told, (std::vector<std::string>{"disableSteering", "enableSteering"}));
    EXPECT_EQ(ui->told, (std::vector<std::string>{"disableUI", "enableUI"}));
    EXPECT_EQ(frame(), "cross");
    // The subjective view suppresses the same way.
    h.send("beginSubjectiveView");
    hold({});
    h.heard();
    EXPECT_EQ(frame(), "");
    h.send("endSubjectiveView");
    h.heard();
    EXPECT_EQ(frame(), "");
}

TEST_F(PadTest, OnlyTheHerosPadTellsTheGameThatSteeringIsOff)
{
    start();
    h.send("disableSteering");
    EXPECT_TRUE(pad()->_steeringDisabled);
    EXPECT_TRUE(app.told.empty());
    h.send("enableSteering");
    EXPECT_FALSE(pad()->_steeringDisabled);
    EXPECT_EQ(app.told, std::vector<std::string>{"enableSteering"});
}

TEST_F(PadDeathTest, AnUnknownStatusIsFatal)
{
    start();
    EXPECT_EXIT(status("crossed"), ExitedWithCode(1), "Undefined status crossed");
}

TEST_F(PadTest, ARestartKeepsTheTurnTheUsedButtonsAndThreeLatches)
{
    handles(h.ns, "quad");
    start();
    hold({A, B}, 56, 0);
    frame();
    pad()->_subjectiveView = pad()->_steeringDisabled = true;
    pad()->_continuousMask = ePadGadget::CROSS;
    const float turnSpeed = pad()->_turnSpeed;
    const int16_t angleChange = pad()->getAngleChange();
    ASSERT_NE(turnSpeed, 0.0f);
    ASSERT_NE(angleChange, 0);
    h.actor->world.rotation = padYawRotation(30.0f);
    eNode_placementChanged();
    pad()->restart();
    EXPECT_EQ(pad()->_turnSpeed, turnSpeed);
    EXPECT_EQ(pad()->getAngleChange(), angleChange);
    EXPECT_EQ(pad()->_usedMask, ePadGadget::QUAD);
    EXPECT_EQ(pad()->_previousMask | pad()->_currentMask | pad()->_continuousMask, 0u);
    EXPECT_FALSE(pad()->_subjectiveView || pad()->_steeringDisabled);
    EXPECT_FALSE(ePadGadget::_firstCrossRelesae);
    EXPECT_TRUE(ePadGadget::_firstCircleRelesae && ePadGadget::_firstQuadRelesae && ePadGadget::_firstTriRelesae);
    EXPECT_EQ(pad()->_stickHistory[1].x, 0.0f);
    EXPECT_EQ(pad()->getInterpolatedRotation().z, padYawRotation(30.0f).z);
}

// ---- the camera-relative rotation

// Where a rotation turns the forward axis (local -y).
ePoint3 forward(const eQuat& q)
{
    return q * ePoint3(0, -1, 0);
}

void expectNear(const ePoint3& a, const ePoint3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(PadTest, TheStickTurnsTheActorRelativeToTheCamera)
{
    start();
    const ePoint3 away(0, -1, 0), right(1, 0, 0);
    const struct {
        const char* what;
        ePoint3 direction, up, stick, facing;
    } rows[] = {
        {"camera along -y, a little down: away", ePoint3(0, -0.9f, -0.43f), ePoint3(0, -0.43f, 0.9f), away,
         ePoint3(0, -1, 0)},
        {"camera along -y: right", ePoint3(0, -1, 0), ePoint3(0, 0, 1), right, ePoint3(-1, 0, 0)},
        {"camera along +x: away", ePoint3(1, 0, 0), ePoint3(0, 0, 1), away, ePoint3(1, 0, 0)},
        // Straight down: the heading is the up vector's.
        {"camera looking down, up along +y: away", ePoint3(0, 0, -1), ePoint3(0, 1, 0), away, ePoint3(0, 1, 0)},
        {"camera looking down, up along +y: right", ePoint3(0, 0, -1), ePoint3(0, 1, 0), right, ePoint3(1, 0, 0)},
        {"camera steeply down, up along -x", ePoint3(0.1f, 0, -1), ePoint3(-1, 0, 0.1f), away, ePoint3(-1, 0, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        app.look(row.direction, row.up);
        expectNear(forward(pad()->getOrientation(row.stick)), row.facing, 2e-4f);
    }
}

TEST_F(PadTest, TheWantedYawWrapsAndIsApproachedAtAGrowingTurnSpeed)
{
    // The camera looks along -y and the stick points right: a wanted yaw of
    // 90. The actor at -100 is 190 degrees away, that is -170.
    start();
    h.actor->local.rotation = padYawRotation(-100.0f);
    const float from = padYawOf(h.actor->local.rotation);
    hold({}, 56, 0);
    float yaw = from;
    for (int f = 1; f <= 120; f++) {
        frame();
        SCOPED_TRACE(f);
        EXPECT_NEAR(pad()->getAngleChange(), int(-170.0f * 182.04445f), 4);
        // Never a turn-around: its tracking is not allowed.
        EXPECT_FALSE(status("invertDirection"));
        EXPECT_NEAR(pad()->_turnSpeed, std::min(0.1f * float(f), 10.0f), 1e-4);
        // The interpolated yaw goes the short way, by at most the turn speed
        // (to within the 16-bit angle's steps there and back).
        const float wanted = padYawOf(pad()->getInterpolatedRotation());
        EXPECT_NEAR(wanted, from - pad()->_turnSpeed, 0.03f);
        yaw = wanted;
    }
    EXPECT_LT(yaw, from);
    // Let go: the wanted rotation is the actor's own, the turn speed drops,
    // and the angle change keeps its last value.
    const int16_t last = pad()->getAngleChange();
    hold({});
    frame();
    EXPECT_EQ(pad()->_turnSpeed, 0.0f);
    EXPECT_EQ(pad()->getAngleChange(), last);
    EXPECT_EQ(pad()->getInterpolatedRotation().z, h.actor->local.rotation.z);
}

TEST_F(PadTest, AReversedStickIsUsedUnsmoothed)
{
    start();
    hold({}, 56, 0);
    frame();
    frame();
    // Pulled the other way: no blend with the history's rightward samples.
    hold({}, -56, 0);
    frame();
    EXPECT_NEAR(pad()->getAngleChange(), int(-90.0f * 182.04445f), 4);
    // The next frame smooths again: the left stick weighs 0.3 + 0.2 and the
    // older right samples the rest.
    frame();
    EXPECT_NEAR(pad()->getAngleChange(), int(-90.0f * 182.04445f), 4);
    EXPECT_EQ(pad()->_stickHistory[1].x, -1.0f);
    EXPECT_EQ(pad()->_stickHistory[2].x, -1.0f);
    EXPECT_EQ(pad()->_stickHistory[3].x, 1.0f);
}

// ---- the scripted pad

class PadSimTest : public PadTest {
protected:
    void startSim(const char* sequence)
    {
        h.setProp(0, "sequence", sequence);
        start(&ePadGadgetSim::_TypeInfo);
    }
    // The updates (from 1) of a scripted pad of its own actor, with their
    // messages, "update:messages" joined by blanks, for updates of one unit
    // each. They are sent whatever the script handles (here nothing) and
    // with steering off.
    std::string run(const char* sequence, int updates)
    {
        herotest::ScriptedHero actor("sim");
        scene->attachChild(actor.actor, -1);
        const int index = actor.declare(actor.ns, &ePadGadgetSim::_TypeInfo, "pad");
        actor.setProp(index, "sequence", sequence);
        actor.start();
        actor.heard();
        auto* sim = actor.gadget<ePadGadgetSim>(index);
        sim->_steeringDisabled = true;
        actor.actor->lastStep = 1.0f;
        std::string log;
        for (int u = 1; u <= updates; u++) {
            sim->update(actor.actor->getAnimate());
            const std::string m = actor.heard();
            if (!m.empty())
                log += (log.empty() ? "" : " ") + std::to_string(u) + ":" + m;
        }
        scene->detachChild(actor.actor);
        return log;
    }
};

using PadSimDeathTest = PadSimTest;

TEST_F(PadSimTest, AStepLastsItsReadingUpdateAndItsCountdown)
{
    const struct {
        const char* sequence;
        int updates;
        const char* log;
    } rows[] = {
        {"60 1x60 1x60 1o", 200, "62:cross 64:crossUp 125:cross 127:crossUp 188:circle 190:circleUp"},
        // Steps of no units hold their button for one update.
        {"2 0x2 ", 8, "4:cross 5:crossUp"},
        {"2 x2 ", 8, "4:cross 5:crossUp"},
        // Two cross steps in a row: one press, held through both.
        {"1x1x3 ", 10, "1:cross 5:crossUp 9:cross"},
        // Within a frame triangle goes before square.
        {"q1t", 5, "1:quad 2:tri quadUp 4:triUp quad 5:tri quadUp"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sequence);
        EXPECT_EQ(run(row.sequence, row.updates), row.log);
    }
}

TEST_F(PadSimTest, AFreshScriptedPadReadsItsFirstStepWithoutARestart)
{
    ePadGadgetSim sim;
    sim.sequence = "3x";
    sim.update(nullptr);
    EXPECT_EQ(sim._currentMask, ePadGadget::CROSS);
    EXPECT_EQ(sim._sequencePos, 1);
    EXPECT_EQ(sim._timer, 3.0f);
}

TEST_F(PadSimTest, TheStickRampRisesAndFalls)
{
    h.setProp(0, "stickOnly", true);
    h.setProp(0, "maxTime", 10.0f);
    startSim("1x");
    std::string zones;
    for (int u = 0; u < 24; u++) {
        frame();
        zones += char('0' + pad()->_stickZone);
        if (u == 10) {
            EXPECT_TRUE(status("stickUp") && status("stickLength1"));
        }
    }
    EXPECT_EQ(zones, "001111222222222111100011");
    EXPECT_EQ(pad()->_currentMask & ePadGadget::CROSS, 0u);
}

TEST_F(PadSimDeathTest, AnUnknownSymbolNamesTheSequence)
{
    const struct {
        const char* sequence;
        const char* message;
    } rows[] = {
        {"5X", "unknown symbol in sequence '5X'\\."},
        {"60", "unknown symbol in sequence '60'\\."},
        {"", "unknown symbol in sequence ''\\."},
        {"x2", "unknown symbol in sequence 'x2'\\."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sequence);
        ePadGadgetSim sim;
        sim.sequence = row.sequence;
        EXPECT_EXIT(
            {
                for (int i = 0; i < 4; i++)
                    sim.update(nullptr);
            },
            ExitedWithCode(1), row.message);
    }
}

} // namespace
