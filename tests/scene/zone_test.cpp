// Trigger zones: the shapes' inclusive tests and sensor boxes, the raised
// point, enter and leave per update (enter before leave, swap-remove, the
// kind filter, once-actions until restart, "emptyInsideInfo"), the work an
// idle zone skips, actors that die or leave the scene while listed, records
// and copies.
#include "core/Cloner.h"
#include "core/messages.h"
#include "fixture/fixture.h"
#include "scene/Scene.h"
#include "scene/Zone.h"
#include "scene/sceneTestUtil.h"
#include "scene/testScene.h"
#include "script/Actor.h"
#include "script/scriptOfClass.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

const eSRP kIdentity(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
// Far from the sensor box of each zone used here, so an actor placed there is not even a
// candidate.
const ePoint3 kFarAway(500, 500, 0);

// An actor whose script is the first class given and extends the others,
// with a box reaching 60 above and below its feet, under parent.
Actor* makeActor(eGroup* parent, const char* name, std::initializer_list<const char*> classes = {"Hero"})
{
    Actor* a = new Actor(name);
    giveScriptOfClass(a, classes);
    // The box is given its node here and needs no owner in the test. Its reach of 60 makes it
    // overlap a zone from z = 0 to 10 in cases where the tested point misses it: with the feet at
    // 20 it spans -40 to 80.
    new eALBox(a, eBox3(ePoint3(-1, -1, -60), ePoint3(1, 1, 60)));
    parent->attachChild(a, -1);
    return a;
}

// Places an actor without running the scene's update. The position and the box must both be moved:
// the box decides whether the sensor notices the actor, the position whether the actor counts as
// inside.
void moveTo(Actor* a, const ePoint3& p)
{
    a->local.position = a->world.position = p;
    // The fields were written directly, past the methods that would announce a change, so it is
    // announced here.
    eNode_placementChanged();
    a->alBox->setPos(p);
}

// A box zone that counts its shape tests and sensor fits.
class CountingZone : public eBoxZone {
public:
    // Tests go up with each candidate checked, fits with each new sensor box. Both overrides pass
    // the call on, so the zone behaves as a plain box zone.
    int tests = 0, fits = 0;
    using eBoxZone::eBoxZone;
    bool pointInside(ePoint3& p) override
    {
        ++tests;
        return eBoxZone::pointInside(p);
    }
    void updateALBox(const eSRP& placement) override
    {
        ++fits;
        eBoxZone::updateALBox(placement);
    }
};

// A box zone (0, 0, 0) to (10, 10, 10) in the scene's frame, whose tables
// send "enter" and "leave" to a listener.
struct ZoneTest : testing::Test {
    eRef<TestScene> scene{new TestScene};
    // Declared before the listener, which is given its address and writes each message it receives
    // into it.
    std::vector<Listener::Got> log;
    eRef<Listener> target{new Listener(&log, "target")};
    // The scene owns the zone once the constructor has attached it. A test that detaches it must
    // hold a reference of its own.
    CountingZone* zone = new CountingZone(eBox3(ePoint3(0, 0, 0), ePoint3(10, 10, 10)));

    ZoneTest()
    {
        scene->attachChild(zone, -1);
        // The last two arguments are the delay and whether the action runs once. No delay means
        // the message is sent within the same update, so step() can see it.
        eAction enter(target, "enter", nullptr, 0.0f, false), leave(target, "leave", nullptr, 0.0f, false);
        zone->addEnterAction(enter);
        zone->addLeaveAction(leave);
    }

    // One update of the zone; the sends it made, in order.
    std::string step(bool moved = false)
    {
        // Emptied first, so the returned text holds just the messages of this update.
        log.clear();
        // Updates the zone alone, not the scene. With moved false the zone has no reason to fit
        // its sensor again, which is the usual case of a zone at rest.
        zone->update(nullptr, 1.0f, 0.0f, &kIdentity, moved);
        std::string s;
        // Joins the names with single spaces, such as "enter leave"; an update that sent nothing
        // gives an empty string.
        for (const Listener::Got& g : log)
            s += (s.empty() ? "" : " ") + std::string(*g.name);
        return s;
    }
    std::vector<eNode*> inside() const
    {
        std::vector<eNode*> out;
        // Keeps the order of the zone's list, which the tests of the swap-remove depend on. The
        // entry of an actor that has died gives a null pointer.
        for (const eZone::InsideInfo& e : zone->inside)
            out.push_back(e.collider);
        return out;
    }
    // The actors whose boxes touch the sensor's box. This is the larger set, out of which the
    // point test picks those inside.
    int colliders() const { return zone->getSensor()->colliders.count; }
    void emptyInside()
    {
        // Goes through the message handler, as a script would. The list is emptied without a leave
        // being sent.
        eMsg m("emptyInsideInfo");
        zone->vhandler(&m);
    }
};

// One zone of each shape, outside any scene.
struct Shapes {
    eBoxZone box;
    eSphereZone sphere;
    eCylinderZone cylinder;
    Shapes(const eBox3& b, const ePoint3& sphereCentre, float sphereRadius, const ePoint3& cylinderCentre,
           float height, float cylinderRadius)
        : box(b)
    {
        // The sphere and the cylinder are made with their defaults and filled in afterwards; the
        // box takes its extent in its constructor.
        sphere.centre = sphereCentre;
        sphere.radius = sphereRadius;
        cylinder.centre = cylinderCentre;
        cylinder.height = height;
        cylinder.radius = cylinderRadius;
    }
};

TEST(ZoneShape, PointTestsAreInclusive)
{
    // The cylinder's stored centre plays no part.
    Shapes shapes(eBox3(ePoint3(0, 0, 0), ePoint3(10, 10, 10)), ePoint3(1, 2, 3), 2, ePoint3(7, 7, 7), 10, 2);
    eZone *box = &shapes.box, *sphere = &shapes.sphere, *cylinder = &shapes.cylinder;
    // The sphere's surface lies 2 from (1, 2, 3), so (3, 2, 3) is just in, while the origin is
    // about 3.74 away. The cylinder stands around the origin: height 10 gives z from -5 to 5, and
    // (1.5, 1.5) is about 2.12 from the axis, more than its radius of 2.
    const struct {
        const char* what;
        eZone* zone;
        ePoint3 p;
        bool inside;
    } rows[] = {
        {"box: on a face", box, ePoint3(0, 5, 5), true},
        {"box: on the floor", box, ePoint3(5, 5, 0), true},
        {"box: the far corner", box, ePoint3(10, 10, 10), true},
        {"box: just before the near face", box, ePoint3(-0.001f, 5, 5), false},
        {"box: just above the roof", box, ePoint3(5, 5, 10.001f), false},
        {"sphere: on the surface along x", sphere, ePoint3(3, 2, 3), true},
        {"sphere: on the surface along -z", sphere, ePoint3(1, 2, 1), true},
        {"sphere: just outside", sphere, ePoint3(1, 2, 5.001f), false},
        {"sphere: the zone's origin", sphere, ePoint3(0, 0, 0), false},
        {"cylinder: the rim of the top cap", cylinder, ePoint3(2, 0, 5), true},
        {"cylinder: the rim of the bottom cap", cylinder, ePoint3(0, -2, -5), true},
        {"cylinder: the axis at its middle", cylinder, ePoint3(0, 0, 0), true},
        {"cylinder: just above the cap", cylinder, ePoint3(0, 0, 5.001f), false},
        {"cylinder: inside the box but outside the mantle", cylinder, ePoint3(1.5f, 1.5f, 0), false},
    };
    for (const auto& row : rows) {
        // pointInside takes a reference it may write to, so the constant row is copied first.
        ePoint3 p = row.p;
        EXPECT_EQ(row.zone->pointInside(p), row.inside) << row.what;
    }
}

TEST(ZoneShape, SensorBoxes)
{
    Shapes shapes(eBox3(ePoint3(0, 0, 0), ePoint3(10, 20, 30)), ePoint3(5, 5, 5), 3, ePoint3(5, 5, 5), 10, 2);
    eZone *box = &shapes.box, *sphere = &shapes.sphere, *cylinder = &shapes.cylinder;
    const eQuat halfTurn(0, 0, 1, 0); // about z: (x, y) to (-x, -y)
    // In the first row the corner (10, 20, 30) turns to (-10, -20, 30), doubles to (-20, -40, 60)
    // and moves to (80, -40, 60). The corner at the origin lands on (100, 0, 0). The sphere
    // reaches 2 * 3 = 6 around (1, 2, 3), and the cylinder 0.5 * 10 = 5 up and down from z = 100.
    const struct {
        const char* what;
        eZone* zone;
        eSRP placement;
        ePoint3 min, max;
    } rows[] = {
        {"box: the corners turned, scaled and moved", box, eSRP(halfTurn, ePoint3(100, 0, 0), 2),
         ePoint3(80, -40, 0), ePoint3(100, 0, 60)},
        {"sphere: position ± scale × radius, centre and rotation unused", sphere,
         eSRP(halfTurn, ePoint3(1, 2, 3), 2), ePoint3(-5, -4, -3), ePoint3(7, 8, 9)},
        {"sphere: a negative scale still gives min below max", sphere, eSRP(halfTurn, ePoint3(0, 0, 0), -2),
         ePoint3(-6, -6, -6), ePoint3(6, 6, 6)},
        {"cylinder: z reaches scale × height both ways", cylinder, eSRP(halfTurn, ePoint3(0, 0, 100), 0.5f),
         ePoint3(-1, -1, 95), ePoint3(1, 1, 105)},
    };
    for (const auto& row : rows) {
        // The sensor's box is a plain axis-aligned box, so a turned shape has to be enclosed
        // afresh from its placement.
        row.zone->updateALBox(row.placement);
        const ePoint3 lo = row.zone->getSensor()->getMin(), hi = row.zone->getSensor()->getMax();
        // Compared with a small tolerance, since turning and scaling may round.
        EXPECT_FLOAT_EQ(lo.x, row.min.x) << row.what;
        EXPECT_FLOAT_EQ(lo.y, row.min.y) << row.what;
        EXPECT_FLOAT_EQ(lo.z, row.min.z) << row.what;
        EXPECT_FLOAT_EQ(hi.x, row.max.x) << row.what;
        EXPECT_FLOAT_EQ(hi.y, row.max.y) << row.what;
        EXPECT_FLOAT_EQ(hi.z, row.max.z) << row.what;
    }
}

TEST(ZoneShape, ConstructionAndSensor)
{
    // The counter is shared by all zones of the program, so the test measures the difference and
    // not the absolute number.
    const int before = eZone::_InstanceCount;
    {
        eRef<eBoxZone> zone(new eBoxZone(eBox3(ePoint3(0, 0, 0), ePoint3(1, 1, 1))));
        EXPECT_EQ(eZone::_InstanceCount, before + 1);
        EXPECT_STREQ(*zone->name, "Zone");
        EXPECT_TRUE(zone->flags & NODE_PASS3);
        eALZoneSensor* sensor = zone->getSensor();
        ASSERT_NE(sensor, nullptr);
        // The sensor knows its zone, the zone owns the sensor. A copied or loaded zone must set up
        // the same link, as the later tests check.
        EXPECT_EQ(sensor->node, zone);
        EXPECT_STREQ(*sensor->getKind(), "Hero");
        EXPECT_EQ(eALZoneSensor::getFilterClass(), &Actor::_TypeInfo);
        // The constructor has already fitted the sensor to the shape; the zone has had no update
        // yet.
        EXPECT_EQ(sensor->getMax().z, 1.0f);
    }
    EXPECT_EQ(eZone::_InstanceCount, before);
    // The base class is abstract; the shapes and the sensor come from the registry.
    EXPECT_EQ(eTypeInfo::getTypeInfoByUID(0xfe01)->newObject(), nullptr);
    for (unsigned uid : {0xfe02u, 0xfe03u, 0xfe04u, 0xfe10u}) {
        // The new object is taken into a reference at once, so it is released at the end of each
        // turn of the loop.
        eRef<eRefCounter> o(static_cast<eRefCounter*>(eTypeInfo::getTypeInfoByUID(uid)->newObject()));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->getType()->uid, uid);
    }
}

