// Spring trunks and the launch mode: the flight's plan and path, its arrival
// and hand-over to the airborne motion, the bone put under an exact
// rotation while flying and given back, the trunk's hand-over through the
// power-up gadget, and what happens without a trunk, with a dead one, with
// a degenerate flight or with no time passing.
#include "game/hero/springtrunk.h"

#include "gadgets/LookAtCtrl.h"
#include "game/combat/PowerUp.h"
#include "game/hero/behaviour.h"
#include "hangRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace physicstest;

namespace {

// How many times a message is among those heard.
int times(const std::string& heard, const std::string& name)
{
    // Each search resumes one character past the last hit, so "reachedEnd reachedEnd" gives 2 and
    // a name that was not heard gives 0. A name inside a longer word counts too.
    int n = 0;
    for (size_t at = heard.find(name); at != std::string::npos; at = heard.find(name, at + 1))
        n++;
    return n;
}

// An application whose hero is the given node.
struct HeroApp : eApplication {
    // A plain pointer to a node the test keeps. Set to null, no actor counts as the hero any more.
    eNode* hero = nullptr;
    eNode* getHero() override { return hero; }
};

// A trunk actor in the hero's scene, its gadget declared as "spring".
struct Trunk {
    herotest::ScriptedHero t{"trunk"};
    int spring = -1;

    Trunk(eScene* scene, const ePoint3& at)
    {
        // Both placements are set by hand, so the world one is right before any update has run.
        t.actor->local.position = at;
        t.actor->setWorld(t.actor->local);
        scene->attachChild(t.actor, -1);
        spring = t.declare(t.ns, &eSpringTrunk2::_TypeInfo, "spring");
    }
    // Kept apart from the constructor so that a test can give the gadget its state strings before
    // the script begins.
    void start() { t.start(); }
    eSpringTrunk2* g() { return t.gadget<eSpringTrunk2>(spring); }
};

// A hero with gravity, a power-up gadget, a "root-move" bone and the launch
// mode, standing at the origin, and a trunk at (0, 100, 0).
struct Launch : hangtest::ModeRig<eSpringPhysics2> {
    HeroApp app;
    int powerUps = -1;
    eTransform* bone;
    Trunk trunk;

