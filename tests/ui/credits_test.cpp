// The credits roll: the sequence made from its pattern, the pool built at
// begin, the timing of spawns, rise, retirement and the end of the roll,
// restart, the fitting and colours of the lines, and the sample disc's texts.
#include "ui/eCredits.h"

#include "core/Application.h"
#include "core/messages.h"
#include "core/theLang.h"
#include "dvd/dvd.h"
#include "gx_util.h"
#include "hudScene.h"
#include "overlayFrame.h"
#include "render/Environment.h"
#include "render/GeoSet.h"
#include "scene/Animate.h"
#include "scene/Transform.h"
#include "testFont.h"
#include "ui/TextField.h"
#include "ui/fontArchive.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using testing::ExitedWithCode;

namespace {

// An application that keeps the names of the messages sent to it.
class HeardApplication : public eApplication {
public:
    std::vector<std::string> heard;
    int vhandler(eMsg* msg) override
    {
        heard.push_back(*msg->name);
        return eApplication::vhandler(msg);
    }
};

class CreditsTest : public testing::Test {
protected:
    HudScene h;
    TestFontScope font;
    eAnimate clock;
    eRef<eCredits> credits;
    std::vector<ePair<eString, eStringW>> savedTable;

    void SetUp() override
    {
        // Each test says which texts the keys have.
        for (const auto& p : theLang.table.pairs)
            savedTable.push_back(p);
        theLang.table.pairs.create(0, 0);
        clock.lastStep = 1.0f;
    }
    void TearDown() override
    {
        credits = nullptr;
        theLang.table.pairs.create(0, 0);
        for (const auto& p : savedTable)
            theLang.table.add(p.key, p.value);
    }

    // Every key's text is "<first letter of the key><index in the sequence>";
    // a text set before wins.
    static void fixtureTexts()
    {
        const eArray<eCreditEntry>& s = eCredits::sequence();
        for (int i = 0; i < s.length(); ++i)
            if (!s[i].key.isEmpty() && !theLang.hasTag(s[i].key)) {
                char text[16];
                std::snprintf(text, sizeof text, "%c%d", (*s[i].key)[0], i);
                theLang.table.add(s[i].key, eStringW(text));
            }
    }
    void make()
    {
        credits = new eCredits;
        credits->setName("credits");
        credits->begin(h.actor, nullptr);
    }
    int send(const char* name)
    {
        eMsg msg(name);
        return eCredits::handler(credits, &msg);
    }
    // Updates until the roll stops or n updates have run; each update's
    // newly spawned entry (or -1) is appended to spawned.
    int run(int n, std::vector<std::pair<int, int>>* spawned = nullptr)
    {
        int u = 0;
        for (; u < n && credits->running; ++u) {
            const int before = credits->nextEntry;
            credits->update(&clock);
            if (spawned && credits->nextEntry != before)
                spawned->push_back({u + 1, before});
        }
        return u;
    }
    int activeLines() const
    {
        int n = 0;
        for (eCreditsText* line : credits->texts)
            n += line->active;
        return n;
    }
};

std::vector<float> xyz(const ePoint3& p)
{
    return {p.x, p.y, p.z};
}

std::vector<float> rgba(const ePoint4& p)
{
    return {p.x, p.y, p.z, p.w};
}

std::string text(const eStringW& s)
{
    std::string out;
    for (int i = 0; i < s.length(); ++i)
        out += char((*s)[i]);
    return out;
}

} // namespace

TEST(CreditsType, RegisteredUnderItsId)
{
    EXPECT_EQ(eCredits_ClassID, 0x3b601778u);
    EXPECT_EQ(eCredits::_TypeInfo.parent, &Gadget::_TypeInfo);
}

