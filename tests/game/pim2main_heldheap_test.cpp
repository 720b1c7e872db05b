// The sample disc's level 1 loaded, played for a few frames and freed, fifty
// times: the heap held after each free stays where it was after the first
// (the graphics stand-in keeps nothing decoded from the freed level's
// textures).
#include "core/mem.h"
#include "core/theLang.h"
#include "game/LevelList.h"
#include "game/pim2main.h"
#include "platform/gcn_starter.h"
#include "questionPoolScope.h"
#include "sampleDisc.h"
#include "sound/SoundDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(Pim2HeldHeap, LevelOneLoadedAndFreedFiftyTimesHoldsNoMoreThanAfterTheFirst)
{
    startOnSampleDisc();
    std::vector<unsigned long long> held;
    {
        QuestionPoolScope pool;
        ePim2Gamelet app;
        testing::internal::CaptureStdout();
        app.init();
        for (int i = 0; i < 50; ++i) {
            app._frameDrawn = true;
            app.loadLevel(1);
            ASSERT_EQ(app._loadedLevel, 1);
            // Frames of the level draw its textures.
            for (int f = 0; f < 3; ++f)
                runFrame(&app);
            app.freeLevel();
            held.push_back(eMem_LiveBytes.load());
        }
        testing::internal::GetCapturedStdout();
    }
    theGame.levels.create(0, 0);
    theLang.table.pairs.create(0, 0);
    eSoundDevice::removeSmpls();
    const unsigned long long most = *std::max_element(held.begin(), held.end());
    EXPECT_LE(most - held[0], 1ull << 20) << "held after the first free " << held[0] << " bytes, at most " << most;
}
