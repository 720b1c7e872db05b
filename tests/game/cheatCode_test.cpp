// Cheat codes typed on the pad under a menu: letters on release in button
// order, the 11-letter window, the one toggle, and
// what the shoulder buttons and enter do to the text and the latches.
#include "game/cheatCode.h"

#include "platform/pad_gcn.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Sounds : public eCheatCode::SoundServer {
public:
    int played = 0;
    void playCheatSound() override { ++played; }
};

class CheatTyping : public testing::Test {
protected:
    eCheatCode cheat;
    Sounds sounds;

    void SetUp() override
    {
        eInputManager::create();
        eInputManager::_activePad = 0;
        cheat.setSoundServer(&sounds);
    }
    void TearDown() override
    {
        eInputManager::Pad[0] = PADStatus{};
        eInputManager::_activePad = -1;
    }

    // One frame with these held: letters of "xoqt" for buttons 0-3, 'R' and
    // 'L' for the shoulder buttons 4 and 5.
    void frame(const std::string& held)
    {
        static const char names[] = "xoqtRL";
        u16 bits = 0;
        for (char c : held)
            bits |= eInputManager::buttonBit(int(std::string(names).find(c)));
        eInputManager::Pad[0].button = bits;
        cheat.update();
    }
    // Each letter pressed for a frame and let go the next, both shoulders held.
    void type(const std::string& letters)
    {
        for (char c : letters) {
            frame(std::string("LR") + c);
            frame("LR");
        }
    }
    // The names printed while typing.
    std::string typeAndPrint(const std::string& letters)
    {
        testing::internal::CaptureStdout();
        type(letters);
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
    int flagsOn() const
    {
        int n = 0;
        for (bool f : cheat.flags)
            n += f;
        return n;
    }
};

} // namespace

