// The balloon bomb: the flight's speed, arc and landing, the crosshair that
// shrinks and fades on the way, and the target choices on the eagle's walk
// map (the hero's lead, the fall-back to his cell, the points in front of
// the camera).
#include "../ai/asciiMap.h"
#include "ai/naviPoint.h"
#include "core/Application.h"
#include "game/combat/eBombaExplodujaca.h"
#include "heroScript.h"
#include "render/Observer.h"
#include "render/TriMesh.h"
#include "scene/Animate.h"
#include "scene/Factory.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/PropertyCompleter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Hands the engine code the hero and camera a test has chosen. The hero pointer is borrowed and
// may be null, which stands for a level without a hero; the camera is a default observer that this
// object holds.
struct HeroApp : eApplication {
    eNode* hero = nullptr;
    eRef<eObserver> camera{new eObserver};
    eNode* getHero() override { return hero; }
    eObserver* getObserver() override { return camera; }
};

// Writes the same placement to local and world, because these tests run no scene pass that would
// derive one from the other, and the bomb's targets are read straight afterwards.
void place(eTransform* t, const ePoint3& p)
{
    const eSRP at(eQuat(0, 0, 0, 1), p, 1.0f);
    t->local = at;
    t->setWorld(at);
}

// The crosshair scene in the archive cache: a transform holding one quad
// (or nothing, when told).
void cacheCrosshair(bool withMesh = true)
{
    eRef<eTransform> root(new eTransform(eString("bomba_celownik"), nullptr));
    if (withMesh) {
        eRef<eTriMesh> quad(new eTriMesh);
        quad->setName("celownikQuad");
        root->attachChild(quad, -1);
    }
    // The bomb asks for its crosshair by this file name, so the entry has to be in the cache
    // before the bomb's script starts.
    theFactory.add(eBombaExplodujaca::kCrosshairFile, root, &loadObjectProxy);
}

// A bomb at from, its eagle standing on a 5 × 5 walk map of 100-unit
// cells (rows as asciiMap draws them), the hero at (250, 250, 0).
struct Bomb {
    // Declared first, so it is built before the scripted actors and destroyed after them.
    HeroApp app;
    herotest::ScriptedHero hero{"hero"};
    herotest::ScriptedHero h{"bomb"};
    AsciiMap grid;
    eRef<eTransform> eagle{new eTransform(eString("eagle"), nullptr)};
    eAnimate step;
    int bomb = -1;

    explicit Bomb(const ePoint3& from = ePoint3(0, 0, 0),
                  const std::vector<std::string>& rows = {".....", ".....", ".....", ".....", "....."},
                  const char* flyTime = nullptr)
        : grid(makeMap(rows, 100.0f))
    {
        // The factory is global: without the purge a crosshair cached by an earlier bomb or test
        // would still be there.
        theFactory.purge();
        cacheCrosshair();
        // The crosshair joins a group in the current scene, so the scene has to be current before
        // h.start().
        app.getScene()->setAsCurrent();
        hero.start();
        place(hero.actor, ePoint3(250, 250, 0));
        // Movement is measured between previousWorld and world. Making them equal gives a hero who
        // stands still.
        hero.actor->previousWorld = hero.actor->world;
        app.hero = hero.actor;
        // The walk map is reached through the eagle's place beneath it; a test that detaches the
        // eagle gets the "no npc map" exit.
        grid.map->attachChild(eagle, -1);
        bomb = h.declare(h.ns, &eBombaExplodujaca::_TypeInfo, "bomb");
        if (flyTime)
            h.setProp(bomb, "flyTime", float(std::atof(flyTime)));
        // Fills in the properties the script left unset, so it comes after an explicit flyTime and
        // before the start.
        emox_parser::invokePropertyCompleter(h.ns);
        h.start();
        place(h.actor, from);
        h.send("eagle", static_cast<eTransform*>(eagle));
        // A step of 1 moves the bomb by its speed once per update, so a flight of 600 at speed 60
        // takes about ten updates.
        step.lastStep = 1.0f;
    }
    eBombaExplodujaca* b() { return h.gadget<eBombaExplodujaca>(bomb); }
    // Flies to a transform at to; answers the updates until landing.
    int flyTo(const ePoint3& to)
    {
        eRef<eTransform> mark(new eTransform(eString("mark"), nullptr));
        place(mark, to);
        h.send("flyTo", static_cast<eTransform*>(mark));
        return land();
    }
    // Updates until the bomb stops flying and returns the count. The cap of 1000 turns a flight
    // that never lands into a failed expectation instead of a hang.
    int land()
    {
        int n = 0;
        while (b()->flying && n < 1000) {
            b()->update(&step);
            ++n;
        }
        return n;
    }
    // A navigation point; the map puts each new one first.
    eNaviPoint* point(const char* name, const ePoint3& at)
    {
        // Inserting at index 0 reverses the order of creation, which matters wherever the first of
        // several points wins.
        auto* p = new eNaviPoint(eString(name), nullptr);
        place(p, at);
        grid.map->attachChild(p, 0);
        return p;
    }
};

