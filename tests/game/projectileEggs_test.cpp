// The hero's multi-target thrower with its egg targets: the view cones, the
// searches, the removal of targets, the target's own marks and ends, the
// sight and the delayed throw, and the two egg pool classes.
#include "collision/CollisionMgr.h"
#include "core/Application.h"
#include "core/Cloner.h"
#include "game/combat/eggFactory.h"
#include "game/combat/flyingEgg.h"
#include "heroScript.h"
#include "projectileEgg.h"
#include "render/Observer.h"
#include "scene/Factory.h"
#include "scene/Group.h"
#include "scene/Pivot.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "scene/sceneActions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

const eQuat kIdentity(0, 0, 0, 1);

// Sets the local and the world placement together, because the target actors of these tests hang
// in no scene that would work out the world one. Searches and aims can then be checked straight
// away.
void place(Actor* actor, const ePoint3& at)
{
    actor->local = eSRP(kIdentity, at, 1.0f);
    actor->setWorld(actor->local);
}

// One update of every gadget given, with step dt.
void step(std::initializer_list<Gadget*> gadgets, float dt)
{
    // The animate object carries just the step. The gadgets run in the order listed, without a
    // scene update, so callbacks that belong to the scene do not run here.
    eAnimate anim;
    anim.lastStep = dt;
    for (Gadget* g : gadgets)
        g->update(&anim);
}

// What an egg of these tests heard: a flying egg, then an ear.
std::string eggHeard(Actor* egg)
{
    // Gadget 0 is the flight that flightOf reads, so the ear is asked for at index 1. Tests also
    // call this and drop the result, to empty the record before the step they want to check.
    return projtest::heard(egg, 1);
}

// Gives null when gadget 0 is of another class, since the cast is checked at run time.
eFlyingEgg* flightOf(Actor* egg)
{
    return dynamic_cast<eFlyingEgg*>(static_cast<Gadget*>(egg->gadgets[0]));
}

// The hero "$hero" at the origin facing -y, with a pool of flying eggs and a
// thrower whose link bone is "hand", in a current scene of its own. A test
// may add properties before the start.
struct Hero {
    // Declared before the scripted hero, so it is destroyed after it: the thrower's actor goes
    // while this reference to the scene still holds.
    eRef<eScene> scene{new eScene};
    herotest::ScriptedHero h{"$hero"};
    int factory = -1, thrower = -1;

    // The order matters: the scene is made current first, the bone is hung before the start that
    // looks it up by name, and the factory is declared before the thrower that needs it. The
    // callback runs last before the start, so it can override what was set above. With withLink
    // false the link bone stays unnamed, which ends the process at the start.
    explicit Hero(const std::function<void(Hero&)>& more = {}, bool withLink = true)
    {
        scene->setAsCurrent();
        projtest::cacheEgg("throwerTestEgg.ar", "egg", &eFlyingEgg::_TypeInfo);
        h.actor->attachChild(new ePivot("hand", nullptr), -1);
        factory = h.declare(h.ns, &eEggsFactory::_TypeInfo, "eggs");
        h.setString("eggs", "meshName", "throwerTestEgg.ar");
        thrower = h.declare(h.ns, &eMultiTargetThrower::_TypeInfo, "thrower");
        if (withLink)
            h.setString("thrower", "linkBoneName", "hand");
        if (more)
            more(*this);
        scene->attachChild(h.actor, -1);
        h.start();
    }
    // Looks the gadget up by the index that declare returned, so it is meant for use after the
    // constructor has filled in that index.
    eMultiTargetThrower* t() { return h.gadget<eMultiTargetThrower>(thrower); }
};

// An actor with an egg target at a place, enabled.
struct Target {
    herotest::ScriptedHero h{"target"};
    int target = -1;

    // Build it after the Hero, whose thrower keeps the list of targets. Targets enter that list in
    // the order they are built, which gives them their indexes and decides ties. With enable false
    // the "setEnabled" message is not sent.
    explicit Target(const ePoint3& at, bool enable = true)
    {
        target = h.declare(h.ns, &eEggTarget::_TypeInfo, "target");
        h.start();
        place(h.actor, at);
        if (enable)
            h.send("setEnabled");
    }
    eEggTarget* g() { return h.gadget<eEggTarget>(target); }
};

