// menudemo DISC OUT [FRAMES]: drives the menu pages of the sample disc headless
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
//
// Then the save and load pages, the screen position and the pad's takeover,
// on a card file of its own in slot A (OUT/slotA.card, made anew), the square
// loaded again (frames from 1000 on; the card's steps each inject their
// fault just before):
//   Start, A on "save game": the card is checked ("save_checking"), the slots
//   listed ("save_slots"); A saves to slot 0 ("save_success").
//   Again into slot 0: the overwrite question ("overwrite_question"), yes.
//   Again with the card's next host write failing: the card damaged question
//   after the write ("card_damaged_question"); retry saves.
//   Again with the card pulled at the write: the save failed question
//   ("save_failed_question"); skip closes the menu.
//   Slot A emptied, then the save page: after the check the no-card question
//   ("no_card_question"); the card put back: the check again, then the slots
//   ("card_back"); Start backs out twice.
//   The screen-position page as the pause menu's root: entered (its offset
//   backed up), three steps right and one down ("screen_position"),
//   cancelled (the offset restored).
//   The pad unplugged: the no-pad page takes the menu over ("no_pad"); it is
//   plugged in again.
//   Level 1 loaded: Start, down to "load game", A: after the check the slots
//   ("load_slots"); A on slot 0 asks ("load_question"); yes loads it and the
//   shell loads the level it was saved in.
//   Level 1 loaded again: Start, A on "new game": the card is checked
//   ("new_game_check"), the page tells the shell the card is ready, then
//   starts the new game.
//
// FRAMES (default and at most 3800, the whole demo) ends it sooner: 960 play
// the first half.
#include "core/messages.h"
#include "core/theLang.h"
#include "demoRun.h"
#include "game/pim2main.h"
#include "host/host.h"
#include "card/card.h"
#include "pad/pad.h"
#include "platform/pad_gcn.h"
#include "ui/menu.h"
#include "ui/question.h"

#include <algorithm>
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

// The second half's steps: a press, a picture or an action, at its frame.
enum StepKind { PRESS, PICTURE, ACTION };
enum Action {
    NEW_CARD,       // a new card file in slot A
    LOAD_SQUARE,    // the shell loads level 2
    LOAD_LEVEL_1,   // the shell loads level 1
    FAIL_WRITE,     // the card's next host write fails (an input/output error)
    PULL_AT_WRITE,  // the card's next write answers "no card"
    EMPTY_SLOT,     // slot A emptied
    CARD_BACK,      // the card file back in slot A
    SCREEN_ENTER,   // the screen-position page becomes the root, entered
    SCREEN_CANCEL,  // the screen-position page cancelled, the root restored
    UNPLUG,         // the pad unplugged
    PLUG,           // the pad plugged in again
};
struct Step {
    int frame;
    StepKind kind;
    const char* what; // the button or the picture's name
    Action action;
};
const Step kCardSteps[] = {
    {970, ACTION, nullptr, NEW_CARD},
    {975, ACTION, nullptr, LOAD_SQUARE},
    // A save into an empty slot (a frame is half a scene unit: the check
    // takes 180 frames, the success text 60).
    {1000, PRESS, "START", {}},
    {1030, PRESS, "A", {}},
    {1100, PICTURE, "save_checking", {}},
    {1230, PICTURE, "save_slots", {}},
    {1240, PRESS, "A", {}},
    {1260, PICTURE, "save_success", {}},
    // The same slot again: overwrite.
    {1340, PRESS, "START", {}},
    {1370, PRESS, "A", {}},
    {1570, PRESS, "A", {}},
    {1590, PICTURE, "overwrite_question", {}},
    {1600, PRESS, "A", {}},
    // A write that fails once: the card damaged question, retry.
    {1700, ACTION, nullptr, FAIL_WRITE},
    {1710, PRESS, "START", {}},
    {1740, PRESS, "A", {}},
    {1940, PRESS, "A", {}},
    {1960, PRESS, "A", {}},
    {1980, PICTURE, "card_damaged_question", {}},
    {1990, PRESS, "A", {}},
    // The card pulled at the write: the save failed question, skip.
    {2090, ACTION, nullptr, PULL_AT_WRITE},
    {2100, PRESS, "START", {}},
    {2130, PRESS, "A", {}},
    {2330, PRESS, "A", {}},
    {2350, PRESS, "A", {}},
    {2370, PICTURE, "save_failed_question", {}},
    {2380, PRESS, "DOWN", {}},
    {2400, PRESS, "A", {}},
    // No card, then the card back.
    {2440, ACTION, nullptr, EMPTY_SLOT},
    {2450, PRESS, "START", {}},
    {2480, PRESS, "A", {}},
    {2680, PICTURE, "no_card_question", {}},
    {2690, ACTION, nullptr, CARD_BACK},
    {2890, PICTURE, "card_back", {}},
    {2900, PRESS, "START", {}},
    {2920, PRESS, "START", {}},
    // The screen position.
    {2960, ACTION, nullptr, SCREEN_ENTER},
    {2970, PRESS, "START", {}},
    {2990, PRESS, "RIGHT", {}},
    {3000, PRESS, "RIGHT", {}},
    {3010, PRESS, "RIGHT", {}},
    {3020, PRESS, "DOWN", {}},
    {3030, PICTURE, "screen_position", {}},
    {3040, ACTION, nullptr, SCREEN_CANCEL},
    // The pad's takeover.
    {3070, ACTION, nullptr, UNPLUG},
    {3090, PICTURE, "no_pad", {}},
    {3100, ACTION, nullptr, PLUG},
    // The load page on level 1.
    {3150, ACTION, nullptr, LOAD_LEVEL_1},
    {3190, PRESS, "START", {}},
    {3220, PRESS, "DOWN", {}},
    {3240, PRESS, "A", {}},
    {3440, PICTURE, "load_slots", {}},
    {3450, PRESS, "A", {}},
    {3465, PICTURE, "load_question", {}},
    {3470, PRESS, "A", {}},
    // A new game from level 1's menu: the card check, then the game starts.
    {3520, ACTION, nullptr, LOAD_LEVEL_1},
    {3560, PRESS, "START", {}},
    {3590, PRESS, "A", {}},
    {3600, PICTURE, "new_game_check", {}},
};
constexpr int kCardFrames = 3800;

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