TEST(CreditsSequence, IsMadeFromThePatternWithItsHeadingsNamesAndBlanks)
{
    const eArray<eCreditEntry>& s = eCredits::sequence();
    ASSERT_EQ(s.length(), 211);
    int headings = 0, people = 0, namedByCr = 0, blanks = 0;
    std::set<std::string> keys;
    for (const eCreditEntry& e : s) {
        const std::string key = *e.key;
        if (e.heading) {
            ++headings;
            EXPECT_EQ(key.rfind("cr_", 0), 0u) << key;
        } else if (key.empty()) {
            ++blanks;
        } else if (key.rfind("pr_", 0) == 0) {
            ++people;
        } else {
            EXPECT_EQ(key.rfind("cr_", 0), 0u) << key;
            ++namedByCr;
        }
        if (!key.empty()) {
            EXPECT_TRUE(keys.insert(key).second) << "twice: " << key;
        }
    }
    EXPECT_EQ(headings, 68);
    EXPECT_EQ(people, 74);
    EXPECT_EQ(namedByCr, 3);
    EXPECT_EQ(blanks, 66);
    // Ends of the pattern: "H.HH..Hn" ... "Hnn.".
    EXPECT_EQ(*s[0].key, std::string("cr_credits"));
    EXPECT_TRUE(s[1].key.isEmpty());
    EXPECT_TRUE(s[2].heading && s[3].heading);
    EXPECT_EQ(*s[6].key, std::string("cr_producer"));
    EXPECT_EQ(*s[7].key, std::string("pr_01"));
    EXPECT_EQ(*s[207].key, std::string("cr_Special_Thanks"));
    EXPECT_FALSE(s[208].heading || s[209].heading);
    EXPECT_TRUE(s[210].key.isEmpty());
}

TEST_F(CreditsTest, BeginBuildsTheGroupThePoolAndTheTexts)
{
    fixtureTexts();
    make();
    eEnvironment* group = credits->creditsGroup;
    ASSERT_TRUE(group);
    EXPECT_EQ(h.overlay->getIthChild(0), group);
    EXPECT_EQ(*group->getName(), std::string("UntitledEnvironment"));
    EXPECT_EQ(group->getIthChild(0), static_cast<eNode*>(credits->creditsTransform));
    EXPECT_EQ(xyz(credits->creditsTransform->local.position), xyz(ePoint3(0, 100, 0)));
    EXPECT_EQ(credits->creditsTransform->local.scale, -1.0f);

    egeo::Plane* background = credits->background;
    EXPECT_EQ(background->alpha, 0.0f);
    const eGeoSet* set = background->getGeoSet();
    ASSERT_TRUE(set && set->colors);
    for (int v = 0; v < set->colors->count; ++v) {
        const eRGBAColor c = set->colors->data[v];
        EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}), (std::vector<int>{0, 0, 51, 127}));
    }

    ASSERT_EQ(credits->texts.length(), eCredits::kPoolSize);
    for (eCreditsText* line : credits->texts) {
        EXPECT_FALSE(line->active);
        EXPECT_EQ(line->transform->getParent(), group);
        EXPECT_EQ(*line->transform->getName(), std::string("CreditsTransform"));
        EXPECT_EQ(*line->textField->getName(), std::string("Credits"));
        EXPECT_EQ(line->textField->maxLetters, 40);
        EXPECT_FALSE(line->textField->flags & NODE_ENABLED);
    }

    ASSERT_EQ(credits->creditTexts.length(), 211);
    ASSERT_EQ(credits->scales.length(), 211);
    EXPECT_EQ(text(credits->creditTexts[0]), "c0");
    EXPECT_EQ(text(credits->creditTexts[1]), "");
    EXPECT_EQ(text(credits->creditTexts[7]), "p7");
    EXPECT_EQ(credits->scales[0], 0.6f);
    EXPECT_EQ(credits->scales[1], 0.5f);
    EXPECT_EQ(credits->scales[7], 0.5f);
}

TEST_F(CreditsTest, AMissingKeyOrOverlayStopsAtBegin)
{
    theLang.table.add(eString("cr_credits"), eStringW("Credits"));
    EXPECT_EXIT(make(), ExitedWithCode(1), "tag <cr_studio_name> not found");
    fixtureTexts();
    h.scene->detachChild(h.overlay);
    EXPECT_EXIT(make(), ExitedWithCode(1), "eOrtho2D.*barActor");
}

TEST_F(CreditsTest, StartTellsTheApplicationAndShowsTheGroup)
{
    HeardApplication app;
    // The application makes a scene of its own current.
    h.scene->setAsCurrent();
    fixtureTexts();
    make();
    credits->restart();
    EXPECT_FALSE(credits->creditsGroup->flags & NODE_ENABLED);
    EXPECT_EQ(send("start"), 1);
    EXPECT_TRUE(credits->running);
    EXPECT_TRUE(credits->creditsGroup->flags & NODE_ENABLED);
    EXPECT_EQ(app.heard, std::vector<std::string>{"enableBackToHubInMenu"});
    // Scripts cannot change the sequence.
    for (const char* name : {"addText", "addBigText"}) {
        eRefMsg msg(name, new eString2);
        EXPECT_EQ(eCredits::handler(credits, &msg), 1);
    }
    EXPECT_EQ(credits->creditTexts.length(), 211);
}

