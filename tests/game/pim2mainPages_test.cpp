// The front end's pages and option items as the game's application object
// uses them: the card texts from the language table, the option values with
// their backups and what they switch, their steps with left, right and A,
// the screen offset, the card state of the boot page and the no-pad page's
// latch.
#include "game/pim2mainPages.h"
#include "ui/keyCfgMenu.h"

#include "core/CallLog.h"
#include "core/theLang.h"
#include "emptiedScope.h"
#include "questionPoolScope.h"
#include "gadgets/vibration.h"
#include "game/mcGCN.h"
#include "platform/pad_gcn.h"
#include "sound/SndEmiter.h"
#include "sound/SoundDevice.h"
#include "sound/musicManagerGCN.h"

#include "card/card.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Points to the text instead of copying it, so a row shows what localize has put there by the time
// it is read.
struct TextRow {
    const eStringW* text;
    const char* tag;
};

// The texts this console shows and their tags; two texts share one.
const TextRow kCardTexts[] = {
    {&eTextMenu::empty_slot, "empty_slot"},
    {&eTextMenu::load_failed, "gcn_load_failed"},
    {&eTextMenu::save_failed, "gcn_save_failed"},
    {&eTextMenu::card_checking, "gcn_checking"},
    {&eTextMenu::formatting, "gcn_formatting"},
    {&eTextMenu::gcn_file_corrupted, "gcn_file_corrupted"},
    {&eTextMenu::boot_no_room, "gcn_boot_no_room"},
    {&eTextMenu::boot_no_card, "gcn_save_no_card"},
    {&eTextMenu::save_unformated, "gcn_save_unformated"},
    {&eTextMenu::save_no_room, "gcn_save_no_room"},
    {&eTextMenu::save_no_card, "gcn_save_no_card"},
    {&eTextMenu::load_no_format, "gcn_load_no_format"},
    {&eTextMenu::load_no_card, "gcn_load_no_card"},
    {&eTextMenu::save_no_space_accept_overwrite, "save_no_space_accept_overwrite"},
    {&eTextMenu::saving, "gcn_saving"},
    {&eTextMenu::loading, "gcn_loading"},
    {&eTextMenu::wrong_device, "gcn_wrong_device"},
    {&eTextMenu::card_damaged, "gcn_card_damaged"},
    {&eTextMenu::save_success, "save_succes"},
};

std::string narrow(const eStringW& s)
{
    // Each character is cut down to a char, which is enough for the plain ASCII texts used here;
    // others would lose their upper bits.
    std::string out;
    for (int i = 0; i < s.length(); i++)
        out += static_cast<char>((*s)[i]);
    return out;
}

// Each tag's text is "<tag>!", once (two texts share a tag), but for the
// tag left out; in a table the caller has emptied, as texts already there
// (the disc's) would be found first.
void fillCardTags(const char* leaveOut = nullptr)
{
    // The hasTag check keeps gcn_save_no_card, which two rows name, from being added twice.
    // Leaving that tag out skips both rows, so it is really missing from the table.
    for (const TextRow& row : kCardTexts)
        if ((!leaveOut || std::string(row.tag) != leaveOut) && !theLang.hasTag(row.tag))
            theLang.table.add(row.tag, eStringW((std::string(row.tag) + "!").c_str()));
}

// The "mnu_move.wav" plays on emitter since the last clear.
int movePlays(const eSndEmiter* emitter)
{
    int n = 0;
    // The log holds the calls of all emitters, so kind, emitter and sample name must all match for
    // a call to count.
    for (const eSoundCall& c : soundCalls)
        if (c.kind == eSoundCall::PLAY && c.emitter == emitter && std::string(*c.sample) == "mnu_move.wav")
            n++;
    return n;
}

