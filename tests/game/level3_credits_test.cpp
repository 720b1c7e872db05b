// Level 3's credits on the built disc: the level read and begun as the tools
// load it, "rollCredits" to its credits actor starts the roll over the
// level's overlay, and the end of the roll asks the application for the hub.
#include "core/Application.h"
#include "core/messages.h"
#include "levelLoad.h"
#include "render/Environment.h"
#include "sampleDisc.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "ui/TextField.h"
#include "ui/eCredits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the messages asked of the application: "name" or "name N".
class Requests : public eApplication {
public:
    std::vector<std::string> heard;
    int vhandler(eMsg* msg) override
    {
        std::string s = *msg->name;
        if (auto* n = dynamic_cast<eIntMsg*>(msg))
            s += " " + std::to_string(n->param);
        heard.push_back(s);
        return 1;
    }
    bool asked(const std::string& s) const
    {
        for (const std::string& h : heard)
            if (h == s)
                return true;
        return false;
    }
};

} // namespace

TEST(LevelCredits, RollCreditsStartsTheRollAndItsEndAsksForTheHub)
{
    // The level's start reads the disc's texts into the emptied table.
    startOnSampleDisc();
    Requests app;
    eRef<eScene> scene = startDiscScene("level3_credits", PIM2_BINARY_DIR "/disc", "levels/probe/probe.ar");
    ASSERT_TRUE(scene);
    auto* actor = dynamic_cast<Actor*>(scene->findNode(eString("credits")));
    ASSERT_NE(actor, nullptr);
    auto* credits = static_cast<eCredits*>(actor->findGadget(&eCredits::_TypeInfo));
    ASSERT_NE(credits, nullptr);
    // Begun and restarted with the level: built, hidden, still.
    EXPECT_EQ(credits->creditTexts.length(), 211);
    EXPECT_FALSE(credits->running);
    EXPECT_FALSE(credits->creditsGroup->flags & NODE_ENABLED);

    float t = 0.0f;
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i, t += 1.0f)
            scene->update(1.0f, t);
    };
    frames(30);
    EXPECT_FALSE(credits->running);
    eMsg roll("rollCredits");
    actor->send(actor, &roll);
    frames(40);
    EXPECT_TRUE(credits->running);
    EXPECT_TRUE(credits->creditsGroup->flags & NODE_ENABLED);
    EXPECT_TRUE(app.asked("enableBackToHubInMenu"));
    eCreditsText* first = credits->texts[0];
    ASSERT_TRUE(first->active);
    EXPECT_GT(first->textField->letterCount, 0);

    // The roll's last stretch: the last entry to spawn, then the drain.
    credits->nextEntry = credits->creditTexts.length() - 2;
    frames(40);
    EXPECT_LT(credits->spawnTimer, eCredits::kDrainMark);
    EXPECT_FALSE(app.asked("loadLevel 2"));
    for (int i = 0; i < 1000 && !app.asked("loadLevel 2"); ++i)
        frames(1);
    EXPECT_FALSE(credits->running);
    EXPECT_TRUE(app.asked("loadLevel 2"));
}