    // The trunk is built in the scene that the base rig has already made, hence its place in the
    // initialiser list.
    explicit Launch(const ePoint3& trunkAt = ePoint3(0, 100, 0)) : ModeRig(true), trunk(scene, trunkAt)
    {
        app.hero = h.actor;
        // The mode looks this bone up by name when it starts and exits the program without it, so
        // bone and power-up gadget must both exist before start().
        bone = new eTransform("root-move", h.actor);
        powerUps = h.declare(h.ns, &ePowerUpManager::_TypeInfo, "powerUps");
    }
    void start(const ePoint3& destination)
    {
        // Starting the trunk reads its flight from its state, so the destination is written to the
        // members afterwards and replaces what was read.
        trunk.start();
        trunk.g()->destinationX = destination.x;
        trunk.g()->destinationY = destination.y;
        trunk.g()->destinationZ = destination.z;
        startMode();
        scriptedMode();
    }
    ePowerUpManager* pu() { return h.gadget<ePowerUpManager>(powerUps); }
    eGravity* grav() { return h.gadget<eGravity>(gravity); }
    // The hero touches the trunk, then its script starts the flight.
    void flyUp()
    {
        // The touch is what gives the launch its trunk; "startFlyUp" without it does nothing. What
        // was heard up to then is dropped, so later counts begin with the flight.
        eRefMsg touch("touch", h.actor);
        h.actor->send(trunk.t.actor, &touch);
        h.heard();
        h.send("startFlyUp");
    }
    ePoint3 at() const { return h.actor->local.position; }
};

TEST(SpringTrunk, AFlightOf500UnitsTakesAbout991TimeUnitsAndEndsOnTheDestination)
{
    Launch l;
    const ePoint3 D(0, -500, 0);
    l.start(D);
    l.flyUp();
    eSpringPhysics2* m = l.m();
    ASSERT_EQ(m->_master.get(), l.trunk.g());
    // The plan is the distance over the mean of start and end speed: 500 / (100.9 / 2), about
    // 9.91.
    EXPECT_NEAR(m->_flightDuration, 2.0f * 500.0f / 100.9f, 1e-4f);
    EXPECT_FLOAT_EQ(l.grav()->gravity, 0.0f);

    // The speed falls linearly: each step covers less than the one before.
    float lastStep = 1e9f, arrivedAt = -1.0f;
    // A negative arrivedAt means still flying. The 100 updates of 0.5 cover 50 units of time,
    // about five times the plan; a flight that never arrives leaves -1 and fails the lower bound
    // below.
    for (int frame = 0; frame < 100 && arrivedAt < 0; frame++) {
        const ePoint3 before = l.at();
        l.update(0.5f);
        // The arriving update is left out of the step comparison, because it puts the hero on the
        // destination whatever distance remains.
        if (m->_reachedEnd)
            arrivedAt = m->_flightTime;
        else {
            const float step = (l.at() - before).length();
            EXPECT_LT(step, lastStep) << "frame " << frame;
            lastStep = step;
        }
    }
    // Each step moves at the speed of its start, so the flight arrives
    // somewhat ahead of its plan.
    EXPECT_LE(arrivedAt, m->_flightDuration);
    EXPECT_GE(arrivedAt, 7.5f);
    // Compared exactly: arrival has to set the destination itself, as summed steps would only come
    // near it.
    EXPECT_EQ(l.at(), D);
    // Facing along the flight: forward is -y.
    expectNear(forward(l.h.actor->local.rotation), ePoint3(0, -1, 0), 1e-3f);
    EXPECT_EQ(times(l.h.heard(), "reachedEnd"), 1);

    // Until "startFlyDown" the event repeats every frame.
    for (int frame = 0; frame < 3; frame++) {
        // Reading what was heard also empties it, so each count of 1 belongs to this frame alone.
        l.update(0.5f);
        EXPECT_EQ(times(l.h.heard(), "reachedEnd"), 1) << "frame " << frame;
    }
    // The way down lets go of the trunk and switches gravity, 0 during the flight, back on.
    // Gravity starts from the flight's final vertical speed with the sign reversed, so the motion
    // carries on without a jump.
    l.h.send("startFlyDown");
    EXPECT_EQ(m->_master.get(), nullptr);
    EXPECT_FLOAT_EQ(m->setMaxVelocity, 100.0f);
    EXPECT_FLOAT_EQ(l.grav()->initialVelocity, -m->_endVerticalSpeed);
    EXPECT_FLOAT_EQ(l.grav()->gravity, 1.0f);
    EXPECT_FLOAT_EQ(l.grav()->limit, 300.0f);
    l.update(0.5f);
    EXPECT_EQ(times(l.h.heard(), "reachedEnd"), 0);
}

TEST(SpringTrunk, AFlightStraightUpIsVerticalAndKeepsTheFacing)
{
    Launch l(ePoint3(0, 0, 0));
    // A yaw other than the identity, so that a flight resetting the facing would show. A path
    // straight up has no horizontal part to take a new heading from.
    const eQuat facing = eBasePhysics::yawRotation(0.7f);
    l.start(ePoint3(0, 0, 500));
    l.h.actor->local.rotation = facing;
    l.flyUp();
    EXPECT_TRUE(l.m()->getStatus("hasVerticalSpringTrajectory", nullptr));
    for (int frame = 0; frame < 60 && !l.m()->_reachedEnd; frame++) {
        l.update(0.5f);
        expectNear(forward(l.h.actor->local.rotation), forward(facing), 1e-5f);
    }
    EXPECT_TRUE(l.m()->_reachedEnd);
    EXPECT_EQ(l.at(), ePoint3(0, 0, 500));
}

// The bone's animation: a multi-track placement controller whose track 0
// combines a rotation controller, either on the bone itself or wrapped by an
// extra-rotation controller.
struct AnimatedBone {
    eRef<eSRPMultiCtrl> multi{new eSRPMultiCtrl};
    eRef<eSRPCombineCtrl> track0{new eSRPCombineCtrl(nullptr, new eExactRotCtrl, nullptr)};
    // Holds the original rotation controller through the swap, so the test can still compare
    // against it while another stands in its place.
    eRef<eCtrl<eQuat>> own;