TEST_F(ZoneTest, TheActorsPositionRaisedBy50IsTested)
{
    // The tested height is z + 50 and must lie from 0 to 10: -50 gives 0, -40 gives 10, and 5
    // gives 55, which is outside although the feet stand in the zone.
    const struct {
        const char* what;
        float z;
        bool inside;
    } rows[] = {
        {"feet 50 below the floor: the point on the floor", -50.0f, true},
        {"feet just lower", -50.01f, false},
        {"feet 40 below: the point on the roof", -40.0f, true},
        {"feet just higher", -39.99f, false},
        {"feet inside the zone: the point above it", 5.0f, false},
    };
    Actor* a = makeActor(scene, "A");
    for (const auto& row : rows) {
        moveTo(a, ePoint3(5, 5, row.z));
        step();
        // The box overlaps the sensor in each row, from z - 60 to z + 60, so the outcome depends
        // on the raised point alone.
        EXPECT_EQ(colliders(), 1) << row.what;
        EXPECT_EQ(zone->inside.count, row.inside ? 1 : 0) << row.what;
        // Each row starts with an empty list, so its result does not depend on the row before.
        emptyInside();
    }
}

TEST_F(ZoneTest, EnterAndLeavePerUpdate)
{
    Actor* a = makeActor(scene, "A");
    Actor* b = makeActor(scene, "B");
    Actor* c = makeActor(scene, "C");
    // Raised by 50, this point lies at z = 5, in the middle of the zone's height.
    const ePoint3 in(5, 5, -45), in2(6, 6, -45);
    // Overlapping the sensor, its raised point above the zone.
    const ePoint3 above(5, 5, 20);
    // Rows build on each other. When C enters, the list is A, B, C; A then leaves and the last
    // entry takes its place, which gives C, B. Next A is added at the end and B leaves, so A moves
    // into the gap: C, A.
    const struct {
        const char* what;
        std::vector<std::pair<Actor*, ePoint3>> moves; // in this order
        const char* sends;
        std::vector<eNode*> inside;
    } rows[] = {
        {"A comes in", {{a, in}, {b, kFarAway}, {c, kFarAway}}, "enter", {a}},
        {"B comes in", {{b, in2}}, "enter", {a, b}},
        {"nobody moves", {}, "", {a, b}},
        {"C comes in as A rises out: enter first, A's place taken by the last", {{c, in}, {a, above}},
         "enter leave", {c, b}},
        {"A back in as B leaves the sensor box", {{a, in}, {b, kFarAway}}, "enter leave", {c, a}},
        {"all out", {{a, kFarAway}, {c, kFarAway}}, "leave leave", {}},
        {"two in one update: in the broad phase's order", {{b, in}, {a, in2}}, "enter enter", {b, a}},
    };
    for (const auto& row : rows) {
        // The order of the moves matters when several actors come in at once: the sends and the
        // list follow the order in which the boxes met the sensor.
        for (const auto& [actor, at] : row.moves)
            moveTo(actor, at);
        EXPECT_EQ(step(), row.sends) << row.what;
        EXPECT_EQ(inside(), row.inside) << row.what;
    }
    // Every send came from the zone.
    emptyInside();
    // B and A are still standing in the zone. With the list emptied they enter anew, which gives
    // the log something to check.
    step();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].sender, zone);
}

