// The swimming mode's script side and frame step: begin's configuration
// errors, the messages (the two yaw conventions, the handover, the payload
// checks), the stick times, the speed ramp and pressure, the scene-step
// rules, path swimming (the loop forwards, the stop backwards, no path), and
// the faults held off: a stopped scene moves nothing, zero divisors are
// raised with a warning, a broken quick save keeps the orientation, the
// handover and strafe centre cannot dangle.
#include "game/hero/waterphysics.h"

#include "gadgets/LookAtCtrl.h"
#include "game/combat/flyingEgg.h"

#include "core/Archive.h"
#include "game/combat/flyingEgg.h"
#include "swimRig.h"
#include "scene/BezierSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>
#include <functional>
#include <string>

using namespace physicstest;
using probescene::P;
using testing::ExitedWithCode;

namespace swimtest {

// A path along +x from -100 to 100 at height 0.
inline eBezierSplineNode* pathAlongX(eGroup* parent, const char* name = "Circle01")
{
    // By symmetry, parameter 0.5 of this curve is x = 0: the control points -100, -50, 50 and 100
    // cancel there. The path tests use this to know where a swimmer at the origin stands. The
    // length is set by hand to the straight distance between the two knots.
    auto* node = new eBezierSplineNode;
    node->setName(name);
    auto* path = new eSpline3D;
    path->addKnot(P(-100, 0, 0), P(-150, 0, 0), P(-50, 0, 0));
    path->addKnot(P(100, 0, 0), P(50, 0, 0), P(150, 0, 0));
    path->length = 200.0f;
    node->addSpline(path);
    parent->attachChild(node, -1);
    return node;
}

} // namespace swimtest

using namespace swimtest;

TEST(Swim, ScriptInterfaceInOrder)
{
    // The enumeration is compared as one string, so order, type and default value count as much as
    // the name. A new property needs its entry at the matching place here. Spellings such as
    // "continousSwim" and "prependicularCos" are the names scripts use and must stay as they are.
    // Other tests lean on these defaults: maxSpeed 30, dSpeed 2, pressureDecrease 0.1 and a
    // maxLeftXTime of 30 give them their numbers.
    const std::string mine =
        "prop splineMode bool 0; prop useLeftXForSign bool 1; prop splineName string \"Circle01\"; "
        "prop radius float 60; prop waterLimitMtlType int 805306377; prop skipMaterial int -1; "
        "prop maxPitch float 45; prop maxPitchStep float 1; prop maxRoll float 45; prop maxRollStep float 1; "
        "prop maxYaw float 45; prop maxYawStep float 1; prop actorYawStep float 1; prop actorPitchStep float 1; "
        "prop maxSpeed float 30; prop dSpeed float 2; prop maxLeftXTime float 30; prop maxLeftYTime float 30; "
        "prop pressureDecrease float 0.1; prop minPressureValue float 0; prop inertia float 2; "
        "prop directionName string \"rot-move\"; prop yawName string \"rot_root\"; "
        "prop applyPitchConstrains bool 1; prop maxActorPitch float 80; prop dumpPitchWhileYawing bool 0; "
        "prop dumpPitchInterval float 0; prop dumpPitchStep float 0; prop maxCollisionPitchResponse float 3; "
        "prop maxCollisionYawResponse float 3; prop pathForce float 20; prop pathVelocityIncrease float 5; "
        "prop maxPathInfluenceTime float 30; prop maxWaterTopDistance float 500; "
        "prop maxWaterBtmDistance float 500; prop scaleAnimRate bool 1; prop useDummy bool 0; "
        "prop zeroYTimeIfOpposite bool 0; msg increasePressure eFloat; msg go eFloat; status isMoving; "
        "status continousSwim; status perpendicularContact; msg startContinousSwim; msg stopContinousSwim; "
        "msg resetPathInfluenceTime; msg resetPathTime; msg resetPressure; msg endStrafeMode; "
        "msg beginStrafeMode; msg setDisabled; msg setEnabled; msg acquireRotation; msg setVStrafePlane; "
        "msg setHStrafePlane; prop maxUpTime float 15; prop upTimeDecrease float 0.5; "
        "prop maxStrafeInfluence float 5; msg increaseUp eFloat; prop alignToStrafeCenter bool 0; "
        "msg enableLinking; msg disableLinking; msg restoreInitialOrientation; msg enablePitchSteering; "
        "msg disablePitchSteering; msg resetStrafeInfluence; prop btmPlaneName string \"\"; "
        "prop topPlaneName string \"\"; prop prependicularCos float 0.1; ";
    // Then the physics base's.
    EXPECT_EQ(herotest::enumOf(&eWaterPhysics::_TypeInfo), mine + "status moveOnTheWall; msg resetYaw; "
                                                                  "msg discardRollPitch; msg setAnimRate eFloat");

    // The two surface-type constants, right after skipMaterial.
    struct Constants : eEnumMsg {
        // Int and float properties are noted by name and constants with their value. Bool and
        // string properties are not overridden here, so splineMode, useLeftXForSign and splineName
        // leave no trace and the text starts at radius.
        std::string seen;
        void enumAutoIProp3(const char* name, int, int) override { seen += std::string(name) + " "; }
        void enumAutoFProp3(const char* name, int, float) override { seen += std::string(name) + " "; }
        void enumIConst(const char* name, int value) override
        {
            seen += std::string(name) + "=" + std::to_string(value) + " ";
        }
    } constants;
    SwimRig r;
    eWaterPhysics::handler(r.w(), &constants);
    const std::string want =
        "radius waterLimitMtlType skipMaterial SWAMP_SLOW=1073741836 KILL_WATER=805306377 maxPitch ";
    // The text is compared up to maxPitch, which is enough to fix the constants' place between
    // skipMaterial and the next property.
    EXPECT_EQ(constants.seen.substr(0, want.size()), want);
}

