// The movers that do not walk: the teleport's jump or straight-line move to
// its chosen point (half-way at 15 of 30 ticks, the snap and the point's
// rotation at the end, a negative time, restart stopping in place, a point
// that dies on the way, its fatal text and a record holding the chooser
// alone); the glider's speed falling within 256 of its target, its single
// "goalReached", banking, facing the hero within 512, re-entry and restart;
// the target generator's lead of 32 or 300 along the hero's motion, its
// fallback to the hero's cell and its answers; and every mover's script
// vocabulary.
#include "ai/BeeAttack.h"
#include "ai/StrafeCtrl.h"
#include "ai/eTargetGenerator.h"
#include "ai/followWPF.h"
#include "ai/plaszczka.h"
#include "ai/teleportCtrl.h"
#include "archiveBytes.h"
#include "moverYard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace mover;
using testing::ExitedWithCode;

namespace {

// Compares the components exactly, with no tolerance, so a quaternion and its negation count as
// different although they turn alike. Expected values must therefore come from the same arithmetic
// as the tested code.
bool same(const eQuat& a, const eQuat& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// At the default cell size of 60 this field spans 1200 by 1200 units, which puts the glider's
// start at (600, 600) in its middle.
const std::vector<std::string> kOpen(20, std::string(20, '.'));

} // namespace

// ---- eTeleportCtrl

TEST(MoverTeleport, AtOnceOrAlongALineThenThePointsRotation)
{
    // Half-way between these is (120 + 420) / 2 = 270, (120 + 720) / 2 = 420 and (0 + 30) / 2 =
    // 15, the values expected at update 15.
    const ePoint3 start(120, 120, 0), to(420, 720, 30);
    const eQuat turned = yard::yaw(16384);
    struct Case {
        float time;
        int halfWay; // the update at which k is 0.5, -1 for none
        int arrival; // the update that snaps to the point (0: at enter)
    } cases[] = {{0, -1, 0}, {30, 15, 30}, {-5, -1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        Ground<eTeleportCtrl> g(kOpen, start);
        // The point has to be in the chooser before start(), because enter already needs one and a
        // time of 0 snaps to it there.
        g.point("tp1", to, turned);
        g.ctrl->teleportTime = c.time;
        g.start();
        // Update 0 looks at the state enter leaves, before any step. Update 31 lies past the
        // longest move, so a mover that drifts on after arriving would be noticed.
        for (int update = 0; update <= 31; ++update) {
            SCOPED_TRACE(update);
            if (update > 0)
                g.step();
            const bool arrived = update >= c.arrival;
            EXPECT_EQ(same(g.rotation(), turned), arrived) << "the rotation changes only at the end";
            if (arrived) {
                EXPECT_EQ(g.at().x, to.x);
                EXPECT_EQ(g.at().y, to.y);
                EXPECT_EQ(g.at().z, to.z);
                EXPECT_FALSE(g.ctrl->moving);
            } else if (update == c.halfWay) {
                EXPECT_EQ(g.at().x, 270);
                EXPECT_EQ(g.at().y, 420);
                EXPECT_EQ(g.at().z, 15);
            }
        }
    }
}

TEST(MoverTeleport, RestartOrALostPointStopsInPlace)
{
    for (bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "restart" : "the point dies");
        Ground<eTeleportCtrl> g(kOpen, ePoint3(120, 120, 0));
        g.point("tp1", ePoint3(420, 120, 0), yard::yaw(16384));
        g.ctrl->teleportTime = 30;
        g.start();
        for (int i = 0; i < 10; ++i)
            g.step();
        // Ten of 30 ticks cover a third of the 300 units, so x is 120 + 100 = 220.
        EXPECT_FLOAT_EQ(g.at().x, 220);
        const float x = g.at().x;
        if (restart)
            g.ctrl->restart();
        else
            g.owned.clear();
        // These two steps bring the time from 10 to 15 and then to 65 ticks. A move still running
        // would pass x = 270 and then snap to 420 with the point's rotation, so an unchanged x and
        // rotation prove that it was dropped.
        g.step(5.0f);
        g.step(50.0f);
        EXPECT_EQ(g.at().x, x);
        EXPECT_TRUE(same(g.rotation(), eQuat(0, 0, 0, 1)));
        EXPECT_FALSE(g.ctrl->moving);
    }
}

TEST(MoverTeleport, RecordIsTheChooserAlone)
{
    eRef<eTeleportCtrl> t(new eTeleportCtrl);
    t->setName("teleport");
    t->teleportTime = 30;
    eRef<eRndNavi> navi(new eRndNavi);
    navi->setName("navi");
    // The record is expected to restore the chooser as its own class, not merely as an eNaviCtrl,
    // which is why the type is checked as well as the name.
    t->naviCtrl = static_cast<eRndNavi*>(navi);
    eRef<eTeleportCtrl> back = loadAs<eTeleportCtrl>(saveBytes(t));
    ASSERT_NE(static_cast<eTeleportCtrl*>(back), nullptr);
    ASSERT_NE(static_cast<eNaviCtrl*>(back->naviCtrl), nullptr);
    EXPECT_TRUE(back->naviCtrl->instanceOf(&eRndNavi::_TypeInfo));
    EXPECT_EQ(back->naviCtrl->getName(), eString("navi"));
    // Neither the gadget's name nor its own fields travel.
    EXPECT_EQ(back->getName(), eString(""));
    EXPECT_EQ(back->teleportTime, 0.0f);
}

TEST(MoverTeleportDeathTest, NoPoint)
{
    // The ground is built inside the lambda so that it belongs to the process that is expected to
    // exit. The chooser is present but has no points, and the message begins with the actor's
    // name.
    auto enter = [] {
        Ground<eTeleportCtrl> g(kOpen, ePoint3(120, 120, 0));
        g.start();
    };
    EXPECT_EXIT(enter(), ExitedWithCode(1), "mover: Cant find navi point for Teleport Ctrl !!!!!");
}

// ---- ePlaszczka

namespace {

// A glider 300 above a field of 20 x 20 cells of 60.
struct Glide {
    Ground<ePlaszczka> g{kOpen, ePoint3(600, 600, 300)};
    // Runs one update and returns the straight-line distance covered, height included, so a climb
    // counts as much as level flight.
    float moved()
    {
        const ePoint3 from = g.at();
        g.step(step);
        return (g.at() - from).length();
    }
    // The frame step moved() passes on. Tests that call g.step() directly get that function's
    // default of 1 instead.
    float step = 1.0f;
};

} // namespace

TEST(MoverGlider, SlowsWithin256OfItsTarget)
{
    // The expected speeds follow 3 + 27 x d / 256 units a tick for a distance d up to 256, and 30
    // beyond. At 128 this gives 3 + 13.5 = 16.5, and at 256 it gives 30, so the two parts meet
    // without a jump. The last case differs from the start in height alone, which shows that d is
    // measured in three dimensions.
    struct Case {
        const char* what;
        ePoint3 target;
        float frameStep, moved;
    } cases[] = {
        {"far", {600, 0, 300}, 1, 30},
        {"far, a step of 2", {600, 0, 300}, 2, 60},
        {"128 away: 55 %", {600, 472, 300}, 1, 16.5f},
        {"just beyond 256", {856, 600, 300}, 1, 30},
        {"2 away: nearly a tenth", {600, 600, 302}, 1, 3.0f + 27.0f * 2.0f / 256.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Glide f;
        f.step = c.frameStep;
        f.g.point("air", c.target);
        f.g.start();
        EXPECT_FLOAT_EQ(f.moved(), c.moved);
    }
}

TEST(MoverGlider, GoalReachedOnceThenTheNextTarget)
{
    Glide f;
    f.g.point("a", ePoint3(600, 400, 300));
    f.g.point("b", ePoint3(600, 0, 300));
    f.g.start();
    int arrival = 0;
    // The limit of 40 updates turns a glider that never arrives into a failed assertion below
    // instead of an endless loop.
    for (int update = 1; update <= 40 && !arrival; ++update) {
        const ePoint3 before = f.g.at();
        f.g.step();
        // The status has to be read after each update, since it holds for the arriving update and
        // is gone after the next one.
        if (f.g.ctrl->getStatus(eString("goalReached"), nullptr)) {
            arrival = update;
            // The step that arrives still moves, and lands within a step.
            EXPECT_LT(f.g.at().y, before.y);
        }
    }
    ASSERT_GT(arrival, 0);
    EXPECT_EQ(f.g.actor->count("goalReached"), 1);
    // Arriving does not itself ask for another point; the count rises to 2 in the following
    // update.
    EXPECT_EQ(f.g.navi->asked, 1);
    f.g.step();
    EXPECT_FALSE(f.g.ctrl->getStatus(eString("goalReached"), nullptr));
    EXPECT_EQ(f.g.navi->asked, 2) << "a new target in the next update";
    EXPECT_EQ(f.g.actor->count("goalReached"), 1);
}

TEST(MoverGlider, BanksAlongItsCourseButNotStraightUp)
{
    struct Case {
        const char* what;
        ePoint3 target;
        bool banked;
    } cases[] = {
        {"straight above", {600, 600, 900}, false},
        {"straight below", {600, 600, 0}, false},
        {"climbing ahead", {600, 0, 600}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Glide f;
        f.g.point("air", c.target);
        f.g.start();
        f.g.step();
        const eQuat& r = f.g.rotation();
        // A turn about the vertical axis alone leaves x and y at zero, so a non-zero x or y means
        // the glider is tilted.
        EXPECT_EQ(r.x != 0.0f || r.y != 0.0f, c.banked);
        if (!c.banked) {
            // A quarter of the way to the heading of 3.14159 radians.
            eQuat q;
            // The expected rotation goes through the same conversion to whole angle units, because
            // same() would reject even a rounding difference.
            q.slerp(eQuat(0, 0, 0, 1), ePathCtrl::yawQuat(int(ePathCtrl::kUnitsPerRadian * 3.14159f)), 0.25f);
            EXPECT_TRUE(same(r, q));
        }
    }
}

TEST(MoverGlider, FacesTheHeroOnlyNearItsTarget)
{
    // The hero stands at the same place in both cases, so what decides is the glider's distance to
    // its target, 600 or 300 against the limit of 512, and not its distance to the hero.
    struct Case {
        const char* what;
        ePoint3 target;
        bool turnsToTheHero;
    } cases[] = {
        {"600 from the target", {600, 0, 300}, false},
        {"300 from the target", {600, 300, 300}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same update alone and with the hero to one side.
        eQuat rotation[2];
        ePoint3 at[2];
        for (int withHero = 0; withHero < 2; ++withHero) {
            Glide f;
            f.g.point("air", c.target);
            f.g.start();
            if (withHero)
                f.g.hero(ePoint3(1100, 600, 0));
            f.g.step();
            rotation[withHero] = f.g.rotation();
            at[withHero] = f.g.at();
        }
        // Comparing two otherwise equal runs isolates the hero's influence without having to state
        // the resulting rotation.
        EXPECT_EQ(!same(rotation[0], rotation[1]), c.turnsToTheHero);
        EXPECT_EQ(at[0].y, at[1].y) << "the hero never changes the course";
    }
}

TEST(MoverGlider, ReentryKeepsTheTargetRestartDropsIt)
{
    // The two targets can be told apart by one coordinate: the first has y = 0 and the second has
    // x = 0, while the other coordinate is 600 in both.
    Glide f;
    f.g.point("a", ePoint3(600, 0, 300));
    f.g.point("b", ePoint3(0, 600, 300));
    f.g.start();
    f.g.step();
    EXPECT_EQ(f.g.navi->asked, 1);
    f.g.ctrl->enter(nullptr);
    f.g.step();
    EXPECT_EQ(f.g.navi->asked, 1) << "the same target after a re-entry";
    EXPECT_EQ(f.g.ctrl->targetPosition.y, 0);

    f.g.ctrl->restart();
    // Restart also sets the actor's scale to 1.5, a side effect on the actor itself.
    EXPECT_EQ(f.g.actor->getLocalSRP().scale, 1.5f);
    f.g.step();
    EXPECT_EQ(f.g.navi->asked, 2);
    EXPECT_EQ(f.g.ctrl->targetPosition.x, 0);
}

TEST(MoverGlider, WithoutAPathFinderItStays)
{
    Glide f;
    f.g.point("a", ePoint3(600, 0, 300));
    f.g.start();
    // Cleared after start(), which would otherwise assign the finder again.
    f.g.ctrl->pathFinder = nullptr;
    f.g.step();
    EXPECT_EQ(f.g.at().y, 600);
    // The chooser is asked in the update, not at enter, and without a path finder the update gives
    // up before asking, so no point is used up.
    EXPECT_EQ(f.g.navi->asked, 0);
}

// ---- eTargetGenerator

namespace {

// A field of 10 x 10 cells of 60 with a wall in cell (6, 5).
const std::vector<std::string> kField = {
    "..........", "..........", "..........", "..........", "..........",
    "......#...", "..........", "..........", "..........", "..........",
};

} // namespace

TEST(MoverGenerator, LeadsTheHeroAlongItsMotionOrFallsBack)
{
    // The lead is 32 units for a motion of 4 and 300 for a motion of 5 or more. Running by (6, 8)
    // has length 10 and direction (0.6, 0.8), so 150 + 180 = 330 and 150 + 240 = 390. Near the
    // edge 500 + 300 = 800 exceeds the 600 wide map, and 330 + 32 = 362 falls in the wall cell
    // spanning 360 to 420, so both fall back to the hero's own position.
    struct Case {
        const char* what;
        ePoint3 hero, motion;
        const char* answer;
        float x, y;
    } cases[] = {
        {"walking 4 a tick", {150, 150, 50}, {4, 0, 0}, "generated", 182, 150},
        {"running 5 a tick", {150, 150, 50}, {0, 5, 0}, "generated", 150, 450},
        {"running diagonally", {150, 150, 50}, {6, 8, 0}, "generated", 330, 390},
        {"standing", {150, 150, 50}, {0, 0, 0}, "generated", 150, 150},
        {"past the map's edge", {500, 150, 50}, {5, 0, 0}, "generated", 500, 150},
        {"into the wall", {330, 330, 50}, {4, 0, 0}, "generated", 330, 330},
        {"off the map", {-50, 150, 50}, {4, 0, 0}, "cantGenerate", 7, 7},
        {"in the wall", {390, 330, 50}, {0, 0, 0}, "cantGenerate", 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ground<eTargetGenerator> g(kField, ePoint3(30, 30, 0));
        g.start();
        // A marker value no case generates; finding it afterwards proves that a failed request
        // left the target untouched.
        g.ctrl->target = ePoint3(7, 7, 7);
        eTransform* hero = g.hero(c.hero);
        // The generator takes the hero's motion as the difference between his present and previous
        // world positions, so the previous one is set back by the wanted motion.
        hero->previousWorld.position = c.hero - c.motion;
        // The answer is 1 even when no target is found; success or failure is told by the event
        // the actor hears.
        EXPECT_EQ(g.send("generateTarget", g.m.map), 1);
        EXPECT_EQ(g.actor->heard, std::vector<std::string>{c.answer});
        EXPECT_FLOAT_EQ(g.ctrl->target.x, c.x);
        EXPECT_FLOAT_EQ(g.ctrl->target.y, c.y);
        // The height of the cell, not the hero's.
        EXPECT_EQ(g.ctrl->target.z, std::string(c.answer) == "generated" ? 0.0f : 7.0f);
    }
}

TEST(MoverGenerator, NoHeroOrNoMapCannotGenerate)
{
    Ground<eTargetGenerator> g(kField, ePoint3(30, 30, 0));
    g.start();
    g.ctrl->target = ePoint3(7, 7, 7);
    // Something that is not a walk map.
    g.hero(ePoint3(150, 150, 0));
    // Asked first, while the marker is still in place: a parameter of the wrong type leaves the
    // target alone, whereas the missing hero below resets it to zero.
    eRef<eFloat> number(new eFloat(1.0f));
    EXPECT_EQ(g.send("generateTarget", number), 1);
    EXPECT_EQ(g.ctrl->target.x, 7);
    // No hero: the target is reset and nothing is found.
    g.app.hero = nullptr;
    EXPECT_EQ(g.send("generateTarget", g.m.map), 1);
    EXPECT_EQ(g.ctrl->target.x, 0);
    EXPECT_EQ(g.actor->heard, (std::vector<std::string>{"cantGenerate", "cantGenerate"}));
}

TEST(MoverGenerator, SetPosFromTarget)
{
    Ground<eTargetGenerator> g(kField, ePoint3(30, 30, 0));
    g.start();
    // A hero standing still.
    g.hero(ePoint3(150, 150, 50))->previousWorld.position = ePoint3(150, 150, 50);
    g.send("generateTarget", g.m.map);
    // Moves the actor at once, with no update between, from (30, 30) to the stored target,
    // including its height of 0.
    EXPECT_EQ(g.send("setPosFromTarget", nullptr), 1);
    EXPECT_EQ(g.at().x, 150);
    EXPECT_EQ(g.at().y, 150);
    EXPECT_EQ(g.at().z, 0);
    g.ctrl->restart();
    // After a restart the generator no longer holds on to the map it was sent.
    EXPECT_EQ(g.ctrl->map.get(), nullptr);
}

// ---- vocabulary

TEST(MoverVocabulary, EachClassNamesItsOwnEntriesFirst)
{
    // Sends the gadget a message that collects the names it declares, in order. The actor serves
    // just as the sender, so the gadget needs neither begin nor enter.
    auto vocabulary = [](Gadget* g) {
        yard::Vocabulary v;
        eRef<Actor> a(new Actor("a"));
        a->send(g, &v);
        return v.names;
    };
    struct Case {
        Gadget* gadget;
        std::vector<std::string> first;
        // True when the list must match completely; false when further entries may follow the ones
        // given here.
        bool whole;
    } cases[] = {
        {new eFollowWPF,
         {"name ctrl", "message setTarget", "status collide", "prop ctrl.inertia", "prop ctrl.useCollisions",
          "name ctrl"},
         false},
        {new eStrafeCtrl,
         {"name ctrl", "float maxDistant 0.000000", "float startFrame 0.000000", "float endFrame 0.000000",
          "bool useDummy false", "bool useRotAtEnter false", "message setRotation", "status canStrifeL number",
          "status canStrifeR number", "name ctrl"},
         false},
        {new eBeeAttack, {"name ctrl", "prop ctrl.maxAttackDistant", "name ctrl"}, false},
        {new ePlaszczka, {"event goalReached", "name ctrl"}, false},
        {new eTeleportCtrl, {"name teleport", "float teleportTime 0.000000"}, true},
        {new eTargetGenerator,
         {"message generateTarget", "message setPosFromTarget", "event cantGenerate", "event generated"},
         true},
    };
    for (const Case& c : cases) {
        // Holds the gadget for this pass and releases it at the end, so the table's pointer must
        // not be used afterwards.
        eRef<Gadget> held(c.gadget);
        SCOPED_TRACE(c.gadget->getType()->name);
        std::vector<std::string> names = vocabulary(c.gadget);
        // Cuts longer lists only. Resizing a shorter one would pad it with empty strings and blur
        // the report of what is missing.
        if (!c.whole && names.size() > c.first.size())
            names.resize(c.first.size());
        EXPECT_EQ(names, c.first);
    }
    eStrafeCtrl strafe;
    EXPECT_EQ(strafe.getMaxDeltaTime(), 30.0f);
    EXPECT_STREQ(strafe.getGadgetName(), "eStrafeCtrl");
    eTeleportCtrl teleport;
    EXPECT_STREQ(teleport.getGadgetName(), "eTeleportCtrl");
}
