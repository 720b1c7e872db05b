// Pushing: the object's alignment and room tests that offer the hero a push,
// the pushing mode's frame (where the object goes, when the hero lets go),
// its sub-stepped collision that passes through the object, the hand-over
// messages on both sides, the power-up gadget's share, and what happens
// without a pushing mode, without an object, when either dies, or when no
// time passes.
#include "game/hero/pushableObject.h"

#include "collision/CollisionMgr.h"
#include "game/combat/PowerUp.h"
#include "hangRig.h"
#include "probeScene.h"
#include "script/collision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace physicstest;
using probescene::P;

namespace {

const float kDegrees = 57.2957795f;

// The rotation about z whose forward axis (local -y) points along the
// horizontal direction (x, y).
eQuat facing(float x, float y)
{
    const float degrees = std::atan2(-x, -y) * kDegrees;
    return eQuat(P(0, 0, 1), int(degrees * 182.04444885253906f), true);
}

// The upright sides of a box hx × hy wide, 0 … height high, about the
// parent's origin; outward-facing unless inward.
eTriMesh* crateSides(eGroup* parent, float hx, float hy, float height, bool inward = false)
{
    std::vector<ePoint3> corners;
    const ePoint3 normals[4] = {P(0, 1, 0), P(1, 0, 0), P(0, -1, 0), P(-1, 0, 0)};
    for (const ePoint3& n : normals) {
        const ePoint3 u(n.y, -n.x, 0);
        const float across = n.y != 0 ? hx : hy;
        const ePoint3 c(n.x * hx, n.y * hy, 0);
        ePoint3 a = c - u * across, b = a + P(0, 0, height), cc = c + u * across + P(0, 0, height),
                d = c + u * across;
        if (inward)
            std::swap(b, d);
        for (const ePoint3& q : {a, b, cc, a, cc, d})
            corners.push_back(q);
    }
    return probescene::mesh(parent, tracescene::geoSet(corners));
}

// A square post of half-width half from z0 to z1 at (x, y) in the scene,
// with its static box.
void post(eGroup* scene, float x, float y, float half, float z0, float z1)
{
    auto* t = probescene::transform(static_cast<eTransform*>(scene), eSRP(eQuat(0, 0, 0, 1), P(x, y, z0), 1.0f));
    scene->attachChild(t, -1);
    eTriMesh* sides = crateSides(t, half, half, z1 - z0);
    probescene::boxAround(sides);
}

// The hero at the origin facing -y (camera behind it, so the stick pushed
// away points there too), with a power-up gadget and the pushing mode; a
// crate 100 wide and deep, 100 high, at (0, -100, 0) with the pushable
// object and a room cylinder of radius 60. The level's entries are set up
// after both begin, as a level's are.
struct PushRig : hangtest::ModeRig<ePushPhysics> {
    ObserverApp app{P(0, 300, 0), P(0, -1, 0)};
    int powerUps = -1;
    herotest::ScriptedHero crate{"crate"};
    int object = -1;

    struct Options {
        float crateHalf = 50.0f;
        bool inward = false;
        bool withPushMode = true;
        const char* holdOffset = nullptr; // "ctrl.offset" of the hero's state
    };

