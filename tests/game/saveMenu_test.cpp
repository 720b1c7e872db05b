// The save and load pages on a card in the stand-in's slot A: a save that
// loads back into the same progress, the slot list's texts, the progress
// figure of a slot name, failed writes and reads that leave the card and the
// progress as they were (with the questions a failed write asks), a damaged
// slot table that is never written over, an unformatted card, and hostile
// saves whose options and level are kept within range.
#include "game/LevelList.h"
#include "game/SaveGame.h"
#include "game/mcGCN.h"
#include "gadgets/vibration.h"
#include "game/pim2mainSave.h"
#include "questionPoolScope.h"

#include "sound/SoundDevice.h"
#include "sound/musicManagerGCN.h"

#include "card/card.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

std::string narrow(const eStringW& w)
{
    std::string s;
    for (int i = 0; i < w.length(); ++i)
        s += char((*w)[i]);
    return s;
}

std::string readHost(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The block dumpItems printed under `title`, its title lines left out.
std::string itemsBlock(const std::string& out, const std::string& title)
{
    const size_t begin = out.find("BGN: " + title + "\n");
    const size_t end = out.find("END: " + title + "\n");
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return "";
    const size_t from = begin + title.size() + 6;
    return out.substr(from, end - from);
}

std::string items()
{
    CaptureStdout();
    theGame.dumpItems("items");
    return itemsBlock(GetCapturedStdout(), "items");
}

struct Listener : eMenuListener {
    std::vector<int> codes;
    int menuCallback(int code) override
    {
        codes.push_back(code);
        return 1;
    }
};

// A page with its title, six slots and cancel entry, as the application
// builds it.
struct Page {
    eSaveMenuGroup group;
    eMenuItemGroup mainPage;
    eMenuItem title, slots[eSaveMenuGroup::SLOTS], cancel;

    explicit Page(bool save) : group(save)
    {
        title.enabled = false;
        group.addItem(&title);
        for (eMenuItem& s : slots)
            group.addItem(&s);
        group.slotItems = slots;
        cancel.set("cancel", 1689, &mainPage);
        group.addItem(&cancel);
        group.parent = &mainPage;
    }
};

class SaveMenu : public testing::Test {
protected:
    const eMemoryCard before = theMC;
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("pim2_savemenu_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = dir / "slotA.card";
        CARDHostSetFile(path.string());
        theMC = eMemoryCard();
        CaptureStdout();
        theMC.init();
        GetCapturedStdout();
        std::memset(eSaveMenuGroup::_SlotsNames, 0, sizeof eSaveMenuGroup::_SlotsNames);
        std::memset(eSaveMenuGroup::_SlotsLengths, 0, sizeof eSaveMenuGroup::_SlotsLengths);

        // Each text names its tag.
        const std::pair<eStringW*, const char*> texts[] = {
            {&eTextMenu::empty_slot, "empty_slot"},       {&eTextMenu::load_failed, "load_failed"},
            {&eTextMenu::save_failed, "save_failed"},     {&eTextMenu::card_checking, "card_checking"},
            {&eTextMenu::formatting, "formatting"},       {&eTextMenu::gcn_file_corrupted, "file_corrupted"},
            {&eTextMenu::boot_no_card, "boot_no_card"},   {&eTextMenu::save_unformated, "save_unformated"},
            {&eTextMenu::save_no_room, "save_no_room"},   {&eTextMenu::load_no_format, "load_no_format"},
            {&eTextMenu::load_no_card, "load_no_card"},   {&eTextMenu::saving, "saving"},
            {&eTextMenu::loading, "loading"},             {&eTextMenu::wrong_device, "wrong_device"},
            {&eTextMenu::card_damaged, "card_damaged"},   {&eTextMenu::save_success, "save_success"},
        };
        for (const auto& [text, tag] : texts)
            *text = eStringW(tag);

        theGame.levels.create(0, 0);
        for (int i = 0; i < 6; ++i) {
            eRef<eLevelDesc> level(new eLevelDesc(("lvl" + std::to_string(i + 1)).c_str()));
            level->longName = ("Level " + std::to_string(i + 1)).c_str();
            level->maxItems[0] = 100;
            theGame.levels.add(level);
        }
        theGame.setHubLevel(0);
        // A new game starts from the default item counts, which other
        // tests of the program may have set.
        for (int& n : eLevelList::_DefaultNumItems)
            n = 0;
        theGame.newGame();
        theGame.currentLevel = -1;
    }
    void TearDown() override
    {
        CARDHostReset();
        fs::remove_all(dir);
        // The card of before: one never started waits for ever.
        theMC = before;
        theGame.levels.create(0, 0);
        theGame.setHubLevel(1);
        theGame.newGame();
    }

    // Some progress: level 2 played last, items collected, time spent.
    static void play(int medals)
    {
        theGame.lastLevel = 1;
        theGame.levels[1]->accessible = true;
        theGame.levels[1]->collectedItems[0] = medals;
        theGame.numItems[0] = medals;
        theGame.numItems[1] = 7;
        theGame.playTime = 754.0f;
        theGame.setPersistentFloat(3, 0.25f);
    }

    // One frame as the menu runs the page: preupdate, then update unless
    // preupdate closed the menu; 1 when the menu closes.
    static int frame(Page& page)
    {
        const int r = page.group.preupdate(1.0f);
        return r ? r : page.group.update(1.0f);
    }

    // Enters the page and runs it until it shows its slots; the page's
    // prints are returned.
    static std::string open(Page& page)
    {
        CaptureStdout();
        page.group.enter();
        for (int n = 0; n < 200 && page.group.state != eSaveMenuGroup::CHOOSE; ++n)
            frame(page);
        return GetCapturedStdout();
    }

    // Whether the page waits for the player: a failure text or a question
    // after a failed write.
    static bool waiting(const Page& page)
    {
        const int s = page.group.state;
        return s == eSaveMenuGroup::INFO_FAILED || s == eSaveMenuGroup::ASK_CARD_DAMAGED ||
               s == eSaveMenuGroup::ASK_SAVE_FAILED;
    }

    // Runs the page until it closes or waits for the player (at most 100
    // frames); 1 when it closed.
    static int run(Page& page)
    {
        int r = 0;
        for (int n = 0; n < 100 && !r && !waiting(page); ++n)
            r = frame(page);
        return r;
    }

    // Chooses slot s, answers yes when the page asks to confirm, and runs
    // the page as run does; its prints are returned.
    static std::string choose(Page& page, int s, Listener& listener, int* closed = nullptr)
    {
        CaptureStdout();
        page.group.selection = s + 1;
        eMenuItemGroup* current = &page.group;
        page.group.enterItem(&current, &listener);
        if (page.group.state == eSaveMenuGroup::ASK) {
            EXPECT_EQ(page.group.getQuestion(),
                      page.group.save ? &page.group.overwriteQuestion : &page.group.loadQuestion);
            page.group.processAnswer(ANSWER_YES);
        }
        const int r = run(page);
        if (closed)
            *closed = r;
        return GetCapturedStdout();
    }

    // Opens the save page and saves to slot s.
    static void saveTo(Page& page, int s, Listener& listener)
    {
        open(page);
        choose(page, s, listener);
        ASSERT_TRUE(page.group.saved);
    }

    // The card's bytes as the host holds them.
    std::string card() const { return readHost(path); }

    fs::path dir, path;
    // The pages' questions go back to the pool after each test.
    QuestionPoolScope pool;
};

} // namespace