const char* const kActionNames[] = {
    "a new card in slot A", "the square loaded again", "level 1 loaded", "the next host write fails",
    "the card pulled at the next write", "slot A emptied", "the card back in slot A",
    "the screen-position page entered", "the screen-position page cancelled", "the pad unplugged",
    "the pad plugged in",
};

void act(MenuDemoGamelet& demo, Action action)
{
    std::printf("menudemo: frame %d: %s\n", frame, kActionNames[action]);
    const std::string card = (outDir / "slotA.card").string();
    switch (action) {
    case NEW_CARD:
        std::filesystem::remove(card);
        CARDHostSetFile(card);
        break;
    case LOAD_SQUARE:
        demo._menuRequest = 2;
        break;
    case LOAD_LEVEL_1:
        demo._menuRequest = 1;
        break;
    case FAIL_WRITE:
        CARDHostFailWrite(CARD_HOST_WRITE_DATA, 1);
        break;
    case PULL_AT_WRITE:
        CARDHostInject(CARD_HOST_WRITE, CARD_RESULT_NOCARD, 1);
        break;
    case EMPTY_SLOT:
        CARDHostReset();
        break;
    case CARD_BACK:
        CARDHostSetFile(card);
        break;
    case SCREEN_ENTER:
        if (demo._menu)
            demo._menu->setItemGroup(1, &demo._screenPosMenu, false, false);
        demo._screenPosMenu.backupValue();
        break;
    case SCREEN_CANCEL:
        demo._screenPosMenu.restoreBackupValue();
        if (demo._menu) {
            demo._menu->setActive(false);
            demo._menu->setItemGroup(1, &demo._mainMenu, false, false);
        }
        break;
    // The input manager does not report a pad pulled out: the flag the
    // no-pad page reads is set as it would.
    case UNPLUG:
        PADHostReset();
        eInputManager::_IsUnplugged = true;
        break;
    case PLUG:
        press(nullptr);
        eInputManager::_IsUnplugged = false;
        break;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: menudemo DISC OUT [FRAMES]\n");
        return 1;
    }
    char* end = nullptr;
    const long last = argc == 4 ? std::strtol(argv[3], &end, 10) : kCardFrames;
    if (last <= 0 || last > kCardFrames || (end && *end)) {
        std::fprintf(stderr, "menudemo: FRAMES must be a positive number up to %d\n", kCardFrames);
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
    for (frame = 1; frame <= std::min<long>(kFrames, last); ++frame) {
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
    for (; frame <= last; ++frame) {
        for (const Step& step : kCardSteps)
            if (step.frame == frame && step.kind == ACTION)
                act(*demo, step.action);
            else if (step.frame == frame && step.kind == PRESS)
                press(step.what);
        runFrame(app);
        for (const Step& step : kCardSteps)
            if (step.frame == frame && step.kind == PICTURE)
                snapshot(step.what);
    }
    std::printf("menudemo: %ld frames played; pictures in %s\n", last, argv[2]);
    hostExit(0);
}