TEST(SwimDeathTest, BeginRefusesABrokenSetUp)
{
    const struct {
        const char* what;
        std::function<void(SwimRig&, int)> setUp;
        const char* message;
    } rows[] = {
        {"no bone", [](SwimRig& r, int i) { r.h.setProp(i, "yawName", "spine"); }, "no bone : 'spine'"},
        {"bone not a transform",
         [](SwimRig& r, int i) {
             // A plain eNode under the right name gets past the lookup by name, so the refusal has
             // to come from the type check.
             auto* n = new eNode;
             n->setName("spine");
             r.h.actor->attachChild(n, -1);
             r.h.setProp(i, "yawName", "spine");
         },
         "node : 'spine' is not a transform."},
        {"no spline", [](SwimRig& r, int i) { r.h.setProp(i, "splineMode", true); },
         "_splineMode is turned on. No spline named 'Circle01' found in scene. "},
        {"one limit plane",
         [](SwimRig& r, int i) {
             probescene::floorAt(r.scene, -500)->setName("bottom01");
             r.h.setProp(i, "btmPlaneName", "bottom");
         },
         "none or both of limit planes must be initialized."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The rig runs the row's set-up and then begin inside its constructor. EXPECT_EXIT does
        // this in a child process, so the exit with code 1 does not end the test program. The
        // message is matched as a regular expression against stderr.
        EXPECT_EXIT(SwimRig r(row.setUp), ExitedWithCode(1), row.message);
    }
}

TEST(Swim, BeginPutsAnExtraRotationOnTheBoneOnce)
{
    eTransform* bone = nullptr;
    // The bone has to exist before begin looks it up, so it is made in the set-up callback, where
    // the actor is already there but the mode has not begun.
    SwimRig r([&](SwimRig& r, int i) {
        bone = new eTransform("rot_root", r.h.actor);
        r.h.setProp(i, "yawName", "rot_root");
    });
    ASSERT_NE(r.w()->_boneCtrl.get(), nullptr);
    EXPECT_EQ(static_cast<eCtrl<eSRP>*>(bone->ctrl), static_cast<eCtrl<eSRP>*>(r.w()->_boneCtrl.get()));
    // Wrapping a controller-less bone leaves an empty combiner underneath.
    ASSERT_NE(static_cast<eCtrl<eSRP>*>(r.w()->_boneCtrl->wrapped), nullptr);
    EXPECT_TRUE(r.w()->_boneCtrl->wrapped->instanceOf(&eSRPCombineCtrl::_TypeInfo));
    EXPECT_FLOAT_EQ(r.w()->_boneCtrl->factor, 0.2f);
    // A second request for the bone's controller must return the one begin installed. A fresh
    // wrapper here would stack another rotation on the bone.
    EXPECT_EQ(assignCtrlToXForm(bone, false), r.w()->_boneCtrl.get());
    // Disabled: the bone goes back to no lean.
    r.w()->_boneCtrl->setRot(eQuat(1, 0, 0, 0));
    r.handle("setDisabled");
    r.frames(1);
    EXPECT_EQ(r.w()->_boneCtrl->target.w, 1.0f);
}

// For an actor turned by 30 degrees, one message reads the yaw along +y and the other along the
// back. The test takes the absolute difference, so pairs such as 30 and 210 or 30 and -150 would
// both pass.
TEST(Swim, TheTwoYawConventionsAre180Apart)
{
    SwimRig r;
    r.h.actor->world.rotation = eWaterPhysics::axisAngle(P(0, 0, 1), 30.0f);
    r.handle("setEnabled");
    const float plusY = r.w()->_actorYaw;
    r.handle("acquireRotation");
    const float back = r.w()->_actorYaw;
    EXPECT_NEAR(std::fabs(plusY - back), 180.0f, 1e-3f);
    // "enableSteering" takes the back convention and is passed on.
    r.w()->_actorYaw = 0.0f;
    EXPECT_EQ(r.handle("enableSteering"), -1);
    EXPECT_FLOAT_EQ(r.w()->_actorYaw, back);
}

TEST(Swim, MessagesAndTheirResults)
{
    SwimRig r;
    eWaterPhysics* w = r.w();
    r.frames(1);
    eRef<eFloat> ten(new eFloat(10.0f));
    // A result of 1 means that the mode used the message up, while -1 lets it travel on to others.
    // Scripts depend on the difference, so the results are checked along with the effects.
    EXPECT_EQ(r.handle("increasePressure", ten), 1);
    EXPECT_FLOAT_EQ(w->_pressure, 1.0f);
    // Steering off drops the pressure and lets the state's when-clauses see
    // the message; pressure and up stay untouched while it is off.
    EXPECT_EQ(r.handle("disableSteering"), -1);
    EXPECT_EQ(w->_pressure, 0.0f);
    r.handle("increasePressure", ten);
    r.handle("increaseUp", ten);
    EXPECT_EQ(w->_pressure, 0.0f);
    EXPECT_EQ(w->_up, 0.0f);
    EXPECT_EQ(r.handle("go"), -1);
    EXPECT_EQ(r.handle("put_me_on_trace_point"), 1);
    // "resetPathTime" without a path only rewinds the parameter.
    w->_pathParam = 0.5f;
    r.handle("resetPathTime");
    EXPECT_EQ(w->_pathParam, 0.0f);
    EXPECT_FALSE(w->_placeOnPathStart);
    // "get_Dynamics" hands the mode out, counted.
    eRefMsg get("get_Dynamics", nullptr);
    EXPECT_EQ(r.handle(get), 1);
    EXPECT_EQ(static_cast<eRefCounter*>(get.param), static_cast<eRefCounter*>(w));
}

TEST(Swim, IsMovingAboveTheSmallestSpeed)
{
    SwimRig r;
    // The first value is the threshold itself and must count as not moving, which fixes the
    // comparison as strictly above.
    for (float speed : {0.000001f, 0.0000011f}) {
        r.w()->_speed = speed;
        EXPECT_EQ(r.w()->getStatus("isMoving", nullptr) != 0, speed > 0.000001f) << speed;
    }
}

TEST(Swim, HandoverTakesOrientationAndStickTimesOnce)
{
    SwimRig r, other;
    other.w()->_actorYaw = 33.0f;
    other.w()->_actorPitch = 12.0f;
    other.w()->_leftXTime = 4.0f;
    other.w()->_leftYTime = -2.0f;
    EXPECT_EQ(r.handle("set_prevParentDynamics", other.w()), 1);
    // The stick is centred, and an ordinary frame would run the time of 4 back to 3. The values
    // checked below are unchanged, so the frame that takes the handover must not also count the
    // stick times down.
    r.frames(1);
    EXPECT_FLOAT_EQ(r.w()->_actorYaw, 33.0f);
    EXPECT_FLOAT_EQ(r.w()->_actorPitch, 12.0f);
    EXPECT_FLOAT_EQ(r.w()->_leftXTime, 4.0f);
    EXPECT_FLOAT_EQ(r.w()->_leftYTime, -2.0f);
    EXPECT_EQ(r.w()->_prevDynamics.get(), nullptr);
}

TEST(Swim, ReferencesOfTheWrongClassAreIgnoredAndNoneDangles)
{
    SwimRig r;
    // An eFloat is a valid object of the wrong class. The handler has to check the class before it
    // stores the reference; a blind cast would leave the mode reading a number object as a swimmer
    // or a target.
    eRef<eFloat> notAMode(new eFloat(1.0f));
    testing::internal::CaptureStdout();
    r.handle("set_prevParentDynamics", notAMode);
    r.handle("strafe_center", notAMode);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING: eWaterPhysics: \"set_prevParentDynamics\" with an eFloat"), std::string::npos);
    EXPECT_NE(out.find("WARNING: eWaterPhysics: \"strafe_center\" with an eFloat"), std::string::npos);
    EXPECT_EQ(r.w()->_prevDynamics.get(), nullptr);
    EXPECT_EQ(r.w()->_strafeCenter.get(), nullptr);

    // A handed-over mode and a strafe centre that die before they are used.
    {
        // Both objects die at the closing brace while the swimmer still refers to them. Its
        // references must therefore not keep them alive and must turn null by themselves, which is
        // checked right after the block.
        SwimRig other;
        eRef<eEggTarget> target(new eEggTarget);
        r.handle("set_prevParentDynamics", other.w());
        r.handle("strafe_center", target);
        EXPECT_EQ(r.w()->_strafeCenter.get(), target.operator->());
    }
    EXPECT_EQ(r.w()->_prevDynamics.get(), nullptr);
    EXPECT_EQ(r.w()->_strafeCenter.get(), nullptr);
    // Aligning to a strafe centre that is gone must leave the yaw alone. The value 7 differs from
    // the default heading, so a reset would show as well as a wrong turn.
    r.w()->_actorYaw = 7.0f;
    r.handle("beginStrafeMode");
    r.w()->alignToStrafeCenter = true;
    r.frames(1);
    EXPECT_FLOAT_EQ(r.w()->_actorYaw, 7.0f);
}

