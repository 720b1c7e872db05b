#include "ui/eLevelChanger.h"

#include "core/Application.h"
#include "core/messages.h"
#include "game/LevelList.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "ui/eDemoPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using testing::ExitedWithCode;

namespace {

// An application that keeps the level numbers asked of it.
class LevelRequests : public eApplication {
public:
    std::vector<int> asked;
    int vhandler(eMsg* msg) override
    {
        if (msg->name == "loadLevel")
            if (auto* request = dynamic_cast<eIntMsg*>(msg)) {
                asked.push_back(request->param);
                return 1;
            }
        return eApplication::vhandler(msg);
    }
};

} // namespace

// List entry i is level number i + 1; the index is truncated toward zero.
TEST(LevelChanger, LoadLevelByIndexAsksTheApplicationForLevelIndexPlusOne)
{
    LevelRequests app;
    eLevelChanger changer;
    for (float index : {0.0f, 1.0f, 1.9f, 4.0f}) {
        eRefMsg msg("loadLevelByIdx", new eFloat(index));
        EXPECT_EQ(eLevelChanger::handler(&changer, &msg), 1);
    }
    EXPECT_EQ(app.asked, (std::vector<int>{1, 2, 2, 5}));
}

// A parameter that is not a float asks for nothing.
TEST(LevelChanger, LoadLevelByIndexWithoutAFloatAsksNothing)
{
    LevelRequests app;
    eLevelChanger changer;
    eRefMsg msg("loadLevelByIdx", new eString2);
    eLevelChanger::handler(&changer, &msg);
    eMsg plain("loadLevelByIdx");
    eLevelChanger::handler(&changer, &plain);
    EXPECT_TRUE(app.asked.empty());
}

namespace {

// An application that keeps every message asked of it, with its int value
// as it arrived (-1 for a plain message), and that answers "getCurrentLevel"
// with its current level number.
class Requests : public eApplication {
public:
    std::vector<std::pair<std::string, int>> asked;
    int current = 0;
    int vhandler(eMsg* msg) override
    {
        auto* value = dynamic_cast<eIntMsg*>(msg);
        asked.emplace_back(*msg->name, value ? value->param : -1);
        if (value && msg->name == "getCurrentLevel")
            value->param = current;
        return 1;
    }
};

} // namespace