    AnimatedBone(eTransform* bone, bool wrapped)
    {
        own = track0->rotationCtrl;
        multi->addTrack(track0);
        // With the wrapper on the bone, the mode has to look through it to reach the track inside.
        if (wrapped)
            bone->ctrl = new eExtraRotMultiCtrl(static_cast<eCtrl<eSRP>*>(multi));
        else
            bone->ctrl = static_cast<eCtrl<eSRP>*>(multi);
    }
};

TEST(SpringTrunk, TheBoneFliesUnderTheExactRotationAndGetsItsOwnBack)
{
    enum Back { END_ALIGNING, RESTART };
    // The controller has the single track 0, so -1 and 3 both miss it: nothing is swapped and the
    // bone keeps its own rotation throughout.
    const struct {
        bool wrapped;
        int track;
        Back back;
    } cases[] = {
        {false, 0, END_ALIGNING}, {true, 0, END_ALIGNING}, {false, 0, RESTART},
        {false, -1, END_ALIGNING}, {false, 3, END_ALIGNING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "wrapped " << c.wrapped << " track " << c.track << " back " << c.back);
        Launch l;
        AnimatedBone anim(l.bone, c.wrapped);
        // Track and controllers must be in place before the start, since the swap happens there
        // and not at "startFlyUp".
        l.h.ns->setAnimTrack(c.track);
        l.start(ePoint3(0, -500, 200));
        eSpringPhysics2* m = l.m();
        const bool swapped = c.track == 0;
        EXPECT_EQ(m->_aligning, swapped);
        eCtrl<eQuat>* expected = swapped ? static_cast<eCtrl<eQuat>*>(m->_alignCtrl) : static_cast<eCtrl<eQuat>*>(anim.own);
        EXPECT_EQ(static_cast<eCtrl<eQuat>*>(anim.track0->rotationCtrl), expected);

        // A fresh controller holds the identity; the flight tilts it.
        EXPECT_EQ(m->_alignCtrl->getValue(7.0f).w, 1.0f);
        l.flyUp();
        l.update(0.5f);
        // The destination lies 200 up, which tilts the flight away from the identity. Times 123
        // and 0 give the same value: the controller holds one rotation and ignores the time asked
        // for.
        const eQuat tilt = m->_alignCtrl->getValue(123.0f);
        EXPECT_NE(tilt.w, 1.0f);
        EXPECT_EQ(m->_alignCtrl->getValue(0.0f).x, tilt.x);

        if (c.back == END_ALIGNING)
            l.h.send("endAligning");
        else
            m->restart();
        EXPECT_FALSE(m->_aligning);
        EXPECT_EQ(static_cast<eCtrl<eQuat>*>(anim.track0->rotationCtrl), static_cast<eCtrl<eQuat>*>(anim.own));
        // Ending the alignment also resets the controller to the identity, while a restart also
        // lets go of the trunk.
        if (c.back == END_ALIGNING)
            EXPECT_EQ(m->_alignCtrl->_value.w, 1.0f);
        else
            EXPECT_EQ(m->_master.get(), nullptr);
    }
}

TEST(SpringTrunk, ADisabledTrunkHandsNothingOverAndOnlyTheHeroHearsMurokOnMe)
{
    Launch l;
    l.start(ePoint3(0, -500, 0));
    eRefMsg touch("touch", l.h.actor);
    l.trunk.g()->_enabled = false;
    // The answer -1 alone proves no refusal, since a step that does hand the trunk over is
    // answered the same way further down. The empty power-up gadget is the proof.
    EXPECT_EQ(l.h.actor->send(l.trunk.g(), &touch), -1);
    EXPECT_EQ(l.pu()->getSpringTrunk(), nullptr);
    EXPECT_EQ(times(l.trunk.t.heard(), "murokOnMe"), 0);

    l.trunk.t.send("setSpringEnabled");
    // Emptied so that the count below holds the coming touch only.
    l.trunk.t.heard();
    l.h.actor->send(l.trunk.t.actor, &touch);
    EXPECT_EQ(l.pu()->getSpringTrunk(), l.trunk.g());
    EXPECT_EQ(times(l.h.heard(), "springTrunk2"), 1);
    EXPECT_EQ(times(l.trunk.t.heard(), "murokOnMe"), 1);

    // Another actor touching gets the trunk handed over, without murokOnMe.
    l.app.hero = nullptr;
    // The same actor touches again, but the application now names no hero, so it counts as any
    // other actor.
    l.h.actor->send(l.trunk.t.actor, &touch);
    EXPECT_EQ(times(l.trunk.t.heard(), "murokOnMe"), 0);
    EXPECT_EQ(times(l.h.heard(), "springTrunk2"), 1);
}

TEST(SpringTrunk, AStepFromANonActorOrAHandOverOfANonTrunkIsIgnoredWithAWarning)
{
    Launch l;
    l.start(ePoint3(0, -500, 0));
    // A plain node, neither actor nor trunk: first it is handed over as if it were a trunk, then
    // it sends the step itself.
    eRef<eNode> stranger(new eNode);
    {
        eRefMsg handOver("on_spring_trunk_2", stranger);
        // Googletest allows one stdout capture at a time, so each is read back before the next
        // begins.
        testing::internal::CaptureStdout();
        l.trunk.t.actor->send(l.pu(), &handOver);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("WARNING: "), std::string::npos);
        EXPECT_EQ(l.pu()->getSpringTrunk(), nullptr);
        EXPECT_EQ(times(l.h.heard(), "springTrunk2"), 0);
    }
    eFloatMsg onto("murok_stepped_onto", 0.0f);
    testing::internal::CaptureStdout();
    EXPECT_EQ(stranger->send(l.trunk.g(), &onto), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("WARNING: "), std::string::npos);
    EXPECT_EQ(l.pu()->getSpringTrunk(), nullptr);