TEST(Swim, StickTimes)
{
    // Each row: the stick held at hold for n units, then at release for m.
    const struct {
        const char* what;
        float hold;
        int n;
        float release;
        int m;
        float timeAfterHold, timeAfterRelease;
    } rows[] = {
        {"held at 0.5 for 10", 0.5f, 10, 0.0f, 0, 5.0f, 5.0f},
        {"released runs back to 0 in 5 and stays", 0.5f, 10, 0.0f, 8, 5.0f, 0.0f},
        {"exactly 0.2 counts as released", 0.5f, 10, 0.2f, 2, 5.0f, 3.0f},
        {"bounded by maxLeftXTime", 1.0f, 40, 0.0f, 0, 30.0f, 30.0f},
        {"held left", -1.0f, 3, 0.0f, 1, -3.0f, -2.0f},
    };
    // The time grows by stick times step while held and runs back by 1 per unit when released. Ten
    // units at 0.5 give 5; eight units of release then reach 0 after five and must not overshoot.
    // At exactly 0.2, two units give 5 - 2 = 3, whereas a held stick would have gone on to 5.4. A
    // new rig per row keeps times from carrying over.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SwimRig r;
        r.stick(row.hold, 0);
        r.frames(row.n);
        EXPECT_FLOAT_EQ(r.w()->_leftXTime, row.timeAfterHold);
        r.stick(row.release, 0);
        r.frames(row.m);
        EXPECT_FLOAT_EQ(r.w()->_leftXTime, row.timeAfterRelease);
    }
}

