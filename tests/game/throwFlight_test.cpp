// The thrown object's flight: the launch with and without a target, the
// contact tests per frame, bounces and the end of a flight, water entries,
// the contact query over spheres, cylinders, destroyable crates and water,
// the scripted fall, and the catch offers.
#include "probeScene.h"
#include "script/collision.h"
#include "throwRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using namespace throwtest;
using probescene::P;

namespace {

constexpr uint32_t kKillWater = 0x30000009, kDestroyable = 0x80000000;

// Counts the contact tests of each update.
class CountingCtrl : public eFlyingObjectCtrl {
public:
    // Goes up by one per testColliders call, so after one update it holds how many parts the
    // frame's path was cut into.
    int tests = 0;
    void testColliders(ePoint3 p) override
    {
        // The base method still runs, so counting leaves the flight's behaviour as it is.
        ++tests;
        eFlyingObjectCtrl::testColliders(p);
    }
};

// The hero and a stone with a flight gadget in the application's scene; the
// stone's broad-phase box covers the whole test area.
struct Flight : ThrowHero {
    Thing stone{"stone", "Stone", &eFlyingObjectCtrl::_TypeInfo, "fly"};

    // Places the stone on its spawn both before and after start, so it stands there while its
    // gadgets begin and when the test takes over.
    explicit Flight(const ePoint3& spawn = P(0, 0, 100))
    {
        scene()->attachChild(stone.h.actor, -1);
        stone.h.actor->setInitialSRP(at(spawn));
        place(stone.h.actor, spawn);
        stone.h.start();
        place(stone.h.actor, spawn);
        new eALBox(stone.h.actor, eBox3(P(-2000, -2000, -2000), P(2000, 2000, 2000)));
        // Empties both spies of what they heard during the setup, so a test sees just the messages
        // it causes.
        hero.said();
        stone.said();
    }
    eFlyingObjectCtrl* f() { return stone.g<eFlyingObjectCtrl>(); }
    // Relists the colliders the stone's box overlaps.
    void relist() { stone.h.actor->getALBox()->set(eBox3(P(-2000, -2000, -2000), P(2000, 2000, 2000))); }
    // A static square of that surface at height z, listed.
    eTriMesh* floor(float z, uint32_t type = 0, float half = 1000)
    {
        eTriMesh* m = probescene::floorAt(scene(), z, type ? probescene::material(type) : nullptr, half);
        probescene::boxAround(m);
        // The new floor is not among the stone's colliders until its box is set again.
        relist();
        return m;
    }
    // The stone is thrown by the hero with that power.
    void throwIt(float power, const ePoint3* target = nullptr)
    {
        // Pose, power and the optional target go out before start_fly, which launches with what
        // has arrived by then. Tests read currentVelocity right after this call, with no update in
        // between.
        stone.h.send("hero_pos_rot", hero.h.actor);
        eFloatMsg p("power", power);
        stone.h.actor->send(stone.h.actor, &p);
        if (target) {
            ePoint3Msg t("target_pos", *target);
            stone.h.actor->send(stone.h.actor, &t);
        }
        stone.h.send("start_fly");
    }
    // The flight's events the stone heard since the last call, in order.
    std::string events()
    {
        std::string text;
        // Reads the spy's raw list and keeps six event names, so parameters and other messages
        // such as power do not show up in the result.
        for (const std::string& s : stone.h.gadget<ThrowSpy>(stone.spy)->heard)
            for (const char* e : {"thrown", "caught", "reincarnate", "intoWaterFall", "ground", "worldContact"})
                if (s == e)
                    text += (text.empty() ? "" : ", ") + s;
        // Clears the list, which is what makes the next call report later events alone.
        stone.said();
        return text;
    }
    // Uses up the log through events(), so a second count without new messages gives 0, whichever
    // event it asks for. "ground, ground" counts as 2.
    int count(const char* event)
    {
        const std::string s = events();
        int n = 0;
        for (size_t i = s.find(event); i != std::string::npos; i = s.find(event, i + 1))
            ++n;
        return n;
    }
};

} // namespace