TEST(ProjectileBomb, TheFlightTakesItsSpeedAndArcFromTheDistance)
{
    // The rows fit a speed of distance / 20 held to 60..150 and an arc of distance / 4 held to
    // 128..512. For 2000 that is 100 and 500, both unclamped; for 6000 it would be 300 and 1500,
    // so both upper limits apply.
    const struct {
        float distance, speed, arc;
        int updates;
    } rows[] = {
        {600.0f, 60.0f, 150.0f, 10},   // at least 60
        {6000.0f, 150.0f, 512.0f, 40}, // at most 150
        {100.0f, 60.0f, 128.0f, 2},    // the arc at least 128
        {2000.0f, 100.0f, 500.0f, 20},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.distance);
        Bomb bomb(ePoint3(0, 0, 0));
        // Reading the log also empties it, so what was heard while setting up cannot mix with the
        // flight's events.
        bomb.h.heard();
        eRef<eTransform> mark(new eTransform(eString("mark"), nullptr));
        place(mark, ePoint3(row.distance, 0, 0));
        bomb.h.send("flyTo", static_cast<eTransform*>(mark));
        EXPECT_EQ(bomb.b()->speed, row.speed);
        EXPECT_EQ(bomb.b()->arcHeight, row.arc);
        // The first update sits at the start, the middle one at the arc's top.
        bomb.b()->update(&bomb.step);
        EXPECT_EQ(bomb.h.actor->local.position.x, 0.0f);
        EXPECT_EQ(bomb.h.actor->local.position.z, 0.0f);
        // The 1 counts the update already made above. The tolerance of one update allows for
        // progress summed in floats falling just short of the end.
        const int n = 1 + bomb.land();
        EXPECT_NEAR(n, row.updates, 1);
        // Compared exactly: landing must put the bomb on the target itself, not on the last sample
        // of the arc.
        EXPECT_EQ(bomb.h.actor->local.position.x, row.distance);
        EXPECT_EQ(bomb.h.actor->local.position.z, 0.0f);
        EXPECT_EQ(bomb.h.heard(), "targetReached");
        // One more update after landing shows that "targetReached" is raised once and not
        // repeated.
        bomb.b()->update(&bomb.step);
        EXPECT_EQ(bomb.h.heard(), "");
    }
}

