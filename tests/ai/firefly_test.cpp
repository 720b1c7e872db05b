// The firefly: the flight to the hero's head bone and the attach within 80,
// the orbit's growth and shrinking rules, the tight place that shrinks and
// lifts it (water aside), the head-bone fallback, the detach target and the
// messages with nodes of the wrong class, the freed firefly's spiral and its
// flight towards the camera under a ceiling, commit and restart, the glow.
#include "game/combat/eSwitelikPim.h"

#include "enemyYard.h"
#include "game/hero/checkers.h"
#include "game/probeScene.h"
#include "render/Observer.h"
#include "scene/Animate.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace yard;

namespace {

// Adds a camera to the hero the yard's app answers with. The observer stays null until a test sets
// it, so the tests that need no camera run with getObserver() returning null.
class GladeApp : public HeroApp {
public:
    eRef<eObserver> observer;
    eObserver* getObserver() override { return observer; }
};

// An actor that keeps the names of the events raised on it.
class EventActor : public Actor {
public:
    using Actor::Actor;
    std::vector<std::string> events;
    int vhandler(eMsg* msg) override
    {
        // The name is stored before the base class handles the message, so it is kept whatever the
        // handler answers. The list only grows, so tests clear it before counting a new stretch.
        events.push_back(*msg->name);
        return Actor::vhandler(msg);
    }
    int count(const char* event) const
    {
        int n = 0;
        for (const std::string& e : events)
            n += e == event;
        return n;
    }
};

// Wraps the name and the optional parameter in a message on the stack and returns the gadget's
// answer. The tests read 1 as taken, and -1 as ignored or left for other handlers.
int sendTo(Actor* a, eSwitelikPim* pim, const char* name, eRefCounter* param = nullptr)
{
    eRefMsg msg(name, param);
    return a->send(pim, &msg);
}

// The hero at the origin with its head bone 100 up, the firefly 1000 away
// at the head's height, begun with that head name.
struct Glade {
    // Members are destroyed in reverse order, so the gadget, the actors and the scene are released
    // before the app declared first.
    GladeApp app;
    eRef<TestScene> scene{new TestScene};
    eRef<Actor> hero{new Actor("hero")};
    eRef<eTransform> head;
    eRef<EventActor> fly{new EventActor("firefly")};
    eRef<eSwitelikPim> pim{new eSwitelikPim};

    // headName is the name the gadget searches for and boneName the name the node really carries.
    // Giving two different names produces a hero without a matching head bone.
    explicit Glade(const char* headName = "szyja_rot", const char* boneName = "szyja_rot")
    {
        // The scene has to be current before begin() below, because begin() registers the gadget
        // in the current scene's commitables.
        app.getScene()->setAsCurrent();
        scene->attachChild(hero, -1);
        place(hero, ePoint3(0, 0, 0));
        head = new eTransform(boneName, hero);
        place(head, ePoint3(0, 0, 100));
        // With the previous placement equal to the present one the head counts as standing still.
        // The orbit test moves previousWorld away to get a moving hero.
        head->previousWorld = head->getWorldSRP();
        // The hero must be known, with its head attached, before begin(), which picks the node to
        // follow. Without a hero followNode stays null.
        app.hero = hero;
        scene->attachChild(fly, -1);
        place(fly, ePoint3(1000, 0, 100));
        fly->setInitialSRP(fly->getLocalSRP());
        pim->setName("pim");
        // Set before begin(), since the head bone is looked up there.
        pim->heroHeadName = headName;
        pim->begin(fly, nullptr);
        pim->enter(nullptr);
    }
    // Pairs with the begin() of the constructor. A test that calls end() itself has to begin again
    // before the Glade goes.
    ~Glade() { pim->end(fly, nullptr); }
    int send(const char* name, eRefCounter* param = nullptr) { return sendTo(fly, pim, name, param); }
    void step(float s = 1.0f)
    {
        // The actor's clock and step are brought up to date first, because the gadget's update
        // works from them. The qualified call runs eAnimate's own version, not an override further
        // down. settle() then copies the local placement to the world one, which is enough for a
        // node directly under the root.
        fly->eAnimate::update(s, 0.0f, nullptr);
        pim->update(fly);
        settle(fly);
    }
    const ePoint3& at() const { return fly->getLocalSRP().position; }
    // Attached at the head with this radius, its own point at the head plus d.
    void circling(float radius, const ePoint3& d = ePoint3(0, 0, 0))
    {
        // Enabling comes first so that nothing the message sets can overwrite the three fields
        // written after it.
        send("enableMe");
        pim->attached = true;
        pim->radius = radius;
        // This is the centre of the orbit, not the point where the firefly is shown. The shown
        // point lies radius away from it.
        pim->position = head->getWorldSRP().position + d;
    }
};

} // namespace