TEST(Swim, VerticalStickTimeBoundsAndZeroIfOpposite)
{
    SwimRig r([](SwimRig& r, int i) {
        r.h.setProp(i, "maxLeftYTime", 40.0f);
        r.h.setProp(i, "zeroYTimeIfOpposite", true);
    });
    // Pushing against a time of 12 first drops it to 0 and spends that frame there; counting
    // towards -1 starts with the next frame. Without the property the time would run down step by
    // step, as in the second rig.
    r.w()->_leftYTime = 12.0f;
    r.stick(0, -1);
    r.frames(1);
    EXPECT_EQ(r.w()->_leftYTime, 0.0f);
    r.frames(1);
    EXPECT_EQ(r.w()->_leftYTime, -1.0f);
    // Bounded by maxLeftYTime on both sides, not maxLeftXTime.
    SwimRig plain([](SwimRig& r, int i) { r.h.setProp(i, "maxLeftYTime", 40.0f); });
    // Starting at 40 tells the two limits apart: a bound of 30 taken from maxLeftXTime would cut
    // the value at once instead of giving 39. Five units upwards would then make 44, so the limit
    // of 40 has to hold.
    plain.w()->_leftYTime = 40.0f;
    plain.stick(0, -1);
    plain.frames(1);
    EXPECT_FLOAT_EQ(plain.w()->_leftYTime, 39.0f);
    plain.stick(0, 1);
    plain.frames(5);
    EXPECT_FLOAT_EQ(plain.w()->_leftYTime, 40.0f);
}