TEST(ProjectileBomb, TheCrosshairShrinksAndFadesThenHides)
{
    Bomb bomb(ePoint3(0, 0, 0));
    eTransform* c = bomb.b()->crosshair;
    ASSERT_NE(c, nullptr);
    // The cached root is named "bomba_celownik", so this name is one the bomb gives to its own
    // transform.
    EXPECT_EQ(std::string(*c->getName()), "celownik");
    EXPECT_FALSE(c->flags & NODE_VISIBLE);
    EXPECT_TRUE(c->flags & NODE_TRANSIENT);

    eRef<eTransform> mark(new eTransform(eString("mark"), nullptr));
    place(mark, ePoint3(600, 0, 40));
    bomb.h.send("flyTo", static_cast<eTransform*>(mark));
    EXPECT_TRUE(c->flags & NODE_VISIBLE);
    // The start of the shrink at progress 0: 2.5 * 1 + 1.5 = 4.
    EXPECT_EQ(c->local.scale, 4.0f);
    // The mark is at height 40 and the crosshair floats 16 above it.
    EXPECT_EQ(c->local.position.z, 56.0f);
    while (bomb.b()->flying) {
        bomb.b()->update(&bomb.step);
        // Read after the update, so scale and alpha must follow the progress just advanced. At 0.1
        // they are 3.75 and 0.9.
        const float p = bomb.b()->progress;
        EXPECT_FLOAT_EQ(c->local.scale, 2.5f * (1.0f - p) + 1.5f);
        EXPECT_FLOAT_EQ(c->alpha, 1.0f - p);
    }
    // Exact comparisons, though ten float steps of 0.1 need not add up to 1: an overshoot must not
    // reach the scale or the alpha.
    EXPECT_EQ(c->local.scale, 1.5f);
    EXPECT_EQ(c->alpha, 0.0f);
    EXPECT_FALSE(c->flags & (NODE_VISIBLE | NODE_UPDATABLE));

    // A second bomb's crosshair joins the scene's one group.
    herotest::ScriptedHero other("bomb2");
    other.declare(other.ns, &eBombaExplodujaca::_TypeInfo, "bomb");
    emox_parser::invokePropertyCompleter(other.ns);
    other.start();
    int groups = 0;
    for (eNode* child : eScene::current()->children)
        if (child->getName() == "celownikGroup") {
            ++groups;
            // One crosshair from each bomb; a second group would instead leave each with a single
            // child.
            EXPECT_EQ(static_cast<eGroup*>(child)->children.count, 2);
        }
    EXPECT_EQ(groups, 1);
}

TEST(ProjectileBomb, ItTumblesAboutItsOwnXAxisOnTheWay)
{
    Bomb bomb(ePoint3(0, 0, 0));
    eRef<eTransform> mark(new eTransform(eString("mark"), nullptr));
    place(mark, ePoint3(600, 0, 0));
    bomb.h.send("flyTo", static_cast<eTransform*>(mark));
    // Half the flight: half a turn, the forward axis points backwards.
    for (int i = 0; i < 5; ++i)
        bomb.b()->update(&bomb.step);
    // 600 at speed 60 is 0.1 per update, so five updates reach the middle. The turn checked below
    // means nothing if this fails, hence the assert.
    ASSERT_NEAR(bomb.b()->progress, 0.5f, 1e-5f);
    ePoint3 forward;
    bomb.h.actor->local.rotation.xform(forward, ePoint3(0, -1, 0));
    EXPECT_NEAR(forward.y, 1.0f, 1e-3f);
    // A quarter: the forward axis turned about -x points down.
    Bomb other(ePoint3(0, 0, 0));
    other.h.send("flyTo", static_cast<eTransform*>(mark));
    // The update adds 0.1 before it turns the bomb, so 0.15 becomes 0.25, a quarter of the one
    // full turn made per flight.
    other.b()->progress = 0.15f;
    other.b()->update(&other.step);
    other.h.actor->local.rotation.xform(forward, ePoint3(0, -1, 0));
    EXPECT_NEAR(forward.z, -1.0f, 1e-3f);
}

