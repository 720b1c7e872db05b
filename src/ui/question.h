// Question pages: plain menu pages whose item 0 is the question and whose
// other items are the answers. A page offers one through getQuestion; the
// menu shows it in the page's place, and the answer chosen (or the
// question's own id when backed out of) goes to the page's processAnswer,
// masked with 0xFFF00.
//
// The items of every question come from one pool that is filled when the
// pages are built and never given back; running out of it is fatal.
#pragma once

#include "core/StringW.h"
#include "ui/menuItems.h"

// Answer kinds of an eQuestionAnswer (bits 8-17), each with its text's
// language tag; the three retry kinds mean different retries to the pages.
enum : eQuestionAnswer {
    ANSWER_YES = 0x100,          // "menu_yes"
    ANSWER_NO = 0x200,           // "menu_no"
    ANSWER_DELETE = 0x400,       // "delete"
    ANSWER_FORMAT = 0x800,       // "format"
    ANSWER_SKIP_LOADING = 0x1000, // "skip_loading"
    ANSWER_SKIP_SAVING = 0x2000, // "skip_saving"
    ANSWER_RETRY = 0x4000,       // "retry"
    ANSWER_MANAGE_CARD = 0x8000, // "manage_card"
    ANSWER_RETRY_2 = 0x10000,    // "retry"
    ANSWER_RETRY_3 = 0x20000,    // "retry"
    // The low byte of an answer without a button.
    ANSWER_NO_BUTTON = 0xFF,
    // Set on an answer item's id while its button is held.
    ANSWER_BUTTON_HELD = 0x100000,
    // What the menu passes on: the kind bits (and the two above them).
    ANSWER_MASK = 0xFFF00,
    // An answer word meaning "no answer": its bits 8-19 are all set.
    ANSWER_NONE = 0xFFFFF,
};

// The pool of question items: MAX_TEMP_ITEMS items with their defaults,
// _NumTempItems of them handed out so far.
constexpr int MAX_TEMP_ITEMS = 128;
extern eMenuItem _TempItems[MAX_TEMP_ITEMS];
extern int _NumTempItems;

// Whether an answer word means "no answer" (bits 8-19 all set).
constexpr bool isNoAnswer(eQuestionAnswer answer)
{
    return (answer & ANSWER_MASK) == ANSWER_MASK;
}

// Fills an empty page as a question of parent: item 0 the text (id
// questionId, never under the cursor, multi-line, 32 units of room after it,
// scale 0.8), then the answers of answer1 and of answer2 and answer3 unless
// they mean no answer. Its back id is 1689. questionId is the answer that
// backing out gives (one of the kind bits).
void configureQuestion(eMenuItemGroup& question, eMenuItemGroup* parent, const eStringW& text,
                       eQuestionAnswer questionId, eQuestionAnswer answer1, eQuestionAnswer answer2,
                       eQuestionAnswer answer3);
// One item (scale 0.7, id the whole word) for each kind bit set in answer,
// in the order yes, no, format, skip loading, skip saving, retry, manage
// card, the two other retries, delete last. A missing language tag is fatal.
void addAnswer(eMenuItemGroup& question, eQuestionAnswer answer);
// Marks each answer item whose low id byte names a logical button with
// ANSWER_BUTTON_HELD while that button is down, and clears the mark on the
// others. The menu calls it when it shows the question.
void readButtons(eMenuItemGroup* question);
// Always false: answers are chosen with the cursor and accept only.
bool checkButtonAnswers(eMenuItemGroup* question, eMenuItemGroup* page);