// An option item on a page with the menu's emitter.
class OptionItems : public ::testing::Test {
protected:
    void SetUp() override
    {
        emitter = new eSndEmiterAmb;
        // The log is global and may still hold the calls of an earlier test.
        soundCalls.clear();
    }
    void TearDown() override
    {
        // The option items write to globals. These are put back to mono off, vibration on and full
        // volume, and the volume test relies on finding both volumes at 1.
        eSoundDevice::removeSmpls();
        forceMonoOutput = false;
        eVibrate::_isVibrationEnabled = true;
        theMusicManager.effectsVolume = theMusicManager.musicVolume = 1.0f;
    }
    eRef<eSndEmiterAmb> emitter;
};

} // namespace

TEST(CardTexts, LocalizeFillsEachTextFromItsTag)
{
    // Emptied first, as a text already in the table would be found ahead of the one added here.
    EmptiedScope texts(theLang.table.pairs);
    fillCardTags();
    eTextMenu::localize();
    for (const TextRow& row : kCardTexts)
        EXPECT_EQ(narrow(*row.text), std::string(row.tag) + "!") << row.tag;
    // The other consoles' texts have no tag here.
    for (const eStringW* other : {&eTextMenu::ps2_overwrite_do_not_remove, &eTextMenu::ps2_overwrite_successful,
                                  &eTextMenu::format_failed, &eTextMenu::ps2_boot_no_card,
                                  &eTextMenu::ps2_boot_no_room})
        EXPECT_EQ(other->length(), 0);
}

TEST(CardTexts, AMissingTagIsFatalAndNamed)
{
    EmptiedScope texts(theLang.table.pairs);
    // The first row's tag, the one shared by two rows, and the last row's, so a check that stops
    // early or looks at one row would show.
    for (const char* missing : {"empty_slot", "gcn_save_no_card", "save_succes"}) {
        SCOPED_TRACE(missing);
        // The statement runs in a child process, so the tags it adds don't reach this one and the
        // table is empty again for the next round. The pattern is matched against the child's
        // stderr, for example "tag <empty_slot> not found".
        EXPECT_EXIT(
            {
                fillCardTags(missing);
                eTextMenu::localize();
            },
            ::testing::ExitedWithCode(1), std::string("tag <") + missing + "> not found");
    }
}