TEST_F(SaveMenu, ASaveLoadsBackIntoTheSameProgress)
{
    play(42);
    const std::string played = items();
    Listener listener;
    Page savePage(true);
    const std::string entered = open(savePage);
    ASSERT_EQ(savePage.group.state, eSaveMenuGroup::CHOOSE) << entered;
    for (int s = 0; s < 6; ++s) {
        EXPECT_EQ(narrow(savePage.slots[s].text), "empty_slot") << s;
        EXPECT_TRUE(savePage.slots[s].enabled) << s;
    }
    int closed = 0;
    const std::string out = choose(savePage, 0, listener, &closed);
    EXPECT_EQ(closed, 1) << "the success text goes after a second and the menu closes";
    EXPECT_TRUE(savePage.group.saved);
    EXPECT_EQ(itemsBlock(out, "save"), played);
    // Slot 0, level index 1, 45 x (2 - 2) / 4 + 45 x 42 / 600 = 3 percent,
    // 42, 7 and 0 items, 12 minutes.
    EXPECT_STREQ(eSaveMenuGroup::_SlotsNames[0], "0_01_003_0042_007_000_00012");
    EXPECT_EQ(narrow(savePage.slots[0].text), "  3%  'Level 2'");
    EXPECT_TRUE(listener.codes.empty());

    // Another game, then the load page brings the saved one back.
    theGame.newGame();
    theGame.currentLevel = -1;
    ASSERT_NE(items(), played);
    Page loadPage(false);
    open(loadPage);
    ASSERT_EQ(loadPage.group.state, eSaveMenuGroup::CHOOSE);
    EXPECT_EQ(narrow(loadPage.slots[0].text), "  3%  'Level 2'");
    EXPECT_TRUE(loadPage.slots[0].enabled);
    for (int s = 1; s < 6; ++s)
        EXPECT_FALSE(loadPage.slots[s].enabled) << "an empty slot cannot be loaded: " << s;
    const std::string loaded = choose(loadPage, 0, listener, &closed);
    EXPECT_EQ(closed, 1);
    EXPECT_NE(loaded.find("BGN: loadGame( 0, 660 )"), std::string::npos) << loaded;
    EXPECT_NE(loaded.find("END: loadGame( 0 )"), std::string::npos) << loaded;
    EXPECT_EQ(itemsBlock(loaded, "load"), played);
    EXPECT_EQ(items(), played);
    EXPECT_EQ(theGame.getPersistentFloat(3), 0.25f);
    // The shell is asked for the level played last (number = index + 1).
    EXPECT_EQ(listener.codes, std::vector<int>{2});
}

