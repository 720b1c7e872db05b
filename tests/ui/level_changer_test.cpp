#include "ui/eLevelChanger.h"

#include "core/Application.h"
#include "core/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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
// (-1 for a plain message).
class Requests : public eApplication {
public:
    std::vector<std::pair<std::string, int>> asked;
    int vhandler(eMsg* msg) override
    {
        auto* value = dynamic_cast<eIntMsg*>(msg);
        asked.emplace_back(*msg->name, value ? value->param : -1);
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
