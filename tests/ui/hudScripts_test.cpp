// The sample disc's head-up display scripts of the first level, run in the
// test scene: the bar that drains to zero and the ten-second count-down.
#include "hudScene.h"
#include "render/TriMesh.h"
#include "testFont.h"
#include "ui/TextField.h"
#include "ui/ePowerBar.h"
#include "ui/timerGadget.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Hands the script to Actor::load as text behind a "?". A file that can't be opened reads as empty
// text, which fails the check with the script's name, but the load is still tried.
eRef<Actor> discActor(const char* script)
{
    std::ifstream in(std::string(PIM2_TEST_DATA) + "/../../data/scripts/" + script);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << script;
    return Actor::load(("?" + text.str()).c_str());
}

// The scene is made before the font scope and outlives it, as members are destroyed in reverse
// order.
class HudScriptTest : public testing::Test {
protected:
    HudScene h;
    TestFontScope font;
    float t = 0.0f;

    eRef<Actor> start(const char* script)
    {
        eRef<Actor> actor = discActor(script);
        h.scene->attachChild(actor, -1);
        actor->resume();
        actor->begin();
        // As a level's start does: the default states are entered.
        actor->restart(actor->getAnimate());
        return actor;
    }
    // The time goes on from call to call, the first update getting 0, so the step counts in a test
    // add up.
    void run(int steps)
    {
        for (int i = 0; i < steps; ++i)
            h.scene->update(1.0f, t++);
    }
};

TEST_F(HudScriptTest, TheBarSlidesInFullDrainsToZeroAndSlidesOut)
{
    eRef<Actor> actor = start("drainBar.def");
    // The cast keeps a null, so a script without the gadget stops at the assertion below.
    auto* bar = static_cast<ePowerBar*>(actor->findGadget(&ePowerBar::_TypeInfo));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->ownTransform, nullptr);
    // The checks fall at steps 70, 270 and 300: nearly full, empty and sliding out, then hidden.
    run(70);
    EXPECT_GT(bar->getValue(), 90.0f);
    EXPECT_TRUE(bar->barMesh->flags & NODE_VISIBLE);
    EXPECT_EQ(bar->animMode, ePowerBar::ANIM_IN);
    run(200);
    EXPECT_EQ(bar->getValue(), 0.0f);
    EXPECT_EQ(bar->animMode, ePowerBar::ANIM_OUT);
    run(30);
    EXPECT_FALSE(bar->barMesh->flags & NODE_VISIBLE);
    h.scene->detachChild(actor);
}

TEST_F(HudScriptTest, TheCountDownRunsOutAndKeepsItsBestLine)
{
    eRef<Actor> actor = start("countDown.def");
    auto* clock = static_cast<eTimerGadget*>(actor->findGadget(&eTimerGadget::_TypeInfo));
    ASSERT_NE(clock, nullptr);
    // The checks fall at steps 30, 210, 370 and 470. Half the time is left at 210, so the next 160
    // steps must cover the other five seconds.
    run(30);
    EXPECT_STREQ(*eTimerGadget::getTimeString(clock->current), "00:10:00");
    EXPECT_TRUE(clock->fields[0]->flags & NODE_VISIBLE);
    run(180);
    EXPECT_TRUE(clock->running);
    EXPECT_STREQ(*eTimerGadget::getTimeString(clock->current), "00:05:00");
    run(160);
    EXPECT_FALSE(clock->running);
    // Compared exactly: the clock has to stop on zero, not a fraction of a step below it.
    EXPECT_EQ(clock->current, 0.0f);
    EXPECT_STREQ(*clock->bestText, "best : 00:00:00");
    EXPECT_TRUE(clock->fields[1]->flags & NODE_VISIBLE);
    run(100);
    EXPECT_FALSE(clock->fields[0]->flags & NODE_VISIBLE);
    h.scene->detachChild(actor);
}

} // namespace
