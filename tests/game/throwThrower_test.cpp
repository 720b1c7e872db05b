// The hero's object thrower: which target the aiming window picks, when the
// release comes and with what power, where the carried object sits after the
// tree update, the offer and target lists, and the messages of the wrong
// class that it ignores.
#include "gadgets/isectGadget.h"
#include "throwRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace throwtest;

namespace throwtest {

E_REGISTER_CLASS(ThrowSpy, 0x7e890001, combattest::MsgSpy, &ThrowSpy::handler)

int ThrowSpy::handler(eObject* self, eMsg* msg)
{
    // A message named "enum" leaves no line in the record, and neither does one whose receiver is
    // not a ThrowSpy.
    if (auto* spy = dynamic_cast<ThrowSpy*>(self); spy && !(msg->name == "enum")) {
        std::string line = *msg->name;
        char text[96];
        // The parameter's class decides the text after the name; a message of none of these three
        // kinds is recorded by its name alone. %g drops trailing zeros, so a power of 2.0f reads
        // "power 2".
        if (msg->instanceOf(&eFloatMsg::_TypeInfo)) {
            std::snprintf(text, sizeof text, " %g", static_cast<eFloatMsg*>(msg)->param);
            line += text;
        } else if (msg->instanceOf(&ePoint3Msg::_TypeInfo)) {
            const ePoint3& p = static_cast<ePoint3Msg*>(msg)->param;
            std::snprintf(text, sizeof text, " (%g %g %g)", p.x, p.y, p.z);
            line += text;
        } else if (eNode* n = refParam<eNode>(msg)) {
            line += " " + std::string(*n->getName());
        }
        spy->heard.push_back(line);
    }
    return -1;
}

} // namespace throwtest

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

// A rotation about z by whole degrees.
eQuat yaw(float degrees)
{
    // eQuat takes its angle in 16-bit units, 65,536 to the full turn, and the factor is 65,536 /
    // 360. For 90 degrees that gives 16,384, a quarter turn.
    return eQuat(ePoint3(0, 0, 1), int(degrees * 182.04444885253906f), true);
}

// A target actor with a flying target gadget, standing at p.
struct Target {
    std::unique_ptr<Thing> t;
    Target(const char* name, const ePoint3& p)
    {
        t = std::make_unique<Thing>(name, "Target", &eFlyingTarget::_TypeInfo, "target");
        t->h.start();
        place(t->h.actor, p);
    }
    eFlyingTarget* g() { return t->g<eFlyingTarget>(); }
};

// A stone that has offered itself to the hero; it only listens.
struct Stone {
    Thing s{"stone", "Stone", nullptr};
    // The offer goes out last, when the actor already stands at p, so the thrower finds it at its
    // final distance. The default place is 50 from the origin, inside the 150 at which an offer
    // lapses.
    Stone(ThrowHero& h, const ePoint3& p = ePoint3(0, -50, 0))
    {
        s.h.start();
        place(s.h.actor, p);
        h.tell("catch_me", s.h.actor);
    }
};

} // namespace

