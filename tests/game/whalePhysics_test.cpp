// The motorboat's script side and lifecycle: registration order, the script
// interfaces, begin's configuration errors, the messages and statuses, the
// throttle and the speed, the engine sound's targets and the splash, the
// contact events one frame late, and the manager's bone, emitters and
// restart; with the faults held off (no manager, wrong payloads, zero
// divisors, a dead jumper).
#include "game/hero/whalePhysics.h"

#include "boatRig.h"
#include "core/Array.h"
#include "effects/emiter.h"
#include "gadgets/LookAtCtrl.h"
#include "scene/Pivot.h"
#include "sound/SoundDevice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace physicstest;
using namespace boattest;
using testing::ExitedWithCode;

namespace {

// Walks the global registration list in order and returns the first position whose name matches.
// It returns -1 for a class that is not there, and also when the list itself is still null.
int registryIndex(const char* name)
{
    eArray<eTypeInfo*>* all = eTypeInfo::_RegisteredTypeInfos;
    for (int i = 0; all && i < all->length(); i++)
        if (std::string((*all)[i]->name) == name)
            return i;
    return -1;
}

// Counts the logged play calls whose sample name contains the given text, so a caller need not
// know the folder. The log is shared by the whole program: clear it first, or plays from earlier
// tests are counted too.
int plays(const char* sample)
{
    int n = 0;
    for (const eSoundCall& c : soundCalls)
        if (c.kind == eSoundCall::PLAY && std::string(*c.sample).find(sample) != std::string::npos)
            ++n;
    return n;
}

} // namespace

TEST(Boat, RegisteredManagerFirstAndScriptInterfacesInOrder)
{
    EXPECT_EQ(eWhalePhysics_ClassID, 0x2DF21u);
    EXPECT_EQ(eWhaleManager_ClassID, 0x2DF22u);
    EXPECT_STREQ(eWhalePhysics::_TypeInfo.parent->name, "ePhysics");
    EXPECT_STREQ(eWhaleManager::_TypeInfo.parent->name, "Gadget");
    // Must stay fatal and come first: a missing manager gives -1, which is below any real index
    // and would let the order check below pass.
    ASSERT_GE(registryIndex("eWhaleManager"), 0);
    EXPECT_LT(registryIndex("eWhaleManager"), registryIndex("eWhalePhysics"));

    // The whole script interface is compared as one string, so a changed default, a new entry or a
    // different order fails here. Extend the text in the same position as the declaration.
    EXPECT_EQ(herotest::enumOf(&eWhalePhysics::_TypeInfo),
              "prop maxSpeed float 80; prop dspeed float 1; prop mdspeed float 0.1; prop minSpeed float 40; "
              "prop dirInterpolation float 0.03; prop inertia float 20; prop setOnGround bool 0; "
              "prop maxLeftXTime float 15; prop actorYawStep float 3; prop useAnalog bool 1; "
              "prop prowUpMode bool 0; prop useDummy bool 0; prop forceFrontCollision bool 0; "
              "prop actorRotationYawStep float 0.3; prop skipJumperCollisionCheck bool 0; "
              "prop maxYawVelocity float 4; prop yawVelocityDec float 1; prop yawVelocityInc float 1; "
              "prop maxImpulseTime float 60; msg clearJumper; msg decreaseVelocity eFloat; "
              "msg increasePressure eFloat; status rightContact; status leftContact; event rightContact; "
              "event leftContact; event rightContactOff; event leftContactOff; event endSpline; "
              "status prowCollision; status frontCollision; prop pressureDecrease float 0.05; msg stopEngine; "
              "status moveOnTheWall; msg resetYaw; msg discardRollPitch; msg setAnimRate eFloat");
    EXPECT_EQ(herotest::enumOf(&eWhaleManager::_TypeInfo),
              "prop yawName string \"\"; prop maxYaw float 30; prop maxYawStep float 3; prop maxRoll float 10; "
              "prop maxRollStep float 2; prop maxPitch float 0; prop maxPitchStep float 0; "
              "prop pitchSign float 1; prop rollSign float 1; prop yawSign float 1; "
              "prop collisionRadius float 200; msg setEmiter01 eParticleEmiter; "
              "msg setEmiter02 eParticleEmiter; msg setPropeller ePivot; msg disableYawBoneRotation; "
              "msg enableYawBoneRotation");
}