TEST_F(OptionItems, CountersStopAtTheirEndsWithoutSound)
{
    struct Case {
        const char* name;
        int start;
        int pushes; // positive: increments, negative: decrements
        int value;
        int sounds;
    };
    // A push at an end changes nothing and is silent. From 9, three pushes give one step to 10
    // with one sound, then two without.
    const Case cases[] = {
        {"up from 7", 7, 1, 8, 1},
        {"up to the maximum", 8, 2, 10, 2},
        {"at the maximum", 10, 1, 10, 0},
        {"past the maximum", 9, 3, 10, 1},
        {"down from 3", 3, -1, 2, 1},
        {"at 0", 0, -1, 0, 0},
        {"past 0", 1, -3, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eMIGCounter counter;
        counter.emitter = emitter;
        counter.setDefaultValue(c.start);
        // Cleared after the start value is set, so the count covers the pushes alone.
        soundCalls.clear();
        CaptureStdout();
        // The sign gives the direction and the size gives the count: -3 makes three decrements.
        for (int i = 0; i < (c.pushes < 0 ? -c.pushes : c.pushes); i++)
            c.pushes < 0 ? counter.decrementValue() : counter.incrementValue();
        GetCapturedStdout();
        EXPECT_EQ(counter.value, c.value);
        EXPECT_EQ(movePlays(emitter), c.sounds);
    }
}

TEST_F(OptionItems, VolumeCountersSetAndRestoreTheMasterVolumes)
{
    struct Case {
        const char* name;
        eMIGCounter* counter;
        // A pointer to member, so one loop body can check either volume of theMusicManager.
        float eMusicManager::*volume;
    };
    eSoundVolumeCounter sfx;
    eMusicVolumeCounter music;
    for (const Case& c : {Case{"sound", &sfx, &eMusicManager::effectsVolume},
                          Case{"music", &music, &eMusicManager::musicVolume}}) {
        SCOPED_TRACE(c.name);
        c.counter->emitter = emitter;
        c.counter->setDefaultValue(7);
        // Setting the default does not apply it.
        EXPECT_EQ(theMusicManager.*c.volume, 1.0f);
        c.counter->backupValue();
        c.counter->decrementValue();
        EXPECT_EQ(c.counter->value, 6);
        // The volume is the counter's value divided by 10: 6 gives 0.6, and two more steps down
        // give 0.4.
        EXPECT_FLOAT_EQ(theMusicManager.*c.volume, 0.6f);
        c.counter->decrementValue();
        c.counter->decrementValue();
        EXPECT_FLOAT_EQ(theMusicManager.*c.volume, 0.4f);
        // Restoring sets the value back to 7 and also applies it, unlike setDefaultValue, so the
        // volume follows to 0.7.
        c.counter->restoreBackupValue();
        EXPECT_EQ(c.counter->value, 7);
        EXPECT_FLOAT_EQ(theMusicManager.*c.volume, 0.7f);
        // At an end the volume is set again all the same.
        c.counter->setDefaultValue(0);
        // The volume is still 0.7 from the restore, because the new default wasn't applied. The
        // decrement can't lower the value below 0 but brings the volume down to 0.
        c.counter->decrementValue();
        EXPECT_EQ(theMusicManager.*c.volume, 0.0f);
    }
    // Checked again after both rounds: the music counter's steps and restore haven't touched the
    // sound volume.
    EXPECT_FLOAT_EQ(theMusicManager.effectsVolume, 0.0f);
    EXPECT_FLOAT_EQ(theMusicManager.musicVolume, 0.0f);
}

TEST_F(OptionItems, SwitchesToggleTheirFlagAndRestoreIt)
{
    struct Case {
        const char* name;
        eMIGOnOff* item;
        // A function and not a bool, so the global is read at the time of each check.
        std::function<bool()> flag;
    };
    eVibrationOnOff vibration;
    eSoundModeMenuItem mono;
    const Case cases[] = {
        {"vibration", &vibration, [] { return eVibrate::_isVibrationEnabled; }},
        {"mono output", &mono, [] { return forceMonoOutput; }},
    };
    CaptureStdout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.item->emitter = emitter;
        // Sets the item's own value; the checks of the global come after the first toggle has
        // written it.
        c.item->setDefaultValue(true);
        c.item->backupValue();
        soundCalls.clear();
        c.item->incrementValue();
        EXPECT_FALSE(c.item->value);
        EXPECT_FALSE(c.flag());
        // Increment and decrement do the same on a switch: each turns the value over, so this one
        // turns it on again.
        c.item->decrementValue();
        EXPECT_TRUE(c.item->value);
        EXPECT_TRUE(c.flag());
        EXPECT_EQ(movePlays(emitter), 2);
        // Turned off once more so that the restore has something to undo.
        c.item->incrementValue();
        EXPECT_FALSE(c.flag());
        c.item->restoreBackupValue();
        EXPECT_TRUE(c.item->value);
        EXPECT_TRUE(c.flag());
    }
    GetCapturedStdout();
}

TEST_F(OptionItems, SwitchingVibrationOnRestartsItsFrameCount)
{
    eVibrationOnOff vibration;
    vibration.emitter = emitter;
    vibration.setDefaultValue(false);
    vibration.framesOn = 30;
    // Off to on sets the count back from 30 to 0.
    vibration.incrementValue();
    EXPECT_TRUE(vibration.value);
    EXPECT_EQ(vibration.framesOn, 0);
    vibration.framesOn = 12;
    // On to off leaves the count at 12: it is the switching on that resets it.
    vibration.incrementValue();
    EXPECT_EQ(vibration.framesOn, 12);
}