TEST(ThrowFlight, ContactTestsPerFrameFollowTheDisplacement)
{
    // The rows fit one test per whole 30 units, at least 1 and at most 5: 100 / 30 gives 3, 179 /
    // 30 gives 5, and 400 / 30 would be 13 but is held at 5.
    const struct {
        float displacement;
        int tests;
    } rows[] = {{0, 1}, {29, 1}, {30, 1}, {100, 3}, {179, 5}, {400, 5}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.displacement);
        Flight fl;
        // This controller is not declared in the stone's script, so begin and enter are called by
        // hand. The stone's own flight gadget stays idle.
        eRef<CountingCtrl> c(new CountingCtrl);
        c->begin(fl.stone.h.actor, nullptr);
        c->enter(nullptr);
        c->flying = true;
        // The huge speed keeps the limit from cutting the velocity, and no gravity and a dump of 1
        // leave it unchanged, so a step of 1 moves the stone by exactly the row's displacement.
        c->speed = 1.0e6f;
        c->gravity = 0.0f;
        c->velocityDump = 1.0f;
        c->currentVelocity = P(0, -r.displacement, 0);
        c->update(&fl.step);
        EXPECT_EQ(c->tests, r.tests);
        EXPECT_FLOAT_EQ(fl.stone.h.actor->local.position.y, -r.displacement);
    }
}

TEST(ThrowFlight, OnlyTheFirstOfTwoTouchingTestsIsANewContact)
{
    Flight fl;
    fl.floor(0);
    fl.f()->bouncing = true;
    // frameStep is set by hand because the contact methods are called here without an update.
    fl.f()->frameStep = 1.0f;
    fl.f()->currentVelocity = P(10, 0, -10);
    for (int i = 0; i < 2; ++i) {
        // A fresh point each round: the first response pushes its point out to 32 above the floor,
        // and the second test has to start at 20 again to be touching.
        ePoint3 p = P(0, 0, 20);
        fl.f()->testColliders(p);
        EXPECT_TRUE(fl.f()->inContact);
        EXPECT_EQ(fl.f()->newContact, i == 0);
        EXPECT_EQ(fl.f()->collisionResponse(p), i == 0);
    }
    EXPECT_EQ(fl.events(), "worldContact");
}

