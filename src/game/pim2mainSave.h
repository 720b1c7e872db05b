// The save and load pages: six slots of the save file on the memory card in
// slot A, listed, loaded from and saved to.
#pragma once

#include "game/pim2mainPages.h"
#include "ui/question.h"

// The load (save false) or save page: six slots of the save file on the card
// in slot A. Entering checks the card and reads its slot table; choosing a
// slot saves the game into it or loads the game from it, with the card's
// message texts on screen meanwhile and after a failure.
class eSaveMenuGroup : public eBootMenu {
public:
    enum PageState : int {
        IDLE = 0,
        CHOOSE = 3,
        ASK = 4,
        EXEC = 5,
        EXEC_WAIT = 6,
        EXEC_RUN = 8,
        ASK_FORMAT = 9,
        FORMAT_WAIT = 10,
        FORMAT_RUN = 13,
        INFO = 14,
        INFO_START = 15,
        INFO_FAILED = 16,
        ASK_CARD_DAMAGED = 17,
        ASK_SAVE_FAILED = 18,
    };
    static constexpr int SLOTS = 6;
    // Scene units (1/30 s) an information text without wait stays up.
    static constexpr float INFO_TIME = 30.0f;
    // Slot names (up to 33 characters, empty for an empty slot) and data
    // lengths, shared by both pages.
    static char _SlotsNames[SLOTS][34];
    static int _SlotsLengths[SLOTS];
    // A slot's name: slot, last level (99 for none), progress in percent,
    // the three item totals and the play time in minutes.
    static constexpr const char* kSlotNameFormat = "%d_%02d_%03d_%04d_%03d_%03d_%05d";

    int state = IDLE;
    eMenuItem* slotItems = nullptr; // the six slot items, in slot order
    bool save = false;
    int chosenSlot = 0;
    float infoTimer = 0.0f;
    eMenuListener* loadListener = nullptr; // the listener last passed to enterItem
    eStringW infoText;
    bool refresh = true;
    bool askByQuestion = false;
    bool saved = false;
    bool checkPending = false;
    bool formatAskedAtRefresh = false;
    eMenuItemGroup overwriteQuestion, loadQuestion, writeDamagedQuestion, saveFailedQuestion;

    explicit eSaveMenuGroup(bool saving = false) : save(saving) { roomCheck = saving; }

    // Accept on the page: ENTER_HANDLED, ENTER_NEW_PAGE with *current set to
    // the main page, 0, or what the cancel item does.
    int enterItem(eMenuItemGroup** current, eMenuListener* listener) override;
    void setDefaultItem() override;
    // One frame of the page, dt in scene units; 1 when the menu closes.
    int update(float dt) override;
    // The page becomes the menu's current page: the card is checked anew.
    void enter() override;
    void leave() override {}
    void backToChosen() override;
    // The page's text while it has one, else the slot list with the chosen
    // slot's details under it.
    void draw(eDrawContext* dc, eFont* font, float pulse) override;
    bool canLeaveMenu() override { return state == IDLE || state == CHOOSE; }
    // No accept while the card is checked or the format question is up.
    bool getAccept() override;
    bool exitEnabled() override { return true; }
    bool isMovementEnabled() override;
    bool askNextForMovementEnabled() override { return false; }
    void processAnswer(eQuestionAnswer answer) override;
    eMenuItemGroup* getQuestion() override;
    eStringW getNoCardMessage() override;
    // The card questions for loading or saving as the page does, then the
    // page's own; the flag is not used.
    void setupQuestions(bool load) override;
    eStringW getNoRoomMessage() override;
    // Starts the card check: its text shows for CHECK_TIME, then the slots
    // are read again. A failure text stays up: the check waits for accept.
    void enterCheckMode() override;

    virtual void dumpSlots() const;
    // Reads the names and lengths of the six slots from the card's table.
    virtual void refreshSlots();
    // The slot item's text and whether it can be chosen, from the slot's name.
    virtual void updateSlot(int slot, bool used);
    // Reads the slot into the level list and applies the options it keeps;
    // false (with the failure shown) when the card or the record refuses,
    // and then nothing changed.
    virtual bool loadGame(int slot);
    // Writes the level list into the slot over its old save: the card's 0
    // (done), 1 (an input/output error) or 2 (any other failure); a failed
    // write leaves the old save on the card.
    virtual int saveGame(int slot);

    // The text the page shows instead of its list; empty when the list shows.
    eStringW getMessage();
    // The text up with the state it leads to (a failure waits for accept,
    // any other text goes after INFO_TIME, or stays with wait).
    void showInfo(const eStringW& text, bool wait);
    // The slot name of the level list's progress for that slot.
    static void slotName(int slot, char* out, int size);
    // The progress in percent the slot name carries.
    static int computeProgress();
    // The seven values of a slot name; false when it does not parse.
    static bool parseSlotName(const char* name, int values[7]);
    // The fields of a slot name read in order into values, up to the first
    // that does not read; how many were read.
    static int readSlotFields(const char* name, int values[7]);
    // The options a loaded save keeps (persistent values 20 to 25), each
    // within its range: vibration on or off, volumes 0 to 1 (a value that
    // is not a number keeps the current one), the picture offsets within
    // what the screen-position page can set.
    static void applySavedOptions();

private:
    // Under the list: the head-up display's medal, crystal, star and clock
    // icons with the selected slot's three totals and play time.
    void drawDetails(eDrawContext* dc, eFont* font, const int values[7]);
};
