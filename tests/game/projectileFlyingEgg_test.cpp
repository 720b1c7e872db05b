// The flying egg: measuring the carrier's speed, the release push, straight
// and homing flight, the holding egg that waits for its target's mark, the
// hit sphere, and the thrower's undeclared messages with wrong objects.
#include "game/combat/flyingEgg.h"
#include "heroScript.h"
#include "shapeRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

const eQuat kIdentity(0, 0, 0, 1);

// An egg actor with its flight ("fly") and an ear, at a place, carried. A
// test may set its properties before the start.
struct Egg {
    herotest::ScriptedHero h{"egg"};
    int fly = -1;

    explicit Egg(const ePoint3& at = ePoint3(0, 0, 0), std::initializer_list<std::pair<const char*, const char*>> props = {})
    {
        fly = h.declare(h.ns, &eFlyingEgg::_TypeInfo, "fly");
        for (const auto& [key, value] : props)
            h.setString("fly", key, value);
        h.start();
        moveTo(at);
    }
    eFlyingEgg* g() { return h.gadget<eFlyingEgg>(fly); }
    // The scene's part: the world placement follows the local one.
    void moveTo(const ePoint3& p)
    {
        h.actor->local.position = p;
        h.actor->setWorld(h.actor->local);
    }
    void update(float dt)
    {
        eAnimate anim;
        anim.lastStep = dt;
        g()->update(&anim);
        h.actor->setWorld(h.actor->local);
    }
    const ePoint3& at() const { return h.actor->world.position; }
    // Carried along v for one step of 1: the egg measures v.
    void carry(const ePoint3& v)
    {
        moveTo(at() + v);
        update(1.0f);
    }
};

// A target actor at a place.
struct Target {
    herotest::ScriptedHero h{"target"};
    int target = -1;

    explicit Target(const ePoint3& at)
    {
        target = h.declare(h.ns, &eEggTarget::_TypeInfo, "target");
        testing::internal::CaptureStdout(); // no hero: the console says so
        h.start();
        testing::internal::GetCapturedStdout();
        h.actor->local = eSRP(kIdentity, at, 1.0f);
        h.actor->setWorld(h.actor->local);
    }
    eEggTarget* g() { return h.gadget<eEggTarget>(target); }
};

void expectNear(const ePoint3& a, const ePoint3& b, float eps = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

} // namespace

TEST(ProjectileEgg, TheReleaseBlendsTheDropAndSaysReleasedEveryFrameOnceOver)
{
    const struct {
        const char *start, *end;
        float drops[4]; // after steps of 25
    } rows[] = {
        // The defaults: 400 throughout.
        {nullptr, nullptr, {400, 400, 400, 400}},
        {"400", "100", {325, 250, 175, 100}},
        // Kept between the end (below) and the start (above).
        {"100", "400", {100, 100, 100, 100}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.start ? r.start : "defaults");
        std::unique_ptr<Egg> egg;
        if (r.start)
            egg = std::make_unique<Egg>(ePoint3(0, 0, 0), std::initializer_list<std::pair<const char*, const char*>>{
                                                             {"startZVelocity", r.start}, {"endZVelocity", r.end}});
        else
            egg = std::make_unique<Egg>();
        egg->h.heard();
        EXPECT_EQ(egg->h.send("release"), 1);
        EXPECT_EQ(egg->g()->getMode(), eFlyingEgg::RELEASING);
        std::string heard;
        for (float drop : r.drops) {
            egg->update(25.0f);
            EXPECT_FLOAT_EQ(egg->g()->getDropVelocity(), drop);
            heard += egg->h.heard() + ";";
        }
        EXPECT_EQ(heard, ";;;released;");
        egg->update(25.0f);
        EXPECT_EQ(egg->h.heard(), "released");
        EXPECT_EQ(egg->g()->getMode(), eFlyingEgg::RELEASING);
    }
}