TEST_F(ZoneTest, OnlyActorsOfTheSensorsKind)
{
    // The sensor's kind is compared with the actor's script class and the classes it extends, by
    // whole names: "BigHero" counts through "Hero", while "Heroine" merely begins the same way.
    const struct {
        const char* what;
        std::initializer_list<const char*> classes;
        const char* kind;
        bool noticed;
    } rows[] = {
        {"a hero", {"Hero"}, "Hero", true},
        {"a script extending Hero", {"BigHero", "Hero"}, "Hero", true},
        {"an enemy", {"Enemy"}, "Hero", false},
        {"a like name", {"Heroine"}, "Hero", false},
        {"no script", {}, "Hero", false},
        {"an enemy zone: the enemy", {"Enemy"}, "Enemy", true},
        {"an enemy zone: the hero", {"Hero"}, "Enemy", false},
    };
    for (const auto& row : rows) {
        zone->getSensor()->setKind(row.kind);
        // The reference keeps the actor alive after it is detached below, up to the end of this
        // turn.
        eRef<Actor> a(makeActor(scene, "A", row.classes));
        moveTo(a, ePoint3(5, 5, -45));
        EXPECT_EQ(step(), row.noticed ? "enter" : "") << row.what;
        EXPECT_EQ(colliders(), row.noticed ? 1 : 0) << row.what;
        scene->detachChild(a);
        // Lets the actor's leave go out now, so that it does not turn up among the next row's
        // messages.
        step();
    }
    // A node that is no actor, with a box in the zone.
    auto* box = new eTransform("crate", scene);
    // The box covers the zone exactly, so the overlap is certain and only the sensor's filter
    // class can keep the node out.
    new eALBox(box, eBox3(ePoint3(0, 0, 0), ePoint3(10, 10, 10)));
    EXPECT_EQ(step(), "");
    EXPECT_EQ(colliders(), 0);
}

