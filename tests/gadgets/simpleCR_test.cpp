// The simple rigid body: rest and the maxVelocity / 10 threshold, the ground
// probe's reach and what counts as ground, the box stop, the impulse of a
// toucher (still, straight ahead, and the spin's sign by side), the tumble
// on leaving the ground, the write-back under a parent, a body without a
// broad-phase box, and restart.
#include "gadgets/simpleCR.h"

#include "actorGadgetRig.h"
#include "collision/ALBox.h"
#include "game/probeScene.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace actorgadget;

namespace {

// A crate under the scene root, its broad-phase box wide enough to list
// every ground of the test.
struct Crate {
    eRef<eScene> scene{new eScene};
    eRef<Actor> actor{new Actor("crate")};
    eRef<eSimpleCR> cr{withDefaults(new eSimpleCR)};
    eRef<eTransform> parent;

    // With a parent placement the crate stands under a transform placed so.
    explicit Crate(const ePoint3& at = P(0, 0, 0), bool withBox = true, const eSRP* parentAt = nullptr)
    {
        scene->setNoCollisionFlags(0);
        eGroup* under = scene;
        if (parentAt) {
            parent = new eTransform("cart", scene);
            place(parent, parentAt->position, parentAt->rotation, parentAt->scale);
            under = parent;
        }
        under->attachChild(actor, -1);
        place(actor, at);
        if (parentAt)
            settle(actor);
        if (withBox)
            new eALBox(actor, eBox3(P(-2000, -2000, -2000), P(2000, 2000, 2000)));
        cr->setName("cr");
        cr->begin(actor, nullptr);
        cr->enter(nullptr);
    }
    ~Crate() { cr->end(actor, nullptr); }