// The application's observer, looking along its rotation of (0, 0, -1).
struct Camera {
    eApplication app;
    eRef<eObserver> observer{new eObserver};

    // The observer stands at the origin, where the hero is too, so the camera's cone and the
    // facing cone differ in direction but not in their starting point.
    explicit Camera(const eQuat& rotation)
    {
        observer->setWorld(eSRP(rotation, ePoint3(0, 0, 0), 1.0f));
        app.setObserver(observer);
    }
    // Runs before the members are destroyed, so the application has let go of the observer by the
    // time the reference to it is dropped.
    ~Camera() { app.setObserver(nullptr); }
};

// A quarter turn about y: the camera looks along +x.
const eQuat kLookEast(ePoint3(0, 1, 0), 16384, true);

} // namespace

// The limits come from the thrower's defaults, 32 degrees to either side in yaw and 40 in pitch.
// Yaw 31 is in and 33 is out; pitch 51 is 39 away from 90 and in, 49 is 41 away and out.
TEST(ProjectileCone, MembershipWrapsTheYawAndLimitsThePitch)
{
    Hero hero;
    eMultiTargetThrower* t = hero.t();
    const float rad = 3.14159265f / 180.0f;
    // A point at yaw a and pitch p (degrees), 100 away.
    auto at = [&](float a, float p) {
        // Pitch is measured down from +z, so 90 is level and smaller values point upwards. Yaw 0
        // with pitch 90 gives (100, 0, 0).
        return ePoint3(100 * std::sin(p * rad) * std::cos(a * rad), 100 * std::sin(p * rad) * std::sin(a * rad),
                       100 * std::cos(p * rad));
    };
    // The second wrapping row is the near miss: from 175 to -150 the plain difference is 325,
    // short of the 328 needed, because the directions really lie 35 degrees apart.
    const struct {
        float coneYaw, conePitch, yaw, pitch;
        bool in;
    } rows[] = {
        {0, 90, 0, 90, true},
        {0, 90, 31, 90, true},
        {0, 90, 33, 90, false},
        {0, 90, -31, 90, true},
        // From 175 to -175 the difference is 350, beyond 360 - 32.
        {175, 90, -175, 90, true},
        {175, 90, -150, 90, false},
        {0, 90, 0, 51, true},
        {0, 90, 0, 49, false},
        {0, 90, 0, 129, true},
        {0, 90, 0, 131, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.coneYaw) + " " + std::to_string(r.yaw) + " " + std::to_string(r.pitch));
        const eMultiTargetThrower::Cone cone{ePoint3(0, 0, 0), r.coneYaw, r.conePitch};
        EXPECT_EQ(t->isInCone(cone, at(r.yaw, r.pitch)), r.in);
    }

    // The facing cone of the hero turned by nothing looks along -y.
    t->setCameraCone(false);
    // With the camera cone off, the cone comes from the hero's own facing. The direction (0, -1,
    // 0) has a yaw of -90 and, being level, a pitch of 90.
    const eMultiTargetThrower::Cone facing = t->computeConeData();
    EXPECT_NEAR(facing.yaw, -90.0f, 1e-4f);
    EXPECT_NEAR(facing.pitch, 90.0f, 1e-4f);
}

TEST(ProjectileSearch, TheAutomaticSearchTakesTheNearestInTheFacingConeWithinReach)
{
    // With a reach of 1000 both targets ahead qualify and the nearer wins; 600 leaves the one at
    // 500; 400 leaves neither. The target behind, at 300, is within reach in all three rows, so
    // the null of the last row shows that the cone alone keeps it out.
    const struct {
        float reach;
        int picked; // index into the targets below, -1 for none
    } rows[] = {{1000, 1}, {600, 1}, {400, -1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.reach);
        Hero hero;
        // Set after the start and still effective, because the search reads the distance when it
        // is called.
        hero.t()->minAutoTargetDistance = r.reach;
        // Behind him (nearest of all), then ahead at 500 and 800.
        Target behind(ePoint3(0, 300, 0)), near(ePoint3(0, -500, 0)), far(ePoint3(0, -800, 0));
        Target* targets[] = {&behind, &near, &far};
        EXPECT_EQ(hero.t()->getBestTarget(), r.picked < 0 ? nullptr : targets[r.picked]->g());
        // The automatic search leaves the thrower on the facing cone; it is the cycling by
        // "getNextTarget" that can turn to the camera's.
        EXPECT_FALSE(hero.t()->usesCameraCone());
    }
}