TEST(CreatureFirefly, FliesToTheHeadAndAttachesWithin80)
{
    Glade g;
    EXPECT_EQ(g.pim->followNode.get(), static_cast<eTransform*>(g.head));
    // Nothing moves before it is enabled.
    g.step();
    EXPECT_EQ(g.at().x, 1000.0f);
    EXPECT_EQ(g.send("enableMe"), 1);
    // Drops what was recorded so far, so the later count covers this flight only.
    g.fly->events.clear();
    int updates = 0;
    // The limit of 100 turns a firefly that never attaches into a failed check instead of an
    // endless loop.
    while (!g.pim->attached && updates < 100) {
        g.step();
        ++updates;
    }
    // 24 a tick from 1000: the update that finds it 40 away attaches.
    EXPECT_EQ(updates, 40);
    // After 38 moves it is 1000 - 912 = 88 away, still outside 80. The 39th move brings it to 64,
    // and the 40th update attaches without moving it, so x stays at 64.
    EXPECT_NEAR(g.at().x, 1000.0f - 24.0f * 39.0f, 1e-3);
    EXPECT_EQ(g.fly->count("attached"), 1);
    EXPECT_TRUE(g.pim->getStatus(eString("isAttached"), nullptr));
    EXPECT_EQ(g.pim->radius, 0.0f);
    // One more update while attached must not raise the event again.
    g.step();
    EXPECT_EQ(g.fly->count("attached"), 1);
}