    PushRig() : PushRig(Options{}) {}
    explicit PushRig(const Options& o)
    {
        scene->setAsCurrent();
        powerUps = h.declare(h.ns, &ePowerUpManager::_TypeInfo, "powerUps");
        crate.ns->setName("Crate");
        crate.actor->setNoCollisionFlags(0);
        const eSRP at(eQuat(0, 0, 0, 1), P(0, -100, 0), 1.0f);
        crate.actor->setInitialSRP(at);
        crate.actor->setWorld(at);
        crate.actor->local = at;
        scene->attachChild(crate.actor, -1);
        crateSides(crate.actor, o.crateHalf, 50.0f, 100.0f, o.inward);
        crate.setString("misc", "box.x", "400");
        crate.setString("misc", "box.y", "400");
        crate.setString("misc", "box.z", "300");
        crate.setString("cylinder", "r", "60");
        // Every root script declares the actor's collision set first: an
        // actor without one is not tested at all.
        crate.declare(crate.ns, &eActorCollision::_TypeInfo, "collision");
        object = crate.declare(crate.ns, &ePushableObject::_TypeInfo, "push");
        crate.start();
        if (o.holdOffset)
            h.setString("ctrl", "offset", o.holdOffset);
        if (o.withPushMode) {
            startMode();
        } else {
            h.start();
        }
        currentCollisionMgr()->setupEntries();
    }
    ePushableObject* o() { return crate.gadget<ePushableObject>(object); }
    // The hero touches the crate and the crate runs one update.
    void touchAndUpdate()
    {
        crate.send("touch", h.actor);
        o()->update(nullptr);
    }
    // The hero is offered the crate and links to it.
    void link()
    {
        touchAndUpdate();
        ASSERT_EQ(h.heard(), "pushObject");
        h.send("link");
        ASSERT_EQ(crate.heard(), "touch startPush");
        ASSERT_EQ(h.heard(), "link");
    }
    void stick(const ePoint3& direction, float length)
    {
        padGadget()->_leftStick = direction.normalize() * length;
        padGadget()->_leftLength = length;
    }
    // One frame of the mode with the root motion delta: the pad response,
    // the collision response, the placement written, the events.
    ePoint3 frame(const ePoint3& delta = P(0, -5, 0), float dt = 1.0f)
    {
        ePushPhysics* p = m();
        p->startSRP = p->targetSRP = h.actor->local;
        p->frameStep = dt;
        p->ctrlDelta = eSRP(eQuat(0, 0, 0, 1), delta, 1.0f);
        p->displacement = p->padResponse();
        p->collisionResponse();
        h.actor->local = p->targetSRP;
        p->sendEvents();
        return p->displacement;
    }
};

// The three sub-step counts for a push, the query passing through the
// object in each.
TEST(PushPhysics, SubStepsTruncateTenthsAndTheQueryPassesThroughTheObject)
{
    const struct {
        float length;
        int steps;
    } rows[] = {{0, 1}, {9, 1}, {19.9f, 1}, {25, 2}, {49, 4}, {60, 5}, {200, 5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.length);
        PushRig r;
        r.link();
        r.scriptedMode();
        r.respond(P(0, -row.length, 0));
        ASSERT_EQ(int(r.script.positions.size()), row.steps);
        expectNear(r.script.positions.back(), P(0, -row.length, 0));
        EXPECT_EQ(r.m()->query.excludedNode, static_cast<Actor*>(r.crate.actor));
    }
}

// A full stick forward carries the crate; a released or pulled-back
// stick lets go within the same frame.
TEST(PushPhysics, ReleasingOrPullingBackDetachesInTheSameFrame)
{
    const struct {
        const char* what;
        ePoint3 stick;
        float length;
        bool detached;
    } rows[] = {
        {"pushing", P(0, -1, 0), 1.0f, false},
        {"released", P(0, -1, 0), 0.05f, true},
        {"pulled back", P(0, 1, 0), 1.0f, true},
        {"a little behind sideways", P(std::sin(100 / kDegrees), -std::cos(100 / kDegrees), 0), 1.0f, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        PushRig r;
        r.link();
        r.scriptedMode();
        r.stick(row.stick, row.length);
        r.hist()->velocity = P(7, 7, 7);
        r.frame();
        if (row.detached) {
            EXPECT_EQ(r.crate.heard(), "endPush");
            EXPECT_EQ(r.h.heard(), "pushableObjectDetached");
            EXPECT_EQ(r.m()->_object.get(), nullptr);
            EXPECT_EQ(r.m()->query.excludedNode, nullptr);
            EXPECT_EQ(r.hist()->velocity, P(0, 0, 0));
            EXPECT_FALSE(r.o()->_pushing);
        } else {
            EXPECT_EQ(r.crate.heard(), "");
            EXPECT_EQ(r.h.heard(), "");
            EXPECT_EQ(r.m()->_object.get(), r.o());
            expectNear(r.hist()->velocity, P(0, -5, 0));
        }
    }
}

// Where the crate goes and whether the hero follows, by what blocks the
// room tests (cylinders of radius 60 from 25 to 125 above the point): at
// the target, where the crate stands, ten steps ahead.
TEST(PushPhysics, RoomTestsDecideWhoMoves)
{
    // The hero pushes 5 in a frame of 5 units; the crate's target is the
    // hold offset's first 10 beyond where it stands, (0, -110, 0), ten steps
    // ahead is (0, -160, 0).
    const struct {
        const char* what;
        void (*obstacles)(eGroup*);
        ePoint3 hero, crate;
        bool detached;
        ePoint3 velocity;
    } rows[] = {
        {"free", [](eGroup*) {}, P(0, -5, 0), P(0, -110, 0), false, P(0, -1, 0)},
        // Only the target's cylinder reaches it.
        {"blocked ahead but free where it stands", [](eGroup* s) { post(s, 0, -165, 2, 40, 60); }, P(0, 0, 0),
         P(0, -100, 0), true, P(0, 0, 0)},
        // Beside the crate: the cylinders where it stands and at the target
        // reach it, the one ten steps ahead does not.
        {"wedged but free ten steps ahead", [](eGroup* s) { post(s, 57, -100, 2, 40, 60); }, P(0, -5, 0),
         P(0, -110, 0), false, P(0, -1, 0)},
        {"wedged everywhere", [](eGroup* s) { post(s, 60, -100, 30, 30, 200); }, P(0, 0, 0), P(0, -100, 0), false,
         P(7, 7, 7)},
        // Below the cylinders' base: the floor ahead does not count.
        {"a low step", [](eGroup* s) { post(s, 0, -165, 20, 0, 20); }, P(0, -5, 0), P(0, -110, 0), false,
         P(0, -1, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        PushRig r;
        r.link();
        row.obstacles(r.scene);
        r.scriptedMode();
        r.stick(P(0, -1, 0), 1.0f);
        r.hist()->velocity = P(7, 7, 7);
        r.frame(P(0, -5, 0), 5.0f);
        expectNear(r.h.actor->local.position, row.hero);
        expectNear(r.crate.actor->local.position, row.crate);
        expectNear(r.hist()->velocity, row.velocity);
        EXPECT_EQ(r.h.heard(), row.detached ? "pushableObjectDetached" : "");
    }
}

// The hold offset ("ctrl.offset", read as the state is entered) is reached
// over 10 time units after each link and no further.
TEST(PushPhysics, TheObjectReachesTheHoldOffsetOverTenUnits)
{
    PushRig::Options o;
    o.holdOffset = "30";
    PushRig r(o);
    r.link();
    r.scriptedMode();
    r.stick(P(0, -1, 0), 1.0f);
    const struct {
        float dt;
        float beyond; // the crate's target beyond where it stood
    } frames[] = {{4, 12}, {4, 24}, {4, 30}, {1, 30}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.dt);
        r.frame(P(0, 0, 0), f.dt);
        expectNear(r.crate.actor->local.position, P(0, -100 - f.beyond, 0));
    }
    // A new link starts the approach again.
    r.h.send("link");
    r.frame(P(0, 0, 0), 1.0f);
    expectNear(r.crate.actor->local.position, P(0, -103, 0));
}

// The crate offers a push to a hero standing squarely enough before a
// face, with the facing square to it; not at a corner, beside a narrow
// face, or to a hero turned away so far that squaring it loses the face.
TEST(PushableObject, AlignmentOffersASquarePushOnlyWhenBothRaysHitTwice)
{
    const struct {
        const char* what;
        ePoint3 at;
        eQuat rotation;
        float crateHalf;
        bool inward;
        bool offered;
    } rows[] = {
        {"square", P(0, 0, 0), facing(0, -1), 50, false, true},
        {"20 degrees off", P(15, 0, 0), padYawRotation(20), 50, false, true},
        {"20 degrees off, faces wound inwards", P(-15, 0, 0), padYawRotation(-20), 50, true, true},
        {"one ray past the corner", P(60, 0, 0), facing(0, -1), 50, false, false},
        {"a face narrower than 60", P(0, 0, 0), facing(0, -1), 25, false, false},
        // Both rays meet the face turned, one misses once squared.
        {"squared past the corner", P(40, 0, 0), facing(-0.5f, -0.866f), 50, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        PushRig::Options o;
        o.crateHalf = row.crateHalf;
        o.inward = row.inward;
        PushRig r(o);
        r.h.actor->setWorld(eSRP(row.rotation, row.at, 1.0f));
        r.touchAndUpdate();
        EXPECT_EQ(r.h.heard(), row.offered ? "pushObject" : "");
        if (row.offered) {
            EXPECT_EQ(r.m()->_object.get(), r.o());
            expectNear(forward(r.m()->_pushRotation), P(0, -1, 0), 1e-4f);
            expectNear(r.m()->_pushOffset, P(0, -100, 0) - row.at);
        } else {
            EXPECT_EQ(r.m()->_object.get(), nullptr);
        }
    }
}

// Until the hero links the offer is made every frame; then not again until
// the hero lets go. Something in the way 10 beyond the crate, or a toucher
// that is not the hero, gives no offer.
TEST(PushableObject, OffersRepeatUntilLinkedAndOnlyToTheHeroWithRoom)
{
    PushRig r;
    r.touchAndUpdate();
    r.o()->update(nullptr);
    EXPECT_EQ(r.h.heard(), "pushObject pushObject");
    r.h.send("link");
    r.h.send("link");
    EXPECT_EQ(r.crate.heard(), "touch startPush");
    r.o()->update(nullptr);
    EXPECT_EQ(r.h.heard(), "link link");
    r.h.send("detachFromObject");
    EXPECT_EQ(r.crate.heard(), "endPush");
    r.o()->update(nullptr);
    EXPECT_EQ(r.h.heard(), "pushableObjectDetached pushObject");

    // Another actor's untouch changes nothing; the hero's ends the offers.
    herotest::ScriptedHero other("other");
    other.ns->setName("Crate");
    r.crate.send("untouch", other.actor);
    r.o()->update(nullptr);
    EXPECT_EQ(r.h.heard(), "pushObject");
    r.crate.send("untouch", r.h.actor);
    r.o()->update(nullptr);
    EXPECT_EQ(r.h.heard(), "");
    r.crate.send("touch", other.actor);
    r.o()->update(nullptr);
    EXPECT_EQ(r.h.heard(), "");
    EXPECT_EQ(r.o()->_hero.get(), nullptr);

    // A post 13 beyond the crate's far side stands in the way of the
    // cylinder 10 beyond its centre.
    post(r.scene, 0, -165, 2, 40, 60);
    r.touchAndUpdate();
    EXPECT_EQ(r.h.heard(), "");
}

// A hero without a pushing mode is never offered a push.
TEST(PushableObject, AHeroWithoutAPushingModeIsNotOffered)
{
    PushRig::Options o;
    o.withPushMode = false;
    PushRig r(o);
    r.touchAndUpdate();
    EXPECT_EQ(r.h.heard(), "");
    EXPECT_FALSE(r.o()->checkHeroAlignment());
}

// The object asks for its entry point as it begins: once the level's
// entries are set up its box is one, so touches reach it.
TEST(PushableObject, BeginAsksForAnEntryPoint)
{
    PushRig r;
    ASSERT_NE(r.crate.actor->getALBox(), nullptr);
    EXPECT_EQ(r.crate.actor->getALBox()->kind, ALBOX_ENTRY);
}

// The power-up gadget turns the offer into the script's event and answers
// whether the stick points where the hero faces (within about 25 degrees).
TEST(PowerUpManager, PushDirectionAsksThePushingMode)
{
    const struct {
        const char* what;
        ePoint3 stick;
        bool withPushMode;
        int answer;
    } rows[] = {
        {"ahead", P(0, -1, 0), true, 1},
        {"20 degrees off", P(std::sin(20 / kDegrees), -std::cos(20 / kDegrees), 0), true, 1},
        {"30 degrees off", P(std::sin(30 / kDegrees), -std::cos(30 / kDegrees), 0), true, 0},
        {"no pushing mode", P(0, -1, 0), false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        PushRig::Options o;
        o.withPushMode = row.withPushMode;
        PushRig r(o);
        r.stick(row.stick, 1.0f);
        auto* powerUps = r.h.gadget<ePowerUpManager>(r.powerUps);
        EXPECT_EQ(powerUps->getStatus("pushDirection", nullptr), row.answer);
    }
}

// The pushing state without an object lets go like a released stick: the
// script hears it, the hero keeps its facing, nothing is touched.
TEST(PushPhysics, WithoutAnObjectTheHeroLetsGo)
{
    PushRig r;
    r.scriptedMode();
    const eQuat turned = padYawRotation(30);
    r.h.actor->local.rotation = turned;
    r.stick(P(0, -1, 0), 1.0f);
    r.hist()->velocity = P(7, 7, 7);
    r.frame();
    EXPECT_EQ(r.h.heard(), "pushableObjectDetached");
    EXPECT_EQ(r.hist()->velocity, P(0, 0, 0));
    expectNear(forward(r.h.actor->local.rotation), forward(turned), 1e-6f);
    EXPECT_EQ(r.crate.heard(), "");
}

// Either side dying leaves the other with nothing to reach: the crate's
// hero and the mode's object read null.
TEST(PushPhysics, NeitherSideDanglesWhenTheOtherDies)
{
    {
        PushRig r;
        r.link();
        r.scriptedMode();
        r.scene->detachChild(r.crate.actor);
        r.crate.actor = nullptr;
        EXPECT_EQ(r.m()->_object.get(), nullptr);
        r.stick(P(0, -1, 0), 1.0f);
        r.frame();
        EXPECT_EQ(r.h.heard(), "pushableObjectDetached");
    }
    {
        PushRig r;
        r.crate.send("touch", r.h.actor);
        r.scene->detachChild(r.h.actor);
        r.h.actor = nullptr;
        EXPECT_EQ(r.o()->_hero.get(), nullptr);
        r.o()->update(nullptr);
    }
}

// A frame in which no time passes moves the crate but gives no velocity:
// the last one stays.
TEST(PushPhysics, AZeroStepKeepsTheVelocity)
{
    PushRig r;
    r.link();
    r.scriptedMode();
    r.stick(P(0, -1, 0), 1.0f);
    r.hist()->velocity = P(0, -3, 0);
    r.frame(P(0, -5, 0), 0.0f);
    EXPECT_EQ(r.hist()->velocity, P(0, -3, 0));
    expectNear(r.h.actor->local.position, P(0, -5, 0));
}

} // namespace