// With a step of 1, the timer passes 25 on the 26th update after a spawn;
// a line needs 367 updates to go from 500 below −50.
TEST_F(CreditsTest, EntriesRiseOneAfterAnotherAndTheRollEndsOnceAfterTheDrain)
{
    fixtureTexts();
    make();
    send("start");
    std::vector<std::pair<int, int>> spawned;
    const int updates = run(7000, &spawned);

    ASSERT_EQ(spawned.size(), 210u);
    for (size_t k = 0; k < spawned.size(); ++k) {
        EXPECT_EQ(spawned[k].second, int(k));
        EXPECT_EQ(spawned[k].first, 26 * int(k + 1)) << k;
    }
    // Entry 209 was the last: nothing spawns after it, and the last line
    // leaves 367 updates later.
    EXPECT_EQ(credits->nextEntry, 0);
    EXPECT_EQ(updates, 26 * 210 + 367);
    EXPECT_FALSE(credits->running);
    EXPECT_EQ(h.actor->count("finished"), 1);
    EXPECT_EQ(activeLines(), 0);
    for (int i = 0; i < 100; ++i)
        credits->update(&clock);
    EXPECT_EQ(h.actor->count("finished"), 1);

    // A second start without a restart finds nothing left to roll.
    send("start");
    credits->update(&clock);
    EXPECT_EQ(h.actor->count("finished"), 2);
    EXPECT_FALSE(credits->running);
}

TEST_F(CreditsTest, ALineRisesAndLeavesBelowMinusFifty)
{
    fixtureTexts();
    make();
    send("start");
    run(26);
    eCreditsText* first = credits->texts[0];
    ASSERT_TRUE(first->active);
    EXPECT_EQ(first->y, 500.0f);
    EXPECT_TRUE(first->textField->flags & NODE_ENABLED);
    EXPECT_EQ(first->textField->letterCount, 2);
    run(10);
    EXPECT_EQ(first->y, 485.0f);
    EXPECT_EQ(first->transform->local.position.y, 485.0f);
    // The blank entry after it takes a line and shows nothing.
    run(16);
    eCreditsText* blank = credits->texts[1];
    EXPECT_TRUE(blank->active);
    EXPECT_EQ(blank->y, 500.0f);
    EXPECT_EQ(blank->textField->letterCount, 0);
    // At −49 after 366 updates it stays; at −50.5 after 367 it leaves.
    run(340);
    EXPECT_TRUE(first->active);
    EXPECT_EQ(first->y, -49.0f);
    EXPECT_EQ(activeLines(), 15);
    run(1);
    EXPECT_FALSE(first->active);
    EXPECT_EQ(first->textField->letterCount, 0);
    // The freed line is the first inactive one: the next spawn takes it.
    run(23);
    EXPECT_TRUE(first->active);
    EXPECT_EQ(first->y, 500.0f);
    EXPECT_EQ(credits->nextEntry, 16);
}

TEST_F(CreditsTest, TheBackgroundFadesToAQuarterOverFiftyUnits)
{
    fixtureTexts();
    make();
    send("start");
    run(50);
    EXPECT_NEAR(credits->backgroundAlpha, 0.25f, 1e-5f);
    // The node takes the alpha of the update before.
    EXPECT_NEAR(credits->background->alpha, 0.245f, 1e-5f);
    run(10);
    EXPECT_EQ(credits->backgroundAlpha, 0.25f);
    EXPECT_EQ(credits->background->alpha, 0.25f);
}

TEST_F(CreditsTest, RestartRewindsTheRoll)
{
    fixtureTexts();
    make();
    send("start");
    run(26 * 5 + 3);
    ASSERT_EQ(credits->nextEntry, 5);
    credits->restart();
    EXPECT_FALSE(credits->running);
    EXPECT_EQ(credits->nextEntry, 0);
    EXPECT_EQ(credits->spawnTimer, 0.0f);
    EXPECT_EQ(activeLines(), 0);
    for (eCreditsText* line : credits->texts)
        EXPECT_EQ(line->textField->letterCount, 0);
    EXPECT_FALSE(credits->creditsGroup->flags & (NODE_ENABLED | NODE_RESTART_ENABLED));
    send("start");
    std::vector<std::pair<int, int>> spawned;
    run(26, &spawned);
    EXPECT_EQ(spawned, (std::vector<std::pair<int, int>>{{26, 0}}));
}

