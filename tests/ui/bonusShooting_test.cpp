// The bonus mini-game's score panel: scores, the best score in its
// persistent float, the value column placed by the wider label measured at
// size 0.35, and the panel's class id in the gadget package's registration.
#include "ui/eBonusShooting.h"

#include "core/theLang.h"
#include "gadgets/mGadgets.h"
#include "game/LevelList.h"
#include "hudScene.h"
#include "render/TriMesh.h"
#include "testFont.h"
#include "ui/TextField.h"

#include <gtest/gtest.h>

#include <functional>

using testing::ExitedWithCode;

namespace {

// Builds panels on the shared HUD scene and calls their handler directly. The best score lives in
// the global game's persistent float 1, which is the one a panel uses when floatID is left alone.
class BonusShootingTest : public testing::Test {
protected:
    HudScene h;
    TestFontScope font;
    float saved = 0.0f;

    void SetUp() override
    {
        saved = theGame.getPersistentFloat(1);
        // A known best of 0 for each test; the value found is put back in TearDown.
        theGame.setPersistentFloat(1, 0.0f);
        for (const char* tag : {"race_place", "race_best_time", "panel_long_label"})
            if (!theLang.hasTag(tag))
                theLang.table.add(eString(tag), eStringW(eString(tag)));
    }
    void TearDown() override { theGame.setPersistentFloat(1, saved); }

    // The configure step runs before begin, because begin reads the names and floatID it sets.
    eRef<eBonusShooting> make(const std::function<void(eBonusShooting&)>& configure = {})
    {
        eRef<eBonusShooting> panel(new eBonusShooting);
        panel->setName("panel");
        if (configure)
            configure(*panel);
        panel->begin(h.actor, nullptr);
        return panel;
    }
    static int inc(eBonusShooting* p, float v)
    {
        eRefMsg msg("incScore", new eFloat(v));
        return eBonusShooting::handler(p, &msg);
    }
    static int setBest(eBonusShooting* p)
    {
        eMsg msg("setBestScore");
        return eBonusShooting::handler(p, &msg);
    }
    // Measures at 0.35, the size the value column is placed by, although the labels themselves are
    // drawn at 0.4.
    static float width(const char* text)
    {
        return theFont->getTextScreenWidth(*eStringW(text), 0.35f);
    }
};

TEST_F(BonusShootingTest, ScoresAndTheBestScoreInItsPersistentFloat)
{
    eRef<eBonusShooting> panel = make();
    EXPECT_EQ(panel->best, 0);
    EXPECT_EQ(panel->bestValue->letterCount, 2); // ": 0"
    EXPECT_EQ(panel->scoreValue->letterCount, 2);
    // Fractions are dropped as points are added: 2.9 counts as 2, and 3 more make 5.
    EXPECT_EQ(inc(panel, 2.9f), 1);
    EXPECT_EQ(panel->score, 2);
    inc(panel, 3.0f);
    EXPECT_EQ(setBest(panel), 1);
    EXPECT_EQ(panel->best, 5);
    EXPECT_TRUE(panel->getStatus(eString("isBestScore"), nullptr));
    EXPECT_EQ(theGame.getPersistentFloat(1), 5.0f);

    // A restart clears the score and the best-score mark but keeps the best. The 3 points scored
    // next stay below 5, so neither the best nor the mark changes.
    panel->restart();
    EXPECT_EQ(panel->score, 0);
    EXPECT_FALSE(panel->getStatus(eString("isBestScore"), nullptr));
    inc(panel, 3.0f);
    setBest(panel);
    EXPECT_EQ(panel->best, 5);
    EXPECT_FALSE(panel->isBestScore);

    // A new panel starts from the stored best.
    eRef<eBonusShooting> next = make();
    EXPECT_EQ(next->best, 5);
    // An unknown status name ends the program, even though the panel has a field called best.
    EXPECT_EXIT(next->getStatus(eString("best"), nullptr), ExitedWithCode(1), "Undefined status best");
}

// Each row makes the other label the longer one, so a column that followed only one of them would
// fail.
TEST_F(BonusShootingTest, TheValueColumnFollowsTheWiderLabelAtSize035)
{
    const struct {
        const char* best;
        const char* score;
    } cases[] = {
        {"race_best_time", "race_place"},
        {"race_place", "panel_long_label"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        eRef<eBonusShooting> panel = make([&](eBonusShooting& p) {
            p.bestScoreName = c.best;
            p.scoreName = c.score;
        });
        // The wider width is cut to a whole number before use. The offset is static, shared by all
        // panels, and set anew by each begin.
        const int offset = int(std::max(width(c.best), width(c.score)));
        EXPECT_EQ(eBonusShooting::valuesOffset, offset);
        // Labels start at 430 and values at 440 plus the offset, which leaves 10 units beyond the
        // measured width.
        EXPECT_EQ(panel->bestValue->x, 440.0f + float(offset));
        EXPECT_EQ(panel->scoreValue->x, 440.0f + float(offset));
        EXPECT_EQ(panel->scoreValue->y, 50.0f);
        EXPECT_EQ(panel->bestLabel->x, 430.0f);
        EXPECT_EQ(panel->bestLabel->scale, 0.4f);
        EXPECT_EQ(panel->frame->getParent(), h.overlay.operator eOrtho2D*());
    }
}

TEST_F(BonusShootingTest, TheClassIdIsNamedByTheGadgetPackage)
{
    EXPECT_EQ(eBonusShooting_ClassID, 0x4147ef6eu);
    // eActivate, eAddPowerUp, eCloneChild, eTargetGenerator and
    // eBonusShooting, added with wrap-around.
    EXPECT_EQ(mGadgetsRegistration(), (0x358e5a86u + 0x3e1ca1fdu + 0x3d819cf1u) + (0x3be0acf2u + 0x4147ef6eu));
}

// Tries the values -1 and 32, which begin must reject by name. The overlay is detached last,
// because the range checks build their panels in the same scene.
TEST_F(BonusShootingTest, WhatBeginRefuses)
{
    for (int id : {-1, 32}) {
        SCOPED_TRACE(id);
        EXPECT_EXIT(make([&](eBonusShooting& p) { p.floatID = id; }), ExitedWithCode(1),
                    "floatID " + std::to_string(id) + " out of range");
    }
    h.scene->detachChild(h.overlay);
    EXPECT_EXIT(make(), ExitedWithCode(1), "Cannot find ortho node \"OrthoNode\" in the scene for actor barActor");
}

} // namespace