TEST_F(SaveMenu, SlotTextsComeFromTheSlotNames)
{
    struct Case {
        const char* name;
        bool save;
        const char* text;
        bool enabled;
    };
    const Case cases[] = {
        {"2_05_042_0120_010_003_00345", false, " 42%  'Level 6'", true},
        {"2_05_100_0120_010_003_00345", true, "100%  'Level 6'", true},
        {"2_99_007_0000_000_000_00001", false, "  7%  'unknown'", true},
        {"2_06_042_0120_010_003_00345", false, " 42%  'unknown'", true},
        {"2_05_x42", false, "empty_slot", false},
        {"2_05_x42", true, "empty_slot", true},
        {"", true, "empty_slot", true},
    };
    for (const Case& c : cases) {
        Page page(c.save);
        std::snprintf(eSaveMenuGroup::_SlotsNames[2], sizeof eSaveMenuGroup::_SlotsNames[2], "%s", c.name);
        CaptureStdout();
        page.group.updateSlot(2, true);
        GetCapturedStdout();
        EXPECT_EQ(narrow(page.slots[2].text), c.text) << c.name;
        EXPECT_EQ(page.slots[2].enabled, c.enabled) << c.name;
        EXPECT_EQ(page.slots[2].scale, 0.69f) << c.name;
        if (narrow(page.slots[2].text) == "empty_slot") {
            EXPECT_STREQ(eSaveMenuGroup::_SlotsNames[2], "") << c.name;
        }
    }
}

TEST_F(SaveMenu, ProgressAndSlotNameFigures)
{
    struct Case {
        int levels;   // in the list
        int open;     // accessible, from the first
        int t0, t1;   // item totals
        bool boss;    // persistent value 9 is 1
        float minutes;
        const char* name;
    };
    const Case cases[] = {
        // Six levels: the accessible ones minus 2, no bonus.
        {6, 4, 0, 300, false, 3.5f, "1_01_022_0000_300_000_00003"},
        // Ten levels: positions 2 to 4 count, plus a bonus of T1 / 50, at most 5.
        {10, 10, 0, 250, false, 1.0f, "1_01_045_0000_250_000_00001"},
        {10, 10, 0, 49, false, 1.0f, "1_01_016_0000_049_000_00001"},
        {10, 10, 0, 5000, false, 1.0f, "1_01_045_0000_999_000_00001"},
        // The boss adds 10 and 3,000 medals' worth, the sum stops at 100.
        {6, 6, 100, 0, true, 0.0f, "1_01_100_0100_000_000_00001"},
        // The time is whole minutes, at least 1 and at most 99,999.
        {6, 2, 0, 0, false, 200000.0f, "1_01_000_0000_000_000_99999"},
    };
    for (const Case& c : cases) {
        theGame.levels.create(0, 0);
        for (int i = 0; i < c.levels; ++i) {
            eRef<eLevelDesc> level(new eLevelDesc(("lvl" + std::to_string(i + 1)).c_str()));
            level->maxItems[0] = i == 0 ? 1000 : 0;
            level->accessible = i < c.open;
            theGame.levels.add(level);
        }
        theGame.lastLevel = 1;
        theGame.numItems[0] = c.t0;
        theGame.numItems[1] = c.t1;
        theGame.numItems[2] = 0;
        theGame.playTime = c.minutes * 60.0f;
        theGame.setPersistentFloat(9, c.boss ? 1.0f : 0.0f);
        char name[eMemoryCard::E_NAME_SIZE];
        CaptureStdout();
        eSaveMenuGroup::slotName(1, name, sizeof name);
        GetCapturedStdout();
        EXPECT_STREQ(name, c.name) << c.levels << " levels, " << c.open << " open";
    }
}