// A full pool waits: the timer keeps growing until a line is free.
TEST_F(CreditsTest, AFullPoolHoldsTheNextEntry)
{
    fixtureTexts();
    make();
    send("start");
    clock.lastStep = 0.1f;
    for (eCreditsText* line : credits->texts) {
        line->active = true;
        line->y = 400.0f;
    }
    credits->spawnTimer = 30.0f;
    credits->update(&clock);
    EXPECT_EQ(credits->nextEntry, 0);
    EXPECT_FLOAT_EQ(credits->spawnTimer, 30.1f);
    credits->texts[3]->y = -49.99f;
    credits->update(&clock);
    EXPECT_EQ(credits->nextEntry, 1);
    EXPECT_TRUE(credits->texts[3]->active);
    EXPECT_EQ(credits->texts[3]->y, 500.0f);
}

// A text wider than 550 at its scale shrinks to fit and starts at x 45;
// headings stay white whatever fitting made of their scale, names are grey.
TEST_F(CreditsTest, LinesFitIntoFiveHundredFiftyAndHeadingsAreWhite)
{
    // 38 letters of 25 units: 950 at scale 1.
    theLang.table.add(eString("cr_credits"), eStringW("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKL"));
    theLang.table.add(eString("cr_studio_name"), eStringW("Studio"));
    theLang.table.add(eString("pr_01"), eStringW("Name"));
    fixtureTexts();
    make();
    send("start");
    const struct {
        int entry;
        float scale, x, colour;
    } cases[] = {
        {0, 550.0f / 950.0f, 45.0f, 1.0f},
        {2, 0.6f, (640.0f - 150.0f * 0.6f) / 2.0f, 1.0f},
        {7, 0.5f, (640.0f - 100.0f * 0.5f) / 2.0f, 0.9f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        credits->restart();
        send("start");
        credits->nextEntry = c.entry;
        run(26);
        eCreditsText* line = credits->texts[0];
        ASSERT_TRUE(line->active);
        EXPECT_FLOAT_EQ(line->scale, c.scale);
        EXPECT_FLOAT_EQ(line->textField->scale, c.scale);
        EXPECT_FLOAT_EQ(line->x, c.x);
        EXPECT_EQ(xyz(line->transform->local.position), xyz(ePoint3(line->x, 500.0f, 0.0f)));
        const eTextField* field = line->textField;
        const ePoint4 colour = field->colors[field->currentBuffer][0];
        EXPECT_EQ(rgba(colour), std::vector<float>(4, c.colour));
    }
}

// Every key of the sequence is in the sample disc's table in every
// language, and no text is longer than a line's field shows.
TEST(CreditsDisc, EveryKeyHasAShortEnoughTextInEveryLanguage)
{
    DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
    for (const char* id : {"en", "fr", "de", "it", "es"}) {
        eLang lang;
        lang.setLangID(id);
        lang.load();
        for (const eCreditEntry& e : eCredits::sequence()) {
            if (e.key.isEmpty())
                continue;
            ASSERT_TRUE(lang.hasTag(e.key)) << id << " " << *e.key;
            const eStringW t = lang.convert(e.key, true);
            int letters = 0;
            for (int i = 0; i < t.length(); ++i)
                letters += (*t)[i] != ' ';
            EXPECT_GT(letters, 0) << *e.key;
            EXPECT_LT(letters, eCredits::kTextLetters) << *e.key;
        }
    }
}

// The built-in font and the sample disc's English texts: the roll well under
// way, the background at its full dimness.
TEST_F(CreditsTest, TheRollOnScreen)
{
    if (__FontArchiveSize == 0)
        GTEST_SKIP() << "the program holds no built-in font";
    eRef<eDrawContext> dc = builtInFontDrawing();
    DVDHostSetRoot(PIM2_BINARY_DIR "/disc");
    const eString language = theLang.getLangID();
    theLang.setLangID("en");
    theLang.load();
    theLang.setLangID(language);
    make();
    credits->restart();
    send("start");
    clock.lastStep = 2.0f;
    run(160);
    h.scene->update(1.0f, 0.0f);
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> rgb = drawOverlayFrame(dc, h.overlay, width, height);
    gxt::expectGolden("credits_rolling", rgb, width, height, "ui");
}
