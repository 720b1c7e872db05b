// The bonus race: the place among three rivals (a rival level with the
// runner does not push it back, a rival that is gone no longer counts), the
// lap and "runFinished", run and best times as "%.2i:%.2i:%.2i", the best
// time in its persistent float (a damaged one counts as none), the label
// layout with equal right edges, the frames that end takes down, the stride
// that follows the speed, and the errors of broken levels.
#include "gadgets/eBonusBieg.h"

#include "core/theLang.h"
#include "game/LevelList.h"
#include "gadgets/hudQuad.h"
#include "heroScript.h"
#include "render/Bitmap.h"
#include "render/GeoSet.h"
#include "render/Material.h"
#include "render/Texture.h"
#include "render/TriMesh.h"
#include "splineMoverRig.h"
#include "ui/TextField.h"
#include "ui/hudScene.h"
#include "ui/testFont.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <string>

using splinerig::straightPath;
using testing::ExitedWithCode;

namespace {

// Index of the persistent float that holds the best time. The Race fixture leaves "floatID" alone
// unless a test sets it, so this must equal the gadget's own default.
constexpr int kFloat = 2;

// A race in the overlay's scene: three rivals on lanes of their own, then
// the runner; the rivals a test names are left out.
struct Race {
    // Declared before the heroes, and so destroyed after them: their actors hang in lanes of this
    // scene.
    HudScene hud{{"misc/powerbars/ramka_prawa.tga", "misc/powerbars/ramka_srodkowa_bieg.tga"}};
    TestFontScope font;
    // A slot stays null for a rival left out, so rival(i) may be called only for one that is
    // present.
    std::unique_ptr<herotest::ScriptedHero> rivals[3];
    herotest::ScriptedHero runner{"runner"};
    int index = -1;

    // Everything is built in dependency order. The rivals start first, so the runner, started
    // last, finds them already in the scene. With rivalWalkers false the actors are there but
    // carry no eSplineWalk.
    explicit Race(const std::function<void(herotest::ScriptedHero&, int)>& setup = {},
                  std::initializer_list<const char*> absent = {}, bool rivalWalkers = true)
    {
        // A label's tag stands in as its own text, and only where the table has none, so building
        // several races adds no duplicates.
        for (const char* tag : {"race_place", "race_lap", "race_best_time"})
            if (!theLang.hasTag(tag))
                theLang.table.add(eString(tag), eStringW(eString(tag)));
        const char* names[3] = {"+rybak", "+gnom", "+bosman"};
        for (int i = 0; i < 3; ++i) {
            bool skip = false;
            for (const char* a : absent)
                skip |= std::string(a) == names[i];
            if (skip)
                continue;
            rivals[i] = std::make_unique<herotest::ScriptedHero>(names[i]);
            lane(std::string("lane") + char('A' + i), rivals[i]->actor);
            // The walker is the first gadget declared on a rival, which is why rival() can ask for
            // gadget 0.
            if (rivalWalkers)
                rivals[i]->setProp(rivals[i]->declare(rivals[i]->ns, &eSplineWalk::_TypeInfo, "walk"),
                                   "useGravity", false);
            rivals[i]->start();
        }
        lane("laneR", runner.actor);
        index = runner.declare(runner.ns, &eBonusBieg::_TypeInfo, "race");
        runner.setProp(index, "useGravity", false);
        // Runs after the defaults and before the start, so a test can override a property and the
        // gadget begins with the final values.
        if (setup)
            setup(runner, index);
        runner.start();
    }
    // Puts the actor beside a path of its own in one group. All lanes run over the same 1000
    // units, so equal t on two lanes means equal distance along them.
    void lane(const std::string& name, Actor* actor)
    {
        eRef<eGroup> g(new eGroup(eString(name.c_str()), nullptr));
        g->attachChild(straightPath((name + "_path").c_str(), ePoint3(0, 0, 0), ePoint3(1000, 0, 0)), -1);
        g->attachChild(actor, -1);
        hud.scene->attachChild(g, -1);
    }
    eBonusBieg* race() { return runner.gadget<eBonusBieg>(index); }
    eSplineWalk* rival(int i) { return rivals[i]->gadget<eSplineWalk>(0); }
    // Takes a picture off the disc.
    void removePicture(const char* name)
    {
        // The file on the disc has a lower-case name. The cast to unsigned char is needed because
        // tolower is undefined for negative char values.
        std::string path = *compiledTextureName(name);
        for (char& ch : path)
            ch = char(std::tolower((unsigned char)ch));
        std::filesystem::remove(hud.disc.root / "output" / path);
    }
    // Null once the frame has been taken down, which the display test relies on.
    eNode* frame(const char* name) { return hud.overlay->getChild(eString(name)); }
};

// Keeps persistent float kFloat for the test.
class MiniGameRace : public testing::Test {
protected:
    float saved = 0.0f;
    void SetUp() override
    {
        // A race writes to this float as soon as it begins, so the old value is kept for TearDown.
        // Zero means no best time has been set.
        saved = theGame.getPersistentFloat(kFloat);
        theGame.setPersistentFloat(kFloat, 0.0f);
    }
    void TearDown() override { theGame.setPersistentFloat(kFloat, saved); }
};

// Gives back the handler's result, which is 1 for a message the gadget took.
int tell(Gadget* g, const char* name, float v)
{
    eRefMsg msg(name, new eFloat(v));
    return g->vhandler(&msg);
}

// Asks for a status with a float argument. The reference keeps the argument alive for the length
// of the call.
bool status(Gadget* g, const char* name, float v)
{
    eRef<eFloat> arg(new eFloat(v));
    return g->getStatus(eString(name), arg) != 0;
}

} // namespace