TEST_F(SaveMenu, AFailedWriteLeavesTheSlotAndTheProgressAsTheyWere)
{
    play(42);
    Listener listener;
    Page page(true);
    saveTo(page, 0, listener);
    // An overwrite under another name is one write of the save file (the
    // card is written twice: the file, then its status): the old save is
    // never erased on its own first.
    play(50);
    const u32 writes = CARDHostWriteCount();
    saveTo(page, 0, listener);
    EXPECT_EQ(CARDHostWriteCount(), writes + 2);
    EXPECT_STREQ(eSaveMenuGroup::_SlotsNames[0], "0_01_003_0050_007_000_00012");
    const std::string savedCard = card();
    const std::string savedName = eSaveMenuGroup::_SlotsNames[0];
    const std::string savedText = narrow(page.slots[0].text);

    // More progress, then saves over slot 0 whose card write fails: an
    // input/output error asks the card damaged question, any other failure
    // the save failed question. Retry writes again; skip closes the menu.
    play(57);
    const std::string progress = items();
    float options[6];
    for (int i = 0; i < 6; ++i)
        options[i] = theGame.getPersistentFloat(20 + i);
    struct Case {
        const char* what;
        void (*fail)();
        int state;
        eMenuItemGroup eSaveMenuGroup::*question;
        bool retry; // retry once the card works again; else skip
    };
    const Case cases[] = {
        {"the host write fails", [] { CARDHostFailWrite(CARD_HOST_WRITE_DATA, CARD_HOST_FOREVER); },
         eSaveMenuGroup::ASK_CARD_DAMAGED, &eSaveMenuGroup::writeDamagedQuestion, false},
        {"the card is pulled at the write", [] { CARDHostInject(CARD_HOST_WRITE, CARD_RESULT_NOCARD, 100); },
         eSaveMenuGroup::ASK_SAVE_FAILED, &eSaveMenuGroup::saveFailedQuestion, false},
        {"the write fails, then works", [] { CARDHostFailWrite(CARD_HOST_WRITE_DATA, 1); },
         eSaveMenuGroup::ASK_CARD_DAMAGED, &eSaveMenuGroup::writeDamagedQuestion, true},
    };
    for (const Case& c : cases) {
        theMusicManager.setMasterSFXVolume(0.3f);
        open(page);
        ASSERT_EQ(page.group.state, eSaveMenuGroup::CHOOSE) << c.what;
        c.fail();
        const std::string out = choose(page, 0, listener);
        theMusicManager.setMasterSFXVolume(1.0f);

        EXPECT_EQ(page.group.state, c.state) << c.what << "\n" << out;
        EXPECT_EQ(page.group.getQuestion(), &(page.group.*c.question)) << c.what;
        EXPECT_EQ(card(), savedCard) << c.what;
        EXPECT_EQ(eSaveMenuGroup::_SlotsNames[0], savedName) << c.what;
        EXPECT_EQ(narrow(page.slots[0].text), savedText) << c.what;
        EXPECT_EQ(items(), progress) << c.what;
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(theGame.getPersistentFloat(20 + i), options[i]) << c.what << ": " << 20 + i;
        if (!c.retry) {
            // Skip stays stored for preupdate, which closes the menu.
            page.group.processAnswer(ANSWER_SKIP_SAVING);
            EXPECT_EQ(frame(page), 1) << c.what;
            CARDHostSetFile(path.string());
            continue;
        }
        CaptureStdout();
        page.group.processAnswer(ANSWER_RETRY_3);
        EXPECT_EQ(page.group.state, eSaveMenuGroup::EXEC);
        EXPECT_EQ(run(page), 1) << c.what;
        GetCapturedStdout();
        EXPECT_TRUE(page.group.saved) << c.what;
        EXPECT_STREQ(eSaveMenuGroup::_SlotsNames[0], "0_01_004_0057_007_000_00012") << c.what;
    }

    // The save under its new name loads.
    theGame.newGame();
    theGame.currentLevel = -1;
    Page loadPage(false);
    open(loadPage);
    choose(loadPage, 0, listener);
    EXPECT_EQ(theGame.numItems[0], 57);
}

TEST_F(SaveMenu, ADamagedSlotTableIsNeverWrittenOver)
{
    // Two saves, then the table's check word is spoilt on the card.
    play(42);
    Listener listener;
    Page page(true);
    saveTo(page, 0, listener);
    saveTo(page, 1, listener);
    ASSERT_STREQ(eSaveMenuGroup::_SlotsNames[1], "1_01_003_0042_007_000_00012");
    {
        CaptureStdout();
        CARDFileInfo info;
        ASSERT_EQ(CARDOpen(0, PimSaveGameFileName, &info), CARD_RESULT_READY);
        std::vector<uint8_t> file(eMemoryCard::fileSize);
        ASSERT_EQ(CARDRead(&info, file.data(), eMemoryCard::fileSize, 0), CARD_RESULT_READY);
        file[eMemoryCard::checkWordOffset] ^= 0x40;
        ASSERT_EQ(CARDWrite(&info, file.data(), eMemoryCard::fileSize, 0), CARD_RESULT_READY);
        CARDClose(&info);
        GetCapturedStdout();
    }
    const std::string damaged = card();
    const u32 writes = CARDHostWriteCount();

    // The page asks the file corrupted question and offers no slot.
    CaptureStdout();
    page.group.enter();
    for (int n = 0; n < 200; ++n)
        frame(page);
    GetCapturedStdout();
    EXPECT_NE(page.group.state, eSaveMenuGroup::CHOOSE);
    EXPECT_EQ(page.group.getQuestion(), &page.group.fileCorruptedQuestion);
    EXPECT_FALSE(page.group.isMovementEnabled());

    // A save asked for all the same is refused before anything is written.
    CaptureStdout();
    EXPECT_EQ(page.group.saveGame(2), 2);
    GetCapturedStdout();
    EXPECT_EQ(CARDHostWriteCount(), writes);
    EXPECT_EQ(card(), damaged);
}