TEST(CreatureFirefly, OrbitGrowsAndShrinksByTheRules)
{
    // Each case gives the starting radius, the distance of the orbit's centre from the head and
    // the radius after three updates. At the head it grows by 4 below 20 and by 3 from there,
    // capped at 80, so 78 + 3 gives 80. Far away it grows by 1 up to 20. With the hero moving, the
    // last row fits a shrink of 1.5 above 20 followed by that growth: 21 - 1.5 + 1 = 20.5, then
    // 20.5 - 1.5 + 1 = 20, where it rests.
    struct Case {
        const char* what;
        float radius;
        float away;
        bool heroMoves;
        float expected[3];
    } cases[] = {
        {"at the head, below 20", 0, 0, false, {4, 8, 12}},
        {"at the head, from 20", 20, 0, false, {23, 26, 29}},
        {"at the head, up to 80", 78, 0, false, {80, 80, 80}},
        {"far, below 20", 0, 100, false, {1, 2, 3}},
        {"far, at 20", 20, 100, false, {20, 20, 20}},
        {"far, hero moving", 50, 100, true, {48.5f, 47, 45.5f}},
        {"far, hero moving, near 20", 21, 100, true, {20.5f, 20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Glade for each case, so no clock, radius or position carries over from the row
        // before.
        Glade g;
        g.circling(c.radius, ePoint3(c.away, 0, 0));
        for (float want : c.expected) {
            if (c.heroMoves)
                g.head->previousWorld.position = g.head->getWorldSRP().position - ePoint3(1, 0, 0);
            g.step();
            EXPECT_FLOAT_EQ(g.pim->radius, want);
        }
    }
    // The shown point is the own point plus the orbit at the clock's angle.
    Glade g;
    g.circling(40);
    g.step();
    const float t = g.fly->clock;
    const float r = g.pim->radius;
    // The angle is 6 degrees per clock unit, turned into radians by the last factor, so a full
    // circle takes 60 units. At clock 1 with radius 43 the offset is about 4.49 in x and 42.76 in
    // y.
    EXPECT_FLOAT_EQ(g.at().x, g.pim->position.x + r * std::sin(6.0f * t * 0.017453292f));
    EXPECT_FLOAT_EQ(g.at().y, g.pim->position.y + r * std::cos(6.0f * t * 0.017453292f));
}

TEST(CreatureFirefly, TightPlaceShrinksAndLiftsButWaterDoesNot)
{
    for (bool water : {false, true}) {
        SCOPED_TRACE(water ? "water" : "slab");
        Glade g;
        // The surface lies at 110, only 10 above the head. Both passes use the same geometry, so
        // the material alone decides the outcome.
        eTriMesh* slab = probescene::floorAt(g.scene, 110.0f,
                                             water ? probescene::material(SURFACE_WATER) : nullptr, 30.0f);
        probescene::boxAround(slab);
        new eALBox(g.hero, eBox3(ePoint3(-200, -200, -200), ePoint3(200, 200, 300)));
        // Starting at the upper limit keeps the radius at 80 in the water case, where the usual
        // growth is capped. Any change then comes from the tight place.
        g.circling(80);
        g.pim->heightFactor = 1.0f;
        const float z = g.pim->position.z;
        g.step();
        if (water) {
            EXPECT_EQ(g.pim->radius, 80.0f);
            EXPECT_NEAR(g.pim->position.z, z, 1e-3);
        } else {
            // One update in the tight place takes 4 off the radius and 0.02 off the height factor.
            EXPECT_FLOAT_EQ(g.pim->radius, 76.0f);
            EXPECT_FLOAT_EQ(g.pim->heightFactor, 0.98f);
            // The goal is 64 higher: 7 % of the way there.
            EXPECT_NEAR(g.pim->position.z, z + 0.07f * 64.0f, 1e-3);
        }
    }
}

TEST(CreatureFirefly, HeadBoneFallsBackToTheHeroSilently)
{
    struct Case {
        const char* headName;
        const char* bone;
        bool onHead;
    } cases[] = {{"szyja_rot", "szyja_rot", true}, {"head", "head", true}, {"szyja_rot", "head", false}, {"", "szyja_rot", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headName);
        // Capturing starts before the Glade is built, because the bone lookup happens in its
        // constructor through begin().
        testing::internal::CaptureStdout();
        Glade g(c.headName, c.bone);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(g.pim->followNode.get(), c.onHead ? static_cast<eTransform*>(g.head) : static_cast<eTransform*>(g.hero));
        // On the bone no offset is needed. When the hero itself is followed, the goal is raised 60
        // above its origin instead.
        EXPECT_EQ(g.pim->followOffset.z, c.onHead ? 0.0f : 60.0f);
    }
    // No hero: nothing to follow, nothing moves.
    GladeApp app;
    eRef<Actor> fly(new Actor("firefly"));
    eRef<eSwitelikPim> pim(new eSwitelikPim);
    pim->begin(fly, nullptr);
    EXPECT_EQ(pim->followNode.get(), nullptr);
    EXPECT_EQ(sendTo(fly, pim, "enableMe"), 1);
    // The step is written by hand because nothing runs the actor's own animation update here.
    fly->lastStep = 1.0f;
    pim->update(fly);
    EXPECT_EQ(fly->getLocalSRP().position.x, 0.0f);
    pim->end(fly, nullptr);
}

TEST(CreatureFirefly, DetachTargetsAndNodeParameters)
{
    Glade g;
    eRef<eTransform> lantern(new eTransform("lantern", g.scene));
    place(lantern, ePoint3(1000, 200, 100));
    g.pim->offsetZ = 30.0f;
    g.send("enableMe");
    // A parameter of another class is ignored.
    eRef<eFloat> number(new eFloat(3.0f));
    EXPECT_EQ(g.send("detachTo", number), -1);
    EXPECT_EQ(g.send("eagle", number), -1);
    EXPECT_EQ(g.send("orientation", number), -1);
    EXPECT_EQ(g.send("setGlowTransform", number), -1);
    // The refused parameters must leave both pointers as they were, not only be answered with -1.
    EXPECT_EQ(g.pim->detachTarget.get(), nullptr);
    EXPECT_EQ(g.pim->glow.get(), nullptr);
    EXPECT_EQ(g.send("detachTo", lantern), 1);
    EXPECT_EQ(g.pim->detachTarget.get(), static_cast<eTransform*>(lantern));
    // 200 from the lantern: flies there, and attaches within 80.
    int updates = 0;
    while (!g.pim->attached && updates < 10) {
        g.step();
        ++updates;
    }
    // The attaching update does not move it, so seven updates are six moves of 24, or 144 units of
    // the way.
    EXPECT_EQ(updates, 7);
    EXPECT_GE(g.at().y, 120.0f);
    // Its own actor only detaches: it flies back and attaches again.
    g.fly->events.clear();
    EXPECT_EQ(g.send("detachTo", g.fly), 1);
    EXPECT_FALSE(g.pim->attached);
    EXPECT_EQ(g.pim->detachTarget.get(), static_cast<eTransform*>(lantern));
    // Detaching left it within 80 of the lantern, so a single update is enough to attach again.
    g.step();
    EXPECT_EQ(g.fly->count("attached"), 1);
    // The lantern gone: back to the head, without a dangling target.
    g.scene->detachChild(lantern);
    // The scene and this reference both have to let go before the node dies. That the target then
    // reads null shows the gadget does not keep it alive.
    lantern = nullptr;
    EXPECT_EQ(g.pim->detachTarget.get(), nullptr);
    EXPECT_EQ(g.pim->committed.detachTarget.get(), nullptr);
    g.step();
    EXPECT_LT(g.at().x, 1000.0f);
    // The glow: answered -1 so the actor's other handlers see it too.
    eRef<eTransform> glow(new eTransform("fullbillboard", g.fly));
    EXPECT_EQ(g.send("setGlowTransform", glow), -1);
    EXPECT_EQ(g.pim->glow.get(), static_cast<eTransform*>(glow));
    EXPECT_EQ(g.send("disableMe"), 1);
    const ePoint3 still = g.at();
    g.step();
    EXPECT_EQ(g.at().y, still.y);
}

TEST(CreatureFirefly, FreedFireflySpiralsAndFinishesAfter108)
{
    Glade g;
    g.pim->runAwayAfterFreeing = true;
    eRef<eTransform> bone(new eTransform("bone", g.scene));
    place(bone, ePoint3(500, 500, 0));
    EXPECT_EQ(g.send("eagle", g.hero), 1);
    EXPECT_EQ(g.send("orientation", bone), 1);
    // No enableMe was sent: the two messages alone enable it, set the radius to 64 and put it at
    // the bone's place before any update.
    EXPECT_TRUE(g.pim->enabled);
    EXPECT_EQ(g.pim->radius, 64.0f);
    EXPECT_FALSE(g.pim->ceiling);
    EXPECT_EQ(g.at().x, 500.0f);
    // The height is 0.2 times the square of the updates already done, so the first update leaves
    // it at 0 and the 108th puts it at 0.2 * 107 * 107 = 2289.8. Only that last one raises
    // finishFly.
    for (int u = 0; u < 108; ++u) {
        g.step();
        ASSERT_EQ(g.fly->count("finishFly"), u == 107 ? 1 : 0) << "update " << u + 1;
        EXPECT_FLOAT_EQ(g.at().z, 0.2f * float(u) * float(u)) << u;
    }
    // From 64 to 10 in 108 updates is half a unit per update on average.
    EXPECT_EQ(g.pim->radius, 10.0f);
    g.step();
    // Past the end the event is raised again by the next update, so a listener can hear it more
    // than once.
    EXPECT_EQ(g.fly->count("finishFly"), 2);
    // A still clock: no speed from a zero step.
    g.step(0.0f);
    // A distance divided by a step of 0 would be infinite or not a number, and this check rejects
    // both.
    EXPECT_TRUE(std::isfinite(g.pim->flightSpeed));
}

TEST(CreatureFirefly, CeilingSendsItTowardsTheCamera)
{
    for (bool inFront : {true, false}) {
        SCOPED_TRACE(inFront ? "in front" : "behind");
        Glade g;
        g.app.observer = new eObserver;
        place(g.app.observer, ePoint3(0, -1000, 0));
        // The camera stands at -1000 in y, so looking along +y has the firefly in view and looking
        // along -y has it behind.
        g.app.observer->direction = ePoint3(0, inFront ? 1.0f : -1.0f, 0);
        // A ceiling 300 above the thrower.
        probescene::boxAround(probescene::floorAt(g.scene, 300.0f, nullptr, 100.0f));
        // The hero's box reaches up to 900 so that it takes in the ceiling at 300.
        new eALBox(g.hero, eBox3(ePoint3(-50, -50, -10), ePoint3(50, 50, 900)));
        g.pim->runAwayAfterFreeing = true;
        g.send("eagle", g.hero);
        testing::internal::CaptureStdout();
        // The ceiling is looked for while this message is handled, so the geometry and boxes must
        // already be in place. The printed line is compared exactly, spelling included.
        g.send("orientation", g.hero);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Is celling\n");
        EXPECT_TRUE(g.pim->ceiling);
        for (int u = 0; u < 20; ++u)
            g.step();
        EXPECT_FALSE(g.pim->toCameraPhase);
        // Twenty updates of step 1 bring the clock to 20 with the spiral still running. The next
        // update chooses between camera and stop.
        EXPECT_EQ(g.pim->runAwayClock, 20.0f);
        const ePoint3 before = g.at();
        g.fly->events.clear();
        g.step();
        if (inFront) {
            EXPECT_TRUE(g.pim->toCameraPhase);
            EXPECT_EQ(g.fly->count("finishFly"), 0);
            for (int i = 0; i < 30; ++i)
                g.step();
            // Drawn towards the camera at -1000 in y.
            EXPECT_LT(g.at().y, before.y - 20.0f);
        } else {
            // Behind the camera it stays and says the flight is over.
            EXPECT_FALSE(g.pim->toCameraPhase);
            EXPECT_EQ(g.fly->count("finishFly"), 1);
            EXPECT_EQ(g.at().x, before.x);
            EXPECT_EQ(g.at().z, before.z);
            g.step();
            EXPECT_EQ(g.fly->count("finishFly"), 2);
            // The clock is held at 20, so every further update meets the same choice and raises
            // finishFly again.
            EXPECT_EQ(g.pim->runAwayClock, 20.0f);
        }
    }
    // runAwayUp keeps it on the spiral.
    Glade up;
    up.app.observer = new eObserver;
    probescene::boxAround(probescene::floorAt(up.scene, 300.0f, nullptr, 100.0f));
    new eALBox(up.hero, eBox3(ePoint3(-50, -50, -10), ePoint3(50, 50, 900)));
    up.pim->runAwayAfterFreeing = up.pim->runAwayUp = true;
    up.send("eagle", up.hero);
    // Only keeps the ceiling line out of the test's output; the text is not checked here.
    testing::internal::CaptureStdout();
    up.send("orientation", up.hero);
    testing::internal::GetCapturedStdout();
    // 25 updates go past the clock value of 20 at which the cases above turned to the camera.
    for (int u = 0; u < 25; ++u)
        up.step();
    EXPECT_FALSE(up.pim->toCameraPhase);
}

TEST(CreatureFirefly, CommitAndRestartBringBackItsState)
{
    Glade g;
    // begin registers it with the current scene and commits its start.
    EXPECT_GE(g.app.getScene()->commitables.find(static_cast<eCommitable*>(g.pim)), 0);
    EXPECT_EQ(g.pim->committed.position.x, 1000.0f);
    EXPECT_FALSE(g.pim->committed.enabled);
    eRef<eTransform> lantern(new eTransform("lantern", g.scene));
    place(lantern, ePoint3(1000, 300, 100));
    g.send("enableMe");
    g.send("detachTo", lantern);
    // 300 away, ten moves of 24 leave 60, so the eleventh update attaches and the twelfth is
    // already on the orbit.
    for (int i = 0; i < 12; ++i)
        g.step();
    ASSERT_TRUE(g.pim->attached);
    g.pim->commit();
    const ePoint3 p = g.pim->position;
    const float r = g.pim->radius, h = g.pim->heightFactor;
    // From here to the restart the state is disturbed on purpose, so that each check below can
    // tell a restored value from one that was never changed.
    g.send("enableMe");
    g.pim->runAwayClock = 7.0f;
    for (int i = 0; i < 5; ++i)
        g.step();
    g.fly->flags |= PIVOT_CTRL_APPLIED;
    g.pim->restart();
    EXPECT_FALSE(g.fly->flags & PIVOT_CTRL_APPLIED);
    EXPECT_EQ(g.pim->position.y, p.y);
    EXPECT_TRUE(g.pim->attached);
    EXPECT_EQ(g.pim->radius, r);
    EXPECT_EQ(g.pim->heightFactor, h);
    EXPECT_EQ(g.pim->detachTarget.get(), static_cast<eTransform*>(lantern));
    EXPECT_TRUE(g.pim->enabled);
    // Neither the 7 written after the commit nor the five updates since may survive the restart.
    EXPECT_EQ(g.pim->runAwayClock, 0.0f);
    g.pim->end(g.fly, nullptr);
    EXPECT_LT(g.app.getScene()->commitables.find(static_cast<eCommitable*>(g.pim)), 0);
    // Begun again so that the end() in the Glade's destructor has its begin().
    g.pim->begin(g.fly, nullptr);
}

TEST(CreatureFirefly, AFireflyThatDiesFirstLeavesTheScenesCommitables)
{
    GladeApp app;
    app.getScene()->setAsCurrent();
    eRef<Actor> fly(new Actor("firefly"));
    const int before = app.getScene()->commitables.length();
    {
        // The block drops the gadget without an end() call, so its destructor alone has to take it
        // off the scene's list, which would otherwise keep a pointer to a dead object.
        eRef<eSwitelikPim> pim(new eSwitelikPim);
        pim->begin(fly, nullptr);
        EXPECT_EQ(app.getScene()->commitables.length(), before + 1);
    }
    EXPECT_EQ(app.getScene()->commitables.length(), before);
}

TEST(CreatureFirefly, VocabularyInOrder)
{
    Glade g;
    Vocabulary v;
    EXPECT_EQ(g.fly->send(g.pim, &v), -1);
    // The vectors are compared element by element, so the order counts as much as the names. The
    // floats carry six decimals because Vocabulary formats them with std::to_string.
    const std::vector<std::string> want = {
        "bool runAwayAfterFreeing false", "event attached", "event finishFly", "message detachTo",
        "message enableMe", "message disableMe", "message setGlowTransform", "bool runAwayUp false",
        "float offset.x 0.000000", "float offset.y 0.000000", "float offset.z 0.000000", "status isAttached"};
    EXPECT_EQ(v.names, want);
}

TEST(CreatureFirefly, GlowScalesWithTheCameraDistance)
{
    Glade g;
    eRef<eTransform> glow(new eTransform("fullbillboard", g.fly));
    place(glow, ePoint3(1000, 0, 100));
    glow->world.scale = 2.0f;
    // The begin() in the Glade ran before the glow existed. This one finds it by name among the
    // actor's children and takes its world scale of 2, so both must be set beforehand.
    g.pim->begin(g.fly, nullptr);
    EXPECT_EQ(g.pim->glow.get(), static_cast<eTransform*>(glow));
    EXPECT_EQ(g.pim->glowScale, 2.0f);
    g.app.observer = new eObserver;
    // The values fit the distance divided by 256, held between 0.2 and 2: 256 gives 1, 10 would
    // give 0.04 and is raised to 0.2, and 2000 would give 7.8 and is cut to 2.
    struct Case {
        float distance, scale;
    } cases[] = {{256.0f, 1.0f}, {10.0f, 0.2f}, {2000.0f, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        g.send("enableMe");
        // Far from the hero: it stays on its way, so the camera's distance is
        // taken from where it stands before it moves.
        place(g.app.observer, g.fly->getWorldSRP().position - ePoint3(c.distance, 0, 0));
        g.step();
        EXPECT_FLOAT_EQ(glow->getLocalSRP().scale, c.scale);
    }
}