TEST(Swim, SpeedRampPressureAndAnimationRate)
{
    SwimRig r;
    eWaterPhysics* w = r.w();
    // The base speed ramps by dSpeed per update whatever the step.
    for (int i = 1; i <= 15; ++i) {
        // Odd passes use a step of 0.5 and even ones 2, yet the base speed grows by 2 each time,
        // reaching maxSpeed 30 at the fifteenth. A ramp scaled by the step would fail on the first
        // pass.
        r.frames(1, i % 2 ? 0.5f : 2.0f);
        ASSERT_FLOAT_EQ(w->_baseSpeed, 2.0f * float(i)) << i;
    }
    // No pressure: no move, not moving, the slowest animation.
    EXPECT_EQ(r.h.actor->local.position, P(0, 0, 0));
    EXPECT_FALSE(w->getStatus("isMoving", nullptr));
    EXPECT_FLOAT_EQ(r.h.actor->getAnimate()->newRate, 0.2f);
    // Full pressure swims along -y of the direction node (the actor) and
    // decays by pressureDecrease per unit of scene step after the move.
    // The step limit holds the move to _speed * dt, whatever the inertia.
    w->_pressure = 1.0f;
    r.frames(1);
    expectNear(r.h.actor->local.position, P(0, -30, 0));
    EXPECT_FLOAT_EQ(w->_pressure, 0.9f);
    // The rate follows 0.8 * pressure + 0.2 with the pressure from before the decay. Taken after
    // the decay to 0.9, it would be 0.92 instead of 1.
    EXPECT_FLOAT_EQ(r.h.actor->getAnimate()->newRate, 0.8f * 1.0f + 0.2f);
    expectNear(r.hist()->velocity, P(0, -30, 0));
}

TEST(Swim, SceneStepClampsTheMotionButNotTheDecays)
{
    SwimRig r;
    eWaterPhysics* w = r.w();
    w->_baseSpeed = 30.0f;
    w->_pressure = 1.0f;
    // A step of 5 is cut to 3 for the motion, but the pressure loses 0.1 * 5 and ends at 0.5. With
    // the clamped step it would end at 0.7.
    r.frames(1, 5.0f);
    EXPECT_FLOAT_EQ(w->frameStep, 3.0f);
    // At most _speed * dt = 30 * 3 along the move.
    expectNear(r.h.actor->local.position, P(0, -90, 0));
    EXPECT_FLOAT_EQ(w->_pressure, 0.5f);
}

TEST(Swim, AStoppedSceneMovesNothingAndKeepsTheVelocity)
{
    SwimRig r;
    r.w()->_baseSpeed = 30.0f;
    r.w()->_pressure = 1.0f;
    r.frames(1);
    const ePoint3 v = r.hist()->velocity;
    const ePoint3 at = r.h.actor->local.position;
    // The pressure is filled up again so that the swimmer has every reason to move except the zero
    // step. Dividing the displacement by that step would give 0 / 0, which is why the old velocity
    // has to be kept.
    r.w()->_pressure = 1.0f;
    r.frames(1, 0.0f);
    EXPECT_EQ(r.h.actor->local.position, at);
    EXPECT_EQ(r.hist()->velocity, v);
    EXPECT_TRUE(std::isfinite(r.w()->_actorYaw));
}