TEST(BoatDeathTest, ConfigurationErrorsAreFatal)
{
    // Each row holds a callable instead of a finished rig, because the rig has to be built inside
    // the death test's child process, where the exit does not end the test program. The messages
    // are regular expressions, hence the escaped plus and dots.
    const struct {
        const char* what;
        std::function<void()> run;
        const char* message;
    } rows[] = {
        {"no wake node", [] { BoatRig r({}, {.withWake = false}); }, "no \\+killwasser"},
        {"no gravity", [] { BoatRig r({}, {.withGravity = false}); }, "no gravity\\."},
        {"no bone",
         [] { BoatRig r([](BoatRig& r, int) { r.h.setProp(r.manager, "yawName", "helm"); }); },
         "no bone : 'helm'"},
        // Allowed at begin; the first move needs the radius and the wake.
        {"no manager",
         [] {
             BoatRig r({}, {.withManager = false});
             r.frames(1);
         },
         "eWhalePhysics in actor 'hero' needs eWhaleManager"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Passes only if the child ends with code 1 and its error output matches the message; a
        // run that simply returns fails the row.
        EXPECT_EXIT(row.run(), ExitedWithCode(1), row.message);
    }
}

TEST(BoatDeathTest, ManagerWithoutAPadIsFatal)
{
    EXPECT_EXIT(
        {
            physicstest::PhysicsRig rig(true, true, false);
            rig.h.declare(rig.h.ns, &eWhaleManager::_TypeInfo, "manager");
            rig.h.start();
        },
        ExitedWithCode(1), "'eWhaleManager' needs ePadGadget!");
}

TEST(Boat, BeginBindsTheSceneAndCachesTheSamples)
{
    // Cleared before the rig is built, since the samples counted below are created while it
    // starts.
    soundCalls.clear();
    BoatRig r;
    eWhalePhysics& w = *r.w();
    EXPECT_EQ(w._manager.get(), r.mgr());
    EXPECT_TRUE(r.h.actor->flags & 0x10000);
    eNode* ambient = w._ambientEmitter.get();
    ASSERT_NE(ambient, nullptr);
    EXPECT_STREQ(*ambient->getName(), "&SceneAmbSndEmtr");
    EXPECT_EQ(static_cast<eNode*>(r.scene->children[0]), ambient);
    int created = 0;
    for (const eSoundCall& c : soundCalls)
        created += c.kind == eSoundCall::CREATE_SMPL;
    // A lower bound, so further samples created during the start do not break the test.
    EXPECT_GE(created, 2);
    // Restart: cruising at the lowest speed, facing as the actor does.
    EXPECT_EQ(w._currMaxSpeed, 40.0f);
    // A value of -1 means no push is running; a bump from another boat sets it to maxImpulseTime.
    EXPECT_EQ(w._impulseTime, -1.0f);
    // The first frame's throttle loss is scaled by this value, not by that frame's own length:
    // 0.05 * 0.5 = 0.025, as the throttle test expects.
    EXPECT_EQ(w.frameStep, 0.5f);
    EXPECT_NEAR(w.dirYaw, 0.0f, 1e-4f);
    expectNear(r.hist()->velocity, P(0, -80, 0));
}

TEST(Boat, MessagesAndStatuses)
{
    BoatRig r;
    eWhalePhysics& w = *r.w();
    eRef<eFloat> third(new eFloat(0.3f));
    // Three messages give 0.9 and the fourth would give 1.2, so the last one shows the upper limit
    // of 1.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r.handle("increasePressure", third), 1);
    EXPECT_FLOAT_EQ(w._pressure, 1.0f);

    // The result is held between minSpeed 40 and maxSpeed 80: 60 - 5 = 55, 60 - 100 = -40 becomes
    // 40, and 60 + 100 = 160 becomes 80. A negative decrease therefore speeds the boat up, within
    // the limit.
    const struct {
        float speed, decrease, want;
    } velocity[] = {{60, 5, 55}, {60, 100, 40}, {60, -100, 80}};
    for (const auto& row : velocity) {
        w._currMaxSpeed = row.speed;
        // Set again for each row because the message drops the throttle to 0, whichever way the
        // speed goes.
        w._pressure = 0.5f;
        eRef<eFloat> v(new eFloat(row.decrease));
        r.handle("decreaseVelocity", v);
        EXPECT_EQ(w._currMaxSpeed, row.want) << row.decrease;
        EXPECT_EQ(w._pressure, 0.0f);
    }

    testing::internal::CaptureStdout();
    EXPECT_EQ(r.handle("stopEngine"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "stopEnginestopEngine stopEngine stopEngine stopEngine stopEngine stopEngine\n");
    EXPECT_EQ(w._engineGain, 0.0f);

    for (const char* status : {"prowCollision", "onSpline"})
        EXPECT_EQ(w.getStatus(status, nullptr), 0) << status;
    // The contact flags are written directly, without a collision. Leaving the left one unset
    // shows that each side answers from its own flag.
    w._rightContact = w._frontCollision = true;
    EXPECT_TRUE(w.getStatus("rightContact", nullptr));
    EXPECT_FALSE(w.getStatus("leftContact", nullptr));
    EXPECT_TRUE(w.getStatus("frontCollision", nullptr));
}

TEST(Boat, OnlyAnotherActorBumpsTheBoat)
{
    BoatRig r;
    eWhalePhysics& w = *r.w();
    r.h.actor->world.position = P(0, 0, 0);
    eRef<Actor> other(new Actor("other"));
    other->world.position = P(-30, 40, 0);
    eRef<eNode> node(new eNode);
    // Neither a plain node nor a missing sender may push the boat, yet the message still counts as
    // handled and returns 1.
    for (eObject* sender : {static_cast<eObject*>(static_cast<eNode*>(node)), static_cast<eObject*>(nullptr)}) {
        eMsg msg("otherMotorBoatCollision");
        msg.sender = sender;
        EXPECT_EQ(r.handle(msg), 1);
        EXPECT_EQ(w._impulseTime, -1.0f);
    }
    eMsg msg("otherMotorBoatCollision");
    msg.sender = static_cast<Actor*>(other);
    r.handle(msg);
    EXPECT_EQ(w._impulseTime, 60.0f);
    // The push points from the other boat to this one: (0, 0) - (-30, 40) = (30, -40), whose
    // length is 50, giving (0.6, -0.8).
    expectNear(w._impulseDir, P(0.6f, -0.8f, 0));
    // Two boats at one point: no direction to push along.
    other->world.position = P(0, 0, 0);
    // The same message is sent again; only the sender's position has changed. The distance is now
    // 0, and the direction must come out as a zero vector, not as the result of a division by 0.
    r.handle(msg);
    expectNear(w._impulseDir, P(0, 0, 0));
}

TEST(Boat, ThrottleAndSpeed)
{
    // Without analog input the speed climbs by dspeed 1 per frame from the restart's 40: 10 frames
    // give 50, while 60 frames would give 100 and stop at maxSpeed 80. With analog input and no
    // pressure it stays at minSpeed.
    const struct {
        const char* what;
        bool analog;
        float pressure;
        int frames;
        float speed;
    } rows[] = {
        {"no throttle: cruising", true, 0.0f, 20, 40.0f},
        {"no analog: full, by dspeed", false, 0.0f, 10, 50.0f},
        {"no analog: full at most", false, 0.0f, 60, 80.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The property is set in the callback, so that it is in place before the rig starts.
        BoatRig r([&](BoatRig& r, int i) { r.h.setProp(i, "useAnalog", row.analog); });
        r.frames(row.frames);
        EXPECT_NEAR(r.w()->_currMaxSpeed, row.speed, 1e-3f);
    }
    // Full throttle falls by pressureDecrease per time unit of the previous
    // frame (the restart's 0.5, then 1); the speed loses at most mdspeed per
    // time unit.
    BoatRig r;
    eWhalePhysics& w = *r.w();
    w._pressure = 1.0f;
    w._currMaxSpeed = 80.0f;
    r.frames(2);
    EXPECT_NEAR(w._pressure, 1.0f - 0.025f - 0.05f, 1e-5f);
    // Two frames of one time unit each take mdspeed 0.1, so 0.2 in all. The shorter restart step
    // affects the pressure only.
    EXPECT_NEAR(w._currMaxSpeed, 80.0f - 0.2f, 1e-4f);
}

TEST(Boat, SteeringAloneKeepsALittleThrottle)
{
    BoatRig r;
    eWhalePhysics& w = *r.w();
    r.stick(1, 0);
    // The held time grows by 1 per frame and stops at maxLeftXTime 15, so the frames run after
    // this no longer move the target.
    r.frames(15);
    EXPECT_EQ(w._leftXTime, 15.0f);
    // t = 0.1 at the full held time: 40 + 0.1 * 40 is the target.
    r.frames(10);
    // The gap from 40 to 44 closes by at most dspeed 1 per frame; the extra ten frames leave room
    // for it.
    EXPECT_NEAR(w._currMaxSpeed, 44.0f, 1e-3f);
}

TEST(Boat, EngineTargetsFollowTheSpeedAndTheFlight)
{
    // The last two rows share the speed 40 but differ in both targets: in flight the engine no
    // longer takes them from the cruising values.
    const struct {
        const char* what;
        float speed;
        bool airborne;
        float volume, pitch;
    } rows[] = {
        {"full speed", 80.0f, false, 0.88f, 1.34f},
        {"cruising", 40.0f, false, 0.64f, 1.02f},
        {"in the air", 40.0f, true, 0.8f, 2.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The full speed row turns analog input off. With it on and no pressure, the speed would
        // already start falling towards 40 in the one frame run here, and the targets would miss
        // their values.
        BoatRig r([&](BoatRig& r, int i) { r.h.setProp(i, "useAnalog", row.speed < 80.0f); });
        eWhalePhysics& w = *r.w();
        w._currMaxSpeed = row.speed;
        // These gravity parameters make the physics treat the boat as flying; the splash test ends
        // such a flight with setZero.
        if (row.airborne)
            r.grav()->setParams(0.0f, 0.5f, 100.0f);
        r.frames(1);
        EXPECT_NEAR(w._engineVolumeTarget, row.volume, 1e-5f);
        EXPECT_NEAR(w._enginePitchTarget, row.pitch, 1e-5f);
        // One smoothing step from the restart's 0.2 and 0.8.
        EXPECT_NEAR(w._engineVolume, 0.9f * 0.2f + 0.1f * row.volume, 1e-5f);
        EXPECT_NEAR(w._enginePitch, 0.9f * 0.8f + 0.1f * row.pitch, 1e-5f);
    }
}

TEST(Boat, TheSplashPlaysOnceOnLanding)
{
    BoatRig r;
    // Cleared after the rig has started, so the counts below cover only the six frames that
    // follow.
    soundCalls.clear();
    r.grav()->setParams(0.0f, 0.5f, 100.0f);
    r.frames(3);
    EXPECT_EQ(plays("splash"), 0);
    EXPECT_TRUE(r.w()->_loudEngine);
    r.grav()->setZero();
    r.frames(3);
    // Three frames are run after the flight ends, so a splash repeated on every frame on the water
    // would be counted as 3.
    EXPECT_EQ(plays("splash"), 1);
    EXPECT_FALSE(r.w()->_loudEngine);
    // The engine is started by the first update, not at begin, and the change between loud and
    // normal running must not start it again.
    EXPECT_EQ(plays("engine"), 1);
}

TEST(Boat, TheEngineIsDrivenOnceAFrameAndStopsForGood)
{
    const struct {
        const char* what;
        bool stopFirst;
        float volume; // the last global volume asked of the engine
    } rows[] = {
        {"running: 0.15 of the smoothed volume", false, 0.15f * (0.9f * 0.2f + 0.1f * 0.64f)},
        {"stopped before its first update: started silent", true, 0.0f},
    };
    // Running, the expected volume is 0.15 * (0.18 + 0.064) = 0.0366. The pitch is the same in
    // both rows, 0.72 + 0.102 = 0.822, because stopping the engine silences its gain and leaves
    // the pitch alone.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        BoatRig r;
        soundCalls.clear();
        // Keeps the text printed by the stopEngine handler out of the test's output.
        testing::internal::CaptureStdout();
        if (row.stopFirst)
            r.handle("stopEngine");
        testing::internal::GetCapturedStdout();
        r.frames(1);
        int volumes = 0, pitches = 0;
        // Starts at -1 so that a volume never set cannot pass for the silent 0 of the second row.
        float volume = -1.0f, pitch = -1.0f;
        for (const eSoundCall& c : soundCalls) {
            if (c.kind == eSoundCall::SET_GLOBAL_VOLUME) {
                ++volumes;
                volume = c.volume;
            } else if (c.kind == eSoundCall::SET_GLOBAL_PITCH) {
                ++pitches;
                pitch = c.pitch;
            }
        }
        EXPECT_EQ(volumes, 1);
        EXPECT_EQ(pitches, 1);
        EXPECT_NEAR(volume, row.volume, 1e-6f);
        EXPECT_NEAR(pitch, 0.9f * 0.8f + 0.1f * 1.02f, 1e-6f);
    }
}

TEST(Boat, AStoppedSceneMovesNothing)
{
    BoatRig r;
    eWhalePhysics& w = *r.w();
    // Two normal frames first, so the position, velocity and speed compared below come from a boat
    // already under way.
    r.frames(2);
    const ePoint3 at = r.h.actor->local.position;
    const ePoint3 velocity = r.hist()->velocity;
    const float speed = w._currMaxSpeed;
    r.stick(1, 0);
    // Three frames of zero length with the stick held over. The comparisons are exact: nothing may
    // drift, the held time must not grow, and a division by the frame length would show up as a
    // value that is not finite.
    r.frames(3, 0.0f);
    EXPECT_EQ(r.h.actor->local.position, at);
    EXPECT_EQ(r.hist()->velocity, velocity);
    EXPECT_EQ(w._currMaxSpeed, speed);
    EXPECT_EQ(w._leftXTime, 0.0f);
    EXPECT_TRUE(std::isfinite(r.h.actor->local.position.x));
}

TEST(Boat, ZeroDivisorsAreRaisedWithAWarning)
{
    // Capturing starts before the rig is built because the warnings are printed during its start.
    testing::internal::CaptureStdout();
    BoatRig r([](BoatRig& r, int i) {
        r.h.setProp(i, "maxSpeed", 0.0f);
        r.h.setProp(i, "maxLeftXTime", -1.0f);
    });
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("WARNING: eWhalePhysics in actor 'hero': maxSpeed 0 is not above 0"), std::string::npos);
    EXPECT_NE(out.find("WARNING: eWhalePhysics in actor 'hero': maxLeftXTime -1 is not above 0"), std::string::npos);
    // Steering makes the held time count, so the move runs with both corrected divisors in use.
    r.stick(1, 0);
    r.frames(3);
    EXPECT_TRUE(std::isfinite(r.h.actor->local.position.x));
    EXPECT_TRUE(std::isfinite(r.w()->_currMaxSpeed));
}

TEST(BoatManager, BoneAnglesFollowTheStickAtTheirRates)
{
    eTransform* bone = nullptr;
    BoatRig r([&](BoatRig& r, int) {
        // The bone has to exist before the rig starts: a yawName that matches no node is a fatal
        // error at begin.
        bone = new eTransform("helm", r.h.actor);
        bone->local.position = P(1, 2, 3);
        r.h.setProp(r.manager, "yawName", "helm");
    });
    eWhaleManager& m = *r.mgr();
    eExtraRotMultiCtrl* ctrl = m._boneCtrl;
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(static_cast<eCtrl<eSRP>*>(bone->ctrl), static_cast<eCtrl<eSRP>*>(ctrl));
    // No controller before: the bone's own placement is kept.
    EXPECT_EQ(static_cast<eCtrl<eSRP>*>(ctrl->wrapped), nullptr);
    EXPECT_EQ(ctrl->stored.position, P(1, 2, 3));

    r.stick(1, 0);
    // The frame counts add up from row to row: after 1, 5, 10 and 15 updates. Roll moves 2 per
    // update and stops at 10, yaw moves 3 per update and stops at 30 on the negative side, and
    // pitch stays 0 because maxPitch is 0.
    const struct {
        int frames;
        float roll, yaw;
    } rows[] = {{1, 2, -3}, {4, 10, -15}, {5, 10, -30}, {5, 10, -30}};
    for (const auto& row : rows) {
        // The manager is updated directly, so each call is exactly one step of the angles.
        for (int i = 0; i < row.frames; ++i)
            m.update(r.h.actor->getAnimate());
        EXPECT_NEAR(m._boneRoll, row.roll, 1e-4f);
        EXPECT_NEAR(m._boneYaw, row.yaw, 1e-4f);
        EXPECT_EQ(m._bonePitch, 0.0f);
    }
    // The order of the factors matters, as quaternion products do not commute: pitch, then yaw,
    // then roll.
    const eQuat want = m._bonePitchRot * m._boneYawRot * m._boneRollRot;
    EXPECT_EQ(ctrl->target.z, want.z);

    // Frozen, then back to 0 at the same rates once resumed.
    r.handleManager("disableYawBoneRotation");
    r.stick(0, 0);
    m.update(r.h.actor->getAnimate());
    EXPECT_NEAR(m._boneRoll, 10.0f, 1e-4f);
    r.handleManager("enableYawBoneRotation");
    m.update(r.h.actor->getAnimate());
    EXPECT_NEAR(m._boneRoll, 8.0f, 1e-4f);
    EXPECT_NEAR(m._boneYaw, -27.0f, 1e-4f);

    // Restart straightens the bone; without a hero the boat stays put.
    r.h.actor->world.position = P(5, 6, 7);
    m.restart();
    EXPECT_EQ(m._boneRoll, 0.0f);
    EXPECT_EQ(ctrl->target.w, 1.0f);
    EXPECT_EQ(r.h.actor->local.position, P(5, 6, 7));
}

TEST(BoatManager, EffectsAreTakenOnlyFromTheirOwnClass)
{
    BoatRig r;
    eWhaleManager& m = *r.mgr();
    eRef<eParticleEmiter> wake(new eParticleEmiter);
    eRef<ePivot> propeller(new ePivot);
    eRef<eNode> plain(new eNode);

    testing::internal::CaptureStdout();
    // The rows run in order on one manager. Wrong classes and a null payload come first and must
    // warn without being stored; the matching objects follow and must be silent. A rejected
    // message still returns 1.
    const struct {
        const char* message;
        eRefCounter* payload;
        bool warned;
    } rows[] = {
        {"setEmiter01", plain, true}, {"setEmiter02", propeller, true}, {"setPropeller", wake, true},
        {"setEmiter01", nullptr, true}, {"setEmiter01", wake, false},  {"setPropeller", propeller, false},
    };
    std::string seen;
    for (const auto& row : rows) {
        EXPECT_EQ(r.handleManager(row.message, row.payload), 1);
        const std::string out = testing::internal::GetCapturedStdout();
        // Finding the text at position 0 means the output starts with it. Comparing that with the
        // flag also fails a row that warns when it should accept.
        EXPECT_EQ(out.rfind("WARNING: eWhaleManager: \"", 0) == 0, row.warned) << row.message << out;
        // Capturing restarts for each row so that one row's warning is not read as the next one's;
        // the call after the loop closes the last capture.
        testing::internal::CaptureStdout();
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m._emiter01.get(), static_cast<eParticleEmiter*>(wake));
    // This slot was only ever offered a pivot, so it must still be empty.
    EXPECT_EQ(m._emiter02.get(), nullptr);
    EXPECT_EQ(m._propeller.get(), static_cast<ePivot*>(propeller));
    // The wake starts invisible; the motion raises it with the speed.
    EXPECT_EQ(wake->globalCtrl.masterBlend, 0.0f);
    r.frames(1);
    // At the cruising speed of 40 out of 80 the wake stands at half.
    EXPECT_NEAR(wake->globalCtrl.masterBlend, 0.5f, 1e-5f);
    EXPECT_NEAR(propeller->computeRate(), 2.5f, 1e-5f);
}

TEST(BoatManager, ABoneThatIsNotATransformIsNotTurned)
{
    // Unlike a missing bone, which ends the program, a node of the wrong class only gives a
    // warning and the boat still starts.
    testing::internal::CaptureStdout();
    BoatRig r([](BoatRig& r, int) {
        auto* helm = new eNode;
        helm->setName("helm");
        r.h.actor->attachChild(helm, -1);
        r.h.setProp(r.manager, "yawName", "helm");
    });
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "WARNING: eWhaleManager: bone 'helm' is a eNode, not a transform; it is not turned"),
              std::string::npos);
    EXPECT_EQ(r.mgr()->_boneCtrl.get(), nullptr);
    r.stick(1, 0);
    // With no controller made, an update under full stick must neither crash nor build up an
    // angle.
    r.mgr()->update(r.h.actor->getAnimate());
    EXPECT_EQ(r.mgr()->_boneRoll, 0.0f);
}