TEST(ProjectileSearch, TheFirstOfEqualsWinsAndDisabledOrMarkedTargetsAreSkipped)
{
    Hero hero;
    // Left and right are both about 510 away and about 11 degrees off the facing, so neither
    // distance nor cone separates them. Left wins by having been registered first, which means a
    // later target must be strictly nearer to replace it.
    Target left(ePoint3(-100, -500, 0)), right(ePoint3(100, -500, 0)), farther(ePoint3(0, -900, 0));
    EXPECT_EQ(hero.t()->getBestTarget(), left.g());

    // A disabled actor is passed over; so is a target marked current.
    left.h.actor->flags &= ~NODE_ENABLED;
    EXPECT_EQ(hero.t()->getBestTarget(), right.g());
    // This sets the mark on the target itself and does not go through the thrower, which shows
    // that the search reads the targets' marks and not just its own current index.
    right.g()->setAsCurrentTarget(true);
    EXPECT_EQ(hero.t()->getBestTarget(), farther.g());
    // Passing over a marked target must leave its mark alone, or cycling would return to it too
    // early.
    EXPECT_TRUE(right.g()->isCurrentTarget());
}

// The camera looks along +x and the hero faces -y, a quarter turn apart, so no target here lies in
// both cones. Which cone a pick came from can therefore be told from the target.
TEST(ProjectileSearch, CyclingLooksThroughTheCameraFirstThenTheFacing)
{
    Camera camera(kLookEast);
    Hero hero;
    // East in the camera's view, and nearer ones ahead of the hero.
    Target east(ePoint3(600, 0, 0)), ahead(ePoint3(0, -300, 0)), ahead2(ePoint3(0, -400, 0));
    // Empties what the script has heard so far, so that the comparisons below see just the
    // messages caused by cycling.
    hero.h.heard();

    hero.h.send("getNextTarget");
    // East wins at 600 although others stand at 300 and 400: distance is compared within one cone,
    // and the camera's cone is tried first.
    EXPECT_EQ(hero.t()->getCurrentTarget(), east.g());
    EXPECT_TRUE(hero.t()->usesCameraCone());
    EXPECT_EQ(hero.h.heard(), "strafe_center");
    // The camera cone has no other: the hero's facing gives the next, and
    // the one after, while the earlier marks last.
    hero.h.send("getNextTarget");
    EXPECT_EQ(hero.t()->getCurrentTarget(), ahead.g());
    // The flag follows the cone that gave the last pick, so it drops as soon as the search falls
    // back to the facing.
    EXPECT_FALSE(hero.t()->usesCameraCone());
    hero.h.send("getNextTarget");
    EXPECT_EQ(hero.t()->getCurrentTarget(), ahead2.g());
    // Every one marked: none, and the strafe centre is cleared.
    hero.h.send("getNextTarget");
    EXPECT_EQ(hero.t()->getCurrentTarget(), nullptr);
    // One message for each of the three calls since the last check, the one that found nothing
    // included.
    EXPECT_EQ(hero.h.heard(), "strafe_center strafe_center strafe_center");

    // Marks lapse after maxCurrentTime: the cycle starts again.
    step({east.g(), ahead.g(), ahead2.g()}, 5.0f);
    hero.h.send("getNextTarget");
    // Stepping the targets alone is enough, since the time of a mark runs on the target. With the
    // marks gone the camera's cone is tried first again and gives east.
    EXPECT_EQ(hero.t()->getCurrentTarget(), east.g());
}