TEST(ThrowFlight, ABounceKeepsSevenTenthsAndStopsBelowHalfAUnitPerStep)
{
    // The stop looks at horizontal motion per step. In the second case about 7 of speed is left,
    // nearly all upward, yet 0.4 across is under 0.5. In the third, 10 / 30 is about 0.33. The
    // first keeps 7 across and flies on.
    const struct Case {
        const char* name;
        ePoint3 velocity;
        float step;
        bool stops;
    } cases[] = {
        {"flies on", P(10, 0, -10), 1.0f, false},
        {"0.4 horizontal per step", P(0.4f, 0, -10), 1.0f, true},
        {"10 over a step of 30", P(10, 0, -10), 30.0f, true},
        {"a step of 0 counts as stopped", P(10, 0, -10), 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flight fl;
        fl.floor(0);
        fl.f()->bouncing = true;
        fl.f()->flying = true;
        fl.f()->frameStep = c.step;
        fl.f()->currentVelocity = c.velocity;
        ePoint3 p = P(0, 0, 20);
        fl.f()->testColliders(p);
        // The response works from the contact that testColliders has just stored, so the two calls
        // must stay in this order with the same point.
        ASSERT_TRUE(fl.f()->collisionResponse(p));
        const ePoint3 v = fl.f()->currentVelocity;
        // For (10, 0, -10) the length drops from about 14.14 to 9.90, which makes the new velocity
        // about (7, 0, 7).
        EXPECT_NEAR(v.length(), 0.7f * c.velocity.length(), 1e-4f);
        // Reflected off the floor: up, same way across.
        EXPECT_NEAR(v.x / v.length(), c.velocity.x / c.velocity.length(), 1e-5f);
        EXPECT_GT(v.z, 0.0f);
        // Pushed out to the contact radius above the floor.
        EXPECT_NEAR(p.z, 32.0f, 1e-3f);
        EXPECT_EQ(fl.events(), c.stops ? "worldContact, reincarnate" : "worldContact");
        EXPECT_EQ(fl.f()->flying, !c.stops);
    }
}

TEST(ThrowFlight, AStoneThatDoesNotBounceEndsAtItsFirstContact500AboveItsSpawn)
{
    Flight fl(P(50, 60, 100));
    fl.floor(0);
    fl.throwIt(1.0f);
    fl.stone.said();
    // At 40 the stone is still outside the contact radius of 32; falling about 20 brings it inside
    // during the single update below.
    place(fl.stone.h.actor, P(0, 0, 40));
    fl.f()->currentVelocity = P(0, 0, -20);
    fl.f()->update(&fl.step);
    EXPECT_EQ(fl.events(), "reincarnate");
    EXPECT_FALSE(fl.f()->flying);
    EXPECT_FALSE(fl.stone.h.actor->flags & PIVOT_SRP_INHERIT);
    // The contact left the stone where it met the floor; die's placement
    // counts from the next update.
    fl.stone.h.actor->setWorld(fl.stone.h.actor->local);
    // With no update in between, the position read next is the one die itself sets: the spawn's x,
    // and its height of 100 plus 500.
    fl.f()->die();
    EXPECT_EQ(fl.stone.h.actor->local.position.x, 50.0f);
    EXPECT_EQ(fl.stone.h.actor->local.position.z, 600.0f);
}

TEST(ThrowFlight, ContactAndTimeLimitInOneUpdateDieTwice)
{
    Flight fl;
    fl.floor(0);
    fl.throwIt(1.0f);
    fl.stone.said();
    // Shorter than the step of 1, so the time runs out in the very update that also meets the
    // floor. Neither end holds back the other, and a listener must cope with hearing reincarnate
    // twice.
    fl.f()->respawnTime = 0.5f;
    place(fl.stone.h.actor, P(0, 0, 40));
    fl.f()->currentVelocity = P(0, 0, -20);
    fl.f()->update(&fl.step);
    EXPECT_EQ(fl.events(), "reincarnate, reincarnate");
}

TEST(ThrowLaunch, WithoutATargetOrWithoutAFiniteArcTheStoneGoesStraightAhead)
{
    // Seen from the hero at the origin, the first two leave practically no horizontal distance to
    // fly, and the third is an ordinary target that only the speed spoils.
    const ePoint3 above = P(0, 0, 500), justAbove = P(0.0005f, 0, 500), ahead = P(0, -500, 0);
    const struct Case {
        const char* name;
        const ePoint3* target;
        float power;
        float length;
    } cases[] = {
        {"no target", nullptr, 1.0f, 111.80340f},
        {"a target straight above", &above, 1.0f, 111.80340f},
        {"a target 0.0005 aside", &justAbove, 1.0f, 111.80340f},
        {"speed 0", &ahead, 0.0f, 0.0f},
        {"negative speed", &ahead, -1.0f, 111.80340f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flight fl;
        fl.throwIt(c.power, c.target);
        const ePoint3 v = fl.f()->currentVelocity;
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        EXPECT_NEAR(v.length(), c.length, 1e-3f);
        // Ahead is -y, with an upward half.
        EXPECT_NEAR(v.x, 0.0f, 1e-4f);
        EXPECT_NEAR(v.z, -0.5f * v.y, 1e-3f);
        EXPECT_EQ(fl.events(), "thrown");
    }
    // The first integrate brings it down to the speed.
    Flight fl;
    fl.f()->gravity = 0.0f;
    fl.throwIt(1.0f);
    fl.f()->frameStep = 1.0f;
    fl.f()->velocityDump = 1.0f;
    // Without gravity or damping the speed limit is the only thing that can change the velocity,
    // cutting 111.8 to 100.
    EXPECT_NEAR(fl.f()->integrate().length(), 100.0f, 1e-3f);
}

TEST(ThrowLaunch, AGravityOnlyBodyReachesTheTargetHeightAtTheTimeOfFlight)
{
    // The fixed seed repeats the same throws on each run, so the index printed with a failure
    // leads back to its throw.
    std::mt19937 rng(89);
    std::uniform_real_distribution<float> coord(-3000.0f, 3000.0f), height(-500.0f, 1500.0f), power(0.2f, 3.0f),
        gravity(0.2f, 3.0f);
    for (int i = 0; i < 200; ++i) {
        Flight fl;
        place(fl.hero.h.actor, P(coord(rng), coord(rng), height(rng)));
        const ePoint3 target = P(coord(rng), coord(rng), height(rng));
        // Set before the throw, because the launch works out its upward speed from the gravity.
        fl.f()->gravity = gravity(rng);
        fl.throwIt(power(rng), &target);
        const float s = fl.f()->speed, g = fl.f()->gravity;
        const ePoint3 h = fl.hero.h.actor->getWorldSRP().position;
        const float d = std::hypot(target.x - h.x, target.y - h.y);
        // The time of flight comes from the horizontal distance alone. With d = 1000 and s = 100
        // it is 10, in which a gravity of 1 pulls the stone down by 50.
        const float t = d / s;
        // The arc starts 60 above the hero's position.
        const float z = h.z + 60.0f + fl.f()->currentVelocity.z * t - 0.5f * g * t * t;
        // The tolerance grows with g * t * t, since on long slow throws the rise and the fall are
        // both huge and their float error grows with them.
        EXPECT_NEAR(z, target.z, 1e-3f * (1.0f + std::fabs(g * t * t))) << i;
    }
}

TEST(ThrowContact, WaterIsEnteredOncePerEntryAndIsNoContact)
{
    Flight fl;
    fl.floor(0, kKillWater);
    std::string entries;
    // Enters at 10, stays in for 10 and 5, leaves at 300, enters again at 10 and leaves. Only the
    // two entries send the event, so staying under must not repeat it and leaving must arm it
    // again.
    for (float z : {10.0f, 10.0f, 5.0f, 300.0f, 10.0f, 300.0f}) {
        fl.f()->testColliders(P(0, 0, z));
        EXPECT_FALSE(fl.f()->inContact) << z;
        entries += std::to_string(fl.count("intoWaterFall"));
    }
    EXPECT_EQ(entries, "100010");
}

TEST(ThrowContact, SpheresAreContactsCylindersNeverAndDestroyableOnesAreToldToBreak)
{
    Flight fl;
    eGroup* root = fl.scene();
    // A sphere node at x = 0, a plain cylinder at x = 500, a crate actor with
    // a destroyable cylinder at x = 1000, each under its transform.
    eTransform* ball = probescene::transform(static_cast<eTransform*>(static_cast<ePivot*>(fl.scene())),
                                             at(P(0, 0, 0)));
    tracescene::sphereUnder(ball, 50);
    new eALBox(ball, eBox3(P(-50, -50, -50), P(50, 50, 50)));
    eTransform* post = probescene::transform(fl.scene(), at(P(500, 0, 0)));
    tracescene::cylinderUnder(post, 50, 100);
    new eALBox(post, eBox3(P(450, -50, 0), P(550, 50, 100)));
    // Queries reach an actor through its collision set.
    Thing crate("crate", "Crate", &eActorCollision::_TypeInfo);
    root->attachChild(crate.h.actor, -1);
    crate.h.start();
    crate.h.actor->setNoCollisionFlags(0);
    place(crate.h.actor, P(1000, 0, 0));
    eCylNode* box = tracescene::cylinderUnder(probescene::transform(crate.h.actor, at(P(0, 0, 0))), 50, 100);
    box->setMaterial(probescene::material(kDestroyable));
    new eALBox(crate.h.actor, eBox3(P(950, -50, 0), P(1050, 50, 100)));
    // Needed once all three shapes and their boxes exist, or the stone's list would lack them.
    fl.relist();
    // The first three centres lie 20 outside a surface of radius 50, well within the contact
    // radius of 32; the last is 150 or more from each shape.
    const struct Case {
        const char* name;
        ePoint3 centre;
        bool contact;
        bool destroyed;
    } cases[] = {
        {"beside the sphere", P(70, 0, 0), true, false},
        {"beside the cylinder", P(570, 0, 50), false, false},
        {"beside the crate", P(1070, 0, 50), false, true},
        {"nowhere", P(300, 0, 0), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fl.f()->testColliders(c.centre);
        EXPECT_EQ(fl.f()->inContact, c.contact);
        if (c.contact) {
            // On the sphere, the normal toward the stone's centre.
            EXPECT_NEAR(fl.f()->contactPoint.x, 50.0f, 0.1f);
            EXPECT_NEAR(fl.f()->contactNormal.x, 1.0f, 1e-4f);
        }
        // Reading the crate's log also empties it, so a "destroy" from one row cannot count in the
        // next.
        EXPECT_EQ(crate.said().find("destroy") != std::string::npos, c.destroyed);
    }
}

TEST(ThrowCatch, AHeroThatTouchesTheStoneIsOfferedItAndTheTouchGoesOn)
{
    Flight fl;
    Thing other("other", "Enemy", nullptr);
    other.h.start();
    // The plain actor goes first and must cause no offer; only the application's hero gets one.
    // Both touches return -1, so the message stays open for other handlers.
    for (Thing* toucher : {&other, &fl.hero}) {
        eRefMsg touch("touch", toucher->h.actor);
        EXPECT_EQ(toucher->h.actor->send(fl.stone.h.actor, &touch), -1);
    }
    EXPECT_EQ(other.said(), "");
    EXPECT_EQ(fl.hero.said(), "catch_me stone, forceTakeObjectNow");
    // The hero's real thrower answers the offer, so the stone ends up held and not merely
    // announced.
    EXPECT_EQ(fl.t()->held.get(), fl.stone.h.actor.operator->());
}

TEST(ThrowCatch, TheFallLandsOnTheSpawnEveryUpdateUntilEndFallingDown)
{
    Flight fl(P(30, 0, 0));
    // Lifts the stone to 500 above its spawn, the height the fall below starts from.
    fl.f()->die();
    fl.stone.said();
    fl.stone.h.actor->setWorld(fl.stone.h.actor->local);
    fl.stone.h.send("beginFallingDown");
    std::string grounds;
    for (int i = 0; i < 30; ++i) {
        fl.f()->update(&fl.step);
        // No scene update runs here, so the new local placement is carried to the world by hand
        // after each step.
        fl.stone.h.actor->setWorld(fl.stone.h.actor->local);
        grounds += fl.count("ground") ? "g" : ".";
    }
    // Update k drops 2k + 1: past 500 at the 22nd, then landed every time.
    EXPECT_EQ(grounds, ".....................ggggggggg");
    EXPECT_EQ(fl.stone.h.actor->local.position.z, 0.0f);
    EXPECT_TRUE(fl.stone.h.actor->flags & PIVOT_SRP_INHERIT);
    // Within 60 of the hero: offered each landing.
    EXPECT_EQ(fl.hero.said().find("catch_me stone, forceTakeObjectNow"), 0u);
    fl.stone.h.send("endFallingDown");
    fl.f()->update(&fl.step);
    EXPECT_EQ(fl.count("ground"), 0);
}

TEST(ThrowCatch, ATargetPosThatIsNoPointIsIgnoredWithAWarning)
{
    Flight fl;
    // The warning goes to standard output, so capturing has to begin before the message is sent.
    testing::internal::CaptureStdout();
    // An actor comes in place of the point message. The handler has to check the parameter's type
    // before reading it, and leaves hasTarget unset.
    EXPECT_EQ(fl.stone.h.send("target_pos", fl.hero.h.actor), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("WARNING: ", 0), 0u);
    EXPECT_FALSE(fl.f()->hasTarget);
}