TEST(ProjectileEgg, AStepOfZeroAndAReleaseTimeOfZeroStayFinite)
{
    // Carried: a step of zero keeps the velocity measured before.
    Egg egg;
    egg.carry(ePoint3(0, 0, 0));
    egg.carry(ePoint3(6, 0, 0));
    expectNear(egg.g()->getVelocity(), ePoint3(6, 0, 0));
    egg.moveTo(ePoint3(50, 0, 0));
    egg.update(0.0f);
    expectNear(egg.g()->getVelocity(), ePoint3(6, 0, 0));
    EXPECT_FLOAT_EQ(egg.g()->getSpeed(), 6.0f);

    // No release time: released at the first update with the end's drop.
    Egg quick(ePoint3(0, 0, 0), {{"releaseTime", "0"}, {"startZVelocity", "300"}, {"endZVelocity", "50"}});
    quick.h.heard();
    quick.h.send("release");
    quick.update(1.0f);
    EXPECT_FLOAT_EQ(quick.g()->getDropVelocity(), 50.0f);
    EXPECT_EQ(quick.h.heard(), "released");
    EXPECT_TRUE(std::isfinite(quick.at().z));
    expectNear(quick.at(), ePoint3(0, -400, -50));
}

TEST(ProjectileEgg, StraightFlightFollowsTheOrientationAndHomingTurnsAQuarter)
{
    Target target(ePoint3(1000, 0, 0));
    for (bool autoTargeting : {false, true}) {
        SCOPED_TRACE(autoTargeting);
        Egg egg(ePoint3(0, 0, 0), {{"autoTargeting", autoTargeting ? "true" : "false"}, {"acceleration", "10"}});
        // Carried along -y, at right angles to the target.
        egg.carry(ePoint3(0, -3, 0));
        egg.moveTo(ePoint3(0, 0, 0));
        eRefMsg aim("aim_to", target.g());
        egg.h.actor->send(egg.h.actor, &aim);
        EXPECT_TRUE(target.g()->isEggTarget());
        eRefMsg fly("fly", new eFloat(0.0f));
        egg.h.actor->send(egg.h.actor, &fly);
        ASSERT_EQ(egg.g()->getMode(), eFlyingEgg::FLYING);

        const ePoint3 from = egg.at();
        const float speed = egg.g()->getSpeed() + 10.0f * 2.0f;
        egg.update(2.0f);
        EXPECT_FLOAT_EQ(egg.g()->getSpeed(), speed);
        if (autoTargeting) {
            // A quarter of the way: normalise(0.75 d + 0.25 t), this frame's move.
            const float n = std::sqrt(0.75f * 0.75f + 0.25f * 0.25f);
            const ePoint3 dir(0.25f / n, -0.75f / n, 0.0f);
            expectNear(egg.g()->getVelocity(), dir * (speed * 2.0f), 1e-3f);
            expectNear(egg.at(), from + dir * (speed * 2.0f), 1e-3f);
        } else {
            // Along the orientation's -y (none given: the identity).
            expectNear(egg.at(), from + ePoint3(0, -speed * 2.0f, 0), 1e-3f);
            expectNear(egg.g()->getVelocity(), ePoint3(0, -1, 0));
        }
        target.g()->setAsEggTarget(false);
    }
}

TEST(ProjectileEgg, AHitClearsTheMarkAndFreesAHoldingEgg)
{
    herotest::ShapeScene shapes;
    Target target(ePoint3(0, -1000, 0));
    // A wall node in the flying egg's way.
    auto* wall = new eSphNode;
    wall->radius = 10.0f;
    shapes.place(wall, eSRP(kIdentity, ePoint3(0, -400, 0), 1.0f), 0);

    Egg flying, holding(ePoint3(500, 0, 0));
    for (Egg* e : {&flying, &holding}) {
        eRefMsg box("albox", shapes.box);
        e->h.actor->send(e->h.actor, &box);
        eRefMsg aim("aim_to", target.g());
        e->h.actor->send(e->h.actor, &aim);
    }
    eRefMsg fly("fly", new eFloat(1.0f));
    holding.h.actor->send(holding.h.actor, &fly);
    EXPECT_EQ(holding.g()->getMode(), eFlyingEgg::HOLDING);
    holding.update(1.0f);
    EXPECT_EQ(holding.g()->getMode(), eFlyingEgg::HOLDING);
    expectNear(holding.at(), ePoint3(500, 0, 0));

    eRefMsg flyNow("fly", new eFloat(0.0f));
    flying.h.actor->send(flying.h.actor, &flyNow);
    flying.update(1.0f);
    EXPECT_FALSE(flying.g()->hadWorldCollision());
    EXPECT_TRUE(target.g()->isEggTarget());
    // Speed 10 after a step of 1: within 200 of the wall's edge it hits it.
    flying.moveTo(ePoint3(0, -180, 0));
    flying.update(1.0f);
    EXPECT_TRUE(flying.g()->hadWorldCollision());
    EXPECT_EQ(flying.g()->getStatus("anyWorldCollision", nullptr), 1);
    EXPECT_FALSE(target.g()->isEggTarget());

    holding.update(1.0f);
    EXPECT_EQ(holding.g()->getMode(), eFlyingEgg::FLYING);
}