// A removal moves the last target into the gap. Take out index 0 of three and target 2 moves to 0,
// so a current index of 2 must become 0; take out index 1 and it must become 1. An index left at 2
// would point past the two that remain.
TEST(ProjectileRemoval, TheCurrentTargetStaysTheSameAfterTheSwap)
{
    // Targets 0, 1, 2; the nearest, 2, becomes current.
    const struct {
        int removed;
        int indexAfter;
    } rows[] = {{0, 0}, {1, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.removed);
        Hero hero;
        Target t0(ePoint3(0, -900, 0)), t1(ePoint3(0, -800, 0)), t2(ePoint3(0, -300, 0));
        Target* all[] = {&t0, &t1, &t2};
        hero.h.send("getNextTarget");
        // Stops the row if the setup is off: the index after the removal means nothing unless the
        // current target starts out last.
        ASSERT_EQ(hero.t()->getCurrentIndex(), 2);
        hero.h.heard();

        all[r.removed]->h.send("setDisabled");
        EXPECT_EQ(hero.t()->getCurrentTarget(), t2.g());
        EXPECT_EQ(hero.t()->getCurrentIndex(), r.indexAfter);
        EXPECT_EQ(hero.t()->targetCount(), 2);
        // The hero is still locked on the same target, so the script must hear nothing of the
        // move.
        EXPECT_EQ(hero.h.heard(), "");
    }

    // The current one at 0 stays where it is when another goes.
    Hero hero;
    Target t0(ePoint3(0, -300, 0)), t1(ePoint3(0, -800, 0)), t2(ePoint3(0, -900, 0));
    hero.h.send("getNextTarget");
    ASSERT_EQ(hero.t()->getCurrentIndex(), 0);
    t1.h.send("setDisabled");
    EXPECT_EQ(hero.t()->getCurrentIndex(), 0);
    EXPECT_EQ(hero.t()->getCurrentTarget(), t0.g());
    // The last target, formerly at 2, now fills the gap at 1, while the current index was not
    // involved and needs no change.
    EXPECT_EQ(hero.t()->getTarget(1), t2.g());
}

TEST(ProjectileRemoval, RemovingTheCurrentTargetPicksAnotherAndSaysSo)
{
    Hero hero;
    Target near(ePoint3(0, -300, 0)), far(ePoint3(0, -800, 0));
    hero.h.send("getNextTarget");
    ASSERT_EQ(hero.t()->getCurrentTarget(), near.g());
    hero.h.heard();

    near.h.send("setDisabled");
    EXPECT_FALSE(near.g()->isCurrentTarget());
    EXPECT_EQ(hero.t()->getCurrentTarget(), far.g());
    // Dropping a target sends one "strafe_center" and picking one sends another, as the single
    // calls in these tests show. The event comes after both, when the new target is already
    // current.
    EXPECT_EQ(hero.h.heard(), "strafe_center strafe_center newTargetAcquired");

    // "discardTarget" drops it without a new pick.
    EXPECT_EQ(hero.h.send("discardTarget"), 1);
    EXPECT_EQ(hero.t()->getCurrentTarget(), nullptr);
    EXPECT_FALSE(far.g()->isCurrentTarget());
    EXPECT_EQ(hero.h.heard(), "strafe_center");
}

TEST(ProjectileTarget, ATargetLeavesItsThrowerWhenItEndsOrDies)
{
    Hero hero;
    Target ends(ePoint3(0, -300, 0));
    // Held by pointer so that the test can destroy it midway, while the other two live on to the
    // end.
    auto dies = std::make_unique<Target>(ePoint3(0, -200, 0));
    Target stays(ePoint3(0, -800, 0));
    ASSERT_EQ(hero.t()->targetCount(), 3);

    // Ending is the orderly way out; the target leaves the list although its object still exists.
    ends.h.actor->end();
    EXPECT_EQ(hero.t()->targetCount(), 2);

    // The current one dies: the thrower moves on and never reads it again.
    hero.h.send("getNextTarget");
    ASSERT_EQ(hero.t()->getCurrentTarget(), dies->g());
    hero.h.heard();
    // Destroys the actor without an end first, so leaving the list must also work from
    // destruction. It was the nearest, at 200, and hence the current one.
    dies.reset();
    EXPECT_EQ(hero.t()->targetCount(), 1);
    EXPECT_EQ(hero.t()->getCurrentTarget(), stays.g());
    EXPECT_EQ(hero.h.heard(), "strafe_center strafe_center newTargetAcquired");
    // The update after the scene's works from the current target, so it would touch the dead one
    // had the thrower kept it.
    hero.t()->postUpdate();
    // Null although one target is left: that one is current, and the search skips marked targets.
    EXPECT_EQ(hero.t()->getBestTarget(), nullptr);
}

