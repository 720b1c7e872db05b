// The bullet: its launch against the hero (the vertical speed's clamps, the
// flight time, the gravity), the arc's k factor, the homing launch along the
// reference's axis, the sweep's sample spacing, and the messages the hunter
// and its scripts send it.
#include "collision/ALBox.h"
#include "core/Application.h"
#include "game/combat/bullet.h"
#include "heroScript.h"
#include "scene/Animate.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "script/PropertyCompleter.h"
#include "tracescene/traceScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct HeroApp : eApplication {
    eNode* hero = nullptr;
    eNode* getHero() override { return hero; }
};

// A bullet actor with its launch node "ref" at from, and (unless told
// otherwise) a hero at to.
struct Shot {
    HeroApp app;
    herotest::ScriptedHero hero{"hero"};
    herotest::ScriptedHero h{"bullet"};
    eRef<eTransform> ref{new eTransform(eString("ref"), nullptr)};
    eAnimate step;
    int shot = -1;

    explicit Shot(const ePoint3& from, const ePoint3& to, bool withHero = true)
    {
        app.getScene()->setAsCurrent();
        hero.start();
        hero.actor->local = eSRP(eQuat(0, 0, 0, 1), to, 1.0f);
        hero.actor->setWorld(hero.actor->local);
        if (withHero)
            app.hero = hero.actor;
        ref->local = eSRP(eQuat(0, 0, 0, 1), from, 1.0f);
        ref->setWorld(ref->local);
        shot = h.declare(h.ns, &eBullet::_TypeInfo, "shot");
        // The published defaults, as a compiled script gets them.
        emox_parser::invokePropertyCompleter(h.ns);
        h.start();
        step.lastStep = 1.0f;
    }
    eBullet* b() { return h.gadget<eBullet>(shot); }
    void orient() { h.send("orientation", static_cast<eTransform*>(ref)); }
    void moveHero(const ePoint3& to)
    {
        hero.actor->local.position = to;
        hero.actor->setWorld(hero.actor->local);
    }
};

// The flight time of the launch for a shooter height above the hero and a
// horizontal distance, with the default initial speed 32 and acceleration.
float flightTime(float height, float distance, float acceleration)
{
    const float d = distance - std::min(height, distance * 0.25f);
    return (std::sqrt(32.0f * 32.0f + 2.0f * acceleration * d) - 32.0f) / acceleration;
}

TEST(ProjectileBullet, TheLaunchClampsTheVerticalSpeedAndFloorsTheGravity)
{
    const struct {
        float height, acceleration, w;
    } rows[] = {
        {100.0f, 0.1f, 10.0f},   // 15 + (-5)
        {1000.0f, 0.1f, -15.0f}, // the inner clamp gives -30
        {-200.0f, 0.1f, 25.0f},  // below the hero: 15 + 10
        {-2000.0f, 0.1f, 40.0f}, // 15 + 36, clamped to 40
        {100.0f, 0.0f, 0.0f},    // no acceleration: no flight time, 0.15
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.height);
        Shot s(ePoint3(0, 0, row.height), ePoint3(0, 400, 0));
        s.b()->acceleration = row.acceleration;
        s.orient();
        EXPECT_EQ(s.h.send("enableThrow"), 1);
        EXPECT_TRUE(s.b()->flying);
        EXPECT_EQ(s.b()->launchDistance, 400.0f);
        EXPECT_EQ(s.b()->speed, 32.0f);
        const float expected =
            row.acceleration == 0.0f ? 0.15f : 2.0f * std::fabs(row.w) / flightTime(row.height, 400.0f, row.acceleration);
        EXPECT_FLOAT_EQ(s.b()->gravity, expected);
        // Aimed 64 above the hero.
        const ePoint3 aim = ePoint3(0, 400, 64 - row.height);
        EXPECT_NEAR(s.b()->velocity.y, aim.y / aim.length(), 1e-6f);
        EXPECT_NEAR(s.b()->velocity.z, aim.z / aim.length(), 1e-6f);
        EXPECT_EQ(s.h.actor->local.position.z, row.height);
    }
}

TEST(ProjectileBullet, TheArcFallsFasterAsTheHeroComesNearWithinItsClamps)
{
    const struct {
        float heroNowAt, k;
    } rows[] = {{400.0f, 1.0f}, {200.0f, 3.0f}, {300.0f, 400.0f * 400.0f / (300.0f * 300.0f)}, {2000.0f, 0.5f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.heroNowAt);
        Shot s(ePoint3(0, 0, 100), ePoint3(0, 400, 0));
        s.orient();
        s.h.send("enableThrow");
        s.moveHero(ePoint3(0, row.heroNowAt, 0));
        const ePoint3 v = s.b()->velocity;
        const float g = s.b()->gravity;
        s.b()->update(&s.step);
        // Horizontal at the old speed, vertical once per update.
        EXPECT_FLOAT_EQ(s.h.actor->local.position.y, v.y * 32.0f);
        EXPECT_FLOAT_EQ(s.h.actor->local.position.z, 100.0f + v.z);
        EXPECT_FLOAT_EQ(s.b()->velocity.z, v.z - row.k * g);
        EXPECT_FLOAT_EQ(s.b()->speed, 32.1f);
    }
}