TEST(Swim, ZeroDivisorsFromScriptsAreRaisedWithAWarning)
{
    // The warnings come while the rig is being built, so the capture must start before the
    // constructor.
    testing::internal::CaptureStdout();
    SwimRig r([](SwimRig& r, int i) {
        r.h.setProp(i, "maxLeftXTime", 0.0f);
        r.h.setProp(i, "maxLeftYTime", 0.0f);
        r.h.setProp(i, "maxActorPitch", 0.0f);
        r.h.setProp(i, "maxPathInfluenceTime", 0.0f);
        pathAlongX(r.scene);
    });
    const std::string out = testing::internal::GetCapturedStdout();
    for (const char* name : {"maxLeftXTime", "maxLeftYTime", "maxActorPitch", "maxPathInfluenceTime"})
        EXPECT_NE(out.find(std::string("WARNING: eWaterPhysics in actor 'hero': ") + name + " 0 is not above 0"),
                  std::string::npos)
            << name;
    // Turning, pitching and pulled along a path: nothing becomes NaN.
    r.w()->_continuousSwim = true;
    // Spline mode is off, so begin took no path. The path and the continuous flag are set by hand
    // to bring the influence time's divisor into play.
    r.w()->_spline = static_cast<eBezierSplineNode*>(r.scene->findNode(&eBezierSplineNode::_TypeInfo));
    r.stick(1, 1);
    r.frames(3);
    EXPECT_TRUE(std::isfinite(r.w()->_actorYaw));
    EXPECT_TRUE(std::isfinite(r.w()->_actorPitch));
    const ePoint3 at = r.h.actor->local.position;
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
    EXPECT_GT(at.x, 0.0f);
}

TEST(Swim, QuickSaveExchangesPitchThenYawAndRefusesNonFiniteValues)
{
    const struct {
        float pitch, yaw;
        bool taken;
    } rows[] = {{1.0f, 2.0f, true}, {NAN, 2.0f, false}, {1.0f, INFINITY, false}};
    // One bad value refuses the pair: in the second row the yaw of 2 is fine, yet the loaded mode
    // keeps both 10 and 20. Taking half a saved orientation would mix two poses.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pitch);
        SwimRig saved, loaded;
        saved.w()->_actorPitch = row.pitch;
        saved.w()->_actorYaw = row.yaw;
        eArchive out;
        out.saveBegin(eArchive::kCurrentVersion, true);
        saved.w()->swapState(out);
        out.saveClose();
        // Pitch first, then yaw, after the header.
        float words[2];
        // The two floats are the last eight bytes written, so they can be read without knowing the
        // header's size. NaN does not equal itself, hence the isnan comparison below.
        std::memcpy(words, out.buffer + out.fill - 8, 8);
        EXPECT_EQ(std::isnan(words[0]), std::isnan(row.pitch));
        EXPECT_EQ(words[1], row.yaw);
        const std::vector<unsigned char> bytes(out.buffer, out.buffer + out.fill);

        loaded.w()->_actorPitch = 10.0f;
        loaded.w()->_actorYaw = 20.0f;
        eArchiveMemoryBlock block;
        // The block points into bytes and does not own them here, so bytes has to outlive the
        // reading archive.
        block.data = bytes.data();
        block.size = unsigned(bytes.size());
        eArchive in;
        in.load(block.name());
        in.loadBegin(eArchive::kOldestVersion, eArchive::kCurrentVersion, true);
        testing::internal::CaptureStdout();
        loaded.w()->swapState(in);
        const std::string said = testing::internal::GetCapturedStdout();
        in.loadClose();
        EXPECT_FLOAT_EQ(loaded.w()->_actorPitch, row.taken ? row.pitch : 10.0f);
        EXPECT_FLOAT_EQ(loaded.w()->_actorYaw, row.taken ? row.yaw : 20.0f);
        EXPECT_EQ(said.find("WARNING: eWaterPhysics: the saved orientation") != std::string::npos, !row.taken);
    }
}

TEST(Swim, PathSwimmingLoopsForwardsAndStopsAtTheStartBackwards)
{
    SwimRig r([](SwimRig& r, int i) {
        pathAlongX(r.scene);
        r.h.setProp(i, "splineMode", true);
    });
    eWaterPhysics* w = r.w();
    // The actor at the origin is halfway along the path.
    EXPECT_NEAR(w->_pathStartParam, 0.5f, 0.01f);
    w->_baseSpeed = 30.0f;
    // Pushed towards +x (the stick time chooses the direction).
    w->_leftXTime = 1.0f;
    float last = w->_pathParam;
    bool looped = false;
    for (int i = 0; i < 20; ++i) {
        // Pressure decays with each frame and is refilled to keep the swimmer at speed. From the
        // middle about 100 units remain to the end, so at 30 per frame twenty frames are plenty to
        // pass it. Swimming forwards, a parameter that falls means it has wrapped round.
        w->_pressure = 1.0f;
        r.frames(1);
        looped = looped || w->_pathParam < last;
        last = w->_pathParam;
    }
    EXPECT_TRUE(looped);
    // Backwards the swimmer stops at the start.
    w->_leftXTime = -1.0f;
    // The stick is held so that the time stays negative; released, it would run back to 0.
    r.stick(-1, 0);
    for (int i = 0; i < 40; ++i) {
        w->_pressure = 1.0f;
        r.frames(1);
        ASSERT_GE(w->_pathParam, 0.0f);
    }
    // A wrap to the far end would satisfy the check in the loop, so the stop is confirmed by the
    // exact 0 here and by the position at x = -100.
    EXPECT_EQ(w->_pathParam, 0.0f);
    EXPECT_NEAR(r.h.actor->local.position.x, -100.0f, 0.5f);
    // The path gone ("stopContinousSwim"): the swimmer swims freely.
    r.handle("stopContinousSwim");
    const ePoint3 before = r.h.actor->local.position;
    w->_pressure = 1.0f;
    r.frames(1);
    EXPECT_GT((r.h.actor->local.position - before).length(), 1.0f);
}