TEST(ProjectileTarget, MarksStatusesInvisibilityAndRestart)
{
    Hero hero;
    Target target(ePoint3(0, -300, 0));
    eEggTarget* g = target.g();
    EXPECT_FLOAT_EQ(g->maxCurrentTime, 5.0f);

    // The current mark lapses by itself after maxCurrentTime.
    g->setAsCurrentTarget(true);
    EXPECT_EQ(g->getStatus("isCurrentTarget", nullptr), 1);
    // Two steps of 2.5 add up to exactly 5. The mark holds after the first and is gone after the
    // second, so reaching the limit is enough to end it.
    step({g}, 2.5f);
    EXPECT_TRUE(g->isCurrentTarget());
    step({g}, 2.5f);
    EXPECT_FALSE(g->isCurrentTarget());

    g->setAsEggTarget(true);
    EXPECT_EQ(g->getStatus("isEggTarget", nullptr), 1);
    // The mark was set by hand and no egg was thrown, so being an egg target does not imply that
    // there is a bullet.
    EXPECT_EQ(g->getBullet(), nullptr);

    EXPECT_EQ(target.h.send("setInvisible"), 1);
    EXPECT_FALSE(target.h.actor->flags & NODE_VISIBLE);
    EXPECT_EQ(target.h.actor->noCollisionFlags, 0x00FF);
    // Puts in a value other than the one "setInvisible" set, to show that restart writes zero
    // whatever it finds, and does not merely undo the earlier change.
    target.h.actor->setNoCollisionFlags(0x20);
    g->restart();
    EXPECT_TRUE(target.h.actor->flags & NODE_VISIBLE);
    EXPECT_EQ(target.h.actor->noCollisionFlags, 0);
    EXPECT_FALSE(g->isEggTarget());
    // Restart also leaves the target out of the thrower's list.
    EXPECT_EQ(hero.t()->targetCount(), 0);
}

TEST(ProjectileTarget, ABoneGivesTheAimPointWhateverTheOffset)
{
    Hero hero;
    herotest::ScriptedHero h("boned");
    auto* head = new eTransform("head", h.actor);
    const int i = h.declare(h.ns, &eEggTarget::_TypeInfo, "target");
    // The bone name is declared as a property and the offset as a text entry, hence the two
    // different setters.
    h.setProp(i, "boneName", "head");
    h.setString("target", "zOffset", "60");
    h.start();
    // Moved after the start, so the aim point must be read from the bone at the call. The z stays
    // 7; an added offset would make it 67.
    head->setWorld(eSRP(kIdentity, ePoint3(5, 6, 7), 1.0f));
    const ePoint3 aim = h.gadget<eEggTarget>(i)->getTargetPos();
    EXPECT_EQ(aim.x, 5.0f);
    EXPECT_EQ(aim.y, 6.0f);
    EXPECT_EQ(aim.z, 7.0f);
}

TEST(ProjectileTargetDeathTest, ABoneNameThatNamesNothingIsFatal)
{
    herotest::ScriptedHero h("boned");
    const int i = h.declare(h.ns, &eEggTarget::_TypeInfo, "target");
    h.setProp(i, "boneName", "nose");
    // The start runs in a child process, so the exit does not take the test program with it, and
    // the message is matched against what the child wrote to its error output.
    EXPECT_EXIT(h.start(), testing::ExitedWithCode(1), "no bone was found : 'nose'. actor was dumped to log.");
}

TEST(ProjectileThrowerDeathTest, BrokenBonesAndASightThatDoesNotLoadAreFatal)
{
    // The dollar sign is escaped in these patterns because it would otherwise stand for the end of
    // the line. The constructor itself starts the hero, so building one is the whole statement
    // under test.
    EXPECT_EXIT(Hero({}, false),
                testing::ExitedWithCode(1),
                "eMultiTargetThrower in actor : '\\$hero' property 'thrower.linkBoneName' should be specified");
    EXPECT_EXIT(Hero([](Hero& x) { x.h.setString("thrower", "directionBoneName", "aim"); }),
                testing::ExitedWithCode(1), "no bone named 'aim' in actor '\\$hero'");
    EXPECT_EXIT(Hero([](Hero& x) { x.h.setProp(x.thrower, "sightArName", "noSuchSight.ar"); }),
                testing::ExitedWithCode(1), "cannot load 'noSuchSight.ar'");
}