TEST(ProjectileBullet, AHomingLaunchTakesTheReferenceAxisAndBlendsTheAim)
{
    const ePoint3 axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {0, 0, 0}, {0, 0, 0}};
    for (int code = 0; code < 8; ++code) {
        SCOPED_TRACE(code);
        Shot s(ePoint3(0, 0, 0), ePoint3(0, 400, 0), false);
        s.b()->autotargeting = true;
        s.b()->axsis = float(code) + 0.75f;
        s.orient();
        s.h.send("enableThrow");
        EXPECT_EQ(s.b()->velocity.x, axes[code].x);
        EXPECT_EQ(s.b()->velocity.y, axes[code].y);
        EXPECT_EQ(s.b()->velocity.z, axes[code].z);
    }

    // Half the axis and half the aim horizontally, the aim's vertical part.
    Shot s(ePoint3(0, 0, 0), ePoint3(300, 0, 390));
    s.b()->autotargeting = true;
    s.orient();
    s.h.send("enableThrow");
    const ePoint3 aim(0.6f, 0.0f, 0.8f); // (300, 0, 400) made unit
    EXPECT_NEAR(s.b()->velocity.x, 0.5f * aim.x, 1e-6f);
    EXPECT_NEAR(s.b()->velocity.y, -0.5f, 1e-6f);
    EXPECT_NEAR(s.b()->velocity.z, aim.z, 1e-6f);
}

TEST(ProjectileBullet, TheSweepIsSpacedByTheSphereAndNeverEndless)
{
    const struct {
        float length, size, step;
    } rows[] = {
        {100.0f, 32.0f, 1.9f * 32.0f / 100.0f}, // samples at 0, 60.8
        {60.0f, 32.0f, 1.0f},                   // no longer than 1.9 sizes: the start only
        {0.0f, 32.0f, 1.0f},
        {100.0f, 0.0f, 1.0f}, // no size: the start only
        {100.0f, -4.0f, 1.0f},
    };
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ(eBullet::sweepStep(row.length, row.size), row.step) << row.length << " " << row.size;
    EXPECT_GT(eBullet::sweepStep(1e30f, 1e-30f), 0.0f);
}

// A bullet flying move (100 unless told) along +y in one update, a post of
// radius 5 standing at post on its way; answers whether the sweep met it.
bool sweepMeets(float post, float sphereSize, float move = 100.0f)
{
    Shot s(ePoint3(0, 0, 0), ePoint3(0, 0, 0), false);
    eScene* scene = s.app.getScene();
    eTransform* at = new eTransform(eString("post"), nullptr);
    at->local = eSRP(eQuat(0, 0, 0, 1), ePoint3(0, post, 0), 1.0f);
    at->setWorld(at->local);
    scene->attachChild(at, -1);
    tracescene::sphereUnder(at, 5.0f);
    new eALBox(at, eBox3(ePoint3(-5, post - 5, -5), ePoint3(5, post + 5, 5)));
    scene->attachChild(s.h.actor, -1);
    new eALBox(s.h.actor, eBox3(ePoint3(-50, -50, -50), ePoint3(50, 150, 50)));

    s.b()->sphereSize = sphereSize;
    s.b()->initSpeed = move;
    s.b()->acceleration = 0.0f;
    s.b()->align = false;
    s.orient();
    s.b()->velocity = ePoint3(0, 1, 0);
    s.h.send("enableThrow");
    s.h.heard();
    s.b()->update(&s.step);
    // The query tells the bullet "touch" first.
    const std::string heard = s.h.heard();
    const bool met = heard == "touch worldCollision";
    EXPECT_TRUE(met || heard.empty()) << heard;
    // A hit keeps the old position and the flight.
    EXPECT_EQ(s.h.actor->local.position.y, met ? 0.0f : move);
    EXPECT_TRUE(s.b()->flying);
    return met;
}

TEST(ProjectileBullet, TheSweepSamplesFromTheStartButNeverTheEnd)
{
    // Radius 32: samples at 0 and 60.8 reach 37 around them with the post.
    EXPECT_TRUE(sweepMeets(30.0f, 32.0f));
    EXPECT_TRUE(sweepMeets(95.0f, 32.0f));
    EXPECT_FALSE(sweepMeets(100.0f, 32.0f));
    // No longer than 1.9 sizes: the start alone, not the end.
    EXPECT_FALSE(sweepMeets(60.0f, 32.0f, 60.0f));
    // No size: the start alone.
    EXPECT_TRUE(sweepMeets(3.0f, 0.0f));
    EXPECT_FALSE(sweepMeets(50.0f, 0.0f));
}