TEST_F(SaveMenu, ASaveAfterAFailedReadKeepsTheOtherSlots)
{
    play(42);
    Listener listener;
    Page page(true);
    saveTo(page, 0, listener);
    // A read whose open fails clears the memory card's table in memory; the
    // next save must not put that empty table on the card.
    CaptureStdout();
    CARDHostInject(CARD_HOST_OPEN, CARD_RESULT_IOERROR);
    char buffer[eSaveGame::E_SAVEGAME_SIZE];
    int size = 0;
    EXPECT_FALSE(theMC.loadFile("0", buffer, size));
    EXPECT_EQ(page.group.saveGame(3), 0);
    ASSERT_TRUE(theMC.beginSearch(""));
    GetCapturedStdout();
    EXPECT_EQ(theMC.findSlotIndex("0"), 0);
    EXPECT_EQ(theMC.findSlotIndex("3"), 3);
}

// Puts a big-endian word into slot 0's record on the card at `offset` and
// gives the record the word sum that goes with it, so that only the body's
// own checks can refuse it.
void rewriteRecordWord(int offset, uint32_t value)
{
    CARDFileInfo info;
    CARDOpen(0, PimSaveGameFileName, &info);
    std::vector<uint8_t> file(eMemoryCard::fileSize);
    CARDRead(&info, file.data(), eMemoryCard::fileSize, 0);
    eSaveGame record;
    uint8_t* stored = file.data() + eMemoryCard::dataOffset;
    std::memcpy(record.buffer, stored, eSaveGame::E_SAVEGAME_SIZE);
    writeBig32(record.buffer + offset, value);
    writeBig32(record.buffer + 12, record.wordSum(int(readBig32(record.buffer + 8))));
    std::memcpy(stored, record.buffer, eSaveGame::E_SAVEGAME_SIZE);
    CARDWrite(&info, file.data(), eMemoryCard::fileSize, 0);
    CARDClose(&info);
}

TEST_F(SaveMenu, AFailedLoadShowsItsTextAndChangesNothing)
{
    play(42);
    Listener listener;
    Page savePage(true);
    saveTo(savePage, 0, listener);
    play(57);
    const std::string progress = items();

    struct Case {
        const char* what;
        void (*spoil)();
    };
    const Case cases[] = {
        {"the file does not open", [] { CARDHostInject(CARD_HOST_OPEN, CARD_RESULT_IOERROR); }},
        {"a read error", [] { CARDHostInject(CARD_HOST_READ, CARD_RESULT_IOERROR); }},
        {"a record byte changed",
         [] {
             CARDFileInfo info;
             CARDOpen(0, PimSaveGameFileName, &info);
             std::vector<uint8_t> file(eMemoryCard::fileSize);
             CARDRead(&info, file.data(), eMemoryCard::fileSize, 0);
             file[eMemoryCard::dataOffset + 100] ^= 1;
             CARDWrite(&info, file.data(), eMemoryCard::fileSize, 0);
             CARDClose(&info);
         }},
        {"a length past the record's room", [] { eSaveMenuGroup::_SlotsLengths[0] = 2564; }},
        {"a play time that is not finite", [] { rewriteRecordWord(24, 0x7f800000u); }},
        {"a negative level count", [] { rewriteRecordWord(16, 0xffffffffu); }},
    };
    const std::string good = card();
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << good;
        CARDHostSetFile(path.string());
        theMC = eMemoryCard();
        CaptureStdout();
        theMC.init();
        GetCapturedStdout();
        Page page(false);
        open(page);
        ASSERT_EQ(page.group.state, eSaveMenuGroup::CHOOSE) << c.what;
        CaptureStdout();
        c.spoil();
        const bool loaded = page.group.loadGame(0);
        const std::string out = GetCapturedStdout();
        EXPECT_FALSE(loaded) << c.what;
        EXPECT_EQ(page.group.state, eSaveMenuGroup::INFO_FAILED) << c.what << "\n" << out;
        EXPECT_EQ(narrow(page.group.getMessage()), "load_failed") << c.what;
        EXPECT_EQ(items(), progress) << c.what;
    }
}