TEST(ProjectileThrower, TheSightSitsOnTheCurrentTargetAfterEachSceneUpdate)
{
    // Registers a model under the file name, so that the thrower's load finds it without a file on
    // disc.
    theFactory.add("throwerTestSight.ar", new eGroup(eString("sightModel"), nullptr), &loadObjectProxy);
    auto hero = std::make_unique<Hero>([](Hero& x) { x.h.setProp(x.thrower, "sightArName", "throwerTestSight.ar"); });
    // A second reference to the scene, which must outlive the hero for the last check on its
    // callback list.
    eRef<eScene> scene = hero->scene;
    ePivot* sight = hero->t()->getSight();
    ASSERT_NE(sight, nullptr);
    EXPECT_EQ(sight->getName(), "#water_target_sight");
    EXPECT_EQ(sight->getParent(), static_cast<eGroup*>(static_cast<eScene*>(scene)));
    EXPECT_FALSE(sight->flags & NODE_VISIBLE);
    EXPECT_EQ(sight->tracks.count, 1);
    EXPECT_EQ(sight->getNumChildren(), 1);

    // Registered once, however often begun.
    hero->t()->begin(hero->h.actor, hero->h.ns);
    // A second entry would run the thrower's late update twice for each scene update.
    EXPECT_EQ(scene->postUpdateCallbacks.count, 1);

    Target target(ePoint3(0, -300, 0));
    hero->h.send("getNextTarget");
    // Placing the sight is left to the scene's callback, so it is the scene that is updated here
    // and not the thrower.
    scene->update(1.0f, 0.0f);
    EXPECT_TRUE(sight->flags & NODE_VISIBLE);
    EXPECT_EQ(sight->local.position.y, -300.0f);
    hero->h.send("discardTarget");
    EXPECT_FALSE(sight->flags & NODE_VISIBLE);

    // A thrower that dies without its end leaves the scene's list.
    hero->h.actor->detach();
    // The scene holds the actor as a child, so it is detached first; otherwise resetting the hero
    // would not be the end of the actor or of its thrower.
    hero.reset();
    EXPECT_EQ(scene->postUpdateCallbacks.count, 0);
}

// The hero turns after "throw" was sent but before the egg leaves, so the two runs show that the
// cone is checked at the moment of release. Turned half round he faces +y, with the target 180
// degrees off: it stays the thrower's current target, yet the egg gets none.
TEST(ProjectileThrower, TheThrowWaitsAndAimsAtTheCurrentTargetOnlyInsideTheCone)
{
    for (bool turnedAway : {false, true}) {
        SCOPED_TRACE(turnedAway ? "turned away" : "facing");
        Hero hero([](Hero& x) { x.h.setProp(x.thrower, "waitToThrowTime", 10.0f); });
        Target target(ePoint3(0, -300, 0));
        hero.h.send("getNextTarget");
        hero.h.send("showAtBone");
        Actor* egg = hero.t()->getCarriedEgg();
        ASSERT_NE(egg, nullptr);
        EXPECT_EQ(egg->getParent(), static_cast<eGroup*>(hero.t()->getEggGroup()));
        EXPECT_EQ(egg->getParent()->getName(), "MultiTargetThrower group");
        EXPECT_EQ(hero.t()->getStatus("isCarryingEgg", nullptr), 1);
        // Clears what the egg heard while being shown, so that silence during the wait can be told
        // apart.
        eggHeard(egg);

        hero.h.send("throw");
        // A second throw is refused while the first is still waiting.
        EXPECT_EQ(hero.t()->getStatus("canThrow", nullptr), 0);
        if (turnedAway)
            hero.h.actor->setWorld(eSRP(eQuat(ePoint3(0, 0, 1), 32768, true), ePoint3(0, 0, 0), 1.0f));
        // With a wait of 10, a total of 9.5 is too early and the next half step reaches 10
        // exactly, which is enough.
        step({hero.t()}, 9.5f);
        EXPECT_EQ(eggHeard(egg), "");
        step({hero.t()}, 0.5f);
        // The egg's flight takes "eagle" and "aim_to"; its script hears the start.
        EXPECT_EQ(eggHeard(egg), "startFly");
        EXPECT_EQ(flightOf(egg)->getTarget(), turnedAway ? nullptr : target.g());
        EXPECT_EQ(target.g()->isEggTarget(), !turnedAway);
        EXPECT_EQ(hero.t()->getLastThrownEgg(), egg);
        EXPECT_EQ(hero.t()->getStatus("canThrow", nullptr), 1);
        // Throwing and showing have separate waits: the next throw is allowed at once, but the
        // next egg can be shown only after waitToShowTime, 40 by default.
        EXPECT_EQ(hero.t()->getStatus("canShow", nullptr), 0);
        step({hero.t()}, 40.0f);
        EXPECT_EQ(hero.t()->getStatus("canShow", nullptr), 1);
    }
}

