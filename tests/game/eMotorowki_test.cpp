// The motorboat race: racers' laps on the shared closed track (any jump
// across the start counts), the hero's laps forward and back (never below
// 0), the place, the statuses' guard after "setTrackSpline", the wrong-way
// text's delay and bands, the decisions sent on every update, the hidden
// texts, the collectable's answer and the fatal set-up errors. Every test
// starts and ends with the class-wide race state reset.
#include "gadgets/eMotorowki.h"

#include "core/theLang.h"
#include "render/TriMesh.h"
#include "splineMoverRig.h"
#include "ui/TextField.h"
#include "ui/hudScene.h"
#include "ui/testFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using testing::ExitedWithCode;

namespace {

constexpr float kRadius = 1000.0f;

// A closed counter-clockwise circle of radius kRadius round the origin, from
// (kRadius, 0, 0), in segments Bezier arcs: the parameter t lies at the
// angle 2πt, exactly at the knots and the arcs' middles.
eBezierSplineNode* circleTrack(int segments)
{
    auto* s = new eSpline3D;
    const float step = 2.0f * std::numbers::pi_v<float> / float(segments);
    const float handle = 4.0f / 3.0f * std::tan(step / 4.0f) * kRadius;
    for (int i = 0; i <= segments; ++i) {
        const float a = step * float(i % segments);
        const ePoint3 p(kRadius * std::cos(a), kRadius * std::sin(a), 0.0f);
        const ePoint3 tangent(-std::sin(a), std::cos(a), 0.0f);
        s->addKnot(p, p - tangent * handle, p + tangent * handle);
    }
    s->length = 2.0f * std::numbers::pi_v<float> * kRadius;
    auto* node = new eBezierSplineNode;
    node->setName("track");
    node->addSpline(s);
    return node;
}

// The track's point at t, pushed ahead of it along the track by ahead.
ePoint3 onTrack(float t, float ahead = 0.0f)
{
    const float a = 2.0f * std::numbers::pi_v<float> * t;
    return ePoint3(kRadius * std::cos(a), kRadius * std::sin(a), 0.0f) +
           ePoint3(-std::sin(a), std::cos(a), 0.0f) * ahead;
}

eSRP placedAt(const ePoint3& p)
{
    return eSRP(eQuat(0, 0, 0, 1), p, 1.0f);
}

class MiniGameMotorboat : public testing::Test {
protected:
    splinerig::HeroApp app;
    HudScene hud{{"misc/powerbars/ramka_prawa.tga", "misc/powerbars/ramka_srodkowa_bieg.tga"}};
    TestFontScope font;
    eRef<eTransform> hero{new eTransform(eString("hero"), nullptr)};
    eRef<eBezierSplineNode> track{circleTrack(8)};
    std::vector<std::unique_ptr<herotest::ScriptedHero>> boats;

    void SetUp() override
    {
        app.hero = hero;
        heroAt(0.25f);
        for (const char* tag : {"race_lap", "race_place", "wyscig_try_again", "wyscig_wrong_way"})
            if (!theLang.hasTag(tag))
                theLang.table.add(eString(tag), eStringW(eString(tag)));
        eMotorowki::resetRace();
    }
    void TearDown() override { eMotorowki::resetRace(); }

