// Question pages filled from the item pool: the question line and the
// answers in their order, the answer words the items carry, the buttons held
// when a question appears, the pool running out, and what the page under a
// question shown by the menu is told.
#include "ui/question.h"

#include "core/theLang.h"
#include "platform/pad_gcn.h"
#include "sound/SoundDevice.h"
#include "ui/menuPad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each answer's text is its tag in capitals. The pool is handed back after
// each test, its items as they were built, so every test starts from the
// same count.
class Question : public ::testing::Test {
protected:
    void SetUp() override
    {
        addCapitalTags({"menu_yes", "menu_no", "delete", "format", "skip_loading", "skip_saving", "retry",
                        "manage_card"});
        taken = _NumTempItems;
    }
    void TearDown() override
    {
        for (int i = taken; i < _NumTempItems; i++)
            _TempItems[i] = eMenuItem();
        _NumTempItems = taken;
        eInputManager::Pad[0] = PADStatus{};
        eInputManager::_activePad = -1;
    }
    int taken = 0;
};

} // namespace

TEST_F(Question, TheQuestionLineComesFirstThenTheAnswersDeleteLast)
{
    struct Case {
        const char* name;
        eQuestionAnswer answers[3];
        std::vector<std::string> texts; // after the question line
        std::vector<int> ids;
    };
    const Case cases[] = {
        {"yes and no, no third", {0x1FF, 0x2FF, ANSWER_NONE}, {"MENU_YES", "MENU_NO"}, {0x1FF, 0x2FF}},
        {"any word with bits 8-19 set is no answer", {0x1FF, 0xFFF02, 0xFFFFF}, {"MENU_YES"}, {0x1FF}},
        {"retry before delete, both with the whole word", {0x4402, ANSWER_NONE, ANSWER_NONE},
         {"RETRY", "DELETE"}, {0x4402, 0x4402}},
        {"every kind of one word in order",
         {0x3FFFF, ANSWER_NONE, ANSWER_NONE},
         {"MENU_YES", "MENU_NO", "FORMAT", "SKIP_LOADING", "SKIP_SAVING", "RETRY", "MANAGE_CARD", "RETRY", "RETRY",
          "DELETE"},
         std::vector<int>(10, 0x3FFFF)},
        {"three words", {0x1000, 0x4000, 0x8000}, {"SKIP_LOADING", "RETRY", "MANAGE_CARD"}, {0x1000, 0x4000, 0x8000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eMenuItemGroup parent, question;
        configureQuestion(question, &parent, eStringW("Sure?"), ANSWER_SKIP_LOADING, c.answers[0], c.answers[1],
                          c.answers[2]);
        EXPECT_EQ(question.parent, &parent);
        EXPECT_EQ(question.backId, 1689);
        ASSERT_EQ(question.items.count, int(c.texts.size()) + 1);
        const eMenuItem& line = *question.items[0];
        EXPECT_EQ(narrow(line.text), "Sure?");
        EXPECT_EQ(line.id, int(ANSWER_SKIP_LOADING));
        EXPECT_FALSE(line.enabled);
        EXPECT_TRUE(line.multiLine);
        EXPECT_EQ(line.spacing, -32.0f);
        EXPECT_EQ(line.scale, 0.8f);
        EXPECT_EQ(line.page, nullptr);
        std::vector<std::string> texts;
        std::vector<int> ids;
        for (int i = 1; i < question.items.count; i++) {
            texts.push_back(narrow(question.items[i]->text));
            ids.push_back(question.items[i]->id);
            EXPECT_EQ(question.items[i]->scale, 0.7f);
            EXPECT_EQ(question.items[i]->page, nullptr);
            EXPECT_TRUE(question.items[i]->isSelectable());
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(Question, AnswersCarryTheHeldMarkWhileTheirButtonIsDown)
{
    eMenuItemGroup question;
    // B (logical button 2) on "no", A (0) on "yes", none on "retry".
    configureQuestion(question, nullptr, eStringW("?"), ANSWER_NO, 0x100, 0x202, 0x40FF);
    ASSERT_EQ(question.items.count, 4);
    eInputManager::_activePad = 0;
    struct Case {
        const char* name;
        unsigned short buttons;
        int ids[3];
    };
    const Case cases[] = {
        {"B held", eInputManager::buttonBit(2), {0x100, 0x100202, 0x40FF}},
        {"A held", eInputManager::buttonBit(0), {0x100100, 0x202, 0x40FF}},
        {"both held", u16(eInputManager::buttonBit(0) | eInputManager::buttonBit(2)), {0x100100, 0x100202, 0x40FF}},
        {"released: the marks go", 0, {0x100, 0x202, 0x40FF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eInputManager::Pad[0] = PADStatus{};
        eInputManager::Pad[0].button = c.buttons;
        readButtons(&question);
        EXPECT_EQ(question.items[0]->id, int(ANSWER_NO)) << "the question line is left alone";
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(question.items[i + 1]->id, c.ids[i]) << "answer " << i;
    }
    EXPECT_FALSE(checkButtonAnswers(&question, nullptr));
}

TEST_F(Question, AMissingAnswerTextIsFatal)
{
    EXPECT_EXIT(
        {
            theLang.table.pairs.empty();
            eMenuItemGroup question;
            addAnswer(question, ANSWER_FORMAT);
        },
        ::testing::ExitedWithCode(1), "tag <format> not found");
}

TEST_F(Question, ThePoolHandsOut127ItemsThenStops)
{
    EXPECT_EXIT(
        {
            _NumTempItems = 0;
            eMenuItemGroup question;
            // The line and two answers a question, 42 questions: 126; one
            // answer more is the 127th.
            for (int i = 0; i < 42; i++)
                configureQuestion(question, nullptr, eStringW("?"), ANSWER_NO, 0x1FF, 0x2FF, ANSWER_NONE);
            addAnswer(question, 0x1FF);
            std::fprintf(stderr, "%d items out\n", _NumTempItems);
            addAnswer(question, 0x1FF);
        },
        ::testing::ExitedWithCode(1), "127 items out.*Too many temp items. Increase MAX_TEMP_ITEMS \\(128\\)\\.");
}

namespace {

// A page that asks the question it is given and keeps the answers it gets.
class AskingPage : public eMenuItemGroup {
public:
    eMenuItemGroup* question = nullptr;
    std::vector<eQuestionAnswer> answers;
    eMenuItemGroup* getQuestion() override { return question; }
    void processAnswer(eQuestionAnswer answer) override
    {
        answers.push_back(answer);
        question = nullptr;
    }
};

// A question of the page shown by an open menu, driven one update a frame:
// "Sure?" (backing out answers skip loading), "yes" on A, "retry" and
// "delete" with B's word.
class QuestionInMenu : public Question {
protected:
    void SetUp() override
    {
        Question::SetUp();
        addCapitalTags();
        eInputManager::_activePad = 0;
        eInputManager::_IsUnplugged = false;
        menu = new eMenu(&listener, false, false);
        entry.set(eStringW("entry"), 0, nullptr);
        page.addItem(&entry);
        configureQuestion(question, &page, eStringW("Sure?"), ANSWER_SKIP_LOADING, 0x100, 0x4402, ANSWER_NONE);
        menu->setItemGroup(1, &page, false, false);
        frame();
        frame(eInputManager::buttonBit(8)); // Start opens the menu
        frame();
        page.question = &question;
        frame();
        listener.calls.clear();
    }
    void TearDown() override
    {
        eInputManager::_IsUnplugged = false;
        menu = nullptr;
        eSoundDevice::removeSmpls();
        Question::TearDown();
    }
    void frame(unsigned short buttons = 0) { menuFrame(*menu, buttons); }

    MenuEventLog listener;
    eRef<eMenu> menu;
    eMenuItem entry;
    AskingPage page;
    eMenuItemGroup question;
};

} // namespace

// The answer items' words go to the page without their button byte, and
// backing out (a pad pulled out counts as the menu buttons, which step back
// from a question) answers with the question's own id and reports the back
// id 1689.
TEST_F(QuestionInMenu, AnswersAndBackingOutGiveTheKindBitsOnly)
{
    ASSERT_EQ(menu->getCurrentPage(), &question);
    ASSERT_EQ(question.selection, 1) << "the cursor starts on the first answer";
    frame(eInputManager::buttonBit(13)); // down to "retry"
    frame();
    frame(eInputManager::buttonBit(0));
    frame();
    EXPECT_EQ(page.answers, std::vector<eQuestionAnswer>{0x4400});
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(menu->getCurrentPage(), &page);

    page.answers.clear();
    page.question = &question;
    frame();
    ASSERT_EQ(menu->getCurrentPage(), &question);
    eInputManager::_IsUnplugged = true;
    frame();
    eInputManager::_IsUnplugged = false;
    frame();
    EXPECT_EQ(page.answers, std::vector<eQuestionAnswer>{ANSWER_SKIP_LOADING});
    EXPECT_EQ(listener.calls, std::vector<int>{1689});
    EXPECT_EQ(menu->getCurrentPage(), &page);
    EXPECT_TRUE(menu->isActive());
}

TEST_F(QuestionInMenu, AClosedMenuTakesTheQuestionDownUnanswered)
{
    ASSERT_EQ(menu->getCurrentPage(), &question);
    menu->setActive(false);
    frame();
    EXPECT_EQ(menu->getCurrentPage(), &page);
    EXPECT_TRUE(page.answers.empty());
    EXPECT_EQ(menu->currentEntry->savedPage, nullptr);
}