TEST_F(SaveMenu, AnUnformattedCardIsFormattedBeforeTheSave)
{
    CARDHostImage image;
    image.formatted = 0;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << CARDHostEncode(image);
    CARDHostSetFile(path.string());
    theMC = eMemoryCard();
    CaptureStdout();
    theMC.init();
    GetCapturedStdout();

    // Each page asks the format question once the check is over; skip on
    // the load page closes the menu.
    Page loadPage(false);
    CaptureStdout();
    loadPage.group.enter();
    for (int n = 0; n < 200 && loadPage.group.state != eSaveMenuGroup::ASK_FORMAT; ++n)
        frame(loadPage);
    GetCapturedStdout();
    ASSERT_EQ(loadPage.group.state, eSaveMenuGroup::ASK_FORMAT);
    EXPECT_EQ(loadPage.group.getQuestion(), &loadPage.group.formatQuestion);
    EXPECT_FALSE(loadPage.group.getAccept());
    loadPage.group.processAnswer(ANSWER_SKIP_LOADING);
    EXPECT_EQ(frame(loadPage), 1);

    // On the save page format shows its text for four frames, formats, then
    // checks the card again and lists six empty slots; choosing one saves.
    play(42);
    Listener listener;
    Page savePage(true);
    CaptureStdout();
    savePage.group.enter();
    for (int n = 0; n < 200 && savePage.group.state != eSaveMenuGroup::ASK_FORMAT; ++n)
        frame(savePage);
    ASSERT_EQ(savePage.group.state, eSaveMenuGroup::ASK_FORMAT);
    EXPECT_EQ(savePage.group.getQuestion(), &savePage.group.formatQuestion);
    savePage.group.processAnswer(ANSWER_FORMAT);
    std::vector<std::string> texts;
    for (int n = 0; n < 200 && savePage.group.state != eSaveMenuGroup::CHOOSE; ++n) {
        frame(savePage);
        texts.push_back(narrow(savePage.group.getMessage()));
        if (savePage.group.checkMode)
            break;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"formatting", "formatting", "formatting", "formatting", ""}));
    for (int n = 0; n < 200 && (savePage.group.checkMode || savePage.group.refresh); ++n)
        frame(savePage);
    GetCapturedStdout();
    EXPECT_TRUE(theMC.isFormated());
    ASSERT_EQ(savePage.group.state, eSaveMenuGroup::CHOOSE);
    EXPECT_EQ(narrow(savePage.slots[4].text), "empty_slot");
    choose(savePage, 4, listener);
    EXPECT_TRUE(savePage.group.saved);
    EXPECT_STREQ(eSaveMenuGroup::_SlotsNames[4], "4_01_003_0042_007_000_00012");
    CARDHostImage after;
    std::string why;
    ASSERT_TRUE(CARDHostDecode(card(), after, why)) << why;
    EXPECT_EQ(after.formatted, 1u);
    ASSERT_EQ(after.files.size(), 1u);
}

// Writes the level list's progress as it stands into slot 2 through the
// memory card, then gives the slot on the card a name that fills all 36
// bytes without a terminator.
void writeHostileSlot(const char* longName)
{
    CaptureStdout();
    theMC.testDeviceStatus(true);
    theMC.beginSearch("");
    eSaveGame& record = theMC.record;
    record.beginSave();
    ASSERT_TRUE(theGame.serialize(record));
    record.endSave();
    static const unsigned short noText[1] = {0};
    ASSERT_EQ(theMC.saveFile("2", noText, record, false), 0);
    CARDFileInfo info;
    ASSERT_EQ(CARDOpen(0, PimSaveGameFileName, &info), CARD_RESULT_READY);
    std::vector<uint8_t> file(eMemoryCard::fileSize);
    ASSERT_EQ(CARDRead(&info, file.data(), eMemoryCard::fileSize, 0), CARD_RESULT_READY);
    uint8_t* table = file.data() + eMemoryCard::tableOffset;
    std::memcpy(table + 2 * sizeof(eMemoryCard::Slot), longName, eMemoryCard::E_NAME_SIZE);
    const uint32_t word = eMemoryCard::checkWord(table);
    for (int b = 0; b < 4; ++b)
        file[eMemoryCard::checkWordOffset + b] = uint8_t(word >> (24 - 8 * b));
    ASSERT_EQ(CARDWrite(&info, file.data(), eMemoryCard::fileSize, 0), CARD_RESULT_READY);
    CARDClose(&info);
    GetCapturedStdout();
}