    eTriMesh* floor(float z, float half = 1000.0f)
    {
        eTriMesh* m = probescene::floorAt(scene, z, nullptr, half);
        probescene::boxAround(m);
        return m;
    }
    void step(float s = 1.0f)
    {
        actor->lastStep = s;
        cr->update(actor);
        settle(actor);
    }
    ePoint3 at() const { return actor->getWorldSRP().position; }
    // A toucher that moved from `from` to `to` over its last frame.
    eRef<Actor> touchFrom(const ePoint3& from, const ePoint3& to)
    {
        eRef<Actor> t(new Actor("pusher"));
        scene->attachChild(t, -1);
        place(t, to);
        t->previousWorld.position = from;
        eRefMsg touch("touch", t);
        EXPECT_EQ(cr->vhandler(&touch), -1); // routing goes on
        return t;
    }
};

void expectAt(const ePoint3& p, const ePoint3& q)
{
    EXPECT_NEAR(p.x, q.x, 1e-3f);
    EXPECT_NEAR(p.y, q.y, 1e-3f);
    EXPECT_NEAR(p.z, q.z, 1e-3f);
}

TEST(ActorGadgetRigidBody, PublishesItsPropertiesWithTheScriptDefaults)
{
    eRef<eSimpleCR> cr(withDefaults(new eSimpleCR));
    EXPECT_EQ(cr->maxVelocity, 120.0f);
    EXPECT_EQ(cr->maxAngularVelocity, 5.0f);
    EXPECT_EQ(cr->velocityDump, 0.2f);
    EXPECT_EQ(cr->mass, 1.0f);
}

TEST(ActorGadgetRigidBody, ABodyAtRestAndShortStepsStayPut)
{
    // In the air with no speed: gravity does not act on a body at rest.
    Crate c(P(0, 0, 500));
    for (int i = 0; i < 5; ++i)
        c.step();
    expectAt(c.at(), P(0, 0, 500));

    // 11 per unit damps to 8.8; with gravity's 5 the step is 10.1, short of
    // 120 / 10: no move, but the velocity still decays.
    c.cr->velocity = P(11, 0, 0);
    c.step();
    expectAt(c.at(), P(0, 0, 500));
    EXPECT_FLOAT_EQ(c.cr->velocity.x, 8.8f);
    EXPECT_FLOAT_EQ(c.cr->velocity.z, -5.0f);
}

TEST(ActorGadgetRigidBody, TheHighestGroundWithin400IsSnappedOnto)
{
    // The move ends at (80, 0, -5); the probe spans z -405 to 395.
    const struct {
        std::vector<float> floors;
        float z;       // the body's height after the step
        int contact;   // ground contact word
    } rows[] = {
        {{-300}, -300, 0},
        {{-300, 300}, 300, 0}, // an overhang within reach lifts the body
        {{-450}, -5, -1},      // out of reach: it flies on
        {{}, -5, -1},
    };
    for (const auto& r : rows) {
        Crate c;
        for (float z : r.floors)
            c.floor(z);
        c.cr->velocity = P(100, 0, 0);
        c.step();
        SCOPED_TRACE(r.z);
        expectAt(c.at(), P(80, 0, r.z));
        EXPECT_EQ(c.cr->groundContact, r.contact);
        if (r.contact != -1) {
            EXPECT_EQ(c.cr->velocity.z, 0.0f);
        }
    }
}

TEST(ActorGadgetRigidBody, SteepGroundIsNoGroundAndAFloorFacingDownIsTurnedUp)
{
    {
        // A slope rising 2 in 1 along x: its normal's z is 0.447.
        Crate c;
        auto* slope = probescene::mesh(
            c.scene, tracescene::geoSet({P(-1000, -1000, -2000), P(1000, -1000, 2000), P(1000, 1000, 2000),
                                         P(-1000, -1000, -2000), P(1000, 1000, 2000), P(-1000, 1000, -2000)}));
        probescene::boxAround(slope);
        c.cr->velocity = P(100, 0, 0);
        c.step();
        EXPECT_EQ(c.cr->groundContact, -1);
        expectAt(c.at(), P(80, 0, -5));
    }
    {
        Crate c;
        auto* down = probescene::mesh(
            c.scene, tracescene::geoSet({P(-1000, -1000, -100), P(1000, 1000, -100), P(1000, -1000, -100),
                                         P(-1000, -1000, -100), P(-1000, 1000, -100), P(1000, 1000, -100)}));
        probescene::boxAround(down);
        c.cr->velocity = P(100, 0, 0);
        c.step();
        EXPECT_EQ(c.cr->groundContact, 0);
        EXPECT_GT(c.cr->groundNormal.z, 0.99f);
        expectAt(c.at(), P(80, 0, -100));
    }
}

TEST(ActorGadgetRigidBody, TheBoxMeetingAWallStopsTheBodyWhereItStands)
{
    Crate c;
    c.floor(0);
    // A wall across +y at 150, from the ground up to 300.
    probescene::boxAround(probescene::wallAt(c.scene, 150, 0, 300, nullptr, 1000));
    c.cr->velocity = P(0, 100, 0);
    c.cr->angularVelocity = P(0, 0, 3);
    c.step();
    // Snapped onto the ground at y = 80: the box reaches y = 195.
    expectAt(c.at(), P(0, 80, 0));
    EXPECT_EQ(c.cr->velocity.length(), 0.0f);
    EXPECT_EQ(c.cr->angularVelocity.length(), 0.0f);
    ASSERT_TRUE(c.cr->query.isCollision());
    // The contact is reported in the world.
    EXPECT_NEAR(c.cr->query.contactPoint.y, 150.0f, 1e-2f);
    EXPECT_GE(c.cr->query.contactPoint.z, 100.0f - 1e-2f);
}

TEST(ActorGadgetRigidBody, ATouchersMoveIsTheImpulseAndItsSideTheSpinsSign)
{
    const struct {
        ePoint3 body;
        float spin; // the spin rate given, before this update's damping
    } rows[] = {
        {P(100, 100, 0), -1.0f}, // left of the toucher's way: negative
        {P(100, -100, 0), 1.0f},
        {P(100, 0, 0), 0.0f}, // straight ahead: no side, no spin
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.body.y);
        Crate c(r.body);
        c.cr->angularVelocity = P(0, 0, 7); // replaced, not added to
        eRef<Actor> t = c.touchFrom(P(-100, 0, 0), P(0, 0, 0));
        c.step();
        // |5 x cos 45| x 100 / 120, damped by 0.2 in the update.
        const float given = r.spin * std::fabs(5.0f * (r.body.y == 0 ? 1.0f : std::sqrt(0.5f))) * 100.0f / 120.0f;
        EXPECT_NEAR(c.cr->angularVelocity.z, r.spin == 0 ? 0.0f : given * 0.8f, 1e-4f);
        EXPECT_FALSE(std::isnan(c.at().x));
        // The push (100) damped, moved 80 along x.
        EXPECT_NEAR(c.at().x, r.body.x + 80.0f, 1e-3f);
        EXPECT_EQ(c.cr->toucher.get(), nullptr);
    }
}

TEST(ActorGadgetRigidBody, NoImpulseFromAStillToucherOrAPausedStep)
{
    {
        Crate c(P(100, 100, 0));
        eRef<Actor> t = c.touchFrom(P(0, 0, 0), P(0, 0, 0));
        c.step();
        EXPECT_EQ(c.cr->velocity.length(), 0.0f);
        EXPECT_EQ(c.cr->toucher.get(), nullptr);
    }
    {
        // The previous step is 0: mass x step divides nothing.
        Crate c(P(100, 100, 0));
        c.step(0.0f);
        eRef<Actor> t = c.touchFrom(P(-100, 0, 0), P(0, 0, 0));
        c.step();
        EXPECT_EQ(c.cr->velocity.length(), 0.0f);
        EXPECT_EQ(c.cr->toucher.get(), nullptr);
        expectAt(c.at(), P(100, 100, 0));
    }
    {
        // A node that is not an actor does not push.
        Crate c;
        eRef<eTransform> node(new eTransform("stone", c.scene));
        eRefMsg touch("touch", node);
        EXPECT_EQ(c.cr->vhandler(&touch), -1);
        EXPECT_EQ(c.cr->toucher.get(), nullptr);
    }
}

