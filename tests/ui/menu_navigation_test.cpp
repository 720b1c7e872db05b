// The menu node driven by the pad, one update a frame: Start opens and
// closes it through the listener, up and down move among the entries the
// cursor may stop on, A chooses, B backs out with the page's back code or
// the choosing entry's, the cheat buttons keep the pad from navigating, and
// question pages answer the page below them.
#include "ui/menu.h"

#include "core/SRP.h"
#include "core/theLang.h"
#include "platform/pad_gcn.h"
#include "sound/SoundDevice.h"

#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr int kOpen = eMenuListener::MENU_ACTIVATED;
constexpr int kClose = eMenuListener::MENU_DEACTIVATED;

// Logical buttons.
constexpr int A = 0, B = 2, R = 4, L = 5, START = 8, UP = 10, DOWN = 13;

class RecordingListener : public eMenuListener {
public:
    std::vector<int> calls;
    int menuCallback(int code) override
    {
        calls.push_back(code);
        return 1;
    }
};

// A page that writes down what the menu asks of it.
class WatchedPage : public eMenuItemGroup {
public:
    std::vector<eQuestionAnswer> answers;
    eMenuItemGroup* question = nullptr;
    int enters = 0;
    void enter() override { enters++; }
    void processAnswer(eQuestionAnswer answer) override
    {
        answers.push_back(answer);
        question = nullptr;
    }
    eMenuItemGroup* getQuestion() override { return question; }
};

class MenuNavigation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The entries' texts as the menu's own tests give them: the tag in
        // capitals.
        for (const char* tag : {"ACCEPT", "NEXT_LEVEL", "REPLAY", "BACK_TO_HUB"}) {
            std::string lower(tag);
            for (char& c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            if (!theLang.hasTag(lower.c_str()))
                theLang.table.add(lower.c_str(), eStringW(tag));
        }
        eInputManager::_activePad = 0;
        eInputManager::_IsUnplugged = false;
        hold({});
        menu = new eMenu(&listener, false, false);
    }
    void TearDown() override
    {
        hold({});
        eInputManager::_activePad = -1;
        menu = nullptr;
        eSoundDevice::removeSmpls();
    }

    // Port 0 holds exactly these buttons, the stick at rest.
    static void hold(std::initializer_list<int> buttons)
    {
        PADStatus& pad = eInputManager::Pad[0];
        pad = PADStatus{};
        for (int b : buttons)
            pad.button |= eInputManager::buttonBit(b);
    }
    // One frame with these buttons held.
    void frame(std::initializer_list<int> buttons = {})
    {
        hold(buttons);
        eSRP world;
        menu->update(nullptr, 1.0f, 0.0f, &world, false);
    }
    // Pressed for a frame, then released for a frame.
    void press(std::initializer_list<int> buttons)
    {
        frame(buttons);
        frame();
    }
    // A new menu with page in entry 1 of its table, opened with Start.
    void openOn(eMenuItemGroup& page)
    {
        menu = new eMenu(&listener, false, false);
        menu->setItemGroup(1, &page, false, false);
        frame();
        press({START});
        listener.calls.clear();
    }
    eMenuItemGroup* current() const { return menu->getCurrentPage(); }

    RecordingListener listener;
    eRef<eMenu> menu;
};

// Items 0..n-1 of a page, each with its own id (100 + index).
struct Page {
    std::vector<eMenuItem> items;
    WatchedPage page;
    explicit Page(int n) : items(n)
    {
        for (int i = 0; i < n; i++) {
            items[i].id = 100 + i;
            page.addItem(&items[i]);
        }
    }
};

// A page with one entry and a question over it: the question's line (its id
// what backing out answers; never under the cursor), then one answer item
// per word.
struct AskingPage {
    eMenuItem line, entry;
    std::vector<eMenuItem> answers;
    WatchedPage question, page;
    AskingPage(int questionId, std::initializer_list<int> words) : answers(words.size())
    {
        line.set(eStringW("sure?"), questionId, nullptr);
        line.enabled = false;
        question.addItem(&line);
        size_t i = 0;
        for (int word : words) {
            answers[i].set(eStringW("answer"), word, nullptr);
            question.addItem(&answers[i++]);
        }
        question.parent = &page;
        question.backId = eMenuItemGroup::QUESTION_BACK_ID;
        entry.set(eStringW("entry"), 0, nullptr);
        page.addItem(&entry);
    }
};

} // namespace

