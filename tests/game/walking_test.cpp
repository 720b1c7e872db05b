// The walking mode and its relatives: the class records and the script
// interface, the messages and the dispatch flag, the classic motion (motion
// classes, the speed ramp, rate scaling, floating, the slope factor, the
// navigation walk with the walk request gadget), the trial motion (the speed
// split, target mode), the speed-up mode, the parameter blocks and the
// simple walk; and the faults held off: a still step or a rate factor of 0
// keeps the velocity, divisors from the script are clamped with a warning,
// and every field starts at its restart value.
#include "core/Logf.h"
#include "core/cameraMath.h"
#include "gadgets/gotoNavi.h"
#include "game/hero/PhysicsParamBlock.h"
#include "game/hero/speedup.h"
#include "collision/ShapeNodes.h"
#include "physicsRig.h"
#include "probeScene.h"
#include "render/TriMesh.h"
#include "scene/sceneActions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>

using namespace physicstest;
using probescene::P;
using testing::ExitedWithCode;

namespace {

const float kPi = 3.14159265f;

// The yaw rotation of degrees.
eQuat yaw(float degrees)
{
    return padYawRotation(degrees);
}

// A hero whose walking mode (or a subclass) is run one pad response at a
// time, with the root motion, the sticks and the steps a test sets. The
// camera looks along -y, so that the stick pushed away (its y negative)
// faces the hero along -y, the yaw 0.
struct WalkRig : PhysicsRig {
    // The application is built after the PhysicsRig base, and so after that base's scene. This is
    // why the constructor has to make the rig's scene current again.
    ObserverApp app{P(0, 300, 0), P(0, -1, 0)};
    // The index of the walk request gadget, or -1 in a rig made without one. gotoNavi() may be
    // called only when withNavi was true.
    int navi = -1;

    explicit WalkRig(const eTypeInfo* mode = &eWalkingPhysics::_TypeInfo, bool withNavi = false)
    {
        // Gadgets are declared before h.start(). The index declare() returns is what h.gadget()
        // later takes to find the made gadget.
        if (withNavi)
            navi = h.declare(h.ns, &eGotoNavi::_TypeInfo, "navi");
        walk = h.declare(h.ns, mode, "walk");
        h.start();
        // The application made a scene of its own: the steps are this one's.
        scene->setAsCurrent();
        // The root motion of one animation step: 5 units along -y, which is forward at yaw 0. Most
        // of the distances expected below are this 5, turned or scaled.
        w()->ctrlDelta = eSRP(eQuat(0, 0, 0, 1), P(0, -5, 0), 1.0f);
    }
    eWalkingPhysics* w() { return physics(); }
    eGotoNavi* gotoNavi() { return h.gadget<eGotoNavi>(navi); }
    // The left stick along a direction in stick space, of that length.
    void stick(const ePoint3& direction, float length)
    {
        // The stick is kept as a vector and as a length, and the motions read both, so the two are
        // set together. The direction need not be a unit vector: (1, 1, 0) at length 1 becomes
        // about (0.71, 0.71, 0).
        padGadget()->_leftStick = direction.normalize() * length;
        padGadget()->_leftLength = length;
    }
    void forwardStick(float length) { stick(P(0, -1, 0), length); }
    // One pad response with the animation step dt and the scene step st;
    // the placement it asks for becomes the actor's.
    ePoint3 frame(float dt = 1.0f, float st = 1.0f)
    {
        // Runs padResponse() alone, without a scene update, so the stick and pad rotation set by
        // the test stay as they are. The actor's placement goes in as both start and target, and
        // the target is copied back, so that calls in a row add up as frames do.
        eWalkingPhysics* p = w();
        p->startSRP = p->targetSRP = h.actor->local;
        // The two steps are set apart because the motions divide by different ones: the classic
        // motion's velocity is the move over frameStep, the trial motion's is the move over
        // lastStep.
        p->frameStep = dt;
        scene->lastStep = st;
        const ePoint3 moved = p->padResponse();
        h.actor->local = p->targetSRP;
        return moved;
    }
};

// Every name a class publishes through "enum", including its group names
// and constants, blank-separated.
class EnumNames : public eEnumMsg {
public:
    // Entries are added in the order the class publishes them, so comparing this text checks the
    // order of the interface as well as its names and defaults.
    std::string text;
    void enumName(const char* n) override { add("name", n); }
    void enumStatus(const char* n, const eTypeInfo*) override { add("status", n); }
    // The argument's class follows the "=", as in "msg:increasePressure=eFloat". A message with a
    // null type is written with its name alone.
    void enumMsg(const char* n, const eTypeInfo* t) override { add("msg", n, t ? t->getName() : nullptr); }
    // The middle number of the three property calls is left out of the text; the name and the
    // default are recorded.
    void enumAutoBProp3(const char* n, int, bool d) override { add("b", n, d ? "1" : "0"); }
    void enumAutoFProp3(const char* n, int, float d) override { add("f", n, num(d).c_str()); }
    void enumAutoIProp3(const char* n, int, int d) override { add("i", n, std::to_string(d).c_str()); }
    void enumIConst(const char* n, int v) override { add("const", n, std::to_string(v).c_str()); }

private:
    static std::string num(float f)
    {
        // %g gives six significant digits without trailing zeros, so 0.2f reads "0.2" and 15 reads
        // "15" and the expected text needs no float noise.
        char b[32];
        std::snprintf(b, sizeof b, "%g", double(f));
        return b;
    }
    void add(const char* kind, const char* n, const char* v = nullptr)
    {
        // A blank goes before each entry except the first, and a null value leaves out the "=".
        text += (text.empty() ? "" : " ") + std::string(kind) + ":" + n + (v ? std::string("=") + v : "");
    }
};

std::string namesOf(const eTypeInfo* type)
{
    EnumNames e;
    // The handler is given no object: names and defaults come from the class, so nothing has to be
    // made or started first.
    type->handler(nullptr, &e);
    return e.text;
}

// The order counts, since the text is compared whole. A class's own entries come first and its
// parent's follow, which is why the physics base's names stand at the end.
const char* const kWalkingInterface =
    "name:ctrl b:useDummy=1 b:useAnalog=1 b:doNotMove=0 b:usePadRotation=0 f:toFullSpeedTime=0.2 "
    "b:scaleAnimation=0 f:moveInStandbyWorkaround=-1 f:velocity=15 status:motionVerySlow status:motionSlow "
    "status:motionFast status:motionStand status:velocityRangeStand status:velocityRangeSlow "
    "status:velocityRangeFast status:needDispatch msg:enablePadRotation msg:disablePadRotation "
    "b:speedOnButton=0 f:pressureDump=0.1 f:minPressureValue=0 msg:increasePressure=eFloat f:standV=0 "
    "f:verySlowV=2.815 f:slowV=6.95 f:fastV=17 b:scaleDelta=0 f:maxRateInterpTime=15 "
    "b:enableAnimRateScaling=0 b:enableFloating=0 b:trialResponse=0 f:slowModeStickRange=0.95 "
    "f:minSlowVelocity=0 f:maxSlowVelocity=50 f:minFastVelocity=50 f:maxFastVelocity=100 f:minSlowRate=0.2 "
    "f:maxSlowRate=1.2 f:minFastRate=0.8 f:maxFastRate=1 i:currVelocityRange=0 const:MOTION_SLOW=1 "
    "const:MOTION_FAST=2 f:dActorYawVelocity=0.05 f:actorYawMaxVelocity=0.5 f:dMaxVelocity=0.2 "
    "f:targetModeNotifyAngle=45 f:easeMaxTime=100 f:easeFrom=0.7 f:dActorYawVelocityTM=3 "
    "f:actorYawMaxVelocityTM=25 msg:enterWalk msg:updateRotation msg:setDispatched "
    "status:checkIfTargetingMode "
    // The physics base's.
    "name:env status:moveOnTheWall name:ctrl msg:resetYaw msg:discardRollPitch msg:setAnimRate=eFloat";

// The position of a record in the registry's order.
int registryIndex(const eTypeInfo* type)
{
    // Gives -1 when there is no registry yet or the record is not in it.
    eArray<eTypeInfo*>* all = eTypeInfo::_RegisteredTypeInfos;
    for (int i = 0; all && i < all->length(); i++)
        if ((*all)[i] == type)
            return i;
    return -1;
}

} // namespace

