/*
 * Builds question pages out of ordinary menu items taken from a fixed pool, and tracks the buttons
 * tied to their answers. configureQuestion puts the text in first and then appends answers through
 * addAnswer; readButtons relies on that order when it skips item 0. The pages are given pointers
 * into the pool, so a slot that has been handed out must not be reused while its page lives.
 */
#include "ui/question.h"

#include "core/Logf.h"
#include "core/theLang.h"
#include "platform/pad_gcn.h"

eMenuItem _TempItems[MAX_TEMP_ITEMS];
int _NumTempItems = 0;

namespace {

// The next pool item; the last slot stays unused, as the pool always kept
// one back.
eMenuItem& takeTempItem()
{
    if (_NumTempItems >= MAX_TEMP_ITEMS - 1)
        errorf("Too many temp items. Increase MAX_TEMP_ITEMS (%i).", MAX_TEMP_ITEMS);
    return _TempItems[_NumTempItems++];
}

// The kinds in the order their answers are listed: delete comes last.
struct AnswerKind {
    eQuestionAnswer bit;
    const char* tag;
};
constexpr AnswerKind kAnswerKinds[] = {
    {ANSWER_YES, "menu_yes"},       {ANSWER_NO, "menu_no"},
    {ANSWER_FORMAT, "format"},      {ANSWER_SKIP_LOADING, "skip_loading"},
    {ANSWER_SKIP_SAVING, "skip_saving"}, {ANSWER_RETRY, "retry"},
    {ANSWER_MANAGE_CARD, "manage_card"}, {ANSWER_RETRY_2, "retry"},
    {ANSWER_RETRY_3, "retry"},      {ANSWER_DELETE, "delete"},
};

} // namespace

void configureQuestion(eMenuItemGroup& question, eMenuItemGroup* parent, const eStringW& text,
                       eQuestionAnswer questionId, eQuestionAnswer answer1, eQuestionAnswer answer2,
                       eQuestionAnswer answer3)
{
    eMenuItem& line = takeTempItem();
    line.set(text, int(questionId), nullptr);
    line.enabled = false;
    line.spacing = -32.0f;
    line.multiLine = true;
    line.scale = 0.8f;
    question.addItem(&line);
    question.parent = parent;
    question.backId = eMenuItemGroup::QUESTION_BACK_ID;
    // answer1 is added without the isNoAnswer test, so it has to name a real kind: ANSWER_NONE
    // here would list all ten.
    addAnswer(question, answer1);
    if (!isNoAnswer(answer2))
        addAnswer(question, answer2);
    if (!isNoAnswer(answer3))
        addAnswer(question, answer3);
}

void addAnswer(eMenuItemGroup& question, eQuestionAnswer answer)
{
    for (const AnswerKind& kind : kAnswerKinds) {
        // Each item carries the whole word, so 0x300 lists yes and no under the same id.
        if (!(answer & kind.bit))
            continue;
        eMenuItem& item = takeTempItem();
        item.set(theLang.convert(kind.tag), int(answer), nullptr);
        item.scale = 0.7f;
        question.addItem(&item);
    }
}

void readButtons(eMenuItemGroup* question)
{
    for (int i = 1; i < question->items.count; i++) {
        eMenuItem* item = question->items[i];
        const eQuestionAnswer word = eQuestionAnswer(item->id);
        // A low byte of 0xFF means no button, so 0x1FF is never marked, while 0x105 becomes
        // 0x100105 as long as button 5 is down.
        const eQuestionAnswer button = word & ANSWER_NO_BUTTON;
        const bool held = button != ANSWER_NO_BUTTON && eInputManager::isDown(int(button));
        item->id = int(held ? word | ANSWER_BUTTON_HELD : word & ~eQuestionAnswer(ANSWER_BUTTON_HELD));
    }
}

bool checkButtonAnswers(eMenuItemGroup*, eMenuItemGroup*)
{
    return false;
}