// The panel and the statistics page are the application's: the value is
// passed on truncated, and the statistics first open the next level.
TEST(LevelChanger, PanelAndStatisticsRequestsReachTheApplication)
{
    const struct {
        const char* message;
        float value;
        std::vector<std::pair<std::string, int>> asked;
    } cases[] = {
        {"showLevelPanel", 1.0f, {{"showLevelPanel", 1}}},
        {"showLevelPanel", 0.0f, {{"showLevelPanel", 0}}},
        {"showLevelStatistic", 1.7f, {{"activateNextLevel", -1}, {"showLevelStatistic", 1}}},
        {"showLevelStatistic", 0.0f, {{"activateNextLevel", -1}, {"showLevelStatistic", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Requests app;
        eLevelChanger changer;
        eRefMsg msg(c.message, new eFloat(c.value));
        EXPECT_EQ(eLevelChanger::handler(&changer, &msg), 1);
        EXPECT_EQ(app.asked, c.asked);
    }
}

// Every level request: what the application is asked, in order, and what is
// printed. Floats truncate toward zero; the level asked for is the one after
// the current level, or list entry i + 1.
TEST(LevelChanger, LevelRequestsReachTheApplicationInOrder)
{
    using Asked = std::vector<std::pair<std::string, int>>;
    const float nan = std::nanf("");
    const struct {
        const char* what;
        eRef<eMsg> msg;
        int current;
        Asked asked;
        const char* printed;
    } cases[] = {
        {"next level in 5", new eMsg("nextLevel"), 5, {{"getCurrentLevel", 0}, {"loadLevel", 6}}, "Curent level5\n"},
        {"next level without a level", new eMsg("nextLevel"), -1, {{"getCurrentLevel", 0}, {"loadLevel", 0}},
         "Curent level-1\n"},
        {"index 3.9 is entry 3", new eRefMsg("loadLevelByIdx", new eFloat(3.9f)), 0, {{"loadLevel", 4}},
         "Load level by index 3\n"},
        {"index -0.9 truncates to 0", new eRefMsg("loadLevelByIdx", new eFloat(-0.9f)), 0, {{"loadLevel", 1}},
         "Load level by index 0\n"},
        {"index NaN reads 0", new eRefMsg("loadLevelByIdx", new eFloat(nan)), 0, {{"loadLevel", 1}},
         "Load level by index 0\n"},
        {"next world, then the hub", new eMsg("activateNextWorldAndBackToHub"), 7,
         {{"activateNextLevel", -1}, {"loadLevel", 2}}, ""},
        {"activate entry 2.7", new eRefMsg("activateLevelByIdx", new eFloat(2.7f)), 0, {{"activateLevelByIdx", 2}}, ""},
        {"activate entry -1.5", new eRefMsg("activateLevelByIdx", new eFloat(-1.5f)), 0,
         {{"activateLevelByIdx", -1}}, ""},
        {"a huge index saturates", new eRefMsg("activateLevelByIdx", new eFloat(1e20f)), 0,
         {{"activateLevelByIdx", 2147483647}}, ""},
        {"back-to-hub item 0.5 is off", new eRefMsg("setBackToHubItem", new eFloat(0.5f)), 0,
         {{"setBackToHubItem", 0}}, ""},
        {"back-to-hub item 1 is on", new eRefMsg("setBackToHubItem", new eFloat(1.0f)), 0,
         {{"setBackToHubItem", 1}}, ""},
        // Served by the game's application only; another asks nothing.
        {"restart", new eMsg("restartScene"), 0, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Requests app;
        app.current = c.current;
        eLevelChanger changer;
        testing::internal::CaptureStdout();
        EXPECT_EQ(eLevelChanger::handler(&changer, c.msg), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(app.asked, c.asked);
    }
}

// Without a float the forwarding messages are not the changer's: nothing is
// asked of the application.
TEST(LevelChanger, ForwardingMessagesWithoutAFloatAskNothing)
{
    for (const char* name : {"showLevelPanel", "activateLevelByIdx", "showLevelStatistic", "setBackToHubItem"}) {
        SCOPED_TRACE(name);
        Requests app;
        eLevelChanger changer;
        eMsg plain(name);
        eLevelChanger::handler(&changer, &plain);
        eIntMsg integer(name, 1);
        eLevelChanger::handler(&changer, &integer);
        EXPECT_TRUE(app.asked.empty());
    }
}

namespace {

// theGame with levels whose open flags are given as 'o' (open) and '-', and
// the player's item totals; all put back afterwards.
class Progress : public testing::Test {
protected:
    void TearDown() override
    {
        theGame.levels.create(0, 0);
        for (int& n : theGame.numItems)
            n = 0;
    }
    void useLevels(const std::string& open)
    {
        theGame.levels.create(0, 0);
        for (size_t i = 0; i < open.size(); ++i) {
            eRef<eLevelDesc> level(new eLevelDesc(eString(("level" + std::to_string(i + 1)).c_str())));
            level->accessible = open[i] == 'o';
            theGame.levels.add(level);
        }
    }
    int status(const char* name, eObject* argument = nullptr) { return changer.getStatus(eString(name), argument); }

    Requests app;
    eLevelChanger changer;
};

} // namespace

// Level number n + 1 is list entry n: asked of the application, and false
// past the end of the list or without a level.
TEST_F(Progress, IsNextLevelAccessibleLooksAtTheLevelAfterTheCurrentOne)
{
    const struct {
        const char* levels;
        int current;
        bool accessible;
    } cases[] = {
        {"-o-", 1, true}, {"o-o", 1, false}, {"oo-", 2, false}, {"o-o", 2, true},
        {"ooo", 3, false}, // the last level has no next one
        {"ooo", -1, false}, {"ooo", 9, false}, {"-o-", 0, false}, {"o--", 0, true},
    };
    for (const auto& c : cases) {
        useLevels(c.levels);
        app.current = c.current;
        app.asked.clear();
        EXPECT_EQ(status("isNextLevelAccessible") != 0, c.accessible) << c.levels << " in " << c.current;
        EXPECT_EQ(app.asked, (std::vector<std::pair<std::string, int>>{{"getCurrentLevel", 0}}));
    }
}

// Medals are kind 0 and crystals kind 1 of the totals, compared as floats.
TEST_F(Progress, ItemTotalsAreComparedWithTheFloat)
{
    const struct {
        const char* status;
        int medals, crystals;
        float x;
        bool result;
    } cases[] = {
        {"isNumMedalGE", 10, 0, 10.0f, true},    {"isNumMedalGE", 9, 50, 10.0f, false},
        {"isNumMedalGE", 10, 0, 10.5f, false},   {"isNumMedalGE", 0, 0, -1.0f, true},
        {"isNumCristalsGE", 0, 3, 2.9f, true},   {"isNumCristalsGE", 50, 3, 3.1f, false},
        {"isNumCristalsGE", 0, 300, 300.0f, true},
    };
    for (const auto& c : cases) {
        theGame.numItems[0] = c.medals;
        theGame.numItems[1] = c.crystals;
        eRef<eFloat> x(new eFloat(c.x));
        EXPECT_EQ(status(c.status, x) != 0, c.result) << c.status << " " << c.x;
    }
}

TEST_F(Progress, OtherStatusesAndMissingArgumentsAreFatal)
{
    eRef<eString2> text(new eString2("10"));
    EXPECT_EXIT(status("isNumMedalsGE"), ExitedWithCode(1), "Undefined status isNumMedalsGE");
    EXPECT_EXIT(status("isNumMedalGE"), ExitedWithCode(1), "isNumMedalGE: argument of class <none>, not eFloat");
    EXPECT_EXIT(status("isNumCristalsGE", text), ExitedWithCode(1), "isNumCristalsGE: argument of class eString2");
}

// A level script reaches both gadgets by their published names: the medal
// question with a number, the attract movie whose "finished" moves the
// actor on (a disc without the movie still finishes), and the next level.
TEST_F(Progress, AScriptWatchesTheMovieThenAsksForTheNextLevel)
{
    eRef<Actor> actor = Actor::load("?"
                                    "actor Gate\n"
                                    "{\n"
                                    "    gadget eLevelChanger levels\n"
                                    "    gadget eDemoPlayer attract\n"
                                    "    default state Waiting\n"
                                    "    {\n"
                                    "        update if (levels.isNumMedalGE(10)) shift Watching\n"
                                    "    }\n"
                                    "    state Watching\n"
                                    "    {\n"
                                    "        update if (attract.isCapableToPlayDemo()) attract.play()\n"
                                    "        when attract.finished() shift Leaving\n"
                                    "    }\n"
                                    "    state Leaving\n"
                                    "    {\n"
                                    "        enter { levels.nextLevel() }\n"
                                    "    }\n"
                                    "}\n");
    ASSERT_NE(actor, nullptr);
    eRef<eScene> scene(new eScene);
    scene->attachChild(actor, -1);
    actor->resume();
    actor->begin();
    actor->restart(actor->getAnimate());
    app.current = 4;
    theGame.numItems[0] = 9;
    testing::internal::CaptureStdout();
    float t = 0.0f;
    for (int i = 0; i < 3; ++i)
        scene->update(1.0f, t++);
    EXPECT_TRUE(app.asked.empty());
    theGame.numItems[0] = 10;
    for (int i = 0; i < 4; ++i)
        scene->update(1.0f, t++);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(std::string("E playVideo(") + eDemoPlayer::movieName() + ")"), std::string::npos) << out;
    EXPECT_EQ(app.asked, (std::vector<std::pair<std::string, int>>{{"getCurrentLevel", 0}, {"loadLevel", 5}}));
    scene->detachChild(actor);
}