TEST_F(ZoneTest, OnceActionsUntilRestart)
{
    // The last argument makes this action run once; the fixture's own "enter" action runs each
    // time.
    eAction first(target, "first", nullptr, 0.0f, true);
    zone->addEnterAction(first);
    Actor* a = makeActor(scene, "A");
    const ePoint3 in(5, 5, -45);
    moveTo(a, in);
    EXPECT_EQ(step(), "enter first");
    moveTo(a, kFarAway);
    EXPECT_EQ(step(), "leave");
    moveTo(a, in);
    // The actor came in a second time, but the once-action has been used up and stays silent.
    EXPECT_EQ(step(), "enter");
    // Restart forgets who is inside without a leave and enables the
    // once-action: the actor standing inside comes in anew.
    log.clear();
    zone->restart(nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(zone->inside.count, 0);
    // The list gives back its memory as well, not merely its count.
    EXPECT_EQ(zone->inside.data, nullptr);
    // The actor never moved. It is still among the sensor's colliders, so the update after the
    // restart finds it without a new overlap.
    EXPECT_EQ(step(), "enter first");
}

TEST_F(ZoneTest, Messages)
{
    Actor* a = makeActor(scene, "A");
    moveTo(a, ePoint3(5, 5, -45));
    step();
    log.clear();
    eMsg empty("emptyInsideInfo");
    // A return value of 1 means that the message was handled.
    EXPECT_EQ(zone->vhandler(&empty), 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(zone->inside.count, 0);
    EXPECT_EQ(zone->inside.data, nullptr);
    EXPECT_EQ(step(), "enter");

    // These messages run the tables directly. Nobody enters or leaves, so each call sends the one
    // action of its table and the list of actors stays as it is.
    for (const char* name : {"execEnterActions", "execLeaveActions"}) {
        log.clear();
        eMsg m(name);
        EXPECT_EQ(zone->vhandler(&m), 1);
        ASSERT_EQ(log.size(), 1u) << name;
        EXPECT_EQ(std::string(*log[0].name), std::strcmp(name, "execEnterActions") == 0 ? "enter" : "leave");
        EXPECT_EQ(log[0].sender, zone);
    }

    // This message asks a handler to name the messages it knows, and it is answered through the
    // callback.
    struct Names : eEnumMsg {
        std::vector<std::string> msgs;
        void enumMsg(const char* n, const eTypeInfo* t) override
        {
            msgs.push_back(n);
            EXPECT_EQ(t, nullptr);
        }
    } names;
    zone->vhandler(&names);
    // The zone names its own three first and then lets its base class go on, starting with "show".
    // Just these four are compared, so messages added to the node later do not matter here.
    EXPECT_EQ(std::vector<std::string>(names.msgs.begin(), names.msgs.begin() + 4),
              (std::vector<std::string>{"execEnterActions", "execLeaveActions", "emptyInsideInfo", "show"}));
    // Other messages are the node's.
    eMsg hide("hide");
    EXPECT_EQ(zone->vhandler(&hide), 1);
    // The zone passes on what it does not know itself, so the node's "hide" still works on it.
    EXPECT_FALSE(zone->flags & NODE_VISIBLE);
}

TEST_F(ZoneTest, AnIdleZoneDoesNoWork)
{
    EXPECT_EQ(step(), "");
    EXPECT_EQ(zone->fits, 1); // the new zone's first update fits its sensor
    // Without a collider there is no point to test.
    EXPECT_EQ(zone->tests, 0);
    step();
    EXPECT_EQ(zone->fits, 1);
    // Told that its frame has moved, the zone must fit the sensor again even though the placement
    // is the same.
    step(true);
    EXPECT_EQ(zone->fits, 2);
    // An actor in the sensor box but never inside costs one test an update.
    Actor* a = makeActor(scene, "A");
    moveTo(a, ePoint3(5, 5, 20));
    step();
    step();
    // The raised point at z = 70 is outside, but the box still touches the sensor, so each of the
    // two updates had to test it.
    EXPECT_EQ(zone->tests, 2);
    moveTo(a, kFarAway);
    step();
    // Once the box has left the sensor, the actor is no longer a candidate and costs nothing.
    EXPECT_EQ(zone->tests, 2);
}

TEST_F(ZoneTest, TheSensorFollowsTheFrame)
{
    const eSRP moved(eQuat(0, 0, 0, 1), ePoint3(100, 0, 0), 1.0f);
    // The sensor lives in world space: the zone's near face at 0 moves to 100.
    zone->update(nullptr, 1.0f, 0.0f, &moved, true);
    EXPECT_EQ(zone->getSensor()->getMin().x, 100.0f);
    // The point is taken into the zone's frame.
    Actor* a = makeActor(scene, "A");
    // Raised by 50 the point is (105, 5, 5). Taken back by the frame's offset of 100 it is (5, 5,
    // 5), inside the box.
    moveTo(a, ePoint3(105, 5, -45));
    log.clear();
    // The sensor keeps the box fitted by the update before; the frame is still needed to bring the
    // point into the zone's space.
    zone->update(nullptr, 1.0f, 0.0f, &moved, false);
    EXPECT_EQ(zone->inside.count, 1);
    // A loaded zone refits at its first update (flag 4), then clears it.
    zone->flags |= NODE_WORLD_CHANGED;
    // step() passes moved as false, so this refit comes from the flag alone. The frame is the
    // identity again, and the near face is back at 0.
    step();
    EXPECT_EQ(zone->getSensor()->getMin().x, 0.0f);
    EXPECT_FALSE(zone->flags & NODE_WORLD_CHANGED);
}

// No list keeps an actor that died, and one that left the scene leaves.
TEST_F(ZoneTest, ActorsThatDieOrLeaveTheScene)
{
    const ePoint3 in(5, 5, -45);
    {
        // Dies inside: gone from the sensor at once; its entry names nobody
        // and leaves at the next update.
        Actor* a = makeActor(scene, "A");
        moveTo(a, in);
        EXPECT_EQ(step(), "enter");
        // The scene held the last reference, so detaching destroys the actor on the spot.
        scene->detachChild(a);
        EXPECT_EQ(colliders(), 0);
        ASSERT_EQ(zone->inside.count, 1);
        // The entry stays in the list with a null collider, so that the leave can still be sent
        // while nothing points to the dead actor.
        EXPECT_EQ(zone->inside[0].collider, nullptr);
        EXPECT_EQ(step(), "leave");
        EXPECT_EQ(zone->inside.count, 0);
    }
    {
        // Dies in the sensor box without being inside.
        Actor* a = makeActor(scene, "A");
        moveTo(a, ePoint3(5, 5, 20));
        step();
        EXPECT_EQ(colliders(), 1);
        // This actor was a collider but never entered, so the sensor has to forget it and no leave
        // may follow.
        scene->detachChild(a);
        EXPECT_EQ(colliders(), 0);
        EXPECT_EQ(step(), "");
    }
    {
        // Moved to another group between two updates: still the same actor inside.
        Actor* a = makeActor(scene, "A");
        moveTo(a, in);
        EXPECT_EQ(step(), "enter");
        auto* platform = new eGroup("platform", scene);
        // Changing the parent takes the actor out of its old group and puts it into the new one.
        // The zone must not take this for a leave and an enter.
        platform->attachChild(a, -1);
        EXPECT_EQ(step(), "");
        EXPECT_EQ(inside(), (std::vector<eNode*>{a}));
        // Leaves the scene alive: it leaves the zone; dying later touches nothing.
        eRef<Actor> keep(a);
        // Detaching the group takes the actor out of the scene along with it. The extra reference
        // keeps the actor alive, so this checks the way out without a death.
        scene->detachChild(platform);
        EXPECT_EQ(step(), "leave");
        EXPECT_EQ(zone->inside.count, 0);
    }
    {
        // Dies while its enter actions run: listed, then forgotten.
        eRef<Actor> a(makeActor(scene, "A"));
        moveTo(a, in);
        struct Killer : eNode {
            // Points to the test's own reference. Clearing it along with the scene's child entry
            // drops the last hold on the actor in the middle of the zone's loop.
            eRef<Actor>* victim;
            TestScene* scene;
            int vhandler(eMsg* msg) override
            {
                // Checked against null, so a second "kill" after the actor is gone does nothing.
                if (msg->name == "kill" && *victim) {
                    scene->detachChild(*victim);
                    *victim = nullptr;
                }
                return 1;
            }
        };
        eRef<Killer> killer(new Killer);
        killer->victim = &a;
        killer->scene = scene;
        // Once: the killer outlives this block in the table.
        eAction kill(killer, "kill", nullptr, 0.0f, true);
        zone->addEnterAction(kill);
        // The kill does not show up here, since it goes to the killer and not to the logging
        // listener.
        EXPECT_EQ(step(), "enter");
        ASSERT_EQ(zone->inside.count, 1);
        // The actor died while the zone was still handling its arrival. The entry must exist by
        // then and be cleared, or the list would keep a pointer to freed memory.
        EXPECT_EQ(zone->inside[0].collider, nullptr);
        EXPECT_EQ(colliders(), 0);
        EXPECT_EQ(step(), "leave");
    }
    {
        // An actor outside the tree whose box is in the lists: by the time
        // its box leaves them it is no longer an Actor, and still leaves.
        eRef<Actor> a(new Actor("loose"));
        giveScriptOfClass(a, {"Hero"});
        new eALBox(a, eBox3(ePoint3(-1, -1, -60), ePoint3(1, 1, 60)));
        moveTo(a, in);
        EXPECT_EQ(step(), "enter");
        // Drops the last reference, so the actor is destroyed together with its box.
        a = nullptr;
        EXPECT_EQ(colliders(), 0);
        EXPECT_EQ(zone->inside[0].collider, nullptr);
        EXPECT_EQ(step(), "leave");
    }
}

TEST_F(ZoneTest, AZoneLeavingTheSceneDropsItsColliders)
{
    Actor* a = makeActor(scene, "A");
    moveTo(a, ePoint3(5, 5, -45));
    step();
    // The scene is the zone's owner. Without this reference detaching would destroy the zone that
    // the rest of the test looks at.
    eRef<eZone> keep(zone);
    scene->detachChild(zone);
    // Out of the scene the sensor meets no boxes, so its list is dropped at once. The list of
    // actors inside stays, for the leave that is still to come.
    EXPECT_EQ(colliders(), 0);
    // The actor dies while the zone is out of the scene.
    scene->detachChild(a);
    ASSERT_EQ(zone->inside.count, 1);
    // The link from a dying actor to the entries that name it must work without the sensor, whose
    // list no longer holds the actor.
    EXPECT_EQ(zone->inside[0].collider, nullptr);
    EXPECT_EQ(step(), "leave");
}

TEST(ZoneCopy, TablesThroughTheClonerAndNobodyInside)
{
    eRef<eGroup> group(new eGroup("g", nullptr));
    // A target inside the cloned group, so the copied actions can be checked for pointing to the
    // copy's lamp and not to this one.
    auto* lamp = new eGroup("lamp", group);
    auto* zone = new eSphereZone;
    group->attachChild(zone, -1);
    zone->centre = ePoint3(1, 2, 3);
    zone->radius = 4;
    zone->getSensor()->setKind("Enemy");
    eAction on(lamp, "show", nullptr, 2.0f, true), off(lamp, "hide", nullptr, 0.0f, false);
    zone->addEnterAction(on);
    zone->addLeaveAction(off);
    eRef<Actor> actor(new Actor("A"));
    // Entered by hand, so the source has an actor inside without a scene or an update.
    zone->inside.add(eZone::InsideInfo{actor, 1});

    eCloner cloner(eCloner::ShareData);
    eRef<eGroup> copy(static_cast<eGroup*>(cloner.cloneObject(group)));
    auto* z = static_cast<eSphereZone*>(copy->getIthChild(1));
    ASSERT_TRUE(z->instanceOf(&eSphereZone::_TypeInfo));
    // Who is inside belongs to the source zone. The copy starts empty and finds out for itself at
    // its updates.
    EXPECT_EQ(z->inside.count, 0);
    EXPECT_EQ(z->centre.z, 3.0f);
    EXPECT_EQ(z->radius, 4.0f);
    ASSERT_EQ(z->enterActions.actions.count, 1);
    // The target was cloned with the group, so the action now points to its counterpart, child 0
    // of the copy.
    EXPECT_EQ(z->enterActions.actions[0].target, copy->getIthChild(0));
    EXPECT_EQ(z->enterActions.actions[0].delay, 2.0f);
    EXPECT_TRUE(z->enterActions.actions[0].once);
    EXPECT_STREQ(*z->leaveActions.actions[0].msgName, "hide");
    ASSERT_NE(z->getSensor(), nullptr);
    // The sensor is made new even when data is shared, because each sensor belongs to one zone and
    // carries that zone's box.
    EXPECT_NE(z->getSensor(), zone->getSensor());
    EXPECT_EQ(z->getSensor()->node, z);
    EXPECT_STREQ(*z->getSensor()->getKind(), "Enemy");
}

TEST(ZoneRecord, ShapesRoundTrip)
{
    eRef<eGroup> root(new eGroup("root", nullptr));
    auto* lamp = new eNode("lamp", root);
    auto* box = new eBoxZone(eBox3(ePoint3(-1, -2, -3), ePoint3(4, 5, 6)));
    auto* sphere = new eSphereZone;
    sphere->centre = ePoint3(1, 2, 3);
    sphere->radius = 7;
    auto* cylinder = new eCylinderZone;
    cylinder->centre = ePoint3(8, 9, 10);
    cylinder->height = 11;
    cylinder->radius = 12;
    for (eZone* z : {static_cast<eZone*>(box), static_cast<eZone*>(sphere), static_cast<eZone*>(cylinder)})
        root->attachChild(z, -1);
    eAction on(lamp, "show", nullptr, 1.5f, true);
    // An action without a target object, just the name of one, so the record must carry the name
    // by itself.
    eAction named(nullptr, "hide", nullptr, 0.0f, false);
    named.targetName = "farLamp";
    box->addEnterAction(on);
    box->addLeaveAction(named);
    sphere->getSensor()->setKind("Enemy");

    const fixture::Bytes bytes = archiveBytes(root);
    eRef<eGroup> loaded = loadRoot<eGroup>(bytes);
    // Saving the loaded tree again must give the same bytes, which also covers the fields not
    // compared one by one below.
    EXPECT_EQ(archiveBytes(loaded), bytes);
    // The lamp is child 0, so the zones start at index 1, in the order in which they were
    // attached.
    auto* b = static_cast<eBoxZone*>(loaded->getIthChild(1));
    auto* s = static_cast<eSphereZone*>(loaded->getIthChild(2));
    auto* c = static_cast<eCylinderZone*>(loaded->getIthChild(3));
    ASSERT_TRUE(b->instanceOf(&eBoxZone::_TypeInfo));
    ASSERT_TRUE(s->instanceOf(&eSphereZone::_TypeInfo));
    ASSERT_TRUE(c->instanceOf(&eCylinderZone::_TypeInfo));
    EXPECT_EQ(b->box.max.y, 5.0f);
    EXPECT_EQ(s->radius, 7.0f);
    EXPECT_EQ(c->height, 11.0f);
    EXPECT_EQ(c->centre.x, 8.0f);
    EXPECT_EQ(b->enterActions.actions[0].target, loaded->getIthChild(0));
    EXPECT_STREQ(*b->leaveActions.actions[0].targetName, "farLamp");
    EXPECT_STREQ(*s->getSensor()->getKind(), "Enemy");
    EXPECT_EQ(s->getSensor()->node, s);
    // A loaded zone must come back with this flag on: its first update then fits the sensor even
    // if nobody reports a moved frame.
    for (eZone* z : {static_cast<eZone*>(b), static_cast<eZone*>(s), static_cast<eZone*>(c)})
        EXPECT_TRUE(z->flags & NODE_WORLD_CHANGED);
}

TEST(ZoneRecord, ZonesALoadMakesTakeNoBoxIds)
{
    ensureArena();
    eRef<eScene> scene(new eScene);
    for (int i = 0; i < 3; ++i)
        scene->attachChild(new eBoxZone(eBox3(ePoint3(0, 0, 0), ePoint3(10, 10, 10))), -1);
    // One update before saving, so the record shows a scene that has already run.
    scene->update(1.0f, 0.0f);
    eRef<eScene> loaded = loadRoot<eScene>(archiveBytes(scene));
    const eCollisionMgr &before = scene->collisionMgr, &after = loaded->collisionMgr;
    // Loading first makes each zone, sensor included, and then reads its saved state. If the
    // making took ids of its own, the table would be longer or the list of free ids different from
    // the saved scene's.
    EXPECT_EQ(after.table.count, before.table.count);
    ASSERT_EQ(after.freeIDs.ids.count, before.freeIDs.ids.count);
    for (int i = 0; i < before.freeIDs.ids.count; ++i)
        EXPECT_EQ(after.freeIDs.ids[i], before.freeIDs.ids[i]) << i;
    // Each slot of the loaded table must hold the box of the matching loaded zone, so ids and
    // nodes still belong together.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(after.boxAt(i), loaded->getIthChild(i)->getALBox()) << i;
}

TEST(ZoneRecord, SensorKindFromVersion117)
{
    eRef<eALZoneSensor> sensor(new eALZoneSensor);
    sensor->setKind("Enemy");
    // Version 117 is the first whose record holds the kind. A record of version 116 lacks it, and
    // the loaded sensor keeps the default "Hero" although "Enemy" was set before saving.
    EXPECT_STREQ(*loadRoot<eALZoneSensor>(archiveBytes(sensor, false, 117))->getKind(), "Enemy");
    EXPECT_STREQ(*loadRoot<eALZoneSensor>(archiveBytes(sensor, false, 116))->getKind(), "Hero");
}

// The sensor's own fields: the filter class (Actor's id) and the count.
size_t colliderCountOffset(const fixture::Bytes& bytes)
{
    const unsigned char pattern[8] = {0x00, 0x00, 0xea, 0x07, 0, 0, 0, 0};
    // Adding to i instead of taking 8 from the size keeps the test right for records shorter than
    // the pattern, where the unsigned difference would wrap around.
    for (size_t i = 0; i + 8 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, pattern, 8) == 0)
            return i + 4;
    // Zero can stand for "not found", because a match gives an offset of at least 4.
    return 0;
}

TEST(ZoneRecordDeathTest, BadRecordsAreFatal)
{
    eRef<eALZoneSensor> sensor(new eALZoneSensor);
    fixture::Bytes withColliders = archiveBytes(sensor);
    const size_t at = colliderCountOffset(withColliders);
    // Without a match the next line would overwrite the start of the record, and the load could
    // fail for another reason.
    ASSERT_NE(at, 0u);
    // A sensor is saved without its colliders, so a count other than zero marks a bad record and
    // must end the load.
    fixture::set32(withColliders, at, 1);
    EXPECT_EXIT(loadRoot<eALZoneSensor>(withColliders), testing::ExitedWithCode(1),
                "eALZoneSensor: nonzero number of colliders in stream.");

    // An inside entry must be an actor.
    eRef<eGroup> root(new eGroup("root", nullptr));
    auto* stone = new eNode("stone", root);
    auto* zone = new eBoxZone(eBox3(ePoint3(0, 0, 0), ePoint3(1, 1, 1)));
    root->attachChild(zone, -1);
    // A plain node is put into the list by hand, which the sensor's filter would not let happen.
    // Saving accepts it; the load has to check the class.
    zone->inside.add(eZone::InsideInfo{stone, 1});
    const fixture::Bytes notAnActor = archiveBytes(root);
    EXPECT_EXIT(loadRoot<eGroup>(notAnActor), testing::ExitedWithCode(1), "class eNode where Actor is expected");
}

} // namespace