TEST(Swim, PathStartPlacementRunsEvenWhileDisabled)
{
    SwimRig r([](SwimRig& r, int i) {
        pathAlongX(r.scene);
        r.h.setProp(i, "splineMode", true);
    });
    r.h.actor->local.position = P(40, 300, 0);
    r.handle("setDisabled");
    // The message just raises a flag; the next frame moves the actor. The starting point 300 units
    // off the path makes the placement plain to see.
    r.handle("resetPathTime");
    EXPECT_TRUE(r.w()->_placeOnPathStart);
    r.frames(1);
    expectNear(r.h.actor->local.position, r.w()->_spline->getWSPoint(r.w()->_pathStartParam), 1e-3f);
    // Restart keeps the path in spline mode.
    r.w()->_pathParam = 0.9f;
    r.w()->restart();
    EXPECT_NE(r.w()->_spline.get(), nullptr);
    EXPECT_EQ(r.w()->_pathParam, r.w()->_pathStartParam);
    // The path leaves the scene and dies: no dangling path, a free swim.
    r.w()->_pressure = 1.0f;
    r.w()->_baseSpeed = 30.0f;
    r.scene->detachChild(r.w()->_spline.get());
    EXPECT_EQ(r.w()->_spline.get(), nullptr);
    r.handle("resetPathTime");
    // With a path the rewind goes to the start parameter, as after restart(); with none it goes to
    // 0.
    EXPECT_EQ(r.w()->_pathParam, 0.0f);
    const ePoint3 before = r.h.actor->local.position;
    r.frames(1);
    EXPECT_NEAR((r.h.actor->local.position - before).length(), 30.0f, 1e-3f);
}

TEST(Swim, ContinuousSwimFindsThePathBesideItsSenderAndPullsAlongIt)
{
    // The sender sits in a transform of the group that holds the path.
    eNode* sender = nullptr;
    // The group holds the path and the zone transform side by side, with the sender inside the
    // zone. The path is called "channel", not the default splineName, so it has to be found from
    // the sender's place in the tree and not by that name.
    SwimRig r([&](SwimRig& r, int) {
        auto* group = new eGroup;
        r.scene->attachChild(group, -1);
        pathAlongX(group, "channel");
        sender = new eNode;
        (new eTransform("zone", group))->attachChild(sender, -1);
    });
    eWaterPhysics* w = r.w();
    eMsg start("startContinousSwim");
    start.sender = sender;
    r.handle(start);
    EXPECT_TRUE(w->_continuousSwim);
    ASSERT_NE(w->_spline.get(), nullptr);
    EXPECT_TRUE(w->getStatus("continousSwim", nullptr));
    // No pressure: only the path moves the swimmer, along +x, faster as its
    // influence grows.
    r.frames(1);
    const float first = r.h.actor->local.position.x;
    EXPECT_GT(first, 0.0f);
    r.frames(1);
    // The second frame's move is compared with the first one's, so a pull of constant strength
    // would fail. The influence time grows by 1 per unit, making 2 here, and the two frames after
    // the stop take it back to 0.
    EXPECT_GT(r.h.actor->local.position.x - first, first);
    EXPECT_FLOAT_EQ(w->_pathInfluenceTime, 2.0f);
    // Stopped, the pull fades out over the influence time.
    r.handle("stopContinousSwim");
    r.frames(2);
    EXPECT_FLOAT_EQ(w->_pathInfluenceTime, 0.0f);
    const ePoint3 still = r.h.actor->local.position;
    r.frames(1);
    EXPECT_EQ(r.h.actor->local.position, still);
}

