// The level changer against the game's own application object: every
// request the changer sends is one the application carries out.
#include "core/messages.h"
#include "game/GameApplication.h"
#include "game/LevelList.h"
#include "game/pim2main.h"
#include "ui/eLevelChanger.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class LevelChangerShell : public testing::Test {
protected:
    void SetUp() override
    {
        ePim2Gamelet::_BootShown = true;
        // 23 levels, so that the next one may open; none open yet.
        theGame.levels.create(0, 0);
        for (int i = 1; i <= 23; ++i)
            theGame.levels.add(eRef<eLevelDesc>(new eLevelDesc(eString(("level" + std::to_string(i)).c_str()))));
        app._loadedLevel = 5;
    }
    void TearDown() override { theGame.levels.create(0, 0); }

    int send(eMsg* msg)
    {
        testing::internal::CaptureStdout();
        const int answer = eLevelChanger::handler(&changer, msg);
        testing::internal::GetCapturedStdout();
        return answer;
    }
    bool open(int number) const { return theGame.levels[number - 1]->accessible; }

    ePim2Gamelet app;
    eLevelChanger changer;
};

} // namespace

TEST_F(LevelChangerShell, LevelRequestsBecomeThePendingLevel)
{
    eMsg next("nextLevel");
    EXPECT_EQ(send(&next), 1);
    EXPECT_EQ(app._menuRequest, 6);

    eRefMsg byIndex("loadLevelByIdx", new eFloat(3.9f));
    EXPECT_EQ(send(&byIndex), 1);
    EXPECT_EQ(app._menuRequest, 4);

    // The level after the loaded one opens, and the hub is asked for.
    eMsg hub("activateNextWorldAndBackToHub");
    EXPECT_EQ(send(&hub), 1);
    EXPECT_TRUE(open(6));
    EXPECT_EQ(app._menuRequest, 2);
}

TEST_F(LevelChangerShell, UnlockStatisticsMenuAndRestartRequests)
{
    eRefMsg activate("activateLevelByIdx", new eFloat(9.5f));
    send(&activate);
    EXPECT_TRUE(open(11));

    eRefMsg stats("showLevelStatistic", new eFloat(1.0f));
    send(&stats);
    EXPECT_TRUE(open(6));
    EXPECT_TRUE(app._levelStatsPending);
    EXPECT_EQ(app._levelStatsPage, 1);

    for (float v : {1.0f, 0.0f}) {
        eRefMsg item("setBackToHubItem", new eFloat(v));
        send(&item);
        EXPECT_EQ(app._backToHubItem.shown, v != 0.0f);
    }

    eMsg restart("restartScene");
    EXPECT_EQ(send(&restart), 1);
    EXPECT_EQ(app.getRequest(), eGameApplication::REQUEST_RESTART);
}

TEST_F(LevelChangerShell, NextLevelAccessibleAsksTheLoadedLevel)
{
    EXPECT_FALSE(changer.getStatus(eString("isNextLevelAccessible"), nullptr));
    theGame.levels[5]->accessible = true;
    EXPECT_TRUE(changer.getStatus(eString("isNextLevelAccessible"), nullptr));
    app._loadedLevel = 23;
    EXPECT_FALSE(changer.getStatus(eString("isNextLevelAccessible"), nullptr));
}