TEST(ProjectileBullet, MessagesStopHideReverseAndHurtTheHero)
{
    Shot s(ePoint3(0, 0, 100), ePoint3(0, 400, 0));
    EXPECT_EQ(s.h.actor->noCollisionFlags, eBullet::NO_OTHERS);
    s.orient();
    s.h.send("enableThrow");
    const ePoint3 v = s.b()->velocity;
    EXPECT_EQ(s.h.send("return"), 1);
    EXPECT_EQ(s.b()->velocity.y, -v.y);
    EXPECT_EQ(s.b()->velocity.z, -v.z);
    EXPECT_EQ(s.h.send("stop"), 1);
    EXPECT_FALSE(s.b()->flying);
    s.h.send("enableThrow");
    EXPECT_EQ(s.h.send("setInvisible"), 1);
    EXPECT_FALSE(s.b()->flying);
    EXPECT_FALSE(s.h.actor->flags & NODE_VISIBLE);
    EXPECT_EQ(s.h.send("setVisible"), 1);
    EXPECT_TRUE(s.h.actor->flags & NODE_VISIBLE);

    // Near the hero, then hurting him: 9, where, 20, in this order.
    s.h.actor->setWorld(eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 380, 0), 1.0f));
    eFloat r21(21.0f), r20(20.0f);
    EXPECT_EQ(s.b()->getStatus("isCollideWithHero", &r21), 1);
    EXPECT_EQ(s.b()->getStatus("isCollideWithHero", &r20), 0);
    s.hero.heard();
    EXPECT_EQ(s.h.send("hitHero"), 1);
    EXPECT_EQ(s.hero.heard(), "death_type decrease_energy_position decrease_energy");

    // The shooter is weak: once it dies the sweep leaves nothing out.
    {
        eRef<eTransform> shooter(new eTransform(eString("shooter"), nullptr));
        EXPECT_EQ(s.h.send("eagle", static_cast<eTransform*>(shooter)), 1);
        EXPECT_EQ(s.b()->shooter.get(), static_cast<eNode*>(shooter));
    }
    EXPECT_EQ(s.b()->shooter.get(), nullptr);

    // "finishFlying" is never raised; the updates fly on.
    s.h.heard();
    s.h.send("enableThrow");
    for (int i = 0; i < 5; ++i)
        s.b()->update(&s.step);
    EXPECT_EQ(s.h.heard(), "");
}

TEST(ProjectileBullet, ItTurnsItsForwardAxisAlongTheFlight)
{
    const ePoint3 flights[] = {{0, 1, 0}, {1, 0, 0}, {0, 0.6f, 0.8f}, {-0.6f, 0, -0.8f}};
    for (const ePoint3& flight : flights) {
        SCOPED_TRACE(flight.x + 10 * flight.y + 100 * flight.z);
        Shot s(ePoint3(0, 0, 0), ePoint3(0, 0, 0), false);
        s.orient();
        s.b()->velocity = flight;
        s.h.send("enableThrow");
        // Half way to the turn at each update: the placement settles on it.
        for (int i = 0; i < 40; ++i) {
            s.b()->update(&s.step);
            s.h.actor->setWorld(s.h.actor->local);
        }
        ePoint3 forward;
        s.h.actor->local.rotation.xform(forward, ePoint3(0, -1, 0));
        EXPECT_NEAR(forward.x, flight.x, 2e-4f);
        EXPECT_NEAR(forward.y, flight.y, 2e-4f);
        EXPECT_NEAR(forward.z, flight.z, 2e-4f);
    }
}

TEST(ProjectileBullet, WithoutAHeroOrAReferenceLittleHappens)
{
    Shot s(ePoint3(0, 0, 100), ePoint3(0, 400, 0), false);
    EXPECT_EQ(s.h.send("hitHero"), -1);
    eFloat r(1e9f);
    EXPECT_EQ(s.b()->getStatus("isCollideWithHero", &r), 0);

    // A launch before any "orientation", or after one carrying no
    // transform, is ignored with a warning.
    eRef<eFloat> notANode(new eFloat(1.0f));
    EXPECT_EQ(s.h.send("orientation", notANode), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(s.h.send("enableThrow"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "WARNING: eBullet in actor 'bullet': \"enableThrow\" before \"orientation\" is ignored\n");
    EXPECT_FALSE(s.b()->flying);

    // Without a hero the arc keeps k = 1 and the previous direction.
    s.orient();
    s.b()->velocity = ePoint3(0, 1, 0);
    s.h.send("enableThrow");
    EXPECT_TRUE(s.b()->flying);
    EXPECT_EQ(s.b()->velocity.y, 1.0f);
    s.b()->gravity = 0.5f;
    s.b()->update(&s.step);
    EXPECT_FLOAT_EQ(s.b()->velocity.z, -0.5f);
}

} // namespace