TEST(Swim, StrafeRootMotionAndFadeMoves)
{
    // One computePosition from the origin with dt 1, facing -y, base speed 30.
    const struct {
        const char* what;
        std::function<void(eWaterPhysics&)> set;
        ePoint3 move;
    } rows[] = {
        {"strafing at full pitch, pulled: only sideways",
         [](eWaterPhysics& w) {
             // Half the stick time gives half the speed: 30 * 15 / 30 = 15 sideways. The pull is
             // at its limit as well, but at full pitch it must add no height.
             w._strafeMode = true;
             w._actorPitch = w.maxActorPitch;
             w._leftYTime = w.maxLeftYTime;
             w._leftXTime = w.maxLeftXTime / 2;
         },
         P(15, 0, 0)},
        {"strafing at full pitch, pushed: at full rate",
         [](eWaterPhysics& w) {
             w._strafeMode = true;
             w._actorPitch = w.maxActorPitch;
             w._leftYTime = -w.maxLeftYTime;
         },
         P(0, 0, -30)},
        {"the horizontal strafe plane: forward and back",
         [](eWaterPhysics& w) {
             w._strafeMode = true;
             w._strafePlane = 1;
             w._leftYTime = w.maxLeftYTime / 3;
         },
         P(0, -10, 0)},
        {"after strafing, the whole fade", [](eWaterPhysics& w) {
             w._strafeVelocity = P(10, 0, 0);
             w._strafeInfluence = w.maxStrafeInfluence;
         },
         P(10, 0, 0)},
        {"after strafing, half the fade",
         [](eWaterPhysics& w) {
             w._strafeVelocity = P(10, 0, 0);
             // The fade scales the kept velocity by influence over its maximum: 10 * 2.5 / 5 = 5.
             w._strafeInfluence = w.maxStrafeInfluence / 2;
         },
         P(5, 0, 0)},
        {"root motion, turned, even without pressure",
         [](eWaterPhysics& w) {
             w.useDummy = true;
             w.ctrlDelta.position = P(0, -3, 0);
             w.targetSRP.rotation = eWaterPhysics::axisAngle(P(0, 0, 1), 90);
         },
         eWaterPhysics::axisAngle(P(0, 0, 1), 90) * P(0, -3, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SwimRig r;
        eWaterPhysics& w = *r.w();
        // computePosition() is called without a frame around it, so the step, speed and start that
        // a frame would supply are set by hand. The start is the origin, so the target position
        // equals the move.
        w.frameStep = 1.0f;
        w._baseSpeed = 30.0f;
        w.startSRP.position = P(0, 0, 0);
        row.set(w);
        w.computePosition();
        expectNear(w.targetSRP.position, row.move);
    }
}

TEST(Swim, LinkingAndRestart)
{
    SwimRig r;
    Actor* a = r.h.actor;
    // Local and world positions differ on purpose. Unlinking must copy the world position into the
    // local one, or the actor would jump once it stops inheriting its parent's transform. Linking
    // again goes to the initial placement and not back to (1, 2, 3).
    a->local.position = P(1, 2, 3);
    a->world.position = P(10, 20, 30);
    r.handle("disableLinking");
    EXPECT_FALSE(a->flags & PIVOT_SRP_INHERIT);
    EXPECT_EQ(a->local.position, P(10, 20, 30));
    r.handle("enableLinking");
    EXPECT_TRUE(a->flags & PIVOT_SRP_INHERIT);
    EXPECT_EQ(a->local.position, a->getInitialSRP().position);

    // Restart outside spline mode forgets a continuous-swim path and every
    // sub-mode, but keeps the path influence.
    eWaterPhysics& w = *r.w();
    // The path is assigned directly, with spline mode off. That is the case in which restart()
    // must drop it; in spline mode the path is kept.
    w._spline = pathAlongX(r.scene);
    w._continuousSwim = w._strafeMode = true;
    w._pressure = 0.7f;
    w._leftXTime = 4.0f;
    w._pathInfluenceTime = 3.0f;
    w.restart();
    EXPECT_EQ(w._spline.get(), nullptr);
    EXPECT_FALSE(w._continuousSwim || w._strafeMode);
    EXPECT_EQ(w._pressure, 0.0f);
    EXPECT_EQ(w._leftXTime, 0.0f);
    EXPECT_EQ(w._pathInfluenceTime, 3.0f);
}