    // The same message from an actor goes through, which shows that the sender was the reason for
    // the refusal.
    EXPECT_EQ(l.h.actor->send(l.trunk.g(), &onto), -1);
    EXPECT_EQ(l.pu()->getSpringTrunk(), l.trunk.g());
    EXPECT_EQ(times(l.trunk.t.heard(), "murokOnMe"), 1);
}

TEST(SpringTrunk, WithoutATrunkTheLaunchDoesNothing)
{
    Launch l;
    l.start(ePoint3(0, 0, 500));
    // The mode still answers the message with 1; a missing trunk is no error.
    EXPECT_EQ(l.h.send("startFlyUp"), 1);
    EXPECT_EQ(l.m()->_master.get(), nullptr);
    EXPECT_FALSE(l.m()->getStatus("hasVerticalSpringTrajectory", nullptr));
    EXPECT_EQ(l.h.send("startFlyDown"), 1);
}

TEST(SpringTrunk, ATrunkThatDiesInFlightEndsTheFlight)
{
    Launch l;
    l.start(ePoint3(0, -500, 0));
    l.flyUp();
    l.update(0.5f);
    // The scene's hold and the rig's own references all have to go before the trunk dies. The
    // mode's _master then reads null by itself, so it does not keep the trunk alive.
    l.trunk.t.actor->detach();
    l.trunk.t.actor = nullptr;
    l.trunk.t.ns = nullptr;
    EXPECT_EQ(l.m()->_master.get(), nullptr);
    EXPECT_FALSE(l.m()->getStatus("hasVerticalSpringTrajectory", nullptr));
    l.update(0.5f);
    EXPECT_EQ(times(l.h.heard(), "reachedEnd"), 0);
}