// The place is 1 plus the number of rivals ahead, comparing laps first and t only on equal laps.
// In the fifth row the runner at 0+0.9 trails 1+0.0, 1+0.1 and 0+0.95, which makes 4. In the last
// row 1+0.99 is behind and the two at 2+0.0 are level, which makes 1.
TEST_F(MiniGameRace, PlaceCountsOnlyRivalsStrictlyAhead)
{
    const struct {
        int laps;
        float t;
        int rivalLaps[3];
        float rivalT[3];
        int place;
    } cases[] = {
        {0, 0.5f, {0, 0, 0}, {0.1f, 0.2f, 0.3f}, 1},
        {0, 0.5f, {0, 0, 0}, {0.5f, 0.5f, 0.6f}, 2},  // two level, one ahead
        {0, 0.5f, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 1},  // all level
        {1, 0.1f, {0, 0, 0}, {0.9f, 0.95f, 0.99f}, 1}, // a lap counts over t
        {0, 0.9f, {1, 1, 0}, {0.0f, 0.1f, 0.95f}, 4},
        {2, 0.0f, {1, 2, 2}, {0.99f, 0.0f, 0.0f}, 1},
    };
    Race r;
    eBonusBieg* race = r.race();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.laps << "+" << c.t);
        race->laps = c.laps;
        race->t = c.t;
        for (int i = 0; i < 3; ++i) {
            r.rival(i)->laps = c.rivalLaps[i];
            r.rival(i)->t = c.rivalT[i];
        }
        EXPECT_EQ(race->place(), c.place);
        // The argument's fraction is cut off, not rounded: 1.9 still asks for place 1.
        EXPECT_TRUE(status(race, "isPlace", float(c.place) + 0.9f));
        EXPECT_FALSE(status(race, "isPlace", float(c.place + 1)));
    }
    // A rival that goes no longer runs: the place cannot read it.
    race->laps = 0;
    race->t = 0.5f;
    // Only the middle rival, at 0.9, is ahead of the runner's 0.5, so the place starts at 2.
    for (int i = 0; i < 3; ++i) {
        r.rival(i)->laps = 0;
        r.rival(i)->t = i == 1 ? 0.9f : 0.1f;
    }
    EXPECT_EQ(race->place(), 2);
    // The actor hangs in its lane as well as belonging to the hero, so it is detached before the
    // hero is dropped. With the one rival ahead gone the place becomes 1.
    r.rivals[1]->actor->detach();
    r.rivals[1].reset();
    EXPECT_EQ(race->place(), 1);
}