TEST_F(MenuNavigation, StartOpensAndClosesAndAHeldStartDoesNotReopen)
{
    Page p(2);
    menu->setItemGroup(1, &p.page, false, false);
    frame();
    EXPECT_FALSE(menu->isActive());
    frame({START});
    EXPECT_TRUE(menu->isActive());
    EXPECT_EQ(current(), &p.page);
    frame({START}); // still held: nothing
    EXPECT_TRUE(menu->isActive());
    frame();
    frame({START});
    EXPECT_FALSE(menu->isActive());
    frame({START});
    frame({START});
    EXPECT_FALSE(menu->isActive()) << "a held Start must be released before it opens the menu again";
    EXPECT_EQ(listener.calls, (std::vector<int>{kOpen, kClose}));
}

TEST_F(MenuNavigation, CursorSkipsHiddenAndDisabledEntriesAndWraps)
{
    enum : char { S = 's', Hidden = 'h', Off = 'd' }; // selectable, hidden, disabled
    struct Case {
        const char* name;
        const char* kinds;
        std::vector<int> moves; // UP or DOWN, one push each
        std::vector<int> selections;
    };
    const Case cases[] = {
        {"down and up", "sss", {DOWN, DOWN, UP}, {1, 2, 1}},
        {"down wraps to the top", "sss", {DOWN, DOWN, DOWN}, {1, 2, 0}},
        {"up wraps to the bottom", "sss", {UP}, {2}},
        {"a hidden entry is skipped", "shs", {DOWN, UP}, {2, 0}},
        {"a disabled entry is skipped", "sds", {DOWN, DOWN}, {2, 0}},
        {"a title line is never chosen", "dss", {UP, UP, DOWN}, {2, 1, 2}},
        {"skips across the wrap", "sshd", {DOWN, DOWN}, {1, 0}},
        {"one selectable entry stays put", "dsh", {DOWN, UP}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page p(int(std::char_traits<char>::length(c.kinds)));
        for (size_t i = 0; i < p.items.size(); i++) {
            p.items[i].shown = c.kinds[i] != Hidden;
            p.items[i].enabled = c.kinds[i] != Off;
        }
        openOn(p.page);
        ASSERT_EQ(current(), &p.page);
        std::vector<int> seen;
        for (int move : c.moves) {
            press({move});
            seen.push_back(p.page.selection);
        }
        EXPECT_EQ(seen, c.selections);
    }
}

TEST_F(MenuNavigation, AHeldStickStepsOnceAPush)
{
    Page p(4);
    openOn(p.page);
    for (int i = 0; i < 5; i++)
        frame({DOWN});
    EXPECT_EQ(p.page.selection, 1);
    eInputManager::Pad[0].stickY = -56; // the main stick fully down
    eSRP world;
    menu->update(nullptr, 1.0f, 0.0f, &world, false);
    EXPECT_EQ(p.page.selection, 1) << "the button and the stick together are still one push";
    frame();
    frame({DOWN});
    EXPECT_EQ(p.page.selection, 2);
}

TEST_F(MenuNavigation, AChoosesAndBBacksOutWithItsCode)
{
    struct Case {
        const char* name;
        std::vector<int> presses; // after the cursor is put on "sub"
        std::vector<int> events;
        const char* page; // "main", "sub" or null: the menu is closed
        int mainSelection;
    };
    const Case cases[] = {
        {"A enters the page and reports the id", {A}, {10}, "sub", 1},
        {"B on the sub-page reports its back code", {A, B}, {10, 30}, "main", 1},
        {"Start on the sub-page backs out too", {A, START}, {10, 30}, "main", 1},
        {"an entry leading to the parent reports its own id", {A, DOWN, A}, {10, 21}, "main", 1},
        {"an entry keeping its page reports and stays", {A, A}, {10, 20}, "sub", 1},
        {"B on the root page closes", {B}, {kClose}, nullptr, 1},
        {"an entry without a page closes the menu", {UP, A}, {11, kClose}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // main: "quit" (id 11, no page), "sub" (id 10, opens sub). sub: a
        // title, "stay" (id 20, keeps sub), "back" (id 21, leads to main,
        // the parent); back code 30.
        eMenuItem title, open, quit, stay, up;
        WatchedPage mainPage, sub;
        quit.set(eStringW("quit"), 11, nullptr);
        open.set(eStringW("sub"), 10, &sub);
        title.enabled = false;
        stay.set(eStringW("stay"), 20, &sub);
        up.set(eStringW("back"), 21, &mainPage);
        mainPage.addItem(&quit);
        mainPage.addItem(&open);
        sub.addItem(&title);
        sub.addItem(&stay);
        sub.addItem(&up);
        sub.parent = &mainPage;
        sub.backId = 30;
        openOn(mainPage);
        press({DOWN});
        ASSERT_EQ(mainPage.selection, 1);
        for (int button : c.presses)
            press({button});
        EXPECT_EQ(listener.calls, c.events);
        EXPECT_EQ(menu->isActive(), c.page != nullptr);
        if (c.page) {
            EXPECT_EQ(current(), std::string(c.page) == "sub" ? &sub : &mainPage);
        }
        EXPECT_EQ(mainPage.selection, c.mainSelection) << "back lands on the entry that opened the page";
        menu = nullptr;
    }
}

TEST_F(MenuNavigation, CheatButtonsHeldTakeNoNavigation)
{
    eMenuItem first, second;
    WatchedPage mainPage, sub;
    first.set(eStringW("first"), 10, &sub);
    second.set(eStringW("second"), 11, &sub);
    mainPage.addItem(&first);
    mainPage.addItem(&second);
    eMenuItem inner;
    sub.addItem(&inner);
    sub.parent = &mainPage;
    sub.backId = 30;
    openOn(mainPage);

    for (int button : {A, B, DOWN, UP}) {
        SCOPED_TRACE(button);
        press({R, L, button});
        EXPECT_EQ(current(), &mainPage);
        EXPECT_EQ(mainPage.selection, 0);
        EXPECT_TRUE(menu->isActive());
    }
    EXPECT_TRUE(listener.calls.empty());
    press({R, DOWN}); // one of the two is not typing
    EXPECT_EQ(mainPage.selection, 1);
    press({L, A});
    EXPECT_EQ(current(), &sub);
}

TEST_F(MenuNavigation, AQuestionAnswersThePageBelowIt)
{
    // The question: its line (id 0x1000: what backing out answers), "yes"
    // on button A (word 0x100) and "no" (word 0x2FF: no button).
    AskingPage asking(0x1000, {0x100 | A, 0x2FF});
    WatchedPage& question = asking.question;
    WatchedPage& page = asking.page;
    openOn(page);

    struct Case {
        const char* name;
        std::vector<int> buttons;
        eQuestionAnswer answer;
        std::vector<int> events;
    };
    const Case cases[] = {
        {"A on the first answer", {A}, 0x100, {}},
        {"A on the second answer", {DOWN, A}, 0x200, {}},
        {"B and Start do nothing while a question is up", {B, START, A}, 0x100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page.answers.clear();
        listener.calls.clear();
        page.question = &question;
        frame();
        ASSERT_EQ(current(), &question);
        EXPECT_EQ(question.selection, 1);
        for (int b : c.buttons)
            press({b});
        EXPECT_EQ(page.answers, std::vector<eQuestionAnswer>{c.answer});
        EXPECT_EQ(current(), &page);
        EXPECT_TRUE(menu->isActive());
        EXPECT_EQ(listener.calls, c.events);
    }
}

namespace {

// A page whose exit, close request and movement a test sets.
class RulingPage : public WatchedPage {
public:
    bool exitAllowed = true;
    int preupdateResult = 0;
    bool exitEnabled() override { return exitAllowed; }
    int preupdate(float) override { return preupdateResult; }
};

// A listener that may say no to the menu's opening.
class VetoingListener : public RecordingListener {
public:
    int answer = 1;
    int menuCallback(int code) override
    {
        RecordingListener::menuCallback(code);
        return answer;
    }
};

} // namespace

// Opening asks the listener; the unplugged pad counts as the menu buttons
// pressed; the latch holds a Start that was down before; a page may forbid
// leaving it and may ask the menu to close.
TEST_F(MenuNavigation, OpensAndClosesAsTheListenerPadLatchAndPageAllow)
{
    enum Step { FREE, START_DOWN, UNPLUG, PLUG, B_DOWN };
    struct Case {
        const char* name;
        int answer;            // the listener's answer to the opening
        bool latch;            // the menu-button latch set before the first frame
        bool exitAllowed;      // the page's exitEnabled
        int preupdateResult;   // 1: the page asks to close
        std::vector<Step> steps;
        std::vector<bool> openAfter;
        std::vector<int> events;
    };
    const Case cases[] = {
        {"Start opens, Start again closes", 1, false, true, 0, {START_DOWN, FREE, START_DOWN},
         {true, true, false}, {kOpen, kClose}},
        {"the listener's veto keeps it shut", 0, false, true, 0, {START_DOWN, FREE, START_DOWN},
         {false, false, false}, {kOpen, kOpen}},
        {"an unplugged pad opens it and holds it", 1, false, true, 0, {UNPLUG, UNPLUG, PLUG, UNPLUG},
         {true, true, true, false}, {kOpen, kClose}},
        {"the latch ignores Start until it is released", 1, true, true, 0, {START_DOWN, START_DOWN, FREE, START_DOWN},
         {false, false, false, true}, {kOpen}},
        {"a page without exit stays on Start and B", 1, false, false, 0, {START_DOWN, FREE, START_DOWN, FREE, B_DOWN},
         {true, true, true, true, true}, {kOpen}},
        {"a page's close request closes it at the next update", 1, false, true, 1, {START_DOWN, FREE, FREE},
         {true, false, false}, {kOpen, kClose}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VetoingListener vetoing;
        vetoing.answer = c.answer;
        Page p(2);
        RulingPage page;
        for (eMenuItem& item : p.items)
            page.addItem(&item);
        page.exitAllowed = c.exitAllowed;
        page.preupdateResult = c.preupdateResult;
        menu = new eMenu(&vetoing, false, false);
        menu->setItemGroup(1, &page, false, false);
        frame();
        menu->menuButtonLatch = c.latch;
        std::vector<bool> open;
        testing::internal::CaptureStdout();
        for (Step s : c.steps) {
            if (s == UNPLUG || s == PLUG)
                eInputManager::_IsUnplugged = s == UNPLUG;
            frame(s == START_DOWN ? std::initializer_list<int>{START}
                                  : s == B_DOWN ? std::initializer_list<int>{B} : std::initializer_list<int>{});
            open.push_back(menu->isActive());
        }
        const std::string said = testing::internal::GetCapturedStdout();
        eInputManager::_IsUnplugged = false;
        EXPECT_EQ(open, c.openAfter);
        EXPECT_EQ(vetoing.calls, c.events);
        EXPECT_EQ(said.find("forceBreak") != std::string::npos, c.preupdateResult == 1) << said;
        menu = nullptr;
    }
}

// The move sample on each cursor step, the enter sample on entering a page
// and on a back step, the appear sample when the menu opens; closing plays
// nothing, and a cursor with nowhere to go is silent.
TEST_F(MenuNavigation, SoundsPlayWhereTheMenuActs)
{
    struct Case {
        const char* name;
        bool oneSelectable;
        std::vector<int> presses; // after the menu opened
        std::vector<std::string> played;
    };
    const Case cases[] = {
        {"opening", false, {}, {"mnu_app.wav"}},
        {"a cursor step", false, {DOWN}, {"mnu_app.wav", "mnu_move.wav"}},
        {"nowhere to go", true, {DOWN, UP}, {"mnu_app.wav"}},
        {"into a page and back", false, {A, B}, {"mnu_app.wav", "mnu_entr.wav", "mnu_entr.wav"}},
        {"closing", false, {START}, {"mnu_app.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eMenuItem open, other, inner;
        WatchedPage mainPage, sub;
        open.set(eStringW("sub"), 10, &sub);
        other.enabled = !c.oneSelectable;
        mainPage.addItem(&open);
        mainPage.addItem(&other);
        sub.addItem(&inner);
        sub.parent = &mainPage;
        menu = new eMenu(&listener, false, false);
        const char* const names[4] = {"mnu_move.wav", "mnu_entr.wav", "mnu_app.wav", "mnu_cheat.wav"};
        for (int i = 0; i < 4; i++)
            menu->samples[i] = createSmpl(names[i], false, false);
        menu->setItemGroup(1, &mainPage, false, false);
        frame();
        soundCalls.clear();
        press({START});
        for (int b : c.presses)
            press({b});
        std::vector<std::string> played;
        for (const eSoundCall& call : soundCalls)
            if (call.kind == eSoundCall::PLAY) {
                played.push_back(*call.sample);
                EXPECT_EQ(call.emitter, menu->getSoundEmitter());
            }
        EXPECT_EQ(played, c.played);
        menu = nullptr;
    }
}

// Backing out of a sub-page puts the parent's cursor on the entry that
// opened it; when none did, on the first entry if it is selectable, else on
// the last selectable one.
TEST_F(MenuNavigation, BackLandsOnTheOpenerElseFirstElseLastSelectable)
{
    struct Case {
        const char* name;
        int opener;        // index of the parent's entry leading to sub; -1 none
        bool firstEnabled; // the parent's first entry
        int landing;
    };
    const Case cases[] = {
        {"on the opener", 2, true, 2},
        {"no opener: the first entry", -1, true, 0},
        {"no opener, first not selectable: the last selectable", -1, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page parent(4);
        parent.items[0].enabled = c.firstEnabled;
        parent.items[3].shown = false;
        WatchedPage sub;
        eMenuItem inner;
        sub.addItem(&inner);
        sub.parent = &parent.page;
        if (c.opener >= 0)
            parent.items[size_t(c.opener)].page = &sub;
        openOn(parent.page);
        // A sub-page shown without an opener is the root of another entry.
        menu->pages[1].current = &sub;
        parent.page.selection = 1;
        press({B});
        EXPECT_EQ(current(), &parent.page);
        EXPECT_EQ(parent.page.selection, c.landing);
        EXPECT_EQ(parent.page.enters, 1);
        menu = nullptr;
    }
}

// Backing out of a question (the unplugged pad counts as the menu buttons,
// which step back) answers with the question's own id masked with 0xFFF00
// and reports the question's back id; a question left on a menu that closed
// is taken down at the next update.
TEST_F(MenuNavigation, QuestionBackOutAndDiscard)
{
    AskingPage asking(0x1000 | 0xFF, {0x4000 | 0xFF});
    WatchedPage& question = asking.question;
    WatchedPage& page = asking.page;
    openOn(page);

    testing::internal::CaptureStdout();
    page.question = &question;
    frame();
    ASSERT_EQ(current(), &question);
    eInputManager::_IsUnplugged = true;
    frame();
    eInputManager::_IsUnplugged = false;
    EXPECT_EQ(page.answers, std::vector<eQuestionAnswer>{0x1000});
    EXPECT_EQ(listener.calls, std::vector<int>{eMenuItemGroup::QUESTION_BACK_ID});
    EXPECT_EQ(current(), &page);
    EXPECT_TRUE(menu->isActive());

    page.question = &question;
    frame();
    ASSERT_EQ(current(), &question);
    menu->setActive(false);
    page.question = nullptr;
    frame();
    EXPECT_EQ(current(), &page) << "taken down while the menu is shut";
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "ATTACHING question\neMenuContext::discardQuestion()\n"
                    "ATTACHING question\neMenuContext::discardQuestion()\n");
}

// When a question is put up, its answers read their buttons: an answer on a
// button held at that moment is marked, the others are not.
TEST_F(MenuNavigation, AttachingAQuestionReadsItsAnswerButtons)
{
    AskingPage asking(0x200 | 0xFF, {0x200 | B, 0x100 | A});
    const eMenuItem& onB = asking.answers[0];
    const eMenuItem& onA = asking.answers[1];
    openOn(asking.page);
    asking.page.question = &asking.question;
    testing::internal::CaptureStdout();
    frame({B});
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(current(), &asking.question);
    EXPECT_EQ(unsigned(onB.id), 0x200u | B | 0x100000u);
    EXPECT_EQ(unsigned(onA.id), 0x100u | A);
}