TEST(ProjectileBomb, BetweenFlightsItEasesToItsRestAndLandsAShortFlightAtOnce)
{
    // The zero flyTime is set through the script, ahead of the defaults. A single map row is
    // enough, since this test sends "flyTo" and makes no map choice.
    Bomb bomb(ePoint3(0, 0, 0), {"....."}, "0");
    // Compared with the whole mask, so each bit of NO_CAMERA has to be set, not just one of them.
    EXPECT_EQ(bomb.h.actor->noCollisionFlags & eBombaExplodujaca::NO_CAMERA, eBombaExplodujaca::NO_CAMERA);
    // No distance: landed in the first update, once.
    bomb.h.heard();
    EXPECT_EQ(bomb.flyTo(ePoint3(0, 0, 0)), 1);
    EXPECT_EQ(bomb.h.heard(), "targetReached");

    const eQuat turned(ePoint3(0, 0, 1), 16384, true);
    // Only the world placement is turned. The expected value starts from it, so the easing has to
    // read the world rotation and write the local one.
    bomb.h.actor->setWorld(eSRP(turned, ePoint3(0, 0, 0), 1.0f));
    bomb.b()->update(&bomb.step);
    eQuat expected;
    // A tenth of the way from the turned placement to the identity for a step of 1.
    expected.slerp(turned, eQuat(0, 0, 0, 1), 0.1f);
    EXPECT_EQ(bomb.h.actor->local.rotation.z, expected.z);
    EXPECT_EQ(bomb.h.actor->local.rotation.w, expected.w);
}

