// menudemo DISC OUT: drives the menu pages of the sample disc headless
// through the game's own start-up and frame loop, starting on the square (the
// hub, level 2), and writes what it sees: each listener call (the game
// shell's menuCallback) printed with its frame, the menu's own lines as it
// prints them ("ATTACHING question", "eMenuContext::discardQuestion()"), and
// at the steps below the frame as OUT/<frame>_<what>.png.
//
// The steps, on pad presses and two requests of the square's panel actor,
// each at a fixed frame of the demo:
//   Start opens the pause menu ("pause") and closes it again; opened again,
//   down twice to "quit game", A enters its page ("quit_page"), A on its
//   answer "no" returns to the pause menu; down to "options", A enters the
//   options ("options"), B backs out onto "options" ("back_on_options");
//   Start closes the menu.
//   The pause menu's root page is then a demonstration page whose one entry
//   asks a question from the question pool ("quit the game?", yes and no,
//   backing out meaning no): Start opens it, A asks ("question"), down to no
//   and A answers; the shell's page comes back.
//   The hub's level panel opens ("panel"), the stick moves the selection
//   down ("panel_moving" mid-glide, "panel_moved" settled), Start leaves it.
//   The level ends on its statistics page ("statistics").
#include "core/messages.h"
#include "core/theLang.h"
#include "demoRun.h"
#include "game/pim2main.h"
#include "host/host.h"
#include "pad/pad.h"
#include "ui/menu.h"
#include "ui/question.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::filesystem::path outDir;
int frame = 0;

// Writes the frame just presented as OUT/<frame>_<what>.png.
void snapshot(const char* what)
{
    const std::string name = writeFramePicture(outDir, frame, what);
    if (!name.empty())
        std::printf("menudemo: frame %d: picture %s\n", frame, name.c_str());
}

// A root page with one entry that asks a question from the pool; the answer
// (or backing out, which means no) is printed and the question goes away.
class QuestionDemoPage : public eMenuItemGroup {
public:
    void build()
    {
        if (built)
            return;
        built = true;
        askItem.set(theLang.convert("abandon"), 0, nullptr);
        addItem(&askItem);
        configureQuestion(question, this, theLang.convert("are_you_sure_abandon"), ANSWER_NO,
                          ANSWER_YES | ANSWER_NO_BUTTON, ANSWER_NO | ANSWER_NO_BUTTON, ANSWER_NONE);
    }
    int enterItem(eMenuItemGroup**, eMenuListener*) override
    {
        asked = true;
        return ENTER_HANDLED;
    }
    eMenuItemGroup* getQuestion() override { return asked ? &question : nullptr; }
    void processAnswer(eQuestionAnswer answer) override
    {
        std::printf("menudemo: frame %d: answer 0x%X\n", frame, answer);
        asked = false;
    }

    eMenuItem askItem;
    eMenuItemGroup question;
    bool built = false, asked = false;
};

// The application, started on the square, telling each listener call.
class MenuDemoGamelet : public ePim2Gamelet {
public:
    bool init() override
    {
        const bool ok = ePim2Gamelet::init();
        _startLevel = 2; // the square
        return ok;
    }
    int menuCallback(int code) override
    {
        const unsigned c = unsigned(code);
        if (c == 0xFFF10000u)
            std::printf("menudemo: frame %d: listener: menu opens (0xFFF10000)\n", frame);
        else if (c == 0xFFF20000u)
            std::printf("menudemo: frame %d: listener: menu closes (0xFFF20000)\n", frame);
        else
            std::printf("menudemo: frame %d: listener: %d (0x%X)\n", frame, code, c);
        return ePim2Gamelet::menuCallback(code);
    }
};

eApplication* makeDemo()
{
    registerGameClasses();
    ePim2Gamelet::_BootShown = true;
    return new MenuDemoGamelet;
}

// The presses, at the demo's frames: each is a pad script of its own, loaded
// at that frame, which presses the button on the next frame shown and
// releases it four later.
const struct {
    int frame;
    const char* button;
} kPresses[] = {
    {100, "START"},
    {160, "START"},
    {200, "START"},
    {230, "DOWN"},
    {250, "DOWN"},
    {270, "A"},
    {320, "A"},
    {350, "DOWN"},
    {370, "A"},
    {420, "B"},
    {460, "START"},
    {510, "START"},
    {530, "A"},
    {590, "DOWN"},
    {610, "A"},
    {640, "START"},
    {760, "DOWN"},
    {840, "START"},
};

const struct {
    int frame;
    const char* what;
} kPictures[] = {
    {130, "pause"},  {310, "quit_page"},     {410, "options"}, {450, "back_on_options"},
    {570, "question"},      {740, "panel"},  {765, "panel_moving"},  {810, "panel_moved"},
    {950, "statistics"},
};
constexpr int kFrames = 960;

// Loads a pad script pressing button on the next frame shown and releasing
// it four frames later; with none, one that presses nothing.
void press(const char* button)
{
    const unsigned next = hostFrameNumber() + 1;
    char script[96];
    if (button)
        std::snprintf(script, sizeof script, "%u 0 press %s\n%u 0 release %s\n", next, button, next + 4, button);
    else
        std::snprintf(script, sizeof script, "%u 0 release A\n", next);
    std::string message;
    if (!PADHostLoadScript(script, message)) {
        std::fprintf(stderr, "menudemo: %s\n", message.c_str());
        std::exit(1);
    }
}

void sendToApplication(eApplication* app, eMsg& msg)
{
    app->vhandler(&msg);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: menudemo DISC OUT\n");
        return 1;
    }
    outDir = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "menudemo: cannot make %s\n", argv[2]);
        return 1;
    }
    // A connected pad with nothing pressed (without a script the pad counts
    // as unplugged, which opens the menu).
    press(nullptr);
    eApplication* app = startDemo({"menudemo", "--disc", argv[1]}, &makeDemo);
    auto* demo = static_cast<MenuDemoGamelet*>(app);
    QuestionDemoPage questionPage;
    for (frame = 1; frame <= kFrames; ++frame) {
        // The demonstration page stands in for the pause menu's root page
        // from frame 490 to 660.
        if ((frame == 490 || frame == 660) && demo->_menu) {
            questionPage.build();
            eMenuItemGroup* root = frame == 490 ? static_cast<eMenuItemGroup*>(&questionPage) : &demo->_mainMenu;
            demo->_menu->setItemGroup(1, root, false, false);
            std::printf("menudemo: frame %d: the pause menu's root page is %s\n", frame,
                        frame == 490 ? "the question demonstration" : "the shell's again");
        }
        // What the square's panel actor asks for.
        if (frame == 680) {
            eIntMsg show("showLevelPanel", 1);
            sendToApplication(app, show);
        }
        if (frame == 880) {
            eIntMsg show("showLevelStatistic", 0);
            sendToApplication(app, show);
        }
        for (const auto& p : kPresses)
            if (p.frame == frame)
                press(p.button);
        runFrame(app);
        for (const auto& p : kPictures)
            if (p.frame == frame)
                snapshot(p.what);
    }
    std::printf("menudemo: %d frames played; pictures in %s\n", kFrames, argv[2]);
    hostExit(0);
}