TEST_F(MiniGameRace, LapNumberAndRunFinishedOnEveryUpdateOnceTheLapsAreRun)
{
    Race r([](herotest::ScriptedHero& h, int i) { h.setProp(i, "numRunLoops", 2.0f); });
    eBonusBieg* race = r.race();
    // At speed 0 the updates below do not move the runner, so the laps stay as the test sets them.
    race->speed.set(0.0f);
    // The lap number is the laps completed plus one: none completed is lap 1, and the fraction of
    // 1.9 is dropped.
    EXPECT_TRUE(status(race, "isLap", 1.9f));
    race->laps = 1;
    race->update(r.runner.actor->getAnimate());
    EXPECT_EQ(r.runner.heard().find("runFinished"), std::string::npos);
    EXPECT_EQ(race->textFields[5]->letterCount, 1); // "2"
    EXPECT_TRUE(status(race, "isLap", 2.0f));
    race->laps = 2;
    // heard() empties what it returns, so the second pass succeeds only if the update sends
    // "runFinished" again.
    for (int i = 0; i < 2; ++i) {
        race->update(r.runner.actor->getAnimate());
        EXPECT_NE(r.runner.heard().find("runFinished"), std::string::npos);
    }
    // A runner still waiting for its path skips the race.
    race->spline = nullptr;
    // The laps still stand at 2, so "runFinished" would be heard here if the race part of the
    // update ran without a path.
    race->update(r.runner.actor->getAnimate());
    EXPECT_EQ(r.runner.heard(), "");
}