// ---- records and the script interface

TEST(Walking, ClassRecordsAndInterfaces)
{
    const struct {
        const eTypeInfo* type;
        unsigned uid;
        const eTypeInfo* parent;
    } rows[] = {
        {&eWalkingPhysics::_TypeInfo, 0x2df02, &ePhysics::_TypeInfo},
        {&eSpeedUpPhysics::_TypeInfo, 0x2df08, &eWalkingPhysics::_TypeInfo},
        {&SimpleWalk::_TypeInfo, 0x3acededf, &Gadget::_TypeInfo},
        {&ePhysicsParamBlock::_TypeInfo, 0x21ede, &Gadget::_TypeInfo},
        {&eHeroParams::_TypeInfo, 0x21edf, &Gadget::_TypeInfo},
        {&eGotoNavi::_TypeInfo, 0x2dfe4, &Gadget::_TypeInfo},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type->getName());
        // The uid has to lead back to the very same record, not to one that is merely equal, and
        // the parent is compared by address too.
        EXPECT_EQ(eTypeInfo::getTypeInfoByUID(row.uid), row.type);
        EXPECT_EQ(row.type->parent, row.parent);
        // The record must be able to make its class without arguments. The object made here
        // belongs to the test, which deletes it through the eObject base.
        eObject* made = row.type->newObject();
        EXPECT_NE(made, nullptr);
        delete made;
    }
    // The place in the registry follows the order in which the classes register. These two pairs
    // fix that order, so moving a registration past its partner fails here.
    EXPECT_LT(registryIndex(&ePhysicsParamBlock::_TypeInfo), registryIndex(&eHeroParams::_TypeInfo));
    EXPECT_LT(registryIndex(&eWalkingPhysics::_TypeInfo), registryIndex(&SimpleWalk::_TypeInfo));

    EXPECT_EQ(namesOf(&eWalkingPhysics::_TypeInfo), kWalkingInterface);
    // The speed-up mode publishes its own two entries and then the walking mode's whole list,
    // unchanged.
    EXPECT_EQ(namesOf(&eSpeedUpPhysics::_TypeInfo), std::string("name:ctrl f:rotInertia=0.1 ") + kWalkingInterface);
    EXPECT_EQ(namesOf(&ePhysicsParamBlock::_TypeInfo), "msg:beginNoUpGoing=eFloat msg:endNoUpGoing");
    // The same two messages as the block's: eHeroParams takes them and passes them to the hero's
    // block, as the parameter block test below shows.
    EXPECT_EQ(namesOf(&eHeroParams::_TypeInfo), "msg:beginNoUpGoing=eFloat msg:endNoUpGoing");
    EXPECT_EQ(namesOf(&SimpleWalk::_TypeInfo), "msg:xRot msg:yRot msg:zRot msg:invert msg:setZero");
    EXPECT_EQ(namesOf(&eGotoNavi::_TypeInfo), "msg:goto=eTransform msg:run=eTransform msg:breakGoto");

    eWalkingPhysics walk;
    // The walking mode goes by the physics base's gadget name, while the speed-up mode derived
    // from it has one of its own.
    EXPECT_STREQ(walk.getGadgetName(), "ePhysics");
    eSpeedUpPhysics speedUp;
    EXPECT_STREQ(speedUp.getGadgetName(), "eSpeedUpPhysics");
    EXPECT_FLOAT_EQ(roll_slopeLimit, 0.8660254f);
}

TEST(Walking, ScriptMembersReachTheFields)
{
    PhysicsRig r;
    // An index is given out by counting, so the count now is the index the walk will get.
    // Properties have to be set under it before start(), when the gadget is made from them.
    const int walk = r.h.count; // the rig declares its walk next

    // One property of each kind, bool, float and int, each set to something other than its
    // published default so that an ignored value shows.
    r.h.setProp(walk, "trialResponse", true);
    r.h.setProp(walk, "fastV", 20.0f);
    r.h.setProp(walk, "currVelocityRange", 2);
    r.start();
    EXPECT_TRUE(r.physics()->trialResponse);
    EXPECT_EQ(r.physics()->fastV, 20.0f);
    EXPECT_EQ(r.physics()->currVelocityRange, 2);
}