namespace {

// Port 0 with these logical buttons held and the main stick's x at stickX.
void holdPad(std::initializer_list<int> buttons, signed char stickX = 0)
{
    eInputManager::_activePad = 0;
    PADStatus& pad = eInputManager::Pad[0];
    // Starts from an empty status, so buttons held by an earlier call are released and the stick
    // is centred unless stickX is given.
    pad = PADStatus{};
    pad.stickX = stickX;
    for (int b : buttons)
        pad.button |= eInputManager::buttonBit(b);
}

// Logical button numbers, which buttonBit turns into the pad's bits.
constexpr int kPadA = 0, kPadLeft = 11, kPadRight = 12;

} // namespace

TEST_F(OptionItems, OnePushStepsOnceAndAHeldCounterRepeatsFrom140Frames)
{
    struct Case {
        const char* name;
        std::vector<int> pad; // per frame: -1 left, 1 right, 0 nothing, 2 the stick half right
        int value;            // from 5
    };
    // Spells out runs of frames: {{1, 2}, {0, 1}} becomes 1, 1, 0.
    auto frames = [](std::initializer_list<std::pair<int, int>> runs) {
        std::vector<int> out;
        for (auto [what, n] : runs)
            out.insert(out.end(), n, what);
        return out;
    };
    // The first frame steps, then nothing happens until the repeats start. Held for 181 frames,
    // that is one step and three repeats: 5 + 1 + 3 = 9. Left for 300 frames would ask for more
    // than five steps, so the value stops at 0.
    const Case cases[] = {
        {"a held push steps once", frames({{1, 100}}), 6},
        {"each push steps", frames({{1, 1}, {0, 1}, {1, 1}, {0, 1}, {-1, 1}}), 6},
        {"inside the dead zone nothing", frames({{2, 10}}), 5},
        {"held 141 frames: one step and the first repeat", frames({{1, 141}}), 7},
        {"held 181 frames: repeats at 140, 160 and 180", frames({{1, 181}}), 9},
        {"left repeats down to 0 and stays", frames({{-1, 300}}), 0},
    };
    CaptureStdout();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eSoundVolumeCounter counter;
        counter.emitter = emitter;
        counter.setDefaultValue(5);
        // Puts the cursor on the item before the first push; each case has a new counter, so no
        // hold time carries over from the one before.
        counter.cursorOn();
        for (int what : c.pad) {
            if (what == 2)
                holdPad({}, 40); // 40 / 56 = 0.71: short of the 0.85 a step needs
            else
                holdPad(what == 1 ? std::initializer_list<int>{kPadRight}
                                  : what == -1 ? std::initializer_list<int>{kPadLeft} : std::initializer_list<int>{});
            // One call is one frame, with the pad held as just set.
            counter.outerUpdate();
        }
        EXPECT_EQ(counter.value, c.value);
    }
    GetCapturedStdout();
    // The pad is global too: release it and leave no active pad for the tests that follow.
    holdPad({});
    eInputManager::_activePad = -1;
}

TEST_F(OptionItems, ASwitchTogglesOnANewPressOfAOnly)
{
    CaptureStdout();
    eMIGOnOff item;
    item.emitter = emitter;
    item.setDefaultValue(true);
    // Held before cursorOn, so the item has to tell this old press from a new one.
    holdPad({kPadA}); // A that chose the entry above is still held
    item.cursorOn();
    item.outerUpdate();
    EXPECT_TRUE(item.value);
    holdPad({});
    item.outerUpdate();
    holdPad({kPadA});
    // Two frames with A down: the first toggles the switch, the second finds the same press and
    // does nothing. Two toggles would bring it back to true.
    item.outerUpdate();
    item.outerUpdate();
    EXPECT_FALSE(item.value);
    // Right toggles as well, turning the switch back on.
    holdPad({kPadRight});
    item.outerUpdate();
    EXPECT_TRUE(item.value);
    GetCapturedStdout();
    holdPad({});
    eInputManager::_activePad = -1;
}