TEST(MiniGameRaceTimes, MinutesSecondsAndHundredths)
{
    // T counts thirtieths of a second, and hundredths are cut off, not rounded: 1234 / 30 is
    // 41.133 s, and 1799 / 30 is 59.967 s, shown as 59:96. For 3.0e9 the hundredths stop at
    // 2147483647, whose last two digits are the 47. For 1.0e11 the seconds stop there too, giving
    // 35791394 minutes and 7 seconds.
    const struct {
        float T;
        const char* text;
    } cases[] = {
        {0.0f, "00:00:00"},
        {1234.0f, "00:41:13"},
        {1799.0f, "00:59:96"},
        {179970.0f, "99:59:00"},
        {180000.0f, "100:00:00"}, // past 99 minutes the minutes take three digits
        {3.0e9f, "1666666:40:47"},   // hundredths beyond the int range: saturated, never undefined
        {1.0e11f, "35791394:07:47"}, // and the seconds too
        {std::numeric_limits<float>::quiet_NaN(), "00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(*eBonusBieg::timeText(c.T)), c.text) << c.T;
}

TEST_F(MiniGameRace, TheBestTimeLivesInItsPersistentFloat)
{
    // 179999 stands for no best time and is shown as an empty text. Zero, negative, non-finite and
    // huge stored values all turn into it, and the race writes the result back to the persistent
    // float.
    const struct {
        float stored;
        float best;
        const char* text;
    } cases[] = {
        {0.0f, 179999.0f, ""}, // never set
        {1234.0f, 1234.0f, "00:41:13"},
        {-5.0f, 179999.0f, ""},
        {std::numeric_limits<float>::quiet_NaN(), 179999.0f, ""}, // a damaged save
        {std::numeric_limits<float>::infinity(), 179999.0f, ""},
        {1.0e30f, 179999.0f, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        theGame.setPersistentFloat(kFloat, c.stored);
        Race r;
        eBonusBieg* race = r.race();
        EXPECT_EQ(race->bestTime, c.best);
        EXPECT_EQ(std::string(*race->bestTimeText()), c.text);
        EXPECT_EQ(theGame.getPersistentFloat(kFloat), c.best);
        // Field 4 shows the best time, so its letter count must follow the text, down to 0 when
        // there is none.
        EXPECT_EQ(race->textFields[4]->letterCount, int(std::string(c.text).size()));
    }

    // The clock runs between "start" and "stop"; "setBestRecord" keeps the
    // run time whether better or not.
    theGame.setPersistentFloat(kFloat, 60.0f);
    // Built after the 60 is stored, because the race reads its best time when it begins.
    Race r;
    eBonusBieg* race = r.race();
    race->speed.set(0.0f);
    EXPECT_EQ(r.runner.send("start"), 1);
    // A running clock grows by the actor's last step on each update. The first update gives 45,
    // which beats the stored 60.
    r.runner.actor->lastStep = 45.0f;
    race->update(r.runner.actor->getAnimate());
    EXPECT_EQ(race->runTime, 45.0f);
    EXPECT_TRUE(race->getStatus(eString("isBest"), nullptr));
    EXPECT_EQ(r.runner.send("stop"), 1);
    race->update(r.runner.actor->getAnimate());
    EXPECT_EQ(race->runTime, 45.0f);
    // Starting again goes on from the stopped time instead of clearing it: 45 + 45 is 90, which no
    // longer beats 60.
    r.runner.send("start");
    race->update(r.runner.actor->getAnimate());
    EXPECT_EQ(race->runTime, 90.0f);
    EXPECT_FALSE(race->getStatus(eString("isBest"), nullptr));
    EXPECT_EQ(r.runner.send("setBestRecord"), 1);
    EXPECT_EQ(theGame.getPersistentFloat(kFloat), 90.0f);
    EXPECT_EQ(race->textFields[4]->letterCount, 8); // "00:03:00"
    // A restart clears the run time and stops the clock but keeps the best time just recorded.
    race->restart();
    EXPECT_EQ(race->runTime, 0.0f);
    EXPECT_FALSE(race->running);
    EXPECT_EQ(race->bestTime, 90.0f);
}

TEST(MiniGameRaceLabels, TheLapAndPlaceLabelsEndAtOneRightEdge)
{
    // Every glyph of the test font is 25 wide at scale 1.
    TestFontScope font;
    // The lap and place labels share one scale, set by the wider of them, so "Pos" shrinks along
    // with "Vuelta numero xx". The best label is fitted on its own: 26 letters are 650 wide at
    // scale 1, hence 140 / 650.
    const struct {
        const char* lap;
        const char* place;
        const char* best;
        float scale, bestScale;
    } cases[] = {
        {"Lap", "Place", "Best", 0.4f, 0.4f},
        {"Runde", "Ort", "Bestzeit", 0.4f, 0.4f},
        {"Tour", "Tour", "Record", 0.4f, 0.4f},
        // 16 letters: 400 at 0.4 is fitted to 130; the best label to 140.
        {"Vuelta numero xx", "Pos", "Mejor tiempo de la carrera", 130.0f / 400.0f, 140.0f / 650.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lap);
        const eStringW lap(c.lap), place(c.place), best(c.best);
        const eBonusBieg::LabelLayout l = eBonusBieg::layoutLabels(font.font, lap, place, best);
        EXPECT_FLOAT_EQ(l.scale, c.scale);
        EXPECT_FLOAT_EQ(l.bestScale, c.bestScale);
        const float wL = font.font->getTextScreenWidth(*lap, l.scale);
        const float wP = font.font->getTextScreenWidth(*place, l.scale);
        const float wide = std::max(wL, wP);
        // Labels narrower than the 130 column are centred in it. "Lap" and "Place" are 30 and 50
        // wide at 0.4, so the pad is 40, both end at 460 + 40 + 50 = 550, and the numbers start at
        // 555. A label that fills the column leaves no pad.
        const float pad = wide < 130.0f ? (130.0f - wide) / 2.0f : 0.0f;
        EXPECT_FLOAT_EQ(l.lapX + wL, l.placeX + wP);
        EXPECT_FLOAT_EQ(l.lapX + wL, 460.0f + pad + wide);
        EXPECT_FLOAT_EQ(l.numberX, 595.0f - pad);
        const float w3 = font.font->getTextScreenWidth(*best, l.bestScale);
        // The best label is centred in a 150-wide column from 25: "Best" is 40 wide, so it starts
        // at 80.
        EXPECT_FLOAT_EQ(l.bestX, 25.0f + (150.0f - w3) / 2.0f);
    }
}

TEST_F(MiniGameRace, TheDisplayGoesUpAtBeginAndComesDownAtEnd)
{
    Race r;
    eBonusBieg* race = r.race();
    eGroup* overlay = r.hud.overlay;
    // Counted with the race's display already up, since the fixture has started the runner. The
    // display is 11 nodes, the three frames among them.
    const int before = overlay->getNumChildren();
    // The labels sit where the layout puts them, the numbers after them.
    const eBonusBieg::LabelLayout l = eBonusBieg::layoutLabels(
        r.font.font, theLang.convert(eString("race_lap")), theLang.convert(eString("race_place")),
        theLang.convert(eString("race_best_time")));
    EXPECT_EQ(race->textFields[0]->x, l.lapX);
    EXPECT_EQ(race->textFields[1]->y, 50.0f);
    EXPECT_EQ(race->textFields[5]->x, l.numberX);
    EXPECT_EQ(race->textFields[7]->y, 140.0f);
    EXPECT_EQ(std::string(*race->textFields[2]->getName()), "BiegTextField");
    for (const char* name : {"ramkaPrawa", "ramkaLewa", "ramkaSrodkowa"})
        ASSERT_NE(r.frame(name), nullptr) << name;

    // A second begin replaces the display; end takes it down.
    race->end(r.runner.actor, nullptr);
    EXPECT_EQ(overlay->getNumChildren(), before - 11);
    race->begin(r.runner.actor, r.runner.ns);
    EXPECT_EQ(overlay->getNumChildren(), before);
    // Begun again without an end between: a display left standing would make the count 11 higher.
    race->begin(r.runner.actor, r.runner.ns);
    EXPECT_EQ(overlay->getNumChildren(), before);
    race->end(r.runner.actor, nullptr);
    EXPECT_EQ(overlay->getNumChildren(), before - 11);
    EXPECT_EQ(r.frame("ramkaPrawa"), nullptr);
}

TEST(MiniGameFrameQuad, AWhiteStripBlendedTwoSidedAndClamped)
{
    HudScene hud({"misc/powerbars/ramka_prawa.tga"});
    eRef<Gadget> owner(new Gadget);
    // The corner gives x, y and z, and the size is added to it: 446 + 180 = 626 and 22 + 50 = 72.
    // The odd fourth value is there to show up if it were mixed into a position.
    const ePoint4 corner(446.0f, 22.0f, 3.0f, 99.0f);
    eRef<eTriMesh> mesh = attachHudQuad(owner, "misc//powerbars//ramka_prawa.tga", "ramkaPrawa",
                                        createHudQuadGeoSet(180.0f, 50.0f, corner), hud.overlay);
    ASSERT_EQ(hud.overlay->getIthChild(hud.overlay->getNumChildren() - 1), mesh.operator eTriMesh*());
    EXPECT_EQ(std::string(*mesh->getName()), "ramkaPrawa");
    EXPECT_EQ(mesh->flags & (NODE_VISIBLE | NODE_ENABLED), unsigned(NODE_VISIBLE | NODE_ENABLED));
    const eGeoSet* set = mesh->getGeoSet();
    ASSERT_EQ(set->vertexCount, 4);
    ASSERT_TRUE(set->stripLengths);
    EXPECT_EQ(set->stripLengths->count, 1);
    EXPECT_EQ(set->stripLengths->data[0], 4);
    // Row by row, the order in which a single strip of four vertices covers the rectangle with two
    // triangles.
    const ePoint3 at[4] = {{446, 22, 3}, {626, 22, 3}, {446, 72, 3}, {626, 72, 3}};
    const ePoint2 uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(set->positions[0]->data[v].x, at[v].x);
        EXPECT_EQ(set->positions[0]->data[v].y, at[v].y);
        EXPECT_EQ(set->positions[0]->data[v].z, at[v].z);
        EXPECT_EQ(set->texCoords[0]->data[v].x, uv[v].x);
        EXPECT_EQ(set->texCoords[0]->data[v].y, uv[v].y);
        const eRGBAColor c = set->colors->data[v];
        // The bitwise and of the four channels is 255 only if every one of them is 255.
        EXPECT_EQ(c.r & c.g & c.b & c.a, 255);
    }
    const eMaterial* m = mesh->getMaterial();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->flags & eMaterial::TWO_SIDED);
    // The blend mode sits in the flags shifted up by one bit. Masking first lets other flags be
    // set without failing the check.
    EXPECT_EQ(m->flags & (eMaterial::TM_BLEND << 1), unsigned(eMaterial::TM_BLEND << 1));
}

TEST_F(MiniGameRace, TheStrideFollowsTheSpeedByTwoRules)
{
    // The rate is set by the message itself, with no update between, and from the speed after
    // clamping. Adding 100 stops at 40 and gives 1.0, and taking 100 stops at 0 and gives 0.3. The
    // rule depends on the message: a speed of 10 gives 0.475 after "decSpeed" but would give 0.625
    // after "incSpeed".
    Race r([](herotest::ScriptedHero& h, int i) { h.setProp(i, "maxSpeed", 40.0f); });
    eBonusBieg* race = r.race();
    eAnimate* a = r.runner.actor->getAnimate();
    race->speed.set(10.0f);
    EXPECT_EQ(tell(race, "incSpeed", 10.0f), 1);
    EXPECT_FLOAT_EQ(a->computeRate(), 0.75f); // 0.5 + 0.5 × 20 / 40
    EXPECT_EQ(tell(race, "decSpeed", 10.0f), 1);
    EXPECT_FLOAT_EQ(a->computeRate(), 0.475f); // 0.3 + 0.7 × 10 / 40
    EXPECT_EQ(tell(race, "incSpeed", 100.0f), 1);
    EXPECT_FLOAT_EQ(a->computeRate(), 1.0f);
    EXPECT_EQ(tell(race, "decSpeed", 100.0f), 1);
    EXPECT_FLOAT_EQ(a->computeRate(), 0.3f);
}

TEST_F(MiniGameRace, BrokenLevelsAreTheGadgetsErrors)
{
    // The inner function captures the id by value because it is called after floatID has returned.
    const auto floatID = [](int id) {
        return [id](herotest::ScriptedHero& h, int i) { h.setProp(i, "floatID", id); };
    };
    EXPECT_EXIT(Race r(floatID(32)), ExitedWithCode(1), "floatID 32 out of range");
    EXPECT_EXIT(Race r(floatID(-1)), ExitedWithCode(1), "floatID -1 out of range");
    // The race must first be built whole, as its constructor already begins the gadget once. Only
    // the second begin meets the renamed overlay, and the error has to name both the node and the
    // actor.
    EXPECT_EXIT(
        {
            Race r({}, {});
            r.hud.overlay->setName("NoOverlay");
            r.race()->begin(r.runner.actor, r.runner.ns);
        },
        ExitedWithCode(1), "OrthoNode(.|\n)*runner");
    // The picture is removed after a successful first begin, so this also shows that each begin
    // loads the frames again. The message keeps the doubled slashes of the name the gadget asks
    // for.
    EXPECT_EXIT(
        {
            Race r;
            r.removePicture("misc/powerbars/ramka_srodkowa_bieg.tga");
            r.race()->begin(r.runner.actor, r.runner.ns);
        },
        ExitedWithCode(1), "cannot load 'misc//powerbars//ramka_srodkowa_bieg.tga'");
}

TEST_F(MiniGameRace, AMissingRivalIsReportedInItsOwnWordsThenIsAnError)
{
    // An empty name leaves out no rival: the last row has all three actors but no walkers, and the
    // first one looked up is reported. The plus signs are escaped because the expected text is a
    // regular expression.
    const struct {
        const char* absent;
        bool walkers;
        const char* said;
    } cases[] = {
        {"+rybak", true, " RYBAK NOT FOUND\n(.|\n)*rival actor \\+rybak not found(.|\n)*runner"},
        {"+gnom", true, " GNOM  NOT FOUND\n(.|\n)*rival actor \\+gnom not found"},
        {"+bosman", true, " Bosman  NOT FOUND\n(.|\n)*rival actor \\+bosman not found"},
        {"", false, " splineWalk Rybak NOT FOUND\n(.|\n)*rival actor \\+rybak has no eSplineWalk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.absent);
        // The exit check matches the error output only. The redirection happens in the child
        // process and ends with it, so this process keeps its own standard output.
        EXPECT_EXIT(
            {
                // The report goes to the standard output: watch it here.
                std::cout.rdbuf(std::cerr.rdbuf());
                Race r({}, {c.absent}, c.walkers);
            },
            ExitedWithCode(1), c.said);
    }
}
