#include "ui/eLevelChanger.h"

#include "core/Application.h"
#include "core/messages.h"

#include <gtest/gtest.h>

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