TEST_F(CheatTyping, EachCodeSwitchesItsCheatOnce)
{
    const struct {
        int index;
        const char *name, *code;
    } rows[] = {
        {eCheatCode::OPEN_NEXT_LEVEL, "OPEN_NEXT_LEVEL", "xtxqtx"},
        {eCheatCode::OPEN_ALL_LEVELS, "OPEN_ALL_LEVELS", "xoxttqqx"},
        {eCheatCode::OPEN_BONUS_LEVELS, "OPEN_BONUS_LEVELS", "xttqxoox"},
        {eCheatCode::UNLIMITED_ENERGY, "UNLIMITED_ENERGY", "xooqttqx"},
        {eCheatCode::UNLIMITED_BOOMERANGS, "UNLIMITED_BOOMERANGS", "xqqxttox"},
        {eCheatCode::STARS_50, "STARS_50", "xqqttqx"},
        {eCheatCode::STARS_100, "STARS_100", "xqxtqtx"},
        {eCheatCode::STARS_150, "STARS_150", "xttqttx"},
        {eCheatCode::STARS_200, "STARS_200", "xqoxoqx"},
        {eCheatCode::STARS_250, "STARS_250", "xqqoqqx"},
        {eCheatCode::SHOW_HERO_POS, "SHOW_HERO_POS", "xtqtqtx"},
        {eCheatCode::LOADTEST, "LOADTEST", "xoottqxqx"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        cheat.disableAll();
        sounds.played = 0;
        EXPECT_EQ(typeAndPrint(row.code), std::string(row.name) + "\n");
        EXPECT_TRUE(cheat.flags[row.index]);
        EXPECT_EQ(flagsOn(), 1);
        EXPECT_EQ(sounds.played, 1);
        EXPECT_STREQ(*cheat.typed, "");
        if (row.index == eCheatCode::SHOW_HERO_POS)
            continue;
        // Again: the name again, still on, no sound.
        EXPECT_EQ(typeAndPrint(row.code), std::string(row.name) + "\n");
        EXPECT_TRUE(cheat.flags[row.index]);
        EXPECT_EQ(sounds.played, 1);
    }
    cheat.disableAll();
    EXPECT_EQ(flagsOn(), 0);
}

TEST_F(CheatTyping, ShowHeroPosTogglesWithASound)
{
    EXPECT_EQ(typeAndPrint("xtqtqtx"), "SHOW_HERO_POS\n");
    EXPECT_TRUE(cheat.flags[eCheatCode::SHOW_HERO_POS]);
    EXPECT_EQ(typeAndPrint("xtqtqtx"), "SHOW_HERO_POS\n");
    EXPECT_FALSE(cheat.flags[eCheatCode::SHOW_HERO_POS]);
    EXPECT_EQ(sounds.played, 2);
    EXPECT_EQ(typeAndPrint("xtqtqtx"), "SHOW_HERO_POS\n");
    EXPECT_TRUE(cheat.flags[eCheatCode::SHOW_HERO_POS]);
    EXPECT_EQ(sounds.played, 3);
    // Without a server the switch is the same, silent.
    cheat.setSoundServer(nullptr);
    type("xtqtqtx");
    EXPECT_FALSE(cheat.flags[eCheatCode::SHOW_HERO_POS]);
    EXPECT_EQ(sounds.played, 3);
}

TEST_F(CheatTyping, LettersOnReleaseInButtonOrder)
{
    frame("LRt");
    frame("LRtx");
    EXPECT_STREQ(*cheat.typed, "") << "nothing is typed on a press";
    // t went down first, but both come up together: button order, x first.
    frame("LRo");
    EXPECT_STREQ(*cheat.typed, "xt");
    frame("LRoq");
    frame("LRoq");
    EXPECT_STREQ(*cheat.typed, "xt") << "a held button types once";
    frame("LR");
    EXPECT_STREQ(*cheat.typed, "xtoq");
}

TEST_F(CheatTyping, ElevenLettersKept)
{
    type("qqqqoooo");
    frame("LRxoqt");
    frame("LR");
    EXPECT_STREQ(*cheat.typed, "qqqooooxoqt");
    frame("LRx");
    frame("LR");
    EXPECT_STREQ(*cheat.typed, "qqooooxoqtx");
    type("tt");
    EXPECT_STREQ(*cheat.typed, "ooooxoqtxtt");

    // Any code at the end of a longer run is found.
    cheat.enter();
    type("qqqqqqq");
    type("xoottqxq");
    EXPECT_FALSE(cheat.flags[eCheatCode::LOADTEST]);
    type("x");
    EXPECT_TRUE(cheat.flags[eCheatCode::LOADTEST]);

    // Its first letter pushed out by letters released together: 12 letters
    // hold the 9 of the code, the 11 kept do not.
    cheat.disableAll();
    type("xoottqxq");
    frame("LRxoqt");
    frame("LR");
    EXPECT_FALSE(cheat.flags[eCheatCode::LOADTEST]);
    EXPECT_STREQ(*cheat.typed, "oottqxqxoqt");
}

TEST_F(CheatTyping, CodeInsideTheText)
{
    // The last letter of the code comes up with a later one: the code sits
    // inside the text, not at its end.
    type("xtxqt");
    frame("LRxo");
    frame("LR");
    EXPECT_TRUE(cheat.flags[eCheatCode::OPEN_NEXT_LEVEL]);
    EXPECT_STREQ(*cheat.typed, "") << "the letter after the code goes too";
}

TEST_F(CheatTyping, ShoulderReleasedMidCodeStartsOver)
{
    for (const char* shoulder : {"L", "R", ""}) {
        SCOPED_TRACE(shoulder);
        cheat.enter();
        cheat.disableAll();
        type("xtx");
        frame(shoulder);
        EXPECT_STREQ(*cheat.typed, "");
        type("qtx");
        EXPECT_FALSE(cheat.flags[eCheatCode::OPEN_NEXT_LEVEL]);
        type("xtxqtx");
        EXPECT_TRUE(cheat.flags[eCheatCode::OPEN_NEXT_LEVEL]);
    }
}

TEST_F(CheatTyping, LatchKeptAcrossReleasedShoulders)
{
    // o goes down under both shoulders, R is let go, then o: nothing is
    // typed then, and o is typed on the first frame both are held again.
    frame("LRo");
    frame("Lo");
    frame("L");
    frame("");
    EXPECT_STREQ(*cheat.typed, "");
    EXPECT_TRUE(cheat.latches[1]);
    frame("LR");
    EXPECT_STREQ(*cheat.typed, "o");

    // A button pressed and let go without the shoulders types nothing.
    cheat.enter();
    frame("q");
    frame("");
    frame("LR");
    EXPECT_STREQ(*cheat.typed, "");

    // enter clears the latch in between.
    frame("LRo");
    frame("o");
    frame("");
    cheat.enter();
    frame("LR");
    EXPECT_STREQ(*cheat.typed, "");
}

TEST(CheatCode, CanEnterOnlyWithBothShoulders)
{
    eInputManager::create();
    eInputManager::_activePad = 0;
    const struct {
        u16 bits;
        bool can;
    } rows[] = {
        {0, false},
        {PAD_TRIGGER_L, false},
        {PAD_TRIGGER_R, false},
        {PAD_TRIGGER_L | PAD_TRIGGER_R, true},
        {PAD_TRIGGER_L | PAD_TRIGGER_R | PAD_BUTTON_A, true},
    };
    for (const auto& row : rows) {
        eInputManager::Pad[0].button = row.bits;
        EXPECT_EQ(eCheatCode::canEnterCheat(), row.can) << row.bits;
    }
    eInputManager::Pad[0] = PADStatus{};
    eInputManager::_activePad = -1;
}