TEST(ScreenPosition, RestoreBringsBackTheOffsetAndAppliesIt)
{
    eSCMenu page;
    CaptureStdout();
    page.offsetX = 25.0f;
    page.offsetY = -20.0f;
    page.backupValue();
    // Changed after the backup, so the restore has something to bring back.
    page.offsetX = -3.0f;
    page.offsetY = 4.0f;
    page.applyOffset();
    // The horizontal offset is doubled, and the vertical one is doubled with its sign turned: -3
    // gives -6, and 4 gives -8.
    EXPECT_EQ(___xofs, -6);
    EXPECT_EQ(___yofs, -8);
    page.restoreBackupValue();
    GetCapturedStdout();
    EXPECT_EQ(page.offsetX, 25.0f);
    EXPECT_EQ(page.offsetY, -20.0f);
    // The restore applies the offset itself, without a call to applyOffset: 25 gives 50, and -20
    // gives 40.
    EXPECT_EQ(___xofs, 50);
    EXPECT_EQ(___yofs, 40);
    // The offsets are globals and go back to 0 for later tests.
    ___xofs = ___yofs = 0;
}

TEST(NoPadPage, StaysActiveOnceThePadIsUnplugged)
{
    eNoPadMenu page;
    eInputManager::_IsUnplugged = false;
    EXPECT_FALSE(page.isActive());
    eInputManager::_IsUnplugged = true;
    // This call does more than ask: seeing the pad out sets the latch that the last check depends
    // on.
    EXPECT_TRUE(page.isActive());
    // The latch holds until the page's update sees the pad back.
    eInputManager::_IsUnplugged = false;
    EXPECT_TRUE(page.isActive());
}

TEST(SavePages, TheLoadPageAsksNoRoomQuestion)
{
    // The constructor's one argument decides both fields: a page that saves checks for room, a
    // page that loads doesn't.
    EXPECT_FALSE(eSaveMenuGroup(false).roomCheck);
    EXPECT_FALSE(eSaveMenuGroup(false).save);
    EXPECT_TRUE(eSaveMenuGroup(true).roomCheck);
    EXPECT_TRUE(eSaveMenuGroup(true).save);
}

TEST(BootPage, CardStateFromTheCardCheck)
{
    // The process id keeps test programs running at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("pim2_pages_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    struct Case {
        const char* name;
        std::function<void()> setup;
        bool roomCheck;
        int state;
        int result;
        bool usable;
    };
    // The setups either take the card out or inject a fault. State and result are separate: the
    // broken card counts as usable with MCS_OK but leaves the result at 0.
    const Case cases[] = {
        {"a good card", [] {}, true, eBootMenu::MCS_OK, eBootMenu::RESULT_CARD_READY, true},
        {"a good card, no room check", [] {}, false, eBootMenu::MCS_OK, eBootMenu::RESULT_CARD_READY, true},
        {"no card", [] { CARDHostReset(); }, true, eBootMenu::MCS_NO_CARD, 0, false},
        {"wrong device", [] { CARDHostInject(CARD_HOST_PROBE, CARD_RESULT_WRONGDEVICE); }, true,
         eBootMenu::MCS_WRONG_DEVICE, 0, false},
        {"fatal", [] { CARDHostInject(CARD_HOST_PROBE, CARD_RESULT_FATAL_ERROR); }, true, eBootMenu::MCS_BROKEN, 0,
         false},
        // Ready but not formatted: usable, yet not reported ready.
        {"broken card", [] { CARDHostInject(CARD_HOST_CHECK, CARD_RESULT_BROKEN); }, true, eBootMenu::MCS_OK, 0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CARDHostSetFile((dir / "slotA.card").string());
        // A new card object for each case, so no state from the one before is carried over. The
        // host file has to be set before init.
        theMC = eMemoryCard();
        CaptureStdout();
        theMC.init();
        // Runs after init, so theMC starts on a good card and the poll is the first to meet the
        // fault.
        c.setup();
        eBootMenu page;
        page.roomCheck = c.roomCheck;
        // No row expects 77, so a result the poll fails to write shows up.
        page.result = 77;
        const bool usable = page.retrieveState(true);
        GetCapturedStdout();
        EXPECT_EQ(page._state, c.state);
        EXPECT_EQ(page.getResult(), c.result);
        EXPECT_EQ(usable, c.usable);
        // In check mode the card is never reported usable.
        page.checkMode = true;
        CaptureStdout();
        EXPECT_FALSE(page.retrieveState(true));
        GetCapturedStdout();
        // Takes the card out before the next case sets its file, and before the folder is removed
        // after the last one.
        CARDHostReset();
    }
    fs::remove_all(dir);
}