TEST(ProjectileBomb, TheMapChoiceLeadsTheHeroThenFallsBackToHisCell)
{
    // The hero at (250, 450) faces -y: 32 ahead stays in his cell, 300
    // ahead is two rows up.
    const std::vector<std::string> open = {".....", ".....", ".....", ".....", ".....", ".....", "....."};
    // With 100-unit cells the hero stands in column 2, row 4. The lead is 32 below 5 units of
    // movement and 300 from 5 on, giving y = 418 (row 4) or y = 150 (row 1). When the lead cell is
    // refused the target is his own position, y = 450, and not the short lead.
    const struct {
        const char* what;
        std::vector<std::string> rows;
        float moved;
        bool flies;
        ePoint3 target;
    } rows[] = {
        {"still", open, 0.0f, true, {250, 418, 0}},
        {"nearly moving", open, 4.9f, true, {250, 418, 0}},
        {"moving", open, 5.0f, true, {250, 150, 0}},
        {"lead on a wall", {".....", "..#..", ".....", ".....", ".....", ".....", "....."}, 5.0f, true, {250, 450, 0}},
        {"both on walls", {".....", "..#..", ".....", ".....", "..#..", ".....", "....."}, 5.0f, false, {0, 0, 0}},
        {"visited cells", {".....", "..v..", ".....", ".....", "..v..", ".....", "....."}, 5.0f, false, {0, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Bomb bomb(ePoint3(0, 0, 0), row.rows);
        place(bomb.hero.actor, ePoint3(250, 450, 0));
        // Needed again after the move: the 200 units from his first place would otherwise count as
        // movement and select the long lead in the "still" row.
        bomb.hero.actor->previousWorld = bomb.hero.actor->world;
        // He moves along x while the expected lead runs along -y, so the lead follows his facing
        // and not his direction of travel.
        bomb.hero.actor->previousWorld.position.x -= row.moved;
        bomb.h.heard();
        // The answer is 1 even when no cell is usable; the refusal shows only in "cantFly" and in
        // flying staying false.
        EXPECT_EQ(bomb.h.send("flyToMap"), 1);
        EXPECT_EQ(bomb.b()->flying, row.flies);
        if (!row.flies) {
            EXPECT_EQ(bomb.h.heard(), "cantFly");
            continue;
        }
        EXPECT_EQ(bomb.h.heard(), "");
        EXPECT_FLOAT_EQ(bomb.b()->target.x, row.target.x);
        EXPECT_FLOAT_EQ(bomb.b()->target.y, row.target.y);
        // The height comes from the map's cell, not from the hero or the lead point.
        EXPECT_EQ(bomb.b()->target.z, bomb.grid.map->getWorldPos(2, int(row.target.y / 100)).z);
    }
}

TEST(ProjectileBombDeathTest, TheMapChoiceTakesTheMessagesMapAndIgnoresOtherObjects)
{
    // No hero: nowhere to fly.
    Bomb lonely;
    lonely.app.hero = nullptr;
    lonely.h.heard();
    lonely.h.send("flyToMap");
    EXPECT_EQ(lonely.h.heard(), "cantFly");

    // Anything but a walk map is ignored; a map in the message serves a
    // bomb without an eagle.
    Bomb bomb;
    // Swaps the eagle for an actor that is not beneath the walk map, so the map has to come from
    // the message itself.
    bomb.h.send("eagle", static_cast<eTransform*>(bomb.hero.actor));
    EXPECT_EQ(bomb.b()->eagle.get(), static_cast<eNode*>(bomb.hero.actor));
    eRef<eFloat> notAMap(new eFloat(1.0f));
    bomb.h.heard();
    // An object of the wrong type is not treated like an empty message: there is no search through
    // the eagle, which would end the program here, and no "cantFly".
    EXPECT_EQ(bomb.h.send("flyToMap", notAMap), 1);
    EXPECT_EQ(bomb.h.send("flyTo", notAMap), 1);
    EXPECT_EQ(bomb.h.send("eagle", notAMap), 1);
    EXPECT_FALSE(bomb.b()->flying);
    EXPECT_EQ(bomb.h.heard(), "");
    EXPECT_EQ(bomb.b()->eagle.get(), static_cast<eNode*>(bomb.hero.actor));
    EXPECT_EQ(bomb.h.send("flyToMap", static_cast<eNPCMap*>(bomb.grid.map)), 1);
    EXPECT_TRUE(bomb.b()->flying);

    // The eagle is weak: once it dies the bomb no longer reaches it.
    {
        // This reference is the last owner, so the node dies at the closing brace.
        eRef<eTransform> gone(new eTransform(eString("gone"), nullptr));
        bomb.h.send("eagle", static_cast<eTransform*>(gone));
    }
    EXPECT_EQ(bomb.b()->eagle.get(), nullptr);
    bomb.b()->restart();
    // The exit happens in a child process, so the test itself carries on after it.
    EXPECT_EXIT(bomb.h.send("flyToMap"), testing::ExitedWithCode(1), "No npc map");
}

// Distances are taken from the lead point (250, 218). In the first row the points are 318, about
// 942 and 1782 away; the 318 one is behind the camera, so the second wins. In the second row no
// point is more than 128 in front, so plain nearness decides, 98 against 118. The ties are at 500
// (a 300 by 400 offset) and at 418.
TEST(ProjectileBomb, TheNaviChoicePrefersPointsWellInFrontOfTheCamera)
{
    // The camera at the origin looks along +y; the hero stands still at
    // (250, 250), so the lead point is (250, 218).
    const struct {
        const char* what;
        ePoint3 points[3];
        int chosen;
    } rows[] = {
        {"nearest is behind", {{250, -100, 0}, {900, 900, 0}, {250, 2000, 0}}, 1},
        {"none beyond 128 in front", {{250, 120, 0}, {250, 100, 0}, {0, 0, 0}}, 0},
        {"tie in front", {{-50, 618, 0}, {550, 618, 0}, {250, -400, 0}}, 0},
        {"tie, only the later in front", {{250, -200, 0}, {250, 636, 0}, {250, 1800, 0}}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Bomb bomb;
        // Added from last to first because point() inserts at the front; the map then lists p0,
        // p1, p2, and p0 wins an equal tie.
        for (int i = 2; i >= 0; --i)
            bomb.point(("p" + std::to_string(i)).c_str(), row.points[i]);
        EXPECT_EQ(bomb.h.send("flyToNavi"), 1);
        EXPECT_TRUE(bomb.b()->flying);
        EXPECT_EQ(bomb.b()->target.x, row.points[row.chosen].x);
        EXPECT_EQ(bomb.b()->target.y, row.points[row.chosen].y);
    }
}

TEST(ProjectileBombDeathTest, TheNamedChoiceAndTheBrokenMapsAreFatal)
{
    Bomb bomb;
    EXPECT_EQ(bomb.b()->naviTargetName, eString("undefined"));
    eNaviPoint* b = bomb.point("b", ePoint3(300, 100, 0));
    // Created later, so it comes before "b" in the map: the search has to match the name and not
    // take the first point.
    bomb.point("a", ePoint3(100, 100, 0));
    b->local.rotation = b->world.rotation = eQuat(ePoint3(0, 0, 1), 8192, true);
    eRef<eString2> name(new eString2(eString("b")));
    EXPECT_EQ(bomb.h.send("setNaviTargetName", name), 1);
    EXPECT_EQ(bomb.h.send("flyToNamedNavi"), 1);
    EXPECT_EQ(bomb.b()->target.x, 300.0f);
    // The crosshair also takes over the turn of the chosen point, not just its position.
    EXPECT_EQ(bomb.b()->crosshair->local.rotation.z, b->world.rotation.z);

    // "isNearBomb": within 512 of the target, not exactly 512.
    eRef<eTransform> probe(new eTransform(eString("probe"), nullptr));
    // The target is (300, 100), so only y differs and the distance is exactly 511; 512 below is
    // just outside.
    place(probe, ePoint3(300, 100 + 511, 0));
    EXPECT_EQ(bomb.b()->getStatus("isNearBomb", probe), 1);
    place(probe, ePoint3(300, 100 + 512, 0));
    EXPECT_EQ(bomb.b()->getStatus("isNearBomb", probe), 0);

    eRef<eString2> missing(new eString2(eString("c")));
    bomb.h.send("setNaviTargetName", missing);
    EXPECT_EXIT(bomb.h.send("flyToNamedNavi"), testing::ExitedWithCode(1), "no navi point c found");

    Bomb noPoints;
    EXPECT_EXIT(noPoints.h.send("flyToNavi"), testing::ExitedWithCode(1), "No navi points for baloon bomb !");
    // Cut off from the map, the eagle no longer leads to one, so the missing map is reported
    // rather than the missing points.
    noPoints.eagle->detach();
    EXPECT_EXIT(noPoints.h.send("flyToNavi"), testing::ExitedWithCode(1), "no npc map for baloon bomb!!!");
    EXPECT_EXIT(noPoints.h.send("flyToNamedNavi"), testing::ExitedWithCode(1), "no npc map for baloon bomb!!!");
}

TEST(ProjectileBombDeathTest, AMissingCrosshairIsBrokenData)
{
    // Runs inside the child process of each EXPECT_EXIT, so its purge and cache entries leave the
    // parent's factory alone. The purge matters: a crosshair inherited from an earlier test would
    // let the load succeed.
    const auto begin = [](bool cached, bool withMesh) {
        theFactory.purge();
        if (cached)
            cacheCrosshair(withMesh);
        HeroApp app;
        app.getScene()->setAsCurrent();
        herotest::ScriptedHero h("bomb");
        h.declare(h.ns, &eBombaExplodujaca::_TypeInfo, "bomb");
        // The crosshair is loaded during the start, so the exit is expected here; returning
        // normally would fail the test.
        h.start();
    };
    EXPECT_EXIT(begin(false, false), testing::ExitedWithCode(1),
                "eBombaExplodujaca::begin : cannot load crosshair : bomba_celownik.ar");
    EXPECT_EXIT(begin(true, false), testing::ExitedWithCode(1),
                "eBombaExplodujaca::begin : no mesh in crosshair : bomba_celownik.ar");
}

} // namespace