// Targets are listed in the order of the spots, so chosen is an index into both; -1 means no
// target. In the case with a height of 1000 the first target is sqrt(100² + 1000²), about 1005,
// away in 3D, so the one at 500 wins.
TEST(ThrowTarget, TheWindowIsFifteenDegreesEachSideInTheHorizontalPlaneAndTheNearestIn3DWins)
{
    struct Spot {
        float degrees; // from the hero's facing, counter-clockwise seen from above
        float distance, height;
    };
    const struct Case {
        const char* name;
        float heroYaw; // 0 faces -y; 90 faces -x, where the angles wrap
        std::vector<Spot> spots;
        int chosen;
    } cases[] = {
        {"10 degrees", 0, {{10, 400, 0}}, 0},
        {"14.9 degrees", 0, {{14.9f, 400, 0}}, 0},
        {"20 degrees, however near", 0, {{20, 50, 0}}, -1},
        {"-10 degrees", 0, {{-10, 400, 0}}, 0},
        {"across the wrap: a difference of 350", 90, {{10, 400, 0}}, 0},
        {"across the wrap: the other side", 90, {{-10, 400, 0}}, 0},
        {"behind", 0, {{180, 100, 0}}, -1},
        {"above: horizontal window, 3D distance", 0, {{5, 100, 1000}, {0, 500, 0}}, 1},
        {"above and alone", 0, {{0, 10, 3000}}, 0},
        {"nearer outside the window loses to farther inside", 0, {{30, 100, 0}, {2, 900, 0}}, 1},
        {"a tie keeps the earlier", 0, {{5, 300, 0}, {-5, 300, 0}}, 0},
        {"none", 0, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThrowHero h;
        place(h.hero.h.actor, ePoint3(100, 200, 0), yaw(c.heroYaw));
        ePoint3 facing;
        h.hero.h.actor->getWorldSRP().rotation.xform(facing, ePoint3(0, -1, 0));
        if (c.heroYaw == 90) {
            // At a heading of 90 the facing lies on atan2's jump between 180 and -180 degrees,
            // which the two wrap cases need.
            ASSERT_LT(facing.x, -0.99f);
        }
        const float base = std::atan2(facing.y, facing.x);
        std::vector<std::unique_ptr<Target>> targets;
        for (const Spot& s : c.spots) {
            // For a heading of 0, base is -90 degrees; a spot at 10 degrees and 400 units gives a
            // = -80 degrees and a place near (169.5, -193.9).
            const float a = base + s.degrees * kDegrees;
            targets.push_back(std::make_unique<Target>(
                "target", ePoint3(100 + s.distance * std::cos(a), 200 + s.distance * std::sin(a), s.height)));
            targets.back()->g()->aimToMe();
        }
        ASSERT_EQ(h.t()->targets.size(), c.spots.size());
        EXPECT_EQ(h.t()->getNearestTarget(), c.chosen);
        for (size_t i = 0; i < targets.size(); ++i)
            EXPECT_EQ(targets[i]->g()->isCurrentTarget, int(i) == c.chosen) << i;
        ePoint3 aim;
        EXPECT_EQ(h.t()->getBestTargetPos(aim), c.chosen >= 0);
    }
}

TEST(ThrowTarget, FifteenAndThreeHundredFortyFiveThemselvesAreOutside)
{
    // The window is open at both ends: a difference below 15 or above 345 is inside. 350 counts as
    // 10 degrees the other way round.
    const struct {
        float difference;
        bool inside;
    } rows[] = {{0.0f, true},     {14.999f, true}, {15.0f, false}, {180.0f, false},
                {345.0f, false}, {345.001f, true}, {350.0f, true}};
    for (const auto& r : rows)
        EXPECT_EQ(eObjectThrower::inAimWindow(r.difference), r.inside) << r.difference;
}

TEST(ThrowRelease, WaitsForStartFrameAndCarriesThePowerAndTheAimPoint)
{
    // startFrame 5 and "throw" at elapsed 2: the release comes at elapsed 5.
    ThrowHero h;
    h.t()->startFrame = 5.0f;
    Stone stone(h);
    Target near("near", ePoint3(0, -400, 30));
    near.g()->aimToMe();
    h.tell("takeObjectNow");
    EXPECT_EQ(stone.s.said(), "start_carrying reka");
    // Each frame advances the elapsed time by 1: "throw" arrives at 2, the next two frames reach
    // 4, one short of startFrame, and the single frame after them reaches 5.
    h.frames(2);
    h.tell("throw");
    h.frames(2);
    // Reading the record at the pick-up emptied it, so the empty string says that nothing has
    // reached the stone since.
    EXPECT_EQ(stone.s.said(), "");
    EXPECT_TRUE(h.t()->getStatus("isCarryingThrowable", nullptr));
    h.frames(1);
    // The power stays at 0.5 because "startAim" was not sent, and the aim point is the near
    // target's place. The order matters: the stone has its placement, power and aim before
    // start_fly.
    EXPECT_EQ(stone.s.said(), "hero_pos_rot hero, power 0.5, target_pos (0 -400 30), start_fly");
    EXPECT_FALSE(h.t()->held);
    EXPECT_FALSE(h.t()->carrying);
    EXPECT_FALSE(h.t()->throwRequested);
    EXPECT_TRUE(near.g()->isCurrentTarget);
}

TEST(ThrowRelease, PowerIsHalfPlusTheAimTimeOverSetMaxTimeUnclamped)
{
    // setMaxTime is 2 by default, so 3 aim frames give 0.5 + 3 / 2 = 2, past the 1.5 that a full
    // aim time yields.
    const struct {
        int aimFrames;
        const char* power;
    } rows[] = {{0, "power 0.5"}, {2, "power 1.5"}, {3, "power 2"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.aimFrames);
        ThrowHero h;
        Stone stone(h);
        h.tell("takeObjectNow");
        if (r.aimFrames) {
            h.tell("startAim");
            h.frames(r.aimFrames);
        }
        h.tell("throw");
        // This frame performs the release but adds nothing to the aim time: two aim frames still
        // give 0.5 + 2 / 2 = 1.5.
        h.frames(1);
        const std::string said = stone.s.said();
        EXPECT_NE(said.find(r.power), std::string::npos) << said;
        // No target in the window: no aim point.
        EXPECT_EQ(said.find("target_pos"), std::string::npos) << said;
    }
}

TEST(ThrowRelease, ThrowWithoutCarryingSendsNothing)
{
    ThrowHero h;
    Stone stone(h);
    h.tell("throw");
    h.frames(3);
    EXPECT_EQ(stone.s.said(), "");
    EXPECT_TRUE(h.t()->held);
    // A later pick-up cancels the pending request.
    h.tell("takeObjectNow");
    // startFrame is 0 by default, so a request left over from before the pick-up would throw the
    // stone within these frames.
    h.frames(3);
    EXPECT_EQ(stone.s.said(), "start_carrying reka");
}

TEST(ThrowRelease, TimeOutEveryFrameFromSetMaxTime)
{
    ThrowHero h;
    Stone stone(h);
    h.tell("takeObjectNow");
    h.tell("startAim");
    // Read and discarded: this empties the hero's record, so the loop sees just the messages of
    // its own frames.
    h.hero.said();
    std::vector<int> frames;
    for (int i = 1; i <= 4; ++i) {
        h.frames(1);
        // With setMaxTime at 2, frame 1 is too early and frame 2 reaches the limit; the event then
        // repeats in each later frame while the aim goes on.
        if (h.hero.said().find("timeOut") != std::string::npos)
            frames.push_back(i);
    }
    EXPECT_EQ(frames, (std::vector<int>{2, 3, 4}));
}

TEST(ThrowRelease, TheCarriedObjectSitsAtTheHandAfterTheTreeUpdate)
{
    ThrowHero h;
    Stone stone(h);
    h.tell("takeObjectNow");
    for (float x : {0.0f, 100.0f, 250.0f}) {
        // The arm moves; the tree update carries the hand along, and only
        // then is the stone placed.
        h.arm->local.position = ePoint3(x, 0, 0);
        // A step of zero time is enough, since the placement follows from the tree update. With
        // the arm at 100 the hand, 10 further along x, is at 110, and so is the stone.
        h.scene()->update(0.0f, 0.0f);
        EXPECT_FLOAT_EQ(h.hand->getWorldSRP().position.x, x + 10.0f);
        EXPECT_FLOAT_EQ(stone.s.h.actor->local.position.x, x + 10.0f);
        EXPECT_FLOAT_EQ(stone.s.h.actor->local.position.z, 50.0f);
    }
}

TEST(ThrowOffer, TheFirstOfferIsKeptUntilTheHeroIs150Away)
{
    ThrowHero h;
    Stone first(h);
    // This offer comes while the first stone is held and is dropped, not queued, which is why the
    // second stone has to offer itself again further down.
    Stone second(h, ePoint3(0, -60, 0));
    EXPECT_EQ(h.t()->held.get(), first.s.h.actor.operator->());
    EXPECT_TRUE(h.t()->getStatus("objectInRange", nullptr));
    place(first.s.h.actor, ePoint3(0, -150, 0));
    // The status turns false at once, at a distance of exactly 150; the test runs a frame before
    // it expects held to be empty.
    EXPECT_FALSE(h.t()->getStatus("objectInRange", nullptr));
    h.frames(1);
    EXPECT_FALSE(h.t()->held);
    h.tell("catch_me", second.s.h.actor);
    EXPECT_EQ(h.t()->held.get(), second.s.h.actor.operator->());
}

TEST(ThrowOffer, AnObjectOrTargetThatDiesIsSkipped)
{
    ThrowHero h;
    {
        Stone stone(h);
        h.tell("takeObjectNow");
        Target gone("gone", ePoint3(0, -400, 0));
        gone.g()->aimToMe();
        ASSERT_EQ(h.t()->targets.size(), 1u);
        // The target's end withdraws it.
        gone.t->h.actor->end();
        EXPECT_EQ(h.t()->targets.size(), 0u);
        Target dies("dies", ePoint3(0, -400, 0));
        dies.g()->aimToMe();
        // The request is still pending when the scope closes, so the frames below meet a release
        // with neither stone nor target.
        h.tell("throw");
    }
    // The stone and the target are gone while held and listed.
    h.frames(2);
    h.scene()->update(0.0f, 0.0f);
    EXPECT_EQ(h.t()->getNearestTarget(), -1);
    EXPECT_FALSE(h.t()->carrying);
}

TEST(ThrowOffer, TargetsRegisterOnceAndLeaveBySwappingWithTheLast)
{
    ThrowHero h;
    Target a("a", ePoint3(0, -100, 0)), b("b", ePoint3(0, -200, 0)), c("c", ePoint3(0, -300, 0));
    for (Target* t : {&a, &b, &a, &c})
        t->g()->aimToMe();
    // The second offer of a adds nothing, so the list is a, b, c. Withdrawing a moves the last
    // entry, c, into its slot and leaves c, b; the order of offers is not kept.
    ASSERT_EQ(h.t()->targets.size(), 3u);
    a.g()->setDisabled();
    ASSERT_EQ(h.t()->targets.size(), 2u);
    EXPECT_EQ(h.t()->targets[0].get(), c.g());
    EXPECT_EQ(h.t()->targets[1].get(), b.g());
    a.g()->setDisabled();
    EXPECT_EQ(h.t()->targets.size(), 2u);
}

TEST(ThrowOffer, MessagesOfTheWrongClassAreIgnoredWithAWarning)
{
    ThrowHero h;
    Stone stone(h);
    eRef<eFloat> number(new eFloat(1.0f));
    for (const char* name : {"aim_to_me", "disable_target", "catch_me"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStdout();
        // A stone is no flying target; a number is not an actor.
        EXPECT_EQ(h.tell(name, std::string(name) == "catch_me" ? static_cast<eRefCounter*>(number)
                                                               : static_cast<eRefCounter*>(stone.s.h.actor)),
                  -1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("WARNING: ", 0), 0u) << out;
    }
    EXPECT_TRUE(h.t()->targets.empty());
    EXPECT_EQ(h.t()->held.get(), stone.s.h.actor.operator->());
}

TEST(ThrowThrower, TheCallbackIsRegisteredOnceAndLeavesAtEndAndDeath)
{
    auto count = [](eScene* s, ePostUpdateCallback* c) {
        int n = 0;
        for (int i = 0; i < s->postUpdateCallbacks.count; ++i)
            n += s->postUpdateCallbacks[i] == c;
        return n;
    };
    ThrowHero h;
    eObjectThrower* t = h.t();
    EXPECT_EQ(count(h.scene(), t), 1);
    t->begin(h.hero.h.actor, nullptr);
    EXPECT_EQ(count(h.scene(), t), 1);
    t->end(h.hero.h.actor, nullptr);
    EXPECT_EQ(count(h.scene(), t), 0);
    // Begun again, then destroyed without its end.
    {
        // The ref is the sole owner, so the thrower is destroyed at the closing brace and its
        // destructor has to take it off the scene's list. An entry left behind would make the last
        // update call into a destroyed object.
        eRef<eObjectThrower> alone(new eObjectThrower);
        alone->begin(h.hero.h.actor, nullptr);
        EXPECT_EQ(count(h.scene(), alone), 1);
    }
    EXPECT_EQ(h.scene()->postUpdateCallbacks.count, 0);
    h.scene()->update(0.0f, 0.0f);
}

TEST(ThrowThrowerDeathTest, AHandThatIsNotThereIsFatal)
{
    // The statement runs in a child process, since the missing node ends the program with code 1.
    // The hero is started by hand so that handName is set before the look-up.
    EXPECT_EXIT(
        {
            ThrowHero h(false);
            h.hero.h.setString("thrower", "handName", "hand_r");
            h.hero.h.start();
        },
        testing::ExitedWithCode(1), "hero: no hand node named: 'hand_r'");
}

// Each description is compared as a whole string, so the order of entries, their kinds and their
// defaults all count. The release tests above rely on the defaults 2 for setMaxTime and 0 for
// startFrame.
TEST(ThrowVocabulary, EachClassPublishesWhatScriptsUseInOrder)
{
    // Names and constants aside.
    EXPECT_EQ(herotest::enumOf(&eObjectThrower::_TypeInfo),
              "event timeOut; prop setMaxTime float 2; prop startFrame float 0; stext thrower.handName; "
              "status isCarryingThrowable; status objectInRange; msg takeObjectNow; msg startAim; msg throw; "
              "msg setPowerBar ePowerBar; msg detachObject");
    EXPECT_EQ(herotest::enumOf(&eFlyingTarget::_TypeInfo),
              "msg aimToMe; msg setDisabled; text xOffset; text yOffset; text zOffset; text useRotation; "
              "status heroInside eFloat; status isCurrentTarget");
    EXPECT_EQ(herotest::enumOf(&eFlyingObjectCtrl::_TypeInfo),
              "text gravity; text bouncing; text velocity; text velocityDump; text bounceDump; text respawnTime; "
              "event thrown; event caught; event reincarnate; event intoWaterFall; msg beginFallingDown; "
              "msg endFallingDown; msg forceDie; event ground; event worldContact");
    EXPECT_EQ(herotest::enumOf(&eSphereIsectGadget::_TypeInfo),
              "prop sphereName string \"<none>\"; msg isectAll; msg setSphere eSphNode");
    EXPECT_EQ(herotest::enumOf(&eCylinderIsectGadget::_TypeInfo),
              "prop cylinderName string \"<none>\"; msg isectAll; msg setCylinder eCylNode");
}