TEST(Walking, MessagesAndTheirResults)
{
    WalkRig r;
    eWalkingPhysics* p = r.w();
    // Routing goes on after the two notifications, so the ear hears them.
    const struct {
        const char* message;
        // 1 means the gadget took the message and routing ended there; -1 means routing went on to
        // the end. The ear hears a message just in the second case.
        int result;
        bool heard;
    } rows[] = {{"endSubjectiveView", -1, true}, {"quickLoadNotification", -1, true}, {"enterWalk", 1, false},
                {"setDispatched", 1, false},      {"updateRotation", 1, false},       {"disablePadRotation", 1, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        // heard() also empties the ear, so this call drops what the row before left there.
        r.h.heard();
        EXPECT_EQ(r.h.send(row.message), row.result);
        EXPECT_EQ(r.h.heard() == row.message, row.heard);
    }
    // The rows ran on one rig, so this is the state they left: the rotation update asked for by
    // "updateRotation", and pad rotation switched off by the last row.
    EXPECT_TRUE(p->_updateRotation);
    EXPECT_FALSE(p->_padRotationEnabled);
    EXPECT_EQ(r.h.send("enablePadRotation"), 1);
    EXPECT_TRUE(p->_padRotationEnabled);
}

TEST(Walking, NeedDispatchFromEnterWalkUntilSetDispatched)
{
    WalkRig r;
    eWalkingPhysics* p = r.w();
    // A restart leaves nothing to dispatch. The flag is raised by entering the walk or by either
    // of the two notifications, and stays up until "setDispatched" or a restart.
    EXPECT_FALSE(p->getStatus("needDispatch", nullptr)) << "after restart";
    for (const char* enter : {"enterWalk", "endSubjectiveView", "quickLoadNotification"}) {
        SCOPED_TRACE(enter);
        r.h.send(enter);
        EXPECT_TRUE(p->getStatus("needDispatch", nullptr));
        r.frame();
        EXPECT_TRUE(p->getStatus("needDispatch", nullptr)) << "a frame does not clear it";
        r.h.send("setDispatched");
        EXPECT_FALSE(p->getStatus("needDispatch", nullptr));
    }
    r.h.send("enterWalk");
    // The restart comes while the flag is still up, so it has to be the restart that clears it.
    p->restart();
    EXPECT_FALSE(p->getStatus("needDispatch", nullptr));
}

TEST(Walking, EnterWalkStartsAFreshWalk)
{
    WalkRig r;
    eWalkingPhysics* p = r.w();
    // Every field that entering the walk resets is first given some other value, so that a field
    // left alone would show.
    r.h.actor->local.rotation = yaw(30);
    r.hist()->velocity = P(3, 4, 7);
    p->_targetMode = p->_sharpTurn = true;
    p->_yawVelocity = 2.0f;
    p->_stickHistory[3] = P(1, 0, 0);
    p->_firstTurnDone = true;
    p->enterWalk();
    EXPECT_FALSE(p->_targetMode);
    EXPECT_FALSE(p->_sharpTurn);
    EXPECT_EQ(p->_yawVelocity, 0.0f);
    // The speed comes from the velocity history with z left out: for (3, 4, 7) it is the root of 9
    // + 16, which is 5. The hero thus enters the walk at the pace he already had.
    EXPECT_EQ(p->_currentVelocity, 5.0f) << "the horizontal speed only";
    EXPECT_EQ(p->_stickHistory[3], P(0, 0, 0));
    // The facing is read back from the actor's rotation, and the travel direction starts equal to
    // it, so the walk begins without a turn to catch up on.
    EXPECT_NEAR(p->_actorYaw, 30.0f, 0.01f);
    EXPECT_EQ(p->_moveYaw, p->_actorYaw);
    // Cleared so that the next turn counts as the first one, for which target mode eases twice as
    // fast.
    EXPECT_FALSE(p->_firstTurnDone);
}

TEST(Walking, IncreasePressureClamps)
{
    // From the floor of 0.25 with a frame step of 2: 0.25 + 0.1 × 2 = 0.45. The large values go
    // past the ends and are held at 1 and at minPressureValue.
    const struct {
        float value;
        float pressure;
    } rows[] = {{0.1f, 0.45f}, {100.0f, 1.0f}, {-100.0f, 0.25f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        WalkRig r;
        eWalkingPhysics* p = r.w();
        p->minPressureValue = 0.25f;
        // The floor was changed after the rig had started, so a second restart is needed for the
        // pressure to take it up.
        p->restart();
        EXPECT_EQ(p->_pressure, 0.25f) << "a restart starts at the floor";
        p->frameStep = 2.0f;
        EXPECT_EQ(r.h.send("increasePressure", new eFloat(row.value)), 1);
        EXPECT_FLOAT_EQ(p->_pressure, row.pressure);
    }
}

TEST(Walking, UnknownStatusIsFatal)
{
    // An exit test runs its statement in a child process, so the rig is built inside it. The child
    // has to end with code 1 and print the message.
    EXPECT_EXIT(
        {
            WalkRig r;
            r.w()->getStatus("noSuchStatus", nullptr);
        },
        ExitedWithCode(1), "Undefined status noSuchStatus");
}

// ---- the classic motion

TEST(Walking, MotionClassesAt02And065)
{
    // Each limit belongs to the class below it: exactly 0.2 still stands and exactly 0.65 is still
    // very slow. Class 2, "motionSlow", is reached by none of these lengths.
    const struct {
        float length;
        int motion;
    } rows[] = {{0.05f, 0}, {0.2f, 0}, {0.2001f, 1}, {0.65f, 1}, {0.6501f, 3}, {1.0f, 3}};
    // The place in this array is the number of the motion class, which the loop below relies on.
    const char* const statuses[] = {"motionStand", "motionVerySlow", "motionSlow", "motionFast"};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        WalkRig r;
        r.forwardStick(row.length);
        r.frame();
        EXPECT_EQ(r.w()->_motion, row.motion);
        // Exactly one of the four statuses may be true, so each class is also checked for not
        // answering to its neighbours' lengths.
        for (int m = 0; m < 4; m++)
            EXPECT_EQ(r.w()->getStatus(statuses[m], nullptr) != 0, m == row.motion) << statuses[m];
    }
}

TEST(Walking, SpeedRampsTowardsTheStickWithinTheDeadZoneAndLength)
{
    // Ramped by toFullSpeedTime (0.2) × dt / rate factor per frame.
    const struct {
        // A frame of 2 adds 0.2 × 2 = 0.4. The full stick ends at 1, the half stick at its own
        // length 0.5. A frame of 0.25 adds 0.05, which is lifted to the dead zone's 0.1 and then
        // grows to 0.15 and 0.2. A length of 0.05 lies inside the dead zone and gives 0.
        const char* what;
        float length, dt;
        float speeds[3];
    } rows[] = {
        {"full stick", 1.0f, 2.0f, {0.4f, 0.8f, 1.0f}},
        {"half stick", 0.5f, 2.0f, {0.4f, 0.5f, 0.5f}},
        {"a short step starts at the dead zone", 1.0f, 0.25f, {0.1f, 0.15f, 0.2f}},
        {"stick released", 0.05f, 2.0f, {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        WalkRig r;
        r.forwardStick(row.length);
        for (float speed : row.speeds) {
            r.frame(row.dt);
            EXPECT_FLOAT_EQ(r.w()->_speed, speed);
        }
    }
    // The ramp is divided by last frame's rate factor.
    WalkRig r;
    r.forwardStick(1.0f);
    // With last frame's factor at 0.5 a step of 1 adds 0.2 × 1 / 0.5 = 0.4, twice what a factor of
    // 1 would give.
    r.w()->_animRateFactor = 0.5f;
    r.frame(1.0f);
    EXPECT_FLOAT_EQ(r.w()->_speed, 0.4f);
}

TEST(Walking, RateFactorScalesWithinTheClassAndTheVelocityUsesLastFramesFactor)
{
    // The speed's place within its class blends between two velocities, and the result is divided
    // by the upper one. Fast: (0.6 - 0.2) / 0.8 = 0.5, so 11.975 / 17 = 0.704. Very slow: (0.47 -
    // 0.2) / 0.45 = 0.6, so 2.089 / 2.815 = 0.742.
    const struct {
        const char* what;
        float length, speed, rate;
    } rows[] = {
        {"fast", 1.0f, 0.6f, (6.95f + 0.5f * (17.0f - 6.95f)) / 17.0f},
        {"fast at full speed", 1.0f, 1.0f, 1.0f},
        {"very slow", 0.5f, 0.47f, (1.0f + 0.6f * (2.815f - 1.0f)) / 2.815f},
        {"standing takes the base rate", 0.15f, 0.0f, 1.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        WalkRig r;
        eWalkingPhysics* p = r.w();
        p->scaleAnimation = true;
        p->toFullSpeedTime = 0.0f; // the speed stays where the test puts it
        p->_speed = row.speed;
        // Set apart from the rates the rows expect, so that the velocity check can tell last
        // frame's factor from the new one.
        p->_animRateFactor = 0.5f;
        r.forwardStick(row.length);
        const ePoint3 moved = r.frame(2.0f);
        EXPECT_NEAR(p->_animRateFactor, row.rate, 1e-5f);
        EXPECT_NEAR(r.h.actor->computeRate(), row.rate, 1e-5f);
        // The move is taken back to its speed by the old factor and the step of 2: a move of 5
        // gives 5 × 0.5 / 2 = 1.25.
        expectNear(r.hist()->velocity, moved * 0.5f / 2.0f);
    }
}

TEST(Walking, RateScaleGrowsWhileTheStickIsHeld)
{
    WalkRig r;
    eWalkingPhysics* p = r.w();
    p->enableAnimRateScaling = true;
    r.forwardStick(1.0f);
    // Scene steps of 3: the timer over maxRateInterpTime (15), from 0.3 to 1.
    for (float rate : {0.3f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f}) {
        r.frame(1.0f, 3.0f);
        // The first frame gives 3 / 15 = 0.2, which is lifted to 0.3; the next give 6 / 15 = 0.4
        // up to 15 / 15 = 1, and the sixth stays at 1. The timer counts scene steps: the animation
        // step is 1 here.
        EXPECT_FLOAT_EQ(r.h.actor->computeRate(), rate);
    }
    // Letting go clears the timer, and the rate returns to the base rate 1 at once, not to the
    // lower end of 0.3. A new push therefore starts the growth over.
    r.forwardStick(0.05f);
    r.frame(1.0f, 3.0f);
    EXPECT_EQ(p->_rateTimer, 0.0f);
    EXPECT_EQ(r.h.actor->computeRate(), 1.0f);
}

TEST(Walking, ReleasedStickLeavesTheHeroInPlace)
{
    WalkRig r;
    // The speed and the timer are left over from an earlier walk, and one frame in the dead zone
    // has to clear both. The root motion of 5 is still set, so the hero staying put is the stick's
    // doing.
    r.w()->_speed = 0.7f;
    r.w()->_rateTimer = 4.0f;
    r.h.actor->local.position = P(1, 2, 3);
    r.forwardStick(0.0f);
    EXPECT_EQ(r.frame(), P(0, 0, 0));
    EXPECT_EQ(r.h.actor->local.position, P(1, 2, 3));
    EXPECT_EQ(r.w()->_speed, 0.0f);
    EXPECT_EQ(r.w()->_rateTimer, 0.0f);
    EXPECT_EQ(r.w()->_motion, 0);
}

TEST(Walking, RootMotionTurnedToThePadsRotation)
{
    WalkRig r;
    r.padGadget()->_interpolatedRotation = yaw(90);
    r.forwardStick(1.0f);
    // 5 forward at yaw 90 is 5 along -x; the hero faces there.
    expectNear(r.frame(1.0f), P(-5, 0, 0), 1e-3f);
    // The facing follows the pad's rotation within the same frame, without a ramp.
    expectNear(forward(r.h.actor->local.rotation), P(-1, 0, 0), 1e-3f);
    expectNear(r.hist()->velocity, P(-5, 0, 0), 1e-3f);
    expectNear(r.w()->_lastVelocity, P(-5, 0, 0), 1e-3f);
    // With pad rotation off the facing stays.
    r.h.send("disablePadRotation");
    // The actor faces yaw 0 while the pad still asks for yaw 90, so the move along -y shows that
    // the root motion now follows the actor's own facing.
    r.h.actor->local.rotation = yaw(0);
    expectNear(r.frame(1.0f), P(0, -5, 0), 1e-3f);
}

TEST(Walking, WithoutTheDummyVelocityTimesStepTimesLength)
{
    WalkRig r;
    eWalkingPhysics* p = r.w();
    // Without the dummy the root motion is not used: the length of the move comes from the
    // velocity property, 15 by default.
    p->useDummy = false;
    r.padGadget()->_interpolatedRotation = yaw(0);
    r.forwardStick(0.5f);
    // 15 × 2 × 0.5 forward.
    expectNear(r.frame(2.0f), P(0, -15, 0), 1e-4f);
    // The move of 15 over the step of 2. The velocity is per unit of time and so does not depend
    // on the step's length.
    expectNear(r.hist()->velocity, P(0, -7.5f, 0), 1e-4f);
    // Without analog control the plain branch moves along the old facing.
    p->useAnalog = false;
    // The actor is turned against the pad's yaw 0. The move keeps its 15 × 2 × 0.5 = 15 but goes
    // along +y, the actor's way.
    r.h.actor->local.rotation = yaw(180);
    expectNear(r.frame(2.0f), P(0, 15, 0), 1e-3f);
}

TEST(Walking, MoveInStandbyWorkaroundReplacesTheRootMotion)
{
    WalkRig r;
    eWalkingPhysics* p = r.w();
    // A value above 0 switches this on; the default is -1. The pace is then this number instead of
    // the root motion's 5: 4 × 2 × 0.375 / 0.5 = 6 forward.
    p->moveInStandbyWorkaround = 4.0f;
    p->_speed = 0.5f;
    p->_animRateFactor = 0.5f;
    p->toFullSpeedTime = 0.0f;
    r.padGadget()->_interpolatedRotation = yaw(0);
    r.forwardStick(1.0f);
    // 4 × dt × t / prevRate forward, t = (0.5 - 0.2) / 0.8.
    expectNear(r.frame(2.0f), P(0, -4.0f * 2.0f * 0.375f / 0.5f, 0), 1e-4f);
}

TEST(Walking, FloatingKeepsAtLeastLastFramesSpeed)
{
    const struct {
        const char* what;
        bool floating;
        // Just the length of last frame's velocity counts. It lies along x in these rows while the
        // move goes along -y, and the lifted move keeps its own direction.
        ePoint3 lastVelocity;
        ePoint3 rootMotion;
        ePoint3 moved;
    } rows[] = {
        {"slower root motion lifted", true, P(8, 0, 0), P(0, -1, 0), P(0, -4, 0)},
        {"faster root motion kept", true, P(1, 0, 0), P(0, -3, 0), P(0, -3, 0)},
        {"no floating", false, P(8, 0, 0), P(0, -1, 0), P(0, -1, 0)},
        {"a zero root motion stays zero", true, P(8, 0, 0), P(0, 0, 0), P(0, 0, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        WalkRig r;
        eWalkingPhysics* p = r.w();
        p->enableFloating = row.floating;
        p->_lastVelocity = row.lastVelocity;
        // Replaces the root motion of 5 the rig starts with.
        p->ctrlDelta.position = row.rootMotion;
        r.padGadget()->_interpolatedRotation = yaw(0);
        r.forwardStick(1.0f);
        // A scene step of 0.5: last frame's 8 per unit is 4 now.
        expectNear(r.frame(1.0f, 0.5f), row.moved, 1e-4f);
    }
}

TEST(Walking, SlopeFactorOnlyWhileGoingUphill)
{
    const struct {
        const char* what;
        // The factor is the slide time over its maximum of 30: 15 / 30 = 0.5. A time above the
        // maximum (60 / 30 = 2) or below 0 means there is no slide to slow the hero, and the
        // factor is 1.
        float slopeTime;
        bool uphill;
        float factor;
    } rows[] = {
        {"uphill, half the slide time", 15.0f, true, 0.5f},
        {"downhill", 15.0f, false, 1.0f},
        {"not sliding (2)", 60.0f, true, 1.0f},
        {"slide time over", -3.0f, true, 1.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        WalkRig r;
        r.hist()->slopeTime = row.slopeTime; // of maxSlopeTime 30
        r.hist()->slopeAgainst = row.uphill;
        r.padGadget()->_interpolatedRotation = yaw(0);
        r.forwardStick(1.0f);
        expectNear(r.frame(), P(0, -5 * row.factor, 0), 1e-4f);
    }
    // The ground's slope shortens the step too.
    WalkRig r;
    // The step shrinks by the size of the normal's z: 5 × 0.8 = 4. The normal has to be a unit
    // vector for that, as this one is (0.36 + 0.64 = 1).
    r.w()->query.groundNormal = P(0, 0.6f, -0.8f);
    r.padGadget()->_interpolatedRotation = yaw(0);
    r.forwardStick(1.0f);
    expectNear(r.frame(), P(0, -4, 0), 1e-4f);
}

// ---- the navigation walk

namespace {

// A hero with a walk request gadget, a marker and an actor that asks the
// hero to walk there.
struct NaviRig : WalkRig {
    // The actor that sends the requests. Being the sender, it is the one told of the arrival, and
    // its heard() is how the tests see that.
    herotest::ScriptedHero guide{"guide"};
    eTransform* marker;

    NaviRig() : WalkRig(&eWalkingPhysics::_TypeInfo, true)
    {
        guide.start();
        scene->attachChild(guide.actor, -1);
        marker = new eTransform("marker", scene);
        // The player's stick is let go, so whatever walking these tests see comes from the
        // request.
        forwardStick(0.0f);
    }
    void request(const char* how, const ePoint3& at)
    {
        // The marker is moved before the message goes out, since the distance and the direction
        // are worked out from the node the message carries.
        marker->setWorld(eSRP(eQuat(0, 0, 0, 1), at, 1.0f));
        eRefMsg msg(how, marker);
        guide.actor->send(h.actor, &msg);
    }
};

} // namespace

TEST(WalkingNavi, FarTargetFullStickAndFortyPercentTurn)
{
    NaviRig r;
    r.request("goto", P(-500, 0, 0));
    r.frame();
    eWalkingPhysics* p = r.w();
    // A distance of 500 is far enough for the fast range even for a plain "goto"; at 300, in the
    // next test, the same message gives range 1.
    EXPECT_EQ(p->_velocityRange, 2);
    EXPECT_EQ(p->_motion, 3) << "the full stick";
    // The marker lies at yaw 90: 40 % of the way is 36 degrees.
    const float a = 36.0f * kPi / 180.0f;
    expectNear(forward(r.h.actor->local.rotation), P(-std::sin(a), -std::cos(a), 0), 1e-3f);
    // The requester hears nothing while the hero is still on his way.
    EXPECT_EQ(r.guide.heard(), "");
}

TEST(WalkingNavi, NearTargetSnapsAndWalksAtTheRootOfItsDistance)
{
    // At 300 units a "goto" holds the stick to the root of 2/3, 0.8165, while a "run" keeps the
    // full stick and the fast range at the same distance.
    const struct {
        const char* how;
        int range;
        float speed;
    } rows[] = {{"goto", 1, 0.8164966f}, {"run", 2, 1.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        NaviRig r;
        r.request(row.how, P(-300, 0, 0));
        // Close to the top, so that one frame's ramp of 0.2 goes past both lengths: 0.95 + 0.2 =
        // 1.15 is held to 0.8165 or to 1.
        r.w()->_speed = 0.95f;
        r.frame();
        EXPECT_EQ(r.w()->_velocityRange, row.range);
        EXPECT_FLOAT_EQ(r.w()->_speed, row.speed) << "the speed is held to the stick length";
        // So near the marker the hero turns the full 90 degrees in one frame instead of 40 % of
        // them, and his step of 5 already leads straight there.
        expectNear(forward(r.h.actor->local.rotation), P(-1, 0, 0), 1e-3f);
        expectNear(r.h.actor->local.position, P(-5, 0, 0), 1e-3f);
    }
}

TEST(WalkingNavi, ArrivalTellsTheRequesterOnce)
{
    NaviRig r;
    r.request("goto", P(-9, 0, 0));
    // Within 10 × dt: arrived, the hero stays.
    EXPECT_EQ(r.frame(1.0f), P(0, 0, 0));
    EXPECT_EQ(r.guide.heard(), "heroNaviReached");
    // Arriving drops the target, which is what keeps the next frame from telling the requester a
    // second time.
    EXPECT_EQ(r.gotoNavi()->getTarget(), nullptr);
    r.frame(1.0f);
    EXPECT_EQ(r.guide.heard(), "");
    // Farther than 10 × dt it walks on.
    r.request("goto", P(-9, 0, 0));
    // With a step of 0.5 arrival is within 5 units, and 9 is too far. The hero still stands at the
    // origin, since the arrival above did not move him.
    r.frame(0.5f);
    EXPECT_EQ(r.guide.heard(), "");
    EXPECT_NE(r.gotoNavi()->getTarget(), nullptr);
}

TEST(WalkingNavi, RequestsReplaceBreakAndRestart)
{
    NaviRig r;
    herotest::ScriptedHero second("second");
    second.start();
    r.request("goto", P(-300, 0, 0));
    eRefMsg run("run", r.marker);
    // The same marker asked for by another actor: the later request takes over the requester and
    // the run flag, not just the target.
    second.actor->send(r.h.actor, &run);
    EXPECT_TRUE(r.gotoNavi()->isRun());
    // Called directly, as an arrival would call it, so that the test needs no walk of 300 units.
    r.gotoNavi()->notifyTargetReached();
    EXPECT_EQ(r.guide.heard(), "") << "the replaced requester is not told";
    EXPECT_EQ(second.heard(), "heroNaviReached");
    EXPECT_TRUE(r.gotoNavi()->isRun()) << "the run flag stays";

    r.request("goto", P(-300, 0, 0));
    // Breaking off drops the target without telling the requester, and with the stick let go the
    // hero stays where he is.
    EXPECT_EQ(r.h.send("breakGoto"), 1);
    EXPECT_EQ(r.gotoNavi()->getTarget(), nullptr);
    r.frame();
    EXPECT_EQ(r.h.actor->local.position, P(0, 0, 0));
    EXPECT_EQ(r.guide.heard(), "");

    r.request("run", P(-300, 0, 0));
    // Unlike an arrival, a restart clears the run flag along with the target. It too is silent.
    r.gotoNavi()->restart();
    EXPECT_EQ(r.gotoNavi()->getTarget(), nullptr);
    EXPECT_FALSE(r.gotoNavi()->isRun());
    EXPECT_EQ(r.guide.heard(), "");

    // A marker that dies ends the walk; a request without a node is refused.
    eRef<eTransform> passing = new eTransform("passing", nullptr);
    {
        // The message lives in a block of its own, so that it is gone before the marker is let go
        // and cannot keep the marker alive.
        eRefMsg msg("goto", passing);
        r.guide.actor->send(r.h.actor, &msg);
    }
    EXPECT_EQ(r.gotoNavi()->getTarget(), passing);
    // This was the last reference. The gadget does not hold its target alive, and its target reads
    // null once the node has died.
    passing = nullptr;
    EXPECT_EQ(r.gotoNavi()->getTarget(), nullptr);
    testing::internal::CaptureStdout();
    // The gadget answers 1 although it refuses the request: the message is its own, so routing
    // does not go on to others.
    EXPECT_EQ(r.h.send("goto"), 1);
    // Flushed so that the warning has left the stream's buffer before the captured output is read.
    std::fflush(stdout);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("WARNING: eGotoNavi: \"goto\" without a transform node"),
              std::string::npos);
    EXPECT_EQ(r.gotoNavi()->getTarget(), nullptr);
}

// ---- the trial motion

TEST(WalkingTrial, TheSpeedSplitBetweenSlowAndFast)
{
    // The slow range runs up to 0.95 of the stick: 0.5 / 0.95 = 0.526 gives 26.3 of 50 and a rate
    // of 0.2 + 0.526. Already in range 2 the split drops to 0.95 × 0.95 = 0.9025, so 0.92 is slow
    // coming from range 0 but fast coming from range 2, and a stick near the split does not
    // flicker between them.
    const struct {
        int currVelocityRange;
        float scale;
        int range;
        float velocity, rate;
    } rows[] = {
        {0, 0.5f, 1, 50.0f * 0.5f / 0.95f, 0.2f + 0.5f / 0.95f},
        {0, 0.92f, 1, 50.0f * 0.92f / 0.95f, 0.2f + 0.92f / 0.95f},
        {2, 0.92f, 2, 50.0f, 0.8f}, // the split is 0.9025: fast, fraction 0
        {0, 1.0f, 2, 100.0f, 1.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.currVelocityRange << " " << row.scale);
        WalkRig r;
        eWalkingPhysics* p = r.w();
        p->trialResponse = true;
        p->currVelocityRange = row.currVelocityRange;
        p->dMaxVelocity = 1000.0f; // reaches the target speed at once
        // Undoes the dead zone: the motion takes the stick from 0.1 to 1 as 0 to 1, so a scale of
        // 0.5 needs a length of 0.55.
        r.forwardStick(0.1f + 0.9f * row.scale);
        const ePoint3 moved = r.frame(1.0f, 0.5f);
        EXPECT_EQ(p->_velocityRange, row.range);
        EXPECT_NEAR(p->_currentVelocity, row.velocity, 1e-3f);
        EXPECT_NEAR(r.h.actor->computeRate(), row.rate, 1e-5f);
        // The scene step of 0.5 scales the move, not the animation step of 1, so 100 moves 50 in
        // this frame.
        expectNear(moved, P(0, -row.velocity * 0.5f, 0), 1e-3f);
        expectNear(r.hist()->velocity, moved / 0.5f, 1e-3f);
    }
}

TEST(WalkingTrial, SpeedChangesByAtMostDMaxVelocityAndStopsInTheDeadZone)
{
    WalkRig r;
    eWalkingPhysics* p = r.w();
    p->trialResponse = true;
    r.forwardStick(1.0f);
    r.frame(1.0f, 2.0f);
    // The target speed is 100, but each frame adds at most dMaxVelocity times the scene step, 0.2
    // × 2 = 0.4.
    EXPECT_FLOAT_EQ(p->_currentVelocity, 0.4f);
    r.frame(1.0f, 2.0f);
    EXPECT_FLOAT_EQ(p->_currentVelocity, 0.8f);
    r.forwardStick(0.05f);
    EXPECT_EQ(r.frame(1.0f, 2.0f), P(0, 0, 0));
    // The limit does not hold for stopping: in the dead zone the speed drops from 0.8 to 0 in one
    // frame.
    EXPECT_EQ(p->_currentVelocity, 0.0f);
    EXPECT_EQ(p->_velocityRange, 0);
    EXPECT_EQ(r.h.actor->computeRate(), 1.0f) << "the base rate";
}

TEST(WalkingTrial, ASharpSwingStartsTargetModeAndTravelFollowsTheStick)
{
    WalkRig r;
    eWalkingPhysics* p = r.w();
    p->trialResponse = true;
    r.forwardStick(1.0f);
    // Enough frames to fill the stick history with the forward direction, against which the swing
    // below counts as sharp.
    for (int i = 0; i < 6; i++)
        r.frame();
    EXPECT_FALSE(p->_targetMode);
    EXPECT_FALSE(p->getStatus("checkIfTargetingMode", nullptr));
    const float before = p->_currentVelocity;
    EXPECT_GT(before, 0.0f);
    // Swung back and right, 135 degrees: the reversed stick is taken
    // unsmoothed, the turning speed stops, the travel goes there at once
    // while the facing has not turned yet.
    p->_yawVelocity = 0.3f;
    r.stick(P(1, 1, 0), 1.0f);
    // The query is more than a reading: it also stops the turning speed and stores the stick's
    // yaw, as the next two checks show.
    EXPECT_TRUE(p->getStatus("checkIfTargetingMode", nullptr));
    EXPECT_EQ(p->_yawVelocity, 0.0f);
    EXPECT_NEAR(p->_stickYaw, 135.0f, 0.01f);
    const ePoint3 moved = r.frame();
    EXPECT_TRUE(p->_targetMode);
    EXPECT_NEAR(p->_moveYaw, 135.0f, 0.01f);
    EXPECT_LE(p->_currentVelocity, 0.2f) << "the speed starts again from 0";
    expectNear(forward(r.h.actor->local.rotation), P(0, -1, 0), 1e-3f);
    // Yaw 0 is -y and yaw 90 is -x, so yaw 135 points to (-0.71, 0.71). The camera looks along -y
    // and has -x on its right, which is where the stick's right and back lead.
    const float a = 135.0f * kPi / 180.0f;
    expectNear(moved.normalize(), P(-std::sin(a), -std::cos(a), 0), 1e-3f);
    // The facing catches up with the travel, and target mode ends there.
    for (int i = 0; i < 200 && p->_targetMode; i++)
        r.frame();
    // The loop gives up after 200 frames, so a facing that never caught up fails here instead of
    // hanging the test.
    EXPECT_FALSE(p->_targetMode);
    EXPECT_TRUE(p->_firstTurnDone);
    EXPECT_NEAR(p->_actorYaw, p->_moveYaw, 0.1f);
}

TEST(WalkingTrial, TargetModeRightAfterEnterWalkEasesTwiceAsFast)
{
    float moved[2];
    // Run 0 sends "enterWalk" just before the swing, so its turn is the first of a new walk; run 1
    // swings in the middle of a walk whose first turn counts as done.
    for (int firstTurn = 0; firstTurn < 2; firstTurn++) {
        WalkRig r;
        eWalkingPhysics* p = r.w();
        p->trialResponse = true;
        // So high that the limit on speed changes does not hold either run back, which leaves the
        // ease to make the difference.
        p->dMaxVelocity = 1000.0f;
        r.forwardStick(1.0f);
        for (int i = 0; i < 6; i++)
            r.frame();
        if (!firstTurn)
            r.h.send("enterWalk");
        r.stick(P(1, 1, 0), 1.0f);
        // The scene step of 10 puts the ease timer at 10 in both runs: 10 / 50 = 0.2 of the way in
        // run 0 against 10 / 100 = 0.1 in run 1.
        moved[firstTurn] = r.frame(1.0f, 10.0f).length();
        ASSERT_TRUE(p->_targetMode);
        EXPECT_EQ(p->_easeTimer, 10.0f);
    }
    // Eased over 50 instead of 100: further along the ease.
    EXPECT_GT(moved[0], moved[1]);
}

TEST(WalkingTrial, CheckIfTargetingModeIsFalseInTheDeadZone)
{
    WalkRig r;
    eWalkingPhysics* p = r.w();
    // Far from the stick's yaw of 0, so the first answer can be false only because of the dead
    // zone; with the full stick the same angle gives true.
    p->_moveYaw = 170.0f;
    r.forwardStick(0.05f);
    EXPECT_FALSE(p->getStatus("checkIfTargetingMode", nullptr));
    r.forwardStick(1.0f);
    EXPECT_TRUE(p->getStatus("checkIfTargetingMode", nullptr)) << "no history: a sharp turn";
    EXPECT_EQ(p->_stickHistory[1], P(0, 0, 0)) << "the query does not push the stick";
}

// ---- the speed-up mode

TEST(SpeedUp, RootMotionAFifthOnTheWall)
{
    // The 5 of root motion is turned to the pad's yaw 90, along -x, and on the wall shrinks to 1.
    // A released stick ignores the pad's rotation unless the auto eye is enabled.
    const struct {
        const char* what;
        bool onWall;
        float stick;
        bool autoEye;
        ePoint3 moved;
    } rows[] = {
        {"stick held", false, 1.0f, false, P(-5, 0, 0)},
        {"on the wall", true, 1.0f, false, P(-1, 0, 0)},
        {"stick released keeps the facing", false, 0.0f, false, P(0, -5, 0)},
        {"released with the auto eye", false, 0.0f, true, P(-5, 0, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        WalkRig r(&eSpeedUpPhysics::_TypeInfo);
        r.w()->moveOnTheWall = row.onWall;
        r.padGadget()->autoEyeDirectionEnabled = row.autoEye;
        r.padGadget()->_interpolatedRotation = yaw(90);
        r.forwardStick(row.stick);
        // The step of 2 leaves the root motion as it is and just divides it for the velocity: 5 /
        // 2 = 2.5.
        expectNear(r.frame(2.0f), row.moved, 1e-3f);
        expectNear(r.hist()->velocity, row.moved / 2.0f, 1e-3f);
        EXPECT_EQ(r.w()->_motion, 0) << "no motion class";
    }
}

// ---- the parameter blocks

namespace {

// An application whose hero is a given actor.
struct HeroApp : eApplication {
    // Null until the test sets it, so that a gadget can be started while the application has no
    // hero.
    eNode* hero = nullptr;
    eNode* getHero() override { return hero; }
};

} // namespace

TEST(ParamBlocks, BlockKeepsItsValueAndHeroParamsForwards)
{
    HeroApp app;
    herotest::ScriptedHero hero;
    const int block = hero.declare(hero.ns, &ePhysicsParamBlock::_TypeInfo, "block");
    hero.start();
    ePhysicsParamBlock* b = hero.gadget<ePhysicsParamBlock>(block);
    EXPECT_EQ(b->_noUpGoingValue, -999.999f);
    EXPECT_FALSE(b->_noUpGoing);

    herotest::ScriptedHero other("other");
    const int params = other.declare(other.ns, &eHeroParams::_TypeInfo, "params");
    other.start(); // before any hero: no block
    eHeroParams* p = other.gadget<eHeroParams>(params);
    EXPECT_EQ(static_cast<ePhysicsParamBlock*>(p->_heroBlock), nullptr);
    // Without a block the message is still taken, and answered with 1, but it reaches nobody.
    EXPECT_EQ(other.send("beginNoUpGoing", new eFloat(3.0f)), 1);
    EXPECT_FALSE(b->_noUpGoing);

    app.hero = hero.actor;
    // The block is looked up in begin() and then kept, not searched for with each message, so
    // setting the application's hero takes effect just after this call.
    p->begin(other.actor, nullptr);
    EXPECT_EQ(static_cast<ePhysicsParamBlock*>(p->_heroBlock), b);
    EXPECT_EQ(other.send("beginNoUpGoing", new eFloat(3.0f)), 1);
    EXPECT_TRUE(b->_noUpGoing);
    EXPECT_EQ(b->_noUpGoingValue, 3.0f);
    EXPECT_EQ(other.send("endNoUpGoing"), 1);
    EXPECT_FALSE(b->_noUpGoing);
    EXPECT_EQ(b->_noUpGoingValue, 3.0f) << "ending keeps the value";
    EXPECT_EQ(hero.send("beginNoUpGoing", new eFloat(-2.0f)), 1);
    EXPECT_EQ(b->_noUpGoingValue, -2.0f) << "a later begin replaces it";
    b->restart();
    EXPECT_FALSE(b->_noUpGoing);
    EXPECT_EQ(b->_noUpGoingValue, -2.0f) << "a restart switches off and keeps the value";
    // A message it does not know is not swallowed and comes back as -1.
    EXPECT_EQ(other.send("somethingElse"), -1);
}

// ---- the simple walk

namespace {

// An actor with a pad, a broad-phase box and a simple walk, in a scene
// with the mesh and the cylinder the walk insists on.
struct SimpleWalkRig {
    eRef<eScene> scene{new eScene};
    herotest::ScriptedHero h{"walker"};
    int walk = -1, pad = -1;

    // Leaving out the pad or the box ends the process when the actor is started, inside this
    // constructor. The two flags are there for the exit tests.
    explicit SimpleWalkRig(bool withPad = true, bool withBox = true)
    {
        scene->attachChild(h.actor, -1);
        if (withPad)
            pad = h.declare(h.ns, &ePadGadget::_TypeInfo, "pad");
        if (withBox) {
            h.setString("misc", "box.x", "200");
            h.setString("misc", "box.y", "200");
            h.setString("misc", "box.z", "400");
        }
        walk = h.declare(h.ns, &SimpleWalk::_TypeInfo, "walk");
        // Placed before start(), because the walk takes its position from the actor then and
        // returns to it on each restart.
        h.actor->local.position = h.actor->setWorld(eSRP(eQuat(0, 0, 0, 1), P(1, 2, 3), 1.0f)).position;
        h.start();
    }
    SimpleWalk* w() { return h.gadget<SimpleWalk>(walk); }
    // Kept out of the constructor because turning needs neither node, while update() ends the
    // process without them. Both are found by the start of their names.
    void addNodes()
    {
        auto* cylinder = new eCylNode;
        cylinder->setName("CCylinder01 body");
        h.actor->attachChild(cylinder, -1);
        auto* mesh = probescene::floorAt(scene, 0);
        mesh->setName("+Msh01 ground");
        // A flag other than 0, so that the sticks test can see the update clear it.
        mesh->setNoCollisionFlags(0x20);
    }
};

} // namespace

TEST(SimpleWalk, TurnsOneDegreeBeforeAnUpdateAndInvertTurnsBack)
{
    SimpleWalkRig r;
    SimpleWalk* w = r.w();
    EXPECT_EQ(w->_pos, P(1, 2, 3));
    EXPECT_EQ(r.h.send("zRot"), 1);
    const ePoint3 turned = forward(w->_rot);
    // A turn is one degree times the walk's step, which is 1 until the first update has read the
    // actor's.
    const float a = kPi / 180.0f;
    expectNear(turned, P(-std::sin(a), -std::cos(a), 0), 1e-4f);
    EXPECT_EQ(r.h.send("invert"), 1);
    EXPECT_EQ(r.h.send("zRot"), 1);
    // The other way by the same angle.
    expectNear(forward(w->_rot), P(0, -1, 0), 1e-5f);
    // The first turn after "invert" came back to yaw 0 and this one goes on to -1 degree, so x is
    // mirrored and y is the same.
    EXPECT_EQ(r.h.send("zRot"), 1);
    expectNear(forward(w->_rot), P(-turned.x, turned.y, 0), 1e-5f);
    EXPECT_EQ(r.h.send("xRot"), 1);
    EXPECT_EQ(r.h.send("yRot"), 1);
    // Turns about all three axes are multiplied together, and the rotation has to stay a unit
    // quaternion through it.
    EXPECT_NEAR(w->_rot.x * w->_rot.x + w->_rot.y * w->_rot.y + w->_rot.z * w->_rot.z + w->_rot.w * w->_rot.w, 1.0f,
                1e-5f);
}

TEST(SimpleWalk, SticksMoveTheActorAndSetZeroPutsItAtTheOrigin)
{
    SimpleWalkRig r;
    r.addNodes();
    SimpleWalk* w = r.w();
    ePadGadget* pad = r.h.gadget<ePadGadget>(r.pad);
    pad->_leftStick = P(0.5f, 0, 0);
    pad->_rightStick = P(0, 1, 0);
    r.h.actor->lastStep = 2.0f;
    // The pad reads no input of its own here: the walk's update alone.
    w->update(r.h.actor->getAnimate());
    EXPECT_EQ(w->_dt, 2.0f);
    // The left stick moves along x and the right stick's y along z, both times the step of 2: 1 +
    // 0.5 × 2 = 2 and 3 + 1 × 2 = 5, while y keeps its 2.
    EXPECT_EQ(r.h.actor->local.position, P(2, 2, 5));
    eTriMesh* mesh = static_cast<eTriMesh*>(findNodeByNameStartsWith(r.scene, "+Msh01", &eTriMesh::_TypeInfo));
    EXPECT_EQ(mesh->noCollisionFlags, 0u) << "the mesh collides with every query";

    EXPECT_EQ(r.h.send("setZero"), 1);
    // "setZero" places the actor itself and does not wait for the next update.
    EXPECT_EQ(r.h.actor->local.position, P(0, 0, 0));
    EXPECT_EQ(r.h.actor->local.rotation.w, 1.0f);
    w->restart();
    // A restart goes back to the place the actor had at the start, not to the origin set just
    // before.
    EXPECT_EQ(w->_pos, P(1, 2, 3));
}

TEST(SimpleWalkDeathTest, FatalConfigurations)
{
    // Building the rig is enough here: the pad and the box are asked for at the start, the nodes
    // below not before the first update.
    EXPECT_EXIT(SimpleWalkRig(false, true), ExitedWithCode(1), "no pad");
    EXPECT_EXIT(SimpleWalkRig(true, false), ExitedWithCode(1), "no albox");
    EXPECT_EXIT(
        {
            SimpleWalkRig r;
            r.w()->update(r.h.actor->getAnimate());
        },
        ExitedWithCode(1), "no valid nodes...");
}

// ---- faults held off

TEST(WalkingFaults, AStillStepKeepsTheVelocity)
{
    // A velocity is a move divided by the step, so a step of 0 has none. The frame has to return
    // no move and leave the old velocities and the place alone. The classic motion is held by
    // either step, the trial motion is tried with the scene step.
    const struct {
        const char* what;
        float dt, st;
        bool trial;
    } rows[] = {{"frame step 0", 0.0f, 1.0f, false},
                {"scene step 0", 1.0f, 0.0f, false},
                {"trial, scene step 0", 1.0f, 0.0f, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        WalkRig r;
        eWalkingPhysics* p = r.w();
        p->trialResponse = row.trial;
        r.forwardStick(1.0f);
        // The two velocities differ from each other and from 0, so that clearing them or copying
        // one into the other would show.
        r.hist()->velocity = P(1, 2, 3);
        p->_lastVelocity = P(4, 5, 6);
        r.h.actor->local.position = P(7, 8, 9);
        EXPECT_EQ(r.frame(row.dt, row.st), P(0, 0, 0));
        EXPECT_EQ(r.h.actor->local.position, P(7, 8, 9));
        EXPECT_EQ(r.hist()->velocity, P(1, 2, 3));
        EXPECT_EQ(p->_lastVelocity, P(4, 5, 6));
    }
    // The speed-up mode has a response of its own, which needs the same guard for the frame step.
    WalkRig r(&eSpeedUpPhysics::_TypeInfo);
    r.forwardStick(1.0f);
    r.hist()->velocity = P(1, 2, 3);
    EXPECT_EQ(r.frame(0.0f), P(0, 0, 0));
    EXPECT_EQ(r.hist()->velocity, P(1, 2, 3));
}

TEST(WalkingFaults, ARateFactorOf0KeepsTheVelocityUntilTheRateIsBack)
{
    WalkRig r;
    eWalkingPhysics* p = r.w();
    p->moveInStandbyWorkaround = 5.0f; // divides by last frame's factor
    r.forwardStick(1.0f);
    r.frame();
    EXPECT_EQ(r.h.send("setAnimRate", new eFloat(0.0f)), 1);
    // This frame still divides by the old factor of 1 and stores the new 0, so the frames after it
    // are the first that would divide by 0.
    r.frame(); // the factor becomes the base rate, 0
    EXPECT_EQ(p->_animRateFactor, 0.0f);
    // Read after the frame that stored the 0, since that frame could still move the hero.
    const ePoint3 velocity = r.hist()->velocity;
    const ePoint3 at = r.h.actor->local.position;
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(r.frame(), P(0, 0, 0));
        EXPECT_EQ(r.hist()->velocity, velocity);
        EXPECT_EQ(r.h.actor->local.position, at);
    }
    r.h.send("setAnimRate", new eFloat(1.0f));
    // With the factor still 0 this frame does not move him; it just stores the rate of 1, and the
    // next frame is the first to walk again.
    r.frame();
    EXPECT_NE(r.frame(), P(0, 0, 0)) << "walking again";
    EXPECT_TRUE(std::isfinite(r.h.actor->local.position.y));
}

TEST(WalkingFaults, DivisorsFromTheScriptAreHeldWithAWarning)
{
    const struct {
        const char* property;
        float value;
        const char* warning;
    } rows[] = {
        {"maxRateInterpTime", 0.0f, "WARNING: eWalkingPhysics in actor 'hero': maxRateInterpTime 0 is not above 0"},
        {"maxRateInterpTime", -2.0f, "WARNING: eWalkingPhysics in actor 'hero': maxRateInterpTime -2 is not above 0"},
        {"slowModeStickRange", 1.0f, "WARNING: eWalkingPhysics in actor 'hero': slowModeStickRange 1 is not below 1"},
        {"fastV", 0.0f, "WARNING: eWalkingPhysics in actor 'hero': fastV 0 cannot scale the animation"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.property);
        testing::internal::CaptureStdout();
        // The rig is made and started while the output is captured, because the warning is printed
        // as the walk starts with the script's value.
        PhysicsRig r;
        // The walk is not declared yet and will get the index h.count, so the property is waiting
        // for it when it starts.
        r.h.setProp(r.h.count, row.property, row.value);
        r.start();
        std::fflush(stdout);
        EXPECT_NE(testing::internal::GetCapturedStdout().find(row.warning), std::string::npos);
        eWalkingPhysics* p = r.physics();
        EXPECT_GT(p->maxRateInterpTime, 0.0f);
        EXPECT_LT(p->slowModeStickRange, 1.0f);
        // Just the rule is checked, not the number put in the value's place: above 0, below 1 and
        // not 0 are what the divisions need.
        EXPECT_NE(p->fastV, 0.0f);
        // The motions stay finite with them.
        ObserverApp app(P(0, 300, 0), P(0, -1, 0));
        r.scene->setAsCurrent();
        p->enableAnimRateScaling = p->scaleAnimation = true;
        // Range 2 together with a stick of 0.99 brings the trial motion into its fast range,
        // beyond the split that slowModeStickRange sets.
        p->currVelocityRange = 2;
        r.padGadget()->_leftStick = P(0, -0.99f, 0);
        r.padGadget()->_leftLength = 0.99f;
        for (bool trial : {false, true}) {
            p->trialResponse = trial;
            p->startSRP = p->targetSRP = r.h.actor->local;
            p->frameStep = 1.0f;
            const ePoint3 moved = p->padResponse();
            EXPECT_TRUE(std::isfinite(moved.y) && std::isfinite(r.h.actor->computeRate()));
        }
    }
}

TEST(WalkingFaults, FieldsStartAtTheirRestartValues)
{
    // Gadgets are made in memory nobody cleared.
    alignas(eSpeedUpPhysics) unsigned char raw[sizeof(eSpeedUpPhysics)];
    // Filled with a pattern that reads as neither 0, 1 nor null, so a field the constructor does
    // not set fails its check instead of passing by luck.
    std::memset(raw, 0xa5, sizeof raw);
    auto* p = new (raw) eSpeedUpPhysics;
    EXPECT_EQ(p->_speed, 0.0f);
    EXPECT_EQ(p->_animRateFactor, 1.0f);
    EXPECT_TRUE(p->_padRotationEnabled);
    EXPECT_EQ(p->_rateTimer, 0.0f);
    EXPECT_EQ(p->_lastVelocity, P(0, 0, 0));
    EXPECT_EQ(p->_pressure, 0.0f);
    EXPECT_EQ(p->_motion, 0);
    EXPECT_EQ(p->_navi.get(), nullptr);
    EXPECT_FALSE(p->_updateRotation);
    EXPECT_EQ(p->_velocityRange, 0);
    EXPECT_EQ(p->_currentVelocity, 0.0f);
    EXPECT_EQ(p->_easeTimer, 0.0f);
    // True until enterWalk() clears it, so a mode that was never entered does not ease its first
    // turn at double speed.
    EXPECT_TRUE(p->_firstTurnDone);
    EXPECT_EQ(p->_stickYaw, 0.0f);
    EXPECT_EQ(p->_actorYaw, 0.0f);
    EXPECT_EQ(p->_moveYaw, 0.0f);
    EXPECT_EQ(p->_yawVelocity, 0.0f);
    EXPECT_FALSE(p->_sharpTurn);
    EXPECT_FALSE(p->_targetMode);
    EXPECT_FALSE(p->_needDispatch);
    for (const ePoint3& h : p->_stickHistory)
        EXPECT_EQ(h, P(0, 0, 0));
    EXPECT_EQ(p->rotInertia, 0.1f);
    // The object lies in a local buffer, so its destructor is called by hand and nothing is
    // deleted.
    p->~eSpeedUpPhysics();

    alignas(SimpleWalk) unsigned char rawWalk[sizeof(SimpleWalk)];
    std::memset(rawWalk, 0xa5, sizeof rawWalk);
    auto* s = new (rawWalk) SimpleWalk;
    EXPECT_EQ(s->_rotSign, 1.0f);
    // A step of 1 from the start is what lets the turn messages work before the first update.
    EXPECT_EQ(s->_dt, 1.0f);
    EXPECT_EQ(s->_pos, P(0, 0, 0));
    EXPECT_EQ(s->_rot.w, 1.0f);
    s->~SimpleWalk();
}