TEST(ProjectileThrower, TheForwardsReachTheCarriedTheThrownAndEveryEgg)
{
    Hero hero([](Hero& x) { x.h.setProp(x.thrower, "waitToThrowTime", 0.0f); });
    eRef<eString2> text(new eString2(eString("wobble")));
    testing::internal::CaptureStdout();
    // With no egg carried or thrown the messages still count as handled, and the empty output
    // shows that they raise no warning.
    EXPECT_EQ(hero.h.send("forward", text), 1);
    EXPECT_EQ(hero.h.send("forwardToThrown", text), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    hero.h.send("showAtBone");
    Actor* egg = hero.t()->getCarriedEgg();
    eggHeard(egg);
    hero.h.send("forward", text);
    EXPECT_EQ(eggHeard(egg), "wobble");
    hero.h.send("throw");
    // Even a wait of 0 needs an update: "throw" only asks, and the egg leaves in the thrower's own
    // update.
    step({hero.t()}, 1.0f);
    eggHeard(egg);
    hero.h.send("forwardToThrown", text);
    EXPECT_EQ(eggHeard(egg), "wobble");
    // Empties the ears of the whole pool first, so that what is heard next can come from
    // "forwardToAll" alone.
    for (int i = 0; i < hero.t()->getPool()->getEggCount(); ++i)
        eggHeard(hero.t()->getPool()->getEgg(i));
    hero.h.send("forwardToAll", text);
    // This includes eggs that are still in the pool and were never shown.
    for (int i = 0; i < hero.t()->getPool()->getEggCount(); ++i)
        EXPECT_EQ(eggHeard(hero.t()->getPool()->getEgg(i)), "wobble");
}

TEST(ProjectilePoolTypes, ThePerCopyPoolGivesEachCopyItsOwn)
{
    for (const eTypeInfo* type : {&eEggsFactory::_TypeInfo, &eEggsNotStatic::_TypeInfo}) {
        SCOPED_TRACE(type->name);
        eRef<eScene> scene(new eScene);
        scene->setAsCurrent();
        projtest::cacheEgg("perCopyEgg.ar");
        herotest::ScriptedHero h("$enemy");
        const int i = h.declare(h.ns, type, "eggs");
        h.setString("eggs", "meshName", "perCopyEgg.ar");
        h.start();
        // Counted after the start, so the difference below is made by the two clones alone. The
        // base class's counter is used for both types, since it counts the derived pools too.
        const int pools = eEggsFactory::_InstanceCount;
        eCloner c1(eCloner::ShareData), c2(eCloner::ShareData);
        eRef<Actor> a(static_cast<Actor*>(c1.cloneObject(static_cast<Actor*>(h.actor))));
        eRef<Actor> b(static_cast<Actor*>(c2.cloneObject(static_cast<Actor*>(h.actor))));
        const bool own = type == &eEggsNotStatic::_TypeInfo;
        EXPECT_EQ(eEggsFactory::_InstanceCount, pools + (own ? 2 : 0));
        // The clone's gadget sits at the same index as the original's, so comparing the pointers
        // tells a shared pool from a separate one.
        EXPECT_EQ(static_cast<Gadget*>(a->gadgets[i]) == static_cast<Gadget*>(h.actor->gadgets[i]), !own);
        EXPECT_TRUE(static_cast<Gadget*>(a->gadgets[i])->instanceOf(type));
    }
    // A traverse over an empty pool visits nothing and is handled.
    eRef<eEggsNotStatic> empty(new eEggsNotStatic);
    struct Count : eTraverseAction2 {
        int n = 0;
        int action(eNode*) override { return ++n; }
    } count;
    // This pool was never begun and has no eggs, and the message must still be reported as
    // handled.
    EXPECT_EQ(empty->vhandler(&count.msg), 1);
    EXPECT_EQ(count.n, 0);
}

TEST(ProjectileScriptInterface, EachClassAnswersEnumInItsOrder)
{
    // The strings hold order, kind, type and default together, so a moved entry or a changed
    // default, such as the 32 of coneH, fails here as well as a missing one.
    const struct {
        const eTypeInfo* type;
        const char* entries;
    } rows[] = {
        {&eEggTarget::_TypeInfo,
         "text maxCurrentTime; msg setEnabled; msg setDisabled; msg setInvisible; status isEggTarget; text xOffset; "
         "text yOffset; text zOffset; text offsetInLocal; prop boneName string \"\""},
        {&eFlyingEgg::_TypeInfo,
         "msg release; msg fly eFloat; msg stop; msg setVisible; msg setInvisible; event released; text maxVelocity; "
         "text acceleration; text endZVelocity; text startZVelocity; text extraVelocity; text maxDistance; "
         "text releaseTime; text autoTargeting; status anyWorldCollision"},
        {&eEggsNotStatic::_TypeInfo, "text meshName; text maxEggs; text keepEggsAttached; status isFreeEgg"},
        {&eMultiTargetThrower::_TypeInfo,
         "text linkBoneName; text directionBoneName; text sendALBox; text createALBox; prop autoTargetSearching bool 1; "
         "prop coneH float 32; prop coneV float 40; prop waitToShowTime float 40; prop waitToThrowTime float 40; "
         "prop multiFactory bool 0; prop attachToSceneRoot bool 0; prop sightArName string \"\"; "
         "prop minAutoTargetDistance float 1000; prop minStrafeTargetDistance float 2000; prop sightEnabled bool 1; "
         "msg throw; msg showAtBone; status isCarryingEgg; status canShow; status canThrow; msg discardTarget; "
         "msg getNextTarget; msg setDirectionBone eTransform; msg forward eString2; msg forwardToAll eString2; "
         "msg forwardToThrown eString2; event newTargetAcquired"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(herotest::enumOf(r.type), r.entries) << r.type->name;
}

// The request is put to the manager by hand and its list created empty. The thrower then has to
// fill that list when told the entry exists.
TEST(ProjectileThrower, TheManagersAnswerMakesEveryEggABulletUnderTheLinkBone)
{
    Hero hero;
    eCollisionMgr* manager = currentCollisionMgr();
    ASSERT_NE(manager, nullptr);
    eRef<AxisListEntryRequest> request(new AxisListEntryRequest);
    eRefMsg ask("create_axis_list_entry", request);
    hero.h.actor->send(manager, &ask);
    ASSERT_EQ(manager->requests.count, 1);
    manager->requests[0]->projectiles.create(0, 0);

    // Handed to the thrower directly, in place of an answer from the manager, so the test controls
    // when it arrives.
    eMsg created("axis_list_entry_created");
    EXPECT_EQ(hero.t()->vhandler(&created), 1);
    eEggsFactory* pool = hero.t()->getPool();
    ASSERT_EQ(request->projectiles.count, pool->getEggCount());
    // The bullets stand in the order of the pool's indexes.
    for (int i = 0; i < pool->getEggCount(); ++i)
        EXPECT_EQ(static_cast<eNode*>(request->projectiles[i]), static_cast<eNode*>(pool->getEgg(i)));
    // The thrower must leave no entry active once it has added its eggs.
    EXPECT_EQ(manager->activeEntry, nullptr);
}