TEST(ActorGadgetRigidBody, LeavingTheGroundTumblesAcrossTheWayAtHalfTheMaximumRate)
{
    Crate c;
    c.floor(0, 150);
    c.cr->velocity = P(100, 0, 0);
    c.step(); // to 80, onto the ground
    EXPECT_EQ(c.cr->groundContact, 0);
    c.step(); // 144, still over it
    EXPECT_EQ(c.cr->groundContact, 0);
    c.step(); // 195.2: off the edge
    EXPECT_EQ(c.cr->groundContact, -1);
    EXPECT_NEAR(c.cr->tumbleAxis.x, 0.0f, 1e-6f);
    EXPECT_NEAR(c.cr->tumbleAxis.y, -1.0f, 1e-6f);
    EXPECT_EQ(c.cr->angularVelocity.y, 2.5f);
    c.step();
    // 2.5 damped to 2 degrees of tumble: the orientation is the tumble alone.
    EXPECT_FLOAT_EQ(c.cr->tumbleAngle, 2.0f);
    const eQuat expected(P(0, -1, 0), int(2.0f * 182.04445f), false);
    const eQuat& q = c.actor->getWorldSRP().rotation;
    EXPECT_NEAR(q.y, expected.y, 1e-6f);
    EXPECT_NEAR(q.w, expected.w, 1e-6f);
}

TEST(ActorGadgetRigidBody, OnASlopeTheBodyTiltsToTheGround)
{
    // A gentle slope rising 1 in 2 along x (normal z 0.894).
    Crate c;
    auto* slope = probescene::mesh(c.scene, tracescene::geoSet({P(-1000, -1000, -500), P(1000, -1000, 500),
                                                                 P(1000, 1000, 500), P(-1000, -1000, -500),
                                                                 P(1000, 1000, 500), P(-1000, 1000, -500)}));
    probescene::boxAround(slope);
    c.cr->velocity = P(0, 100, 0);
    c.step();
    ASSERT_EQ(c.cr->groundContact, 0);
    // The body's up axis follows the ground's normal.
    const ePoint3 up = c.actor->getWorldSRP().rotation * P(0, 0, 1);
    const ePoint3 n = c.cr->groundNormal;
    EXPECT_NEAR(up * n, 1.0f, 1e-3f);
}

TEST(ActorGadgetRigidBody, ThePlacementIsWrittenUnderTheParent)
{
    const eSRP cart(eQuat(0, 0, 0, 1), P(1000, 0, 0), 2.0f);
    Crate c(P(0, 0, 0), false, &cart);
    // Local (0, 0, 0) under the cart: the world position is the cart's.
    expectAt(c.at(), P(1000, 0, 0));
    c.cr->velocity = P(100, 0, 0);
    c.step();
    // In the world it moved 80 and fell 5; locally that is half as much.
    expectAt(c.actor->getLocalSRP().position, P(40, 0, -2.5f));
    expectAt(c.at(), P(1080, 0, -5));
}

TEST(ActorGadgetRigidBody, WithoutABroadPhaseBoxTheBodyFliesOn)
{
    Crate c(P(0, 0, 0), false);
    c.cr->velocity = P(100, 0, 0);
    c.step();
    expectAt(c.at(), P(80, 0, -5));
    EXPECT_EQ(c.cr->groundContact, -1);
}

TEST(ActorGadgetRigidBody, RestartStopsTheBodyAndKeepsTheAxisAndTheGround)
{
    Crate c;
    c.floor(0, 150);
    c.cr->velocity = P(100, 0, 0);
    for (int i = 0; i < 2; ++i)
        c.step();
    c.cr->tumbleAxis = P(0, -1, 0);
    const ePoint3 normal = c.cr->groundNormal, point = c.cr->groundPoint;
    c.cr->restart();
    EXPECT_EQ(c.cr->velocity.length(), 0.0f);
    EXPECT_EQ(c.cr->angularVelocity.length(), 0.0f);
    EXPECT_EQ(c.cr->tumbleAngle, 0.0f);
    EXPECT_EQ(c.cr->spinAngle, 0.0f);
    EXPECT_EQ(c.cr->groundContact, -1);
    EXPECT_EQ(c.cr->previousGroundContact, -1);
    EXPECT_EQ(c.cr->tumbleAxis.y, -1.0f);
    EXPECT_GT(normal.z, 0.99f);
    EXPECT_EQ(c.cr->groundNormal.z, normal.z);
    EXPECT_EQ(c.cr->groundPoint.x, point.x);
}

} // namespace