namespace {

// A question as "<title>:<back code> <answer> ...", codes in hex.
std::string describeQuestion(const eMenuItemGroup& q)
{
    std::string out;
    char word[16];
    // Item 0 is the title, and its id is the code for backing out; the items after it are the
    // answers in the order shown. A title "t" with back code 0x1000 and one answer 0x4000 gives
    // "t:1000 4000".
    for (int i = 0; i < q.items.count; i++) {
        std::snprintf(word, sizeof word, "%X", unsigned(q.items[i]->id));
        out += i == 0 ? narrow(q.items[0]->text) + ":" + word : std::string(" ") + word;
    }
    return out;
}

} // namespace

TEST(CardQuestions, EachPageAsksWithItsSkipAndButtons)
{
    EmptiedScope texts(theLang.table.pairs);
    QuestionPoolScope pool;
    fillCardTags();
    // The answers' labels. They don't appear in the compared strings, which hold the title and the
    // codes.
    for (const char* tag : {"delete", "format", "skip_loading", "skip_saving", "retry", "manage_card"})
        theLang.table.add(tag, eStringW(tag));
    eTextMenu::localize();
    eBootMenu loading;
    eMainMenu main;
    // True builds the questions for loading and false those for saving, which changes the skip
    // codes from the 1000s to the 2000s and picks other texts for no card and no format.
    loading.setupQuestions(true);
    main.setupQuestions(false);
    struct Case {
        const eMenuItemGroup* question;
        const char* shown;
    };
    // In the format question the answers are retry 4000, format 802 and skip, so one step down
    // from the top reaches format. The load page's room question carries the saving skip 2000,
    // although the page was set up for loading.
    const Case cases[] = {
        // Backing out skips; skip is on button 1, retry on none.
        {&loading.cardDamagedQuestion, "gcn_card_damaged!:1000 1001 4000"},
        {&loading.fileCorruptedQuestion, "gcn_file_corrupted!:1000 1003 401 4000"},
        {&loading.wrongDeviceQuestion, "gcn_wrong_device!:1000 1001 4000"},
        {&loading.noCardQuestion, "gcn_load_no_card!:1000 1000 4000"},
        {&loading.noRoomQuestion, "gcn_save_no_room!:2000 2000 4000"},
        {&loading.formatQuestion, "gcn_load_no_format!:1000 4000 802 1001"},
        {&main.cardDamagedQuestion, "gcn_card_damaged!:2000 2001 4000"},
        {&main.noCardQuestion, "gcn_save_no_card!:2000 2000 4000"},
        {&main.formatQuestion, "gcn_save_unformated!:2000 4000 802 2001"},
        {&main.ownNoRoomQuestion, "gcn_boot_no_room!:2000 2000 8003 4002"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describeQuestion(*c.question), c.shown);
    // The question's parent is the page that asks it.
    EXPECT_EQ(main.noRoomQuestion.parent, &main);
}