TEST(ProjectileEgg, ActorsHitHearTouchFromTheEggButTheEagleIsNeverHit)
{
    for (bool isEagle : {false, true}) {
        SCOPED_TRACE(isEagle ? "eagle" : "bystander");
        herotest::ShapeScene shapes;
        // An actor with a listening script and a collision sphere, 100 ahead.
        herotest::ScriptedHero other("other");
        other.start();
        Actor* a = other.actor;
        shapes.scene->attachChild(a, -1);
        a->setWorld(eSRP(kIdentity, ePoint3(0, -100, 0), 1.0f));
        a->setNoCollisionFlags(0);
        a->setCollision(new eActorCollision);
        auto* sphere = new eCollisionSphere;
        sphere->begin(a, nullptr);
        sphere->active = true;
        sphere->heroResponse = true;
        shapes.box->colliders.add(a);
        other.heard();

        Egg egg;
        eRefMsg box("albox", shapes.box);
        egg.h.actor->send(egg.h.actor, &box);
        if (isEagle) {
            eRefMsg eagle("eagle", a);
            egg.h.actor->send(egg.h.actor, &eagle);
        }
        egg.h.send("fly");
        egg.update(1.0f);
        EXPECT_EQ(egg.g()->hadWorldCollision(), !isEagle);
        EXPECT_EQ(other.heard(), isEagle ? "" : "touch");
    }
}

TEST(ProjectileEgg, WithoutAnEagleRestartLeavesTheEggAndTheLastQueryAnswers)
{
    Egg egg(ePoint3(7, 8, 9));
    egg.g()->restart();
    expectNear(egg.at(), ePoint3(7, 8, 9));
    EXPECT_EQ(egg.g()->getStatus("anyWorldCollision", nullptr), 0);

    // With an eagle: back to it at restart, and too far from it counts as a
    // collision.
    eRef<eTransform> eagle(new eTransform("eagle", nullptr));
    eagle->setWorld(eSRP(kIdentity, ePoint3(1, 2, 3), 1.0f));
    eRefMsg msg("eagle", eagle);
    egg.h.actor->send(egg.h.actor, &msg);
    egg.g()->restart();
    expectNear(egg.at(), ePoint3(1, 2, 3));
    egg.moveTo(ePoint3(1, 2, 10004));
    EXPECT_EQ(egg.g()->getStatus("anyWorldCollision", nullptr), 1);
}

TEST(ProjectileEgg, TheThrowersMessagesWithObjectsOfAnotherClassAreIgnored)
{
    Target target(ePoint3(0, -500, 0));
    Egg egg;
    eRefMsg aim("aim_to", target.g());
    egg.h.actor->send(egg.h.actor, &aim);
    eRef<eFloat> wrong(new eFloat(1.0f));
    for (const char* name : {"aim_to", "orientation", "eagle", "albox"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStdout();
        eRefMsg msg(name, wrong);
        EXPECT_EQ(egg.h.actor->send(egg.h.actor, &msg), 1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("WARNING: ", 0), 0u) << out;
        EXPECT_NE(out.find(name), std::string::npos) << out;
    }
    EXPECT_EQ(egg.g()->getTarget(), target.g());
    expectNear(egg.g()->getOrientation() * ePoint3(0, -1, 0), ePoint3(0, -1, 0));

    // A plain "aim_to" clears the target.
    egg.h.send("aim_to");
    EXPECT_EQ(egg.g()->getTarget(), nullptr);
}