TEST(SpringTrunk, DegenerateFlightsArriveAtOnce)
{
    // The plan divides by the sum of the speeds: 5 + -5 would give 1000 / 0, and 0 + -1 a duration
    // of -1000. With no length there is no direction either.
    const struct {
        const char* what;
        ePoint3 destination;
        float initial, end;
    } cases[] = {
        {"no length", ePoint3(0, 0, 0), 100.0f, 0.9f},
        {"speeds summing to zero", ePoint3(0, -500, 0), 5.0f, -5.0f},
        {"speeds summing below zero", ePoint3(0, -500, 0), 0.0f, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Launch l;
        l.start(c.destination);
        // Set before the flight starts, because the plan is made from the trunk's values at that
        // moment.
        l.trunk.g()->initialVelocity = c.initial;
        l.trunk.g()->endVelocity = c.end;
        l.flyUp();
        l.update(0.5f);
        EXPECT_TRUE(l.m()->_reachedEnd);
        EXPECT_EQ(l.at(), c.destination);
        // The position can be right while the velocity is not a number, so each component is
        // checked.
        EXPECT_TRUE(std::isfinite(l.hist()->velocity.x) && std::isfinite(l.hist()->velocity.y) &&
                    std::isfinite(l.hist()->velocity.z));
    }
}

TEST(SpringTrunk, AZeroStepMovesNothingAndKeepsTheVelocity)
{
    Launch l;
    l.start(ePoint3(0, -500, 0));
    l.flyUp();
    l.update(0.5f);
    const ePoint3 at = l.at(), v = l.hist()->velocity;
    // Velocity taken as distance over time would be 0 / 0 here, so the last one has to stay.
    l.update(0.0f);
    EXPECT_EQ(l.at(), at);
    EXPECT_EQ(l.hist()->velocity, v);
    l.update(0.5f);
    EXPECT_NE(l.at(), at);
}

TEST(SpringTrunk, TheTrunkReadsItsFlightFromItsStateUnderItsName)
{
    HeroApp app;
    eRef<eScene> scene(new eScene);
    Trunk trunk(scene, ePoint3(0, 0, 0));
    // The strings are filed under the gadget's declared name and must be set before the start,
    // which turns them into numbers.
    trunk.t.setString("spring", "endVelocity", "2.5");
    trunk.t.setString("spring", "initialVelocity", "40");
    trunk.t.setString("spring", "destinationY", "-300");
    trunk.start();
    EXPECT_FLOAT_EQ(trunk.g()->endVelocity, 2.5f);
    EXPECT_FLOAT_EQ(trunk.g()->initialVelocity, 40.0f);
    // Gravity and the X and Z of the destination were not given, so they show their defaults of 1
    // and 0.
    EXPECT_FLOAT_EQ(trunk.g()->gravity, 1.0f);
    EXPECT_EQ(trunk.g()->destination(), ePoint3(0, -300, 0));
}

TEST(SpringTrunkDeath, TheModeNeedsItsBoneAndThePowerUpGadget)
{
    // The statement runs in a child process, so the fatal exit ends only that. The whole rig is
    // built inside it.
    EXPECT_EXIT(
        {
            Launch l;
            l.bone->setName("spine");
            l.start(ePoint3(0, 0, 0));
        },
        testing::ExitedWithCode(1), "no bone 'root-move' in actor 'hero'");
    // The bare rig is used because Launch declares the power-up gadget itself. The bone is
    // supplied so that only the gadget is lacking.
    EXPECT_EXIT(
        {
            hangtest::ModeRig<eSpringPhysics2> r(true);
            new eTransform("root-move", r.h.actor);
            r.startMode();
        },
        testing::ExitedWithCode(1), "ePowerUpManager gadget is needed in actor 'hero' to use eSpringPhysics2");
}

} // namespace