TEST_F(SaveMenu, AHostileSaveIsKeptWithinRange)
{
    // Saves whose record passes the card's and the record's checks but holds
    // options no page can set, or a level past the list, or a value that is
    // not a number; the slot's name on the card fills its 36 bytes.
    const char longName[] = "2_05_042_0120_010_003_00345ABCDEFGHI";
    static_assert(sizeof longName == eMemoryCard::E_NAME_SIZE + 1);
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        int lastLevel;
        float options[6]; // persistent values 20 to 25
        bool loads;
        // What the options are after the load (from vibration off, stereo,
        // volumes 0.6 and 0.4, offsets 4 and -6).
        bool vibration, mono;
        float sfx, music;
        int x, y;
    };
    const Case cases[] = {
        {"options out of range", 5, {7.0f, 1.0f, 5.0f, -1.0f, 10000.0f, -10000.0f}, true,
         true, true, 1.0f, 0.0f, 50, -40},
        {"options at their limits", 0, {0.0f, 0.0f, 0.0f, 1.0f, -50.0f, 40.0f}, true,
         false, false, 0.0f, 1.0f, -50, 40},
        {"a level past the list", 200, {1.0f, 1.0f, 0.5f, 0.5f, 2.0f, 2.0f}, false,
         false, false, 0.6f, 0.4f, 4, -6},
        {"a volume that is not a number", 5, {1.0f, 1.0f, nan, 0.5f, 2.0f, 2.0f}, false,
         false, false, 0.6f, 0.4f, 4, -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play(42);
        Listener listener;
        Page savePage(true);
        saveTo(savePage, 3, listener);
        const std::string neighbour = eSaveMenuGroup::_SlotsNames[3];
        theGame.lastLevel = c.lastLevel;
        for (int i = 0; i < 6; ++i)
            theGame.setPersistentFloat(20 + i, c.options[i]);
        writeHostileSlot(longName);

        theGame.newGame();
        theGame.currentLevel = -1;
        theGame.numItems[0] = 3;
        const std::string progress = items();
        theMusicManager.setMasterSFXVolume(0.6f);
        theMusicManager.setMasterMusicVolume(0.4f);
        eVibrate::_isVibrationEnabled = false;
        theMusicManager.setSteroMode(false);
        ___xofs = 4;
        ___yofs = -6;

        // The list keeps 33 characters of the name, terminated, and shows it.
        Page loadPage(false);
        open(loadPage);
        ASSERT_EQ(loadPage.group.state, eSaveMenuGroup::CHOOSE);
        EXPECT_EQ(std::string(eSaveMenuGroup::_SlotsNames[2]), std::string(longName, 33));
        EXPECT_EQ(eSaveMenuGroup::_SlotsNames[3], neighbour);
        EXPECT_EQ(narrow(loadPage.slots[2].text), " 42%  'Level 6'");

        int closed = 0;
        const std::string out = choose(loadPage, 2, listener, &closed);
        EXPECT_EQ(closed, c.loads ? 1 : 0) << out;
        if (c.loads) {
            EXPECT_EQ(listener.codes, std::vector<int>{c.lastLevel + 1});
        } else {
            EXPECT_EQ(loadPage.group.state, eSaveMenuGroup::INFO_FAILED);
            EXPECT_EQ(items(), progress);
            EXPECT_TRUE(listener.codes.empty());
        }
        EXPECT_EQ(eVibrate::_isVibrationEnabled, c.vibration);
        EXPECT_EQ(forceMonoOutput, c.mono);
        EXPECT_EQ(theMusicManager.getMasterSFXVolume(), c.sfx);
        EXPECT_EQ(theMusicManager.getMasterMusicVolume(), c.music);
        EXPECT_EQ(___xofs, c.x);
        EXPECT_EQ(___yofs, c.y);
    }
    theMusicManager.setSteroMode(false);
    theMusicManager.setMasterMusicVolume(1.0f);
    theMusicManager.setMasterSFXVolume(1.0f);
    ___xofs = ___yofs = 0;
}

TEST_F(SaveMenu, OptionsOutsideTheirRangeAreNotApplied)
{
    // What the level list holds may come from anywhere: a value that is not
    // a number keeps the current setting, any other is cut to its range.
    struct Case {
        float value;
        int index;
        float sfx, music;
        int x, y;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {nan, 22, 0.6f, 0.5f, 4, -6},
        {nan, 23, 0.5f, 0.4f, 4, -6},
        {nan, 24, 0.5f, 0.5f, 4, -6},
        {nan, 25, 0.5f, 0.5f, 4, -6},
        {-3.0f, 22, 0.0f, 0.5f, 4, -6},
        {51.9f, 24, 0.5f, 0.5f, 50, -6},
        {-41.0f, 25, 0.5f, 0.5f, 4, -40},
        {39.9f, 25, 0.5f, 0.5f, 4, 39},
    };
    for (const Case& c : cases) {
        for (int i = 22; i <= 25; ++i)
            theGame.setPersistentFloat(i, i < 24 ? 0.5f : 0.0f);
        theGame.setPersistentFloat(24, 4.0f);
        theGame.setPersistentFloat(25, -6.0f);
        theGame.setPersistentFloat(c.index, c.value);
        theMusicManager.setMasterSFXVolume(0.6f);
        theMusicManager.setMasterMusicVolume(0.4f);
        ___xofs = 4;
        ___yofs = -6;
        CaptureStdout();
        eSaveMenuGroup::applySavedOptions();
        GetCapturedStdout();
        EXPECT_EQ(theMusicManager.getMasterSFXVolume(), c.sfx) << c.index << " " << c.value;
        EXPECT_EQ(theMusicManager.getMasterMusicVolume(), c.music) << c.index << " " << c.value;
        EXPECT_EQ(___xofs, c.x) << c.index << " " << c.value;
        EXPECT_EQ(___yofs, c.y) << c.index << " " << c.value;
    }
    theMusicManager.setSteroMode(false);
    theMusicManager.setMasterMusicVolume(1.0f);
    theMusicManager.setMasterSFXVolume(1.0f);
    ___xofs = ___yofs = 0;
}

