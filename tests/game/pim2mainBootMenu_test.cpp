// The pages that poll the memory card, on the card stand-in with its
// injected faults: the card state each poll gives, the boot page's stored
// answers, the main page's new-game card check driven through an open menu
// frame by frame (questions, answers, format, delete, manage card), and the
// no-pad page.
#include "game/pim2mainPages.h"

#include "emptiedScope.h"
#include "game/mcGCN.h"
#include "platform/gcn_reset.h"
#include "questionPoolScope.h"
#include "slotACard.h"
#include "sound/SoundDevice.h"
#include "ui/menuPad.h"
#include "ui/question.h"

#include "card/card.h"

#include <gtest/gtest.h>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The card in slot A as a host file in a folder of the test's own, theMC
// started on it.
class CardPages : public testing::Test {
protected:
    void SetUp() override
    {
        // The tags go in before localize, because a tag missing from the table ends the program
        // there. The texts are the tag names in capitals, so gcn_save_no_card reads
        // GCN_SAVE_NO_CARD in the checks below.
        addCapitalTags({"empty_slot", "gcn_load_failed", "gcn_save_failed", "gcn_checking", "gcn_formatting",
                        "gcn_file_corrupted", "gcn_boot_no_room", "gcn_save_no_card", "gcn_save_unformated",
                        "gcn_save_no_room", "gcn_load_no_format", "gcn_load_no_card",
                        "save_no_space_accept_overwrite", "gcn_saving", "gcn_loading", "gcn_wrong_device",
                        "gcn_card_damaged", "save_succes", "delete", "format", "skip_loading", "skip_saving",
                        "retry", "manage_card", "accept", "next_level", "replay", "back_to_hub"});
        // GoogleTest allows one stdout capture at a time, so a capture has to be ended before
        // calling a helper that starts its own, such as frame() or measuredFree().
        CaptureStdout();
        eTextMenu::localize();
        GetCapturedStdout();
        // A default image is a formatted card without files; tests that need another card insert
        // it over this one.
        insert(CARDHostImage{});
    }

    // A card with that image goes into slot A.
    void insert(const CARDHostImage& image)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the card host is pointed at it.
        std::ofstream(card.path, std::ios::binary | std::ios::trunc) << CARDHostEncode(image);
        CARDHostSetFile(card.path.string());
        SlotACard::restart();
    }
    // A formatted card holding the game's save file (an empty slot table,
    // its check word wrong when damaged) and filler files of these sectors.
    static CARDHostImage cardWith(bool saveFile, bool damaged = false, int fillerSectors = 0)
    {
        CARDHostImage image;
        // Without the save file and without filler the image stays an empty formatted card.
        if (saveFile) {
            CARDHostFile f;
            f.name = PimSaveGameFileName;
            std::memset(&f.stat, 0, sizeof f.stat);
            f.stat.iconAddr = 64;
            // The whole file is zeros, which makes the slot table an empty one; the check word is
            // then worked out over those zeros.
            f.data.assign(eMemoryCard::fileSize, '\0');
            uint8_t* p = reinterpret_cast<uint8_t*>(f.data.data());
            // Damage flips the lowest bit of the stored word and leaves the table alone, so the
            // word can't match whatever its right value is.
            uint32_t word = eMemoryCard::checkWord(p + eMemoryCard::tableOffset) ^ (damaged ? 1u : 0u);
            // The shifts are 24, 16, 8 and 0, so a word 0x11223344 is stored as 11 22 33 44
            // whatever the host's byte order.
            for (int i = 0; i < 4; i++) // stored big-endian
                p[eMemoryCard::checkWordOffset + i] = uint8_t(word >> (24 - 8 * i));
            image.files.push_back(f);
        }
        if (fillerSectors) {
            CARDHostFile f;
            f.name = "filler";
            std::memset(&f.stat, 0, sizeof f.stat);
            // One sector is 8,192 bytes, so 55 filler sectors make a file of 450,560 bytes.
            f.data.assign(size_t(fillerSectors) * 8192, 'f');
            image.files.push_back(f);
        }
        return image;
    }
    // The card as its host file holds it now.
    CARDHostImage onCard() const
    {
        // Reading the host file back, instead of asking theMC, shows what was really written to
        // the card.
        std::ifstream in(card.path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CARDHostImage image;
        std::string why;
        // EXPECT and not ASSERT, as ASSERT can't be used in a function that returns a value. After
        // a failed decode the test goes on with whatever image holds.
        EXPECT_TRUE(CARDHostDecode(bytes, image, why)) << why;
        return image;
    }
    bool saveFileOnCard() const
    {
        // The range refers to a member of the temporary image, which keeps the whole image alive
        // until the loop ends.
        for (const CARDHostFile& f : onCard().files)
            if (f.name == PimSaveGameFileName)
                return true;
        return false;
    }

    // The members are built before SetUp runs, so the table is already empty when the tags are
    // added. They go in reverse order after TearDown, which puts the card away before the texts.
    EmptiedScope<ePair<eString, eStringW>> texts{theLang.table.pairs};
    QuestionPoolScope pool;
    SlotACard card{"pim2_bootmenu"};
};