    // A boat in racer slot playerID standing at t on the track, its gadget
    // begun and restarted and given the track.
    eMotorowki* boat(const char* name, float playerID, bool processHero, float t, bool giveTrack = true)
    {
        auto& h = *boats.emplace_back(std::make_unique<herotest::ScriptedHero>(name));
        eRef<eGroup> lane(new eGroup(name, nullptr));
        const ePoint3 at = onTrack(t);
        lane->attachChild(splinerig::straightPath((std::string(name) + "_path").c_str(), at, at + ePoint3(1, 0, 0)),
                          -1);
        lane->attachChild(h.actor, -1);
        hud.scene->attachChild(lane, -1);
        const int i = h.declare(h.ns, &eMotorowki::_TypeInfo, "boat");
        h.setProp(i, "playerID", playerID);
        h.setProp(i, "processHero", processHero);
        h.setProp(i, "useGravity", false);
        h.start();
        auto* g = h.gadget<eMotorowki>(i);
        if (giveTrack) {
            eRefMsg msg("setTrackSpline", track);
            EXPECT_EQ(g->vhandler(&msg), 1);
        }
        g->trackParam = t;
        h.actor->setWorld(placedAt(at));
        return g;
    }
    void heroAt(float t, float ahead = 0.0f) { hero->setWorld(placedAt(onTrack(t, ahead))); }
    // One update of the boat's gadget, its boat kept where it stands.
    static void step(eMotorowki* g)
    {
        Actor* a = g->getOwner();
        const eSRP kept = a->world;
        a->lastStep = 1.0f;
        g->update(a->getAnimate());
        a->setWorld(kept);
    }
    std::string heard(int boatIndex) { return boats[boatIndex]->heard(); }
    static float alpha(eMotorowki* g, int field) { return g->textFields[field]->colors[0][0].w; }
    static int letters(eMotorowki* g, int field) { return g->textFields[field]->letterCount; }
    static int tell(eMotorowki* g, const char* name)
    {
        eMsg m(name);
        return g->vhandler(&m);
    }
    static int status(eMotorowki* g, const char* name, float d)
    {
        eRef<eFloat> arg(new eFloat(d));
        return g->getStatus(eString(name), arg);
    }
};

TEST_F(MiniGameMotorboat, RivalsGainALapCrossingTheStartEitherWay)
{
    eMotorowki* rival = boat("rival", 1.0f, false, 0.25f);
    const struct {
        float from, to;
        float laps;
    } cases[] = {
        {0.25f, 0.375f, 0.0f}, // along the track
        {0.875f, 0.125f, 1.0f}, // forwards over the start
        {0.125f, 0.875f, 2.0f}, // backwards over it: still a lap
        {0.875f, 0.625f, 2.0f}, // backwards, not over it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        rival->trackParam = c.from;
        rival->getOwner()->setWorld(placedAt(onTrack(c.to)));
        EXPECT_NEAR(rival->getTrackTime(), c.to, 1e-3f);
        EXPECT_EQ(eMotorowki::playersLap[1], c.laps);
    }
    // Only its own slot counts.
    EXPECT_EQ(eMotorowki::playersLap[0] + eMotorowki::playersLap[2] + eMotorowki::playersLap[3], 0.0f);
}

TEST_F(MiniGameMotorboat, TheHeroLosesLapsBackwardsButNeverGoesBelowZero)
{
    eMotorowki* boss = boat("boss", 3.0f, true, 0.5f);
    const struct {
        float from, to;
        int lap;
    } cases[] = {
        {0.25f, 0.375f, 1}, {0.875f, 0.125f, 2}, {0.125f, 0.875f, 1},
        {0.125f, 0.875f, 0}, {0.125f, 0.875f, 0}, // held at 0
        {0.875f, 0.125f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        boss->heroParam = c.from;
        heroAt(c.to);
        EXPECT_NEAR(boss->getTrackPimTime(), c.to, 1e-3f);
        EXPECT_EQ(eMotorowki::pimLapNumber, c.lap);
    }
    // A crossing writes the lap: "race_lap" and " 1/3" (spaces are no letters).
    EXPECT_EQ(letters(boss, 1), 11);
}

TEST_F(MiniGameMotorboat, PlaceCountsOnlyRacersStrictlyAhead)
{
    const struct {
        float times[4], laps[4];
        float h;
        int place, finished;
    } cases[] = {
        {{-1, -1, -1, -1}, {0, 0, 0, 0}, 1.0f, 1, 0},           // nobody raced yet
        {{0.5f, -1, -1, -1}, {1, 0, 0, 0}, 1.5f, 1, 0},         // level: no lower
        {{0.51f, 0.5f, -1, -1}, {1, 1, 0, 0}, 1.5f, 2, 0},      // one ahead, one level
        {{0.2f, 0.3f, 0.4f, 0.9f}, {2, 2, 2, 0}, 1.9f, 4, 0},   // three ahead
        {{0.2f, 0.3f, 0.4f, 0.1f}, {4, 4, 3, 4}, 4.15f, 3, 3},   // 3 laps is not past the last
        {{0.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}, -1.0f, 5, 0},  // lap 0 before the start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "h " << c.h << " place " << c.place);
        for (int i = 0; i < 4; ++i) {
            eMotorowki::playersTime[i] = c.times[i];
            eMotorowki::playersLap[i] = c.laps[i];
        }
        int finished = -1;
        EXPECT_EQ(eMotorowki::placeOf(c.h, finished), c.place);
        EXPECT_EQ(finished, c.finished);
    }
}

TEST_F(MiniGameMotorboat, StatusesAnswerFalseUntilTheRacerIsTrackedAfterSetTrackSpline)
{
    eMotorowki* boss = boat("boss", 3.0f, true, 0.5f);
    eMotorowki* rival = boat("rival", 0.0f, false, 0.375f);
    step(boss);
    step(rival);
    ASSERT_NE(eMotorowki::playersTime[0], -1.0f);
    // The rival has crossed the start once: 0.125 ahead of the hero on lap 1.
    eMotorowki::playersLap[0] = 1.0f;
    EXPECT_TRUE(status(rival, "isHeroFront", 0.1f));
    EXPECT_FALSE(status(rival, "isHeroFront", 0.2f));
    EXPECT_TRUE(status(rival, "isHeroBehind", -0.2f));
    EXPECT_FALSE(status(rival, "isHeroBehind", 0.0f));

    // A new race: every slot answers false to both, whatever the distance.
    eRefMsg msg("setTrackSpline", track);
    EXPECT_EQ(rival->vhandler(&msg), 1);
    EXPECT_EQ(eMotorowki::pimLapNumber, 1);
    EXPECT_EQ(rival->trackParam, 0.9f);
    for (eMotorowki* g : {boss, rival})
        for (const char* name : {"isHeroFront", "isHeroBehind"})
            EXPECT_FALSE(status(g, name, -100.0f)) << name;
    step(rival);
    EXPECT_TRUE(status(rival, "isHeroFront", -100.0f));
}

TEST_F(MiniGameMotorboat, TheWrongWayTextWaitsThirtyUpdatesThenShowsBelowMinus90AndHidesAbove30)
{
    eMotorowki* boss = boat("boss", 3.0f, true, 0.5f);
    // 100 units behind the plane at the hero's parameter.
    for (int update = 1; update <= 30; ++update) {
        boss->heroParam = 0.25f;
        heroAt(0.25f, -100.0f);
        boss->getTrackPimTime();
        ASSERT_EQ(alpha(boss, 0), update < 30 ? 0.0f : 0.8f) << "update " << update;
    }
    const struct {
        float ahead, alpha;
    } bands[] = {{-89.0f, 0.8f}, {29.0f, 0.8f}, {31.0f, 0.0f}, {-89.0f, 0.0f}, {-91.0f, 0.8f}};
    for (const auto& b : bands) {
        boss->heroParam = 0.25f;
        heroAt(0.25f, b.ahead);
        boss->getTrackPimTime();
        EXPECT_EQ(alpha(boss, 0), b.alpha) << b.ahead;
    }
    // A restart waits again.
    boss->restart();
    boss->heroParam = 0.25f;
    heroAt(0.25f, 100.0f);
    boss->getTrackPimTime();
    EXPECT_EQ(boss->wrongWayDelay, 29);
}

TEST_F(MiniGameMotorboat, TheDecisionsAreSentOnEveryUpdate)
{
    eMotorowki* boss = boat("boss", 3.0f, true, 0.5f);
    boss->heroParam = 0.25f;
    step(boss);
    EXPECT_EQ(heard(0), "");

    // Lap 4 in first place: the side frames go, the middle one and the clock stay.
    eMotorowki::pimLapNumber = 4;
    step(boss);
    step(boss);
    EXPECT_EQ(heard(0), "PIMWin PIMWin");
    EXPECT_FALSE(boss->rightFrame->flags & NODE_VISIBLE);
    EXPECT_FALSE(boss->leftFrame->flags & NODE_VISIBLE);
    EXPECT_TRUE(boss->middleFrame->flags & NODE_VISIBLE);
    boss->restart();
    EXPECT_TRUE(boss->rightFrame->flags & NODE_VISIBLE);

    // Lap 4 behind a racer.
    eMotorowki::playersTime[0] = 0.9f;
    eMotorowki::playersLap[0] = 4.0f;
    step(boss);
    EXPECT_EQ(heard(0), "PIMLost");
    EXPECT_EQ(alpha(boss, 3), 1.0f);

    // Three racers past their third lap before the hero.
    boss->restart();
    eMotorowki::pimLapNumber = 2;
    for (int i = 0; i < 3; ++i) {
        eMotorowki::playersTime[i] = 0.1f;
        eMotorowki::playersLap[i] = 4.0f;
    }
    boss->textFields[0]->setColor(ePoint4(1, 1, 1, 0.8f), -1);
    step(boss);
    step(boss);
    EXPECT_EQ(heard(0), "PIMLost PIMLost");
    EXPECT_EQ(alpha(boss, 0), 0.0f);
    EXPECT_EQ(alpha(boss, 3), 1.0f);
}

TEST_F(MiniGameMotorboat, HiddenTextsStayEmptyButTheClockRuns)
{
    eMotorowki* boss = boat("boss", 3.0f, true, 0.5f);
    EXPECT_EQ(tell(boss, "startTimeCounter"), 1);
    boss->heroParam = 0.875f;
    heroAt(0.125f); // a lap: the lap text is written
    step(boss);
    EXPECT_EQ(letters(boss, 1), 11);
    EXPECT_EQ(letters(boss, 2), 11); // "race_place" and " 1"
    EXPECT_EQ(tell(boss, "hideTexts"), 1);
    boss->textFields[0]->setText("x");
    step(boss);
    for (int field : {0, 1, 2})
        EXPECT_EQ(letters(boss, field), 0) << field;
    EXPECT_EQ(letters(boss, 4), 8); // "00:00:06"
    EXPECT_EQ(boss->timeCounter, 2.0f);
}

TEST_F(MiniGameMotorboat, ARacerWithoutATrackOnlyMovesItsBoat)
{
    eMotorowki* rival = boat("rival", 2.0f, false, 0.25f, false);
    step(rival);
    EXPECT_EQ(eMotorowki::playersTime[2], -1.0f);
    EXPECT_FALSE(status(rival, "isHeroFront", -100.0f));
    // Nor does anything race without a hero.
    eRefMsg msg("setTrackSpline", track);
    rival->vhandler(&msg);
    app.hero = nullptr;
    step(rival);
    EXPECT_EQ(eMotorowki::playersTime[2], -1.0f);
}

TEST_F(MiniGameMotorboat, TheHeroInstanceCountsAsTheMedalsOfPersistentFloat7)
{
    eMotorowki* boss = boat("boss", 3.0f, true, 0.5f);
    eMotorowki* rival = boat("rival", 0.0f, false, 0.25f);
    eIntMsg query("getItemToCollectTypeTo", -1);
    EXPECT_EQ(boss->vhandler(&query), 1);
    EXPECT_EQ(query.param, 65537792);
    eIntMsg passed("getItemToCollectTypeTo", -1);
    EXPECT_EQ(rival->vhandler(&passed), -1);
    EXPECT_EQ(passed.param, -1);
}

TEST_F(MiniGameMotorboat, TheDisplayIsBuiltInTheOverlay)
{
    // Glyphs of 20: the labels ("race_lap W/W", "race_place W") fit 140 at
    // 0.5 and are centred in 150.
    TestFontScope narrow(makeTestFont(20.0f, 20.0f, 20.0f));
    eMotorowki* boss = boat("boss", 3.0f, true, 0.5f);
    int fields = 0, frames = 0;
    for (int i = 0; i < hud.overlay->children.length(); ++i) {
        eNode* n = hud.overlay->children[i];
        fields += n->getName() == "WyscigTextField";
        frames += n->instanceOf(&eTriMesh::_TypeInfo);
    }
    EXPECT_EQ(fields, 5);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(boss->middleFrame->getName(), "ramkaSrodkowa");
    EXPECT_EQ(letters(boss, 4), 8); // "00:00:00"
    EXPECT_EQ(boss->textFields[1]->x, 65.0f);
    EXPECT_EQ(boss->textFields[2]->x, 465.0f);
    EXPECT_EQ(boss->textFields[1]->scale, 0.5f);
    EXPECT_EQ(boss->textFields[1]->y, 38.0f);
    // Wider glyphs: shrunk to 140 and not moved.
    TestFontScope wide;
    eMotorowki* other = boat("other", 2.0f, true, 0.5f);
    EXPECT_EQ(other->textFields[1]->x, 50.0f);
    EXPECT_FLOAT_EQ(other->textFields[1]->scale, 140.0f / 300.0f);
    // The end takes the texts away; the frames stay.
    boss->end(boss->getOwner(), nullptr);
    EXPECT_EQ(boss->textFields[0], nullptr);
    EXPECT_NE(boss->rightFrame->getParent(), nullptr);
}

TEST_F(MiniGameMotorboat, BrokenSetUpIsTheGadgetsError)
{
    for (float id : {4.0f, -1.0f})
        EXPECT_EXIT(boat("rival", id, false, 0.25f), ExitedWithCode(1), "playerID .* out of range.*in actor rival");
    hud.overlay->setName("Overlay");
    EXPECT_EXIT(boat("rival", 0.0f, false, 0.25f), ExitedWithCode(1), "Cannot find ortho node in actor rival");
}

TEST(MiniGameMotorboatDisc, AMissingFrameBitmapIsTheGadgetsErrorNamingTheFile)
{
    EXPECT_EXIT(
        {
            splinerig::HeroApp app;
            HudScene hud{{"misc/powerbars/ramka_prawa.tga"}};
            TestFontScope font;
            herotest::ScriptedHero h("boss");
            eRef<eGroup> lane(new eGroup("boss", nullptr));
            lane->attachChild(splinerig::straightPath("boss_path", ePoint3(0, 0, 0), ePoint3(1, 0, 0)), -1);
            lane->attachChild(h.actor, -1);
            hud.scene->attachChild(lane, -1);
            const int i = h.declare(h.ns, &eMotorowki::_TypeInfo, "boat");
            h.setProp(i, "processHero", true);
            h.start();
        },
        ExitedWithCode(1), "misc//powerbars//ramka_srodkowa_bieg.tga");
}

TEST(MiniGameMotorboatInterface, TheScriptInterfaceInOrder)
{
    const std::string e = herotest::enumOf(&eMotorowki::_TypeInfo);
    const std::string own = "msg setTrackSpline eBezierSplineNode; prop playerID float 0; prop processHero bool 0; "
                            "status isHeroFront eFloat; status isHeroBehind eFloat; event PIMWin; event PIMLost; "
                            "prop tryAgainText string \"wyscig_try_again\"; prop wrongWayText string "
                            "\"wyscig_wrong_way\"; msg hideTexts; msg startTimeCounter; prop useDummy";
    EXPECT_EQ(e.substr(0, own.size()), own);
}

} // namespace