TEST_F(SaveMenu, QuestionsAndFailureTextsLeadBackToTheSlots)
{
    play(42);
    Listener listener;
    Page savePage(true);
    saveTo(savePage, 1, listener);
    Page loadPage(false);
    open(loadPage);
    ASSERT_EQ(loadPage.group.state, eSaveMenuGroup::CHOOSE);
    eMenuItemGroup* current = &loadPage.group;
    auto accept = [&](Page& page) {
        CaptureStdout();
        const int r = page.group.enterItem(&current, &listener);
        GetCapturedStdout();
        return r;
    };

    // No to the load question: back to the slots, the cursor on the slot.
    loadPage.group.selection = 2;
    EXPECT_EQ(accept(loadPage), eSaveMenuGroup::ENTER_HANDLED);
    EXPECT_EQ(loadPage.group.state, eSaveMenuGroup::ASK);
    EXPECT_FALSE(loadPage.group.canLeaveMenu());
    loadPage.group.selection = 5;
    CaptureStdout();
    loadPage.group.processAnswer(ANSWER_NO);
    GetCapturedStdout();
    EXPECT_EQ(loadPage.group.state, eSaveMenuGroup::CHOOSE);
    EXPECT_EQ(loadPage.group.selection, 2);
    EXPECT_EQ(loadPage.group.getQuestion(), nullptr);
    // Acted on: it cannot pass for a later question's answer.
    EXPECT_TRUE(isNoAnswer(loadPage.group.answer));

    // The card pulled while the question is up: the question goes, the
    // check starts; accept then takes the player back to the main page.
    loadPage.group.selection = 2;
    accept(loadPage);
    ASSERT_EQ(loadPage.group.getQuestion(), &loadPage.group.loadQuestion);
    CARDHostReset();
    CaptureStdout();
    frame(loadPage);
    frame(loadPage);
    GetCapturedStdout();
    EXPECT_EQ(loadPage.group.state, eSaveMenuGroup::IDLE);
    EXPECT_TRUE(loadPage.group.checkMode);
    EXPECT_EQ(loadPage.group.getQuestion(), nullptr);
    EXPECT_EQ(accept(loadPage), eSaveMenuGroup::ENTER_NEW_PAGE);
    EXPECT_EQ(current, &loadPage.mainPage);

    // A failed load's text waits for accept; a check asked for meanwhile
    // runs after it.
    CARDHostSetFile(path.string());
    open(loadPage);
    ASSERT_EQ(loadPage.group.state, eSaveMenuGroup::CHOOSE);
    eSaveMenuGroup::_SlotsLengths[1] = 0;
    loadPage.group.selection = 2;
    accept(loadPage);
    CaptureStdout();
    loadPage.group.processAnswer(ANSWER_YES);
    run(loadPage);
    GetCapturedStdout();
    ASSERT_EQ(loadPage.group.state, eSaveMenuGroup::INFO_FAILED);
    EXPECT_EQ(narrow(loadPage.group.getMessage()), "load_failed");
    EXPECT_EQ(loadPage.group.getQuestion(), nullptr);
    CaptureStdout();
    loadPage.group.enterCheckMode();
    GetCapturedStdout();
    EXPECT_EQ(loadPage.group.state, eSaveMenuGroup::INFO_FAILED);
    EXPECT_TRUE(loadPage.group.checkPending);
    EXPECT_EQ(accept(loadPage), eSaveMenuGroup::ENTER_HANDLED);
    EXPECT_TRUE(loadPage.group.checkMode);
    EXPECT_FALSE(loadPage.group.checkPending);
    open(loadPage);
    EXPECT_EQ(loadPage.group.state, eSaveMenuGroup::CHOOSE);

    // The cancel item leaves as a plain list does.
    loadPage.group.selection = loadPage.group.items.count - 1;
    accept(loadPage);
    EXPECT_EQ(loadPage.group.state, eSaveMenuGroup::IDLE);
    EXPECT_EQ(current, &loadPage.mainPage);
}