// Polls theMC until its check has measured the free space, then gives it
// bytes free instead: the next poll reports the card ready with that.
void measuredFree(int bytes)
{
    CaptureStdout();
    // The limit of 20 polls keeps a card that never reaches this state from hanging the test.
    for (int i = 0; i < 20 && theMC.state != 4; i++)
        theMC.testDeviceStatus();
    GetCapturedStdout();
    // This has to come after the measurement, which would otherwise overwrite the number.
    theMC.freeBytes = bytes;
}

} // namespace

TEST_F(CardPages, RetrieveStateMapsTheCardAndItsFreeSpace)
{
    struct Case {
        const char* name;
        CARDHostImage card;
        int free;       // bytes the check measures; -1: the poll finds the card busy
        bool roomCheck;
        int state, result;
        bool usable;
    };
    // One byte short of the room a new save file needs: 37,951 against 37,952.
    const int kNoRoom = eBootMenu::SAVE_FILE_ROOM - 1;
    // The last two rows give the same state with 100,000 and with 37,951 bytes free: a damaged
    // slot table is reported ahead of missing room.
    const Case cases[] = {
        // Busy: the state stays what it was (set to 5 before the poll).
        {"busy", cardWith(false), -1, true, eBootMenu::MCS_BROKEN, 0, false},
        {"37,952 free, no save file", cardWith(false), 37952, true, eBootMenu::MCS_OK, 0x1234, true},
        {"37,951 free, no save file", cardWith(false), kNoRoom, true, eBootMenu::MCS_NO_ROOM, 0, false},
        {"37,951 free, no room check", cardWith(false), kNoRoom, false, eBootMenu::MCS_OK, 0x1234, true},
        {"37,951 free with the save file", cardWith(true), kNoRoom, true, eBootMenu::MCS_OK, 0x1234, true},
        {"damaged slot table", cardWith(true, true), 100000, true, eBootMenu::MCS_FILE_DAMAGED, 0, false},
        {"damaged slot table, 37,951 free", cardWith(true, true), kNoRoom, true, eBootMenu::MCS_FILE_DAMAGED, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        insert(c.card);
        eBootMenu page;
        page.roomCheck = c.roomCheck;
        // Both fields start with values the poll has to deal with. No row expects 77, so the
        // result must be rewritten in each case, and only the busy row may keep MCS_BROKEN.
        page._state = eBootMenu::MCS_BROKEN;
        page.result = 77;
        // The busy row skips the measuring, so the single poll below meets a card whose check is
        // still running.
        if (c.free >= 0)
            measuredFree(c.free);
        CaptureStdout();
        const bool usable = page.retrieveState(false);
        GetCapturedStdout();
        EXPECT_EQ(page._state, c.state);
        EXPECT_EQ(page.getResult(), c.result);
        EXPECT_EQ(usable, c.usable);
    }
}

TEST_F(CardPages, StoredAnswersActBeforeTheNextUpdate)
{
    // The answer is stored by processAnswer and acted on by the next preupdate, whose return value
    // of 1 closes the menu.
    struct Case {
        const char* name;
        int answer;
        int returned;
        bool checkMode, cleared, saveFileLeft;
    };
    const Case cases[] = {
        {"retry checks the card again", ANSWER_RETRY, 0, true, true, true},
        {"skip loading closes the menu", ANSWER_SKIP_LOADING, 1, false, true, true},
        {"skip saving closes the menu", ANSWER_SKIP_SAVING, 1, false, true, true},
        {"delete erases the save file, then checks", ANSWER_DELETE, 0, true, true, false},
        {"yes is not the boot page's", ANSWER_YES, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Inserted again for each case, because the delete answer takes the save file off the
        // card.
        insert(cardWith(true, true));
        CaptureStdout();
        ASSERT_EQ(theMC.testDeviceStatus(true), 2);
        GetCapturedStdout();
        eBootMenu page;
        page.processAnswer(eQuestionAnswer(c.answer));
        CaptureStdout();
        EXPECT_EQ(page.preupdate(1.0f), c.returned);
        GetCapturedStdout();
        EXPECT_EQ(page.checkMode, c.checkMode);
        // ANSWER_MASK stands for no stored answer. An answer the page doesn't handle stays stored,
        // as the row with ANSWER_YES shows.
        EXPECT_EQ(page.answer, c.cleared ? int(ANSWER_MASK) : c.answer);
        EXPECT_EQ(saveFileOnCard(), c.saveFileLeft);
    }
}

TEST_F(CardPages, TheBootPageChecksForThreeSecondsAfterEveryChange)
{
    eBootMenu page;
    CaptureStdout();
    page.retrieveState(true);
    ASSERT_EQ(page._state, eBootMenu::MCS_OK);
    EXPECT_EQ(page.update(1.0f), 1) << "a usable card closes the menu";
    // An empty path takes the card out. The page finds out through its own polls, so the loop
    // below gives it up to 200 updates.
    CARDHostSetFile("");
    int frames = 0;
    for (; frames < 200 && page._state != eBootMenu::MCS_NO_CARD; frames++)
        page.update(1.0f);
    ASSERT_TRUE(page.checkMode);
    // The state is already MCS_NO_CARD here, but check mode holds its question back until the time
    // is up.
    EXPECT_EQ(page.getQuestion(), nullptr) << "no question in check mode";
    int checking = 0;
    // Each update adds 1.0, and check mode ends when the sum is past 90, not when it reaches it:
    // after 90 updates it is still on, and the 91st ends it.
    for (; checking < 200 && page.checkMode; checking++)
        EXPECT_EQ(page.update(1.0f), 0);
    GetCapturedStdout();
    // 90 units, and the update that goes past them.
    EXPECT_EQ(checking, 91);
    EXPECT_EQ(page.getQuestion(), &page.noCardQuestion);
    EXPECT_EQ(page.update(1.0f), 0);
    // The load page never asks about room.
    page._state = eBootMenu::MCS_NO_ROOM;
    // The question follows from the state at the time of the call, so setting _state is enough to
    // get another one. With roomCheck off the same state gives no question.
    EXPECT_EQ(page.getQuestion(), &page.noRoomQuestion);
    page.roomCheck = false;
    EXPECT_EQ(page.getQuestion(), nullptr);
}

namespace {

// The main page in an open menu with its new-game item first, polling the
// card, its listener writing down every code.
class NewGameCheck : public CardPages {
protected:
    void SetUp() override
    {
        // The base class fills the texts and starts the card, and has to do so before
        // setupQuestions builds questions from those texts.
        CardPages::SetUp();
        eInputManager::_activePad = 0;
        eInputManager::_IsUnplugged = false;
        egcn_reset::_restartDemand = 0;
        newGame.set(eStringW("new game"), 775, nullptr);
        options.set(eStringW("options"), 1440, nullptr);
        main.addItem(&newGame);
        main.addItem(&options);
        main.newGameItem = &newGame;
        // Page and menu share one listener, so the page's codes and the menu's closing message
        // land in one list in the order they were sent.
        main.listener = &log;
        main.poll = true;
        main.setupQuestions(false);
        menu = new eMenu(&log, false, false);
        menu->setItemGroup(1, &main, false, false);
    }
    void TearDown() override
    {
        // The menu is let go while the page, the items and the listener it points to still exist.
        // The rest are globals that would carry over into later tests.
        menu = nullptr;
        egcn_reset::_restartDemand = 0;
        eSoundDevice::removeSmpls();
        eInputManager::Pad[0] = PADStatus{};
        eInputManager::_activePad = -1;
    }

    // Opens the menu and chooses new game, the card's state read first as
    // a level load does.
    void chooseNewGame()
    {
        CaptureStdout();
        // Must come before the menu opens: it gives the page a settled card state to start from.
        main.retrieveState(true);
        GetCapturedStdout();
        // The frames without buttons around a press release the pad, so the following press counts
        // as a new one.
        frame();
        frame(eInputManager::buttonBit(eMenu::BUTTON_START));
        frame();
        // A failing ASSERT leaves just this helper; the calling test carries on.
        ASSERT_TRUE(menu->isActive());
        // Forgets what opening the menu logged, since the tests compare the complete list of
        // calls.
        log.calls.clear();
        frame(eInputManager::buttonBit(eMenu::BUTTON_ACCEPT));
        frame();
        ASSERT_TRUE(main.cardCheck);
    }
    // Frames until the menu closes or a question is up (at most limit).
    int runUntilQuestionOrClosed(int limit = 400)
    {
        int n = 0;
        // A question takes the main page's place as current page, which ends the loop. If one is
        // already up, this returns 0 without running a frame.
        while (n < limit && menu->isActive() && menu->getCurrentPage() == &main)
            frame(), n++;
        return n;
    }
    // Down `downs` times on the question, then A.
    void answer(int downs)
    {
        // The cursor starts on the first answer, so answer(1) runs three frames: down, release, A
        // on the second answer. A is still pressed on return, and the next plain frame() releases
        // it.
        for (int i = 0; i < downs; i++) {
            frame(eInputManager::buttonBit(eMenu::BUTTON_DOWN));
            frame();
        }
        frame(eInputManager::buttonBit(eMenu::BUTTON_ACCEPT));
    }
    void frame(unsigned short buttons = 0)
    {
        CaptureStdout();
        menuFrame(*menu, buttons);
        GetCapturedStdout();
        // Looked at after the menu's frame, so each frame spent in a format step of 2 or more adds
        // one entry.
        if (main.formatStep >= 2)
            formatSteps.push_back(main.formatStep);
        // Moves on with each frame while a code is the newest entry and stops once the closing
        // message follows it. The counter is raised afterwards, so this is the number of the frame
        // just run.
        if (!log.calls.empty() && log.calls.back() != eMenuListener::MENU_DEACTIVATED)
            lastCodeFrame = frames;
        frames++;
    }

    eMainMenu main;
    eMenuItem newGame, options;
    MenuEventLog log;
    eRef<eMenu> menu;
    std::vector<int> formatSteps;
    int frames = 0, lastCodeFrame = -1;
};

const std::vector<int> kClosedAfter(std::initializer_list<int> codes)
{
    // For {0x1234, 775} this gives 0x1234, 775 and then MENU_DEACTIVATED.
    std::vector<int> out(codes);
    out.push_back(eMenuListener::MENU_DEACTIVATED);
    return out;
}

} // namespace

TEST_F(NewGameCheck, AReadyCardSendsItsResultThenTheCommandAndCloses)
{
    chooseNewGame();
    runUntilQuestionOrClosed();
    EXPECT_EQ(log.calls, kClosedAfter({0x1234, 775}));
    EXPECT_FALSE(menu->isActive());
    EXPECT_FALSE(main.cardCheck);
}

TEST_F(NewGameCheck, ResultAndCommandComeOnConsecutiveFrames)
{
    chooseNewGame();
    std::vector<int> codeFrames;
    for (int n = 0; n < 100 && menu->isActive(); n++) {
        const size_t before = log.calls.size();
        frame();
        // A frame counts once however many calls it logs. If result and command came together
        // there would be one entry, and the size check below would fail.
        if (log.calls.size() > before && log.calls[before] != eMenuListener::MENU_DEACTIVATED)
            codeFrames.push_back(n);
    }
    ASSERT_EQ(codeFrames.size(), 2u);
    EXPECT_EQ(codeFrames[1], codeFrames[0] + 1);
}

TEST_F(NewGameCheck, WithoutACardSkipStartsTheGameWithResultZero)
{
    insert(CARDHostImage{});
    CARDHostSetFile("");
    chooseNewGame();
    runUntilQuestionOrClosed();
    ASSERT_EQ(menu->getCurrentPage(), &main.noCardQuestion);
    EXPECT_EQ(narrow(main.noCardQuestion.items[0]->text), "GCN_SAVE_NO_CARD");
    EXPECT_TRUE(log.calls.empty());
    answer(0); // skip saving
    runUntilQuestionOrClosed();
    // The helper returns at once if the question is still the current page, so a few more frames
    // let the menu close.
    for (int i = 0; i < 3 && menu->isActive(); i++)
        frame();
    EXPECT_EQ(log.calls, kClosedAfter({0, 775}));
}

TEST_F(NewGameCheck, AnUnformattedCardIsFormattedOverFourFramesThenTheGameStarts)
{
    CARDHostImage unformatted;
    unformatted.formatted = 0;
    insert(unformatted);
    chooseNewGame();
    runUntilQuestionOrClosed();
    ASSERT_EQ(menu->getCurrentPage(), &main.formatQuestion);
    answer(1); // retry, format, skip: format
    for (int i = 0; i < 20 && menu->isActive(); i++)
        frame();
    // One entry per frame: the steps run over four frames and none is skipped or repeated.
    EXPECT_EQ(formatSteps, (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(onCard().formatted, 1u);
    ASSERT_GE(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[log.calls.size() - 2], 775);
    EXPECT_FALSE(menu->isActive());
}

TEST_F(NewGameCheck, ADamagedSaveFileIsDeletedAndTheCardCheckedAgain)
{
    insert(cardWith(true, true));
    chooseNewGame();
    runUntilQuestionOrClosed();
    ASSERT_EQ(menu->getCurrentPage(), &main.fileCorruptedQuestion);
    answer(1); // skip saving, delete, retry: delete
    // The answer is stored on the frame with A and acted on in the following one.
    frame();
    EXPECT_FALSE(saveFileOnCard());
    EXPECT_TRUE(main.checkMode);
    const int deletedAt = frames;
    runUntilQuestionOrClosed();
    EXPECT_EQ(log.calls, kClosedAfter({0x1234, 775}));
    // The file is gone at once, yet the result has to wait until the check mode started by the
    // deletion has run out.
    EXPECT_GT(lastCodeFrame - deletedAt, 90) << "the checking text stays 3 seconds";
}

TEST_F(NewGameCheck, ManageCardOnAFullCardQuitsToTheConsolesMenu)
{
    // 59 sectors, 55 taken: 32,768 bytes free and no save file.
    insert(cardWith(false, false, 55));
    // The 32,768 bytes left are 5,184 short of the 37,952 a new save file needs.
    chooseNewGame();
    runUntilQuestionOrClosed();
    ASSERT_EQ(menu->getCurrentPage(), &main.ownNoRoomQuestion);
    EXPECT_EQ(narrow(main.ownNoRoomQuestion.items[0]->text), "GCN_BOOT_NO_ROOM");
    answer(1); // skip saving, manage card, retry: manage card
    // Compared right after the frame with A: neither a card result nor the new-game command has
    // gone out.
    EXPECT_EQ(log.calls, std::vector<int>{771});
    EXPECT_EQ(egcn_reset::_restartDemand, 1);
}

TEST_F(NewGameCheck, PullingTheCardShowsTheCheckTextBeforeTheNewQuestion)
{
    insert(cardWith(false, false, 55));
    chooseNewGame();
    runUntilQuestionOrClosed();
    ASSERT_EQ(menu->getCurrentPage(), &main.ownNoRoomQuestion);
    CARDHostSetFile("");
    int checking = 0;
    for (int n = 0; n < 300 && menu->getCurrentPage() != &main.noCardQuestion; n++) {
        frame();
        // Counts the frames on which the page is in check mode, whichever page is current.
        checking += main.checkMode ? 1 : 0;
    }
    EXPECT_EQ(menu->getCurrentPage(), &main.noCardQuestion);
    EXPECT_EQ(checking, 91); // as on the boot page
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(CardPages, TheNoPadPageKeepsTheBootPageCurrentUntilThePadIsBack)
{
    eMainMenu boot;
    eNoPadMenu page;
    page.bootPage = &boot;
    CaptureStdout();
    boot.retrieveState(true);
    eInputManager::_IsUnplugged = true;
    // Asking while the pad is out also sets the page's latch, which keeps it active until an
    // update finds the pad back.
    EXPECT_TRUE(page.isActive());
    CARDHostSetFile("");
    // The no-pad page polls the card for the boot page, so the change shows in boot although boot
    // itself isn't updated here.
    for (int i = 0; i < 10 && boot._state != eBootMenu::MCS_NO_CARD; i++)
        EXPECT_EQ(page.update(1.0f), 0);
    EXPECT_EQ(boot._state, eBootMenu::MCS_NO_CARD);
    EXPECT_TRUE(boot.checkMode) << "a change starts the boot page's check";
    EXPECT_TRUE(page.isActive());
    eInputManager::_IsUnplugged = false;
    page.update(1.0f);
    GetCapturedStdout();
    EXPECT_FALSE(page.isActive());
    eMenuItemGroup* current = nullptr;
    // The page takes the accept button for itself and can't be backed out of, even when it is no
    // longer active.
    EXPECT_EQ(page.enterItem(&current, nullptr), eMenuItemGroup::ENTER_HANDLED);
    EXPECT_FALSE(page.exitEnabled());
}

TEST_F(CardPages, AcceptOnTheBootPageWithoutUsableCardSkips)
{
    struct Case {
        int state;
        bool roomCheck;
        int answer;
    };
    // Two things are needed for a skip: roomCheck on, and a state of no card, no room or wrong
    // device. A broken or usable card is left alone.
    const Case cases[] = {
        {eBootMenu::MCS_NO_CARD, true, eMenuItemGroup::ENTER_HANDLED},
        {eBootMenu::MCS_NO_ROOM, true, eMenuItemGroup::ENTER_HANDLED},
        {eBootMenu::MCS_WRONG_DEVICE, true, eMenuItemGroup::ENTER_HANDLED},
        {eBootMenu::MCS_NO_CARD, false, eMenuItemGroup::ENTER_NOTHING},
        {eBootMenu::MCS_BROKEN, true, eMenuItemGroup::ENTER_NOTHING},
        {eBootMenu::MCS_OK, true, eMenuItemGroup::ENTER_NOTHING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        eBootMenu page;
        eMenuItem item;
        item.set(eStringW("item"), 0, nullptr);
        page.addItem(&item);
        page._state = c.state;
        page.roomCheck = c.roomCheck;
        eMenuItemGroup* current = &page;
        CaptureStdout();
        EXPECT_EQ(page.enterItem(&current, nullptr), c.answer);
        GetCapturedStdout();
        // A handled accept leaves 0x1235 as the result, which differs from the 0x1234 of a ready
        // card.
        EXPECT_EQ(page.getResult(), c.answer == eMenuItemGroup::ENTER_HANDLED ? 0x1235 : 0);
    }
}
