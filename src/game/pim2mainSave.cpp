// The save and load pages: the card check on entering, the slot list read
// from the card's slot table, the confirmation and card questions, the load
// or save of the chosen slot with the card's message texts on screen
// meanwhile and after a failure, and the chosen slot's details under the
// list.
#include "game/pim2mainSave.h"

#include "core/CallLog.h"
#include "core/theLang.h"
#include "effects/FSOp.h"
#include "game/LevelList.h"
#include "game/mcGCN.h"
#include "render/DrawContext.h"
#include "ui/UI.h"
#include "ui/fonts.h"
#include "ui/menu.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The lengths are compared first, so memcmp reads no further than both texts reach. Two empty
// texts count as equal.
bool sameText(const eStringW& a, const eStringW& b)
{
    return a.length() == b.length() && std::memcmp(*a, *b, sizeof(unsigned short) * size_t(a.length())) == 0;
}

// Only prints; the callers change the state themselves.
void endAskModeLine()
{
    std::printf("calling depreacateed eSaveMenuGroup::endAskMode\n");
}

} // namespace

void eSaveMenuGroup::setupQuestions(bool)
{
    // The base takes a load flag, the reverse of this page's save flag.
    eBootMenu::setupQuestions(!save);
    recordCall("eSaveMenuGroup::setupQuestions(%s)", save ? "save" : "load");
    const eQuestionAnswer skip = save ? ANSWER_SKIP_SAVING : ANSWER_SKIP_LOADING;
    const eQuestionAnswer yes = ANSWER_YES | ANSWER_NO_BUTTON, no = ANSWER_NO | ANSWER_NO_BUTTON;
    configureQuestion(overwriteQuestion, this, theLang.convert("are_you_sure_to_overwrite"), ANSWER_NO, yes, no,
                      ANSWER_NONE);
    configureQuestion(loadQuestion, this, theLang.convert("are_you_sure_to_load"), ANSWER_NO, yes, no, ANSWER_NONE);
    // Both write-failure questions offer ANSWER_RETRY_3, which processAnswer turns into another
    // EXEC on the same chosenSlot.
    configureQuestion(writeDamagedQuestion, this, card_damaged, skip, ANSWER_RETRY_3 | ANSWER_NO_BUTTON,
                      skip | ANSWER_NO_BUTTON, ANSWER_NONE);
    configureQuestion(saveFailedQuestion, this, save_failed, skip, ANSWER_RETRY_3 | ANSWER_NO_BUTTON,
                      skip | ANSWER_NO_BUTTON, ANSWER_NONE);
}

// boot_no_card is filled from the same language tag as save_no_card, so the save page shows the
// saving text.
eStringW eSaveMenuGroup::getNoCardMessage()
{
    return save ? boot_no_card : load_no_card;
}

eStringW eSaveMenuGroup::getNoRoomMessage()
{
    return save_no_room;
}

// Goes past eBootMenu's override, which keeps the selection, so that the list really gets its
// default item.
void eSaveMenuGroup::setDefaultItem()
{
    std::printf("eSaveMenuGroup::setDefaultItem\n");
    eMenuItemGroup::setDefaultItem();
}

void eSaveMenuGroup::enter()
{
    emc::resetPendingDefferedOp();
    checkMode = false;
    result = 0;
    std::printf("eBootMenu::enter : _state: %i\n", _state);
    std::printf("----- eSaveMenuGroup::enter() -----: _state = %i, ASK = %i, IDLE = %i\n", state, int(ASK), int(IDLE));
    enterCheckMode();
    state = IDLE;
    // The slots are read by the first update that finds the card usable with check mode off.
    refresh = true;
    saved = false;
    checkPending = false;
}

// IDLE is one of the two states in which canLeaveMenu lets the player go.
void eSaveMenuGroup::backToChosen()
{
    if (state == ASK)
        endAskModeLine();
    state = IDLE;
}

// Drops whatever the page was doing and has the slots read again after the check. The state ends
// as IDLE, so a caller that wants another one must set it after this call, as FORMAT_RUN does.
// CHECK_TIME is 90 units of 1/30 s, so the text stays for 3 seconds.
void eSaveMenuGroup::enterCheckMode()
{
    // A failure text stays up until the player has read it.
    if (state == INFO_FAILED) {
        checkPending = true;
        return;
    }
    checkTimer = 0.0f;
    checkMode = true;
    std::printf("eBootMenu::enterCheckMode()\n");
    state = IDLE;
    refresh = true;
}

// Polls the card before running the page's state, so a state step runs only on a usable card with
// no check or failure text up. Returns 1 after a successful load or when a timed text ends the
// visit, else 0.
int eSaveMenuGroup::update(float dt)
{
    runCheckTime(dt);
    eMenuItemGroup::update(dt);
    // Kept from before the poll, since retrieveState overwrites _state; the difference is what
    // starts a new check. A change during check mode does not restart it.
    const int before = _state;
    const bool ok = retrieveState(false);
    if (!checkMode && _state != before) {
        std::printf("enterCheckMode\n");
        if (state == ASK)
            endAskModeLine();
        enterCheckMode();
    }
    // The card is still polled above while a failure text is up, so a change is remembered in
    // checkPending, but nothing else moves until accept.
    if (state == INFO_FAILED)
        return 0;
    if (checkPending) {
        std::printf("enterCheckMode - after FAILED\n");
        checkPending = false;
        enterCheckMode();
    }
    if (checkMode)
        return 0;
    // An unusable card cancels the current step, including a save or load still in its waiting
    // frames, and the slots are read again once the card is back.
    if (!ok) {
        if (state == ASK) {
            endAskModeLine();
            enterCheckMode();
        }
        state = IDLE;
        refresh = true;
        return 0;
    }
    if (refresh) {
        // A card check still running (the card mounting) keeps the file from
        // opening: it is finished first.
        theMC.testDeviceStatus(true);
        if (theMC.isFormated()) {
            theMC.beginSearch("");
            emc::resetPendingDefferedOp();
            refreshSlots();
            state = CHOOSE;
        } else {
            state = ASK_FORMAT;
            // Tells FORMAT_RUN that no slot was chosen, so formatting leads back to the list and
            // not to a save.
            formatAskedAtRefresh = true;
        }
        setDefaultItem();
        refresh = false;
    }

    // The waiting steps rely on the numbers of PageState. EXEC goes 5, 6, 7, 8, so the card work
    // runs on the fourth update; FORMAT_WAIT goes 10, 11, 12 and reaches FORMAT_RUN at 13.
    // Renumbering the states must keep these runs unbroken.
    switch (state) {
    case EXEC:
        state = EXEC_WAIT;
        infoTimer = 0.0f;
        break;
    case EXEC_WAIT:
    case EXEC_WAIT + 1:
    case FORMAT_WAIT:
    case FORMAT_WAIT + 1:
    case FORMAT_WAIT + 2:
        // One frame each with the page's text on screen before the card work.
        ++state;
        break;
    case EXEC_RUN:
        if (!save) {
            // On failure the state is not changed here: loadGame has to leave EXEC_RUN itself by
            // showing its failure text, or the load would run again on the next update.
            if (loadGame(chosenSlot)) {
                // A save names any level index: only a level of the list is
                // asked for.
                const int level = theGame.lastLevel;
                if (level >= theGame.levels.count)
                    std::printf("WARNING: the save's last level %i is not in the level list.\n", level);
                else if (level >= 0 && loadListener)
                    loadListener->menuCallback(level + 1);
                state = IDLE;
                return 1;
            }
        } else {
            const int r = saveGame(chosenSlot);
            if (r == 0) {
                showInfo(save_success, false);
                // Makes the INFO state close the menu when the text's time is up, where an unsaved
                // save page would return to its list.
                saved = true;
                updateSlot(chosenSlot, true);
            } else {
                // Result 1 is an input/output error and gets the damaged-card question; other
                // failures get the general one. The question's state is kept while the slots are
                // read again below.
                state = r == 1 ? ASK_CARD_DAMAGED : ASK_SAVE_FAILED;
                // A failed write leaves the card as it was: the list shows
                // what it holds.
                theMC.testDeviceStatus(true);
                theMC.beginSearch("");
                refreshSlots();
            }
        }
        break;
    case ASK_FORMAT:
        if (!isNoAnswer(answer)) {
            const eQuestionAnswer a = answer;
            // The answer is used up before it is acted on, so it cannot also answer a later format
            // question.
            answer = ANSWER_MASK;
            if (a & ANSWER_FORMAT) {
                state = FORMAT_WAIT;
            } else {
                formatAskedAtRefresh = false;
                if (a & ANSWER_RETRY)
                    enterCheckMode();
            }
        }
        break;
    case INFO_START:
        state = INFO;
        break;
    case INFO:
        // A negative timer means the text was shown with wait and does not count down. From 30
        // with a dt of 1, the text ends on the thirtieth update in this state.
        if (infoTimer >= 0.0f) {
            infoTimer -= dt;
            if (infoTimer <= 0.0f) {
                if (save && !saved) {
                    state = CHOOSE;
                    return 0;
                }
                state = IDLE;
                return 1;
            }
        }
        break;
    case FORMAT_RUN:
        // The card is formatted once mounted: the running check ends first.
        theMC.testDeviceStatus(true);
        if (!theMC.isFormated())
            theMC.format();
        // When the format was asked for after an empty slot was chosen, the save into that slot
        // follows directly.
        state = EXEC;
        if (formatAskedAtRefresh) {
            formatAskedAtRefresh = false;
            enterCheckMode();
            // Set after enterCheckMode, which leaves IDLE. The refresh it requested still reads
            // the slots once the check time is over.
            state = CHOOSE;
        }
        break;
    default:
        break;
    }
    return 0;
}

int eSaveMenuGroup::enterItem(eMenuItemGroup** current, eMenuListener* listener)
{
    std::printf("---------------enterItem----------\n");
    // Kept because the load runs some updates later, in EXEC_RUN, and needs the listener then.
    loadListener = listener;
    const bool ok = retrieveState(false);
    if (!checkMode && _state != MCS_OK)
        enterCheckMode();
    if (!ok) {
        refresh = true;
        std::printf("X to continue.\n");
        // The last item is the cancel item; its page is where accept leads when the card is
        // unusable. Without one, *current is left as it was.
        eMenuItem* cancel = items.count > 0 ? items[items.count - 1] : nullptr;
        if (cancel && cancel->page)
            *current = cancel->page;
        state = IDLE;
        return ENTER_NEW_PAGE;
    }
    switch (state) {
    case INFO_FAILED:
        if (checkPending) {
            // The state must leave INFO_FAILED first, or enterCheckMode would only postpone the
            // check again.
            state = IDLE;
            enterCheckMode();
            checkPending = false;
        } else {
            state = CHOOSE;
        }
        return ENTER_HANDLED;
    case CHOOSE: {
        // Item 0 is not a slot, so items 1 to 6 are slots 0 to 5. With eight items the cancel item
        // is number 7, which gives 6, equal to items.count - 2.
        chosenSlot = selection - 1;
        if (chosenSlot == items.count - 2) {
            // The cancel item: back to the main page as a plain list does.
            state = IDLE;
            return eMenuItemGroup::enterItem(current, listener);
        }
        if (chosenSlot < 0 || chosenSlot >= SLOTS) {
            state = IDLE;
            return 0;
        }
        // An empty name marks an empty slot; only a used slot needs the overwrite or load
        // question.
        if (_SlotsNames[chosenSlot][0]) {
            state = ASK;
            askByQuestion = true;
        } else if (!save) {
            state = EXEC;
        } else {
            // With askByQuestion off, processAnswer leaves the answer stored for the ASK_FORMAT
            // step of update.
            askByQuestion = false;
            state = theMC.isFormated() ? EXEC : ASK_FORMAT;
        }
        return ENTER_HANDLED;
    }
    case ASK:
        std::printf("%s\n", save ? "saveMenu." : "loadMenu.");
        std::printf("answer: 0x%X\n", answer);
        std::printf("going CHOOSE path\n");
        state = CHOOSE;
        endAskModeLine();
        selection = chosenSlot + 1;
        return ENTER_HANDLED;
    default:
        return ENTER_HANDLED;
    }
}

// Yes, no and the write retry are acted on at once. Other answers stay in answer, where update
// reads the one to the format question.
void eSaveMenuGroup::processAnswer(eQuestionAnswer a)
{
    answer = a;
    if (state == ASK && askByQuestion) {
        // Acted on here: a yes or no left stored would later pass for the
        // answer to the format question.
        if (a & (ANSWER_YES | ANSWER_NO))
            answer = ANSWER_MASK;
        if (a & ANSWER_YES) {
            std::printf("%s\nsetAnswer( MC_ASK_YES );\ngoing EXEC path\n", save ? "saveMenu." : "loadMenu.");
            state = EXEC;
            selection = chosenSlot + 1;
        } else if (a & ANSWER_NO) {
            std::printf("setAnswer( MC_ASK_NO );\ngoing CHOOSE path\n");
            state = CHOOSE;
            selection = chosenSlot + 1;
        }
    } else if ((state == ASK_CARD_DAMAGED || state == ASK_SAVE_FAILED) && (a & ANSWER_RETRY_3)) {
        state = EXEC;
        answer = ANSWER_MASK;
    }
}

// A card problem comes before the page's own questions, and neither shows during the check or
// under a failure text.
eMenuItemGroup* eSaveMenuGroup::getQuestion()
{
    if (state == INFO_FAILED || checkMode)
        return nullptr;
    if (eMenuItemGroup* card = eBootMenu::getQuestion())
        return card;
    switch (state) {
    case ASK:
        return save ? &overwriteQuestion : &loadQuestion;
    case ASK_FORMAT:
        return &formatQuestion;
    case ASK_CARD_DAMAGED:
        return &writeDamagedQuestion;
    case ASK_SAVE_FAILED:
        return &saveFailedQuestion;
    default:
        return nullptr;
    }
}

// ASK and CHOOSE give no text, so the list stays visible behind the overwrite or load question,
// while ASK_FORMAT replaces it with its text.
eStringW eSaveMenuGroup::getMessage()
{
    switch (state) {
    case EXEC:
    case EXEC_WAIT:
    case EXEC_WAIT + 1:
    case EXEC_RUN:
        return save ? saving : loading;
    case INFO:
    case INFO_START:
    case INFO_FAILED:
        return infoText;
    case ASK_FORMAT:
        return save_unformated;
    case FORMAT_WAIT:
    case FORMAT_WAIT + 1:
    case FORMAT_WAIT + 2:
    case FORMAT_RUN:
        return formatting;
    default:
        return eStringW();
    }
}

void eSaveMenuGroup::draw(eDrawContext* dc, eFont* font, float pulse)
{
    // In these two states the text belongs to the question itself, so the page draws nothing.
    if (state == ASK_CARD_DAMAGED || state == ASK_SAVE_FAILED)
        return;
    if (checkMode) {
        drawText(dc, font, *card_checking);
        return;
    }
    // The figures of the selected slot; 0 where its name gives none.
    int values[7] = {};
    // Copied because selection may change just below: on the load page an empty slot cannot stay
    // selected, and the selection jumps to the last item.
    const int selected = selection;
    if (slotItems && selected >= 1 && selected <= SLOTS) {
        if (!sameText(slotItems[selected - 1].text, empty_slot))
            readSlotFields(_SlotsNames[selected - 1], values);
        else if (!save)
            selection = items.count - 1;
    }
    const eStringW message = getMessage();
    if (message.length()) {
        drawText(dc, font, *message);
    } else if (!hasCardProblem()) {
        eMenuItemGroup::draw(dc, font, pulse);
    }
    if (state == CHOOSE && !hasCardProblem() && theMenu && theMenu->ui && dc && font)
        drawDetails(dc, font, values);
}

void eSaveMenuGroup::drawDetails(eDrawContext* dc, eFont* font, const int values[7])
{
    // The panel slides in with the list: each column follows an item.
    float o[4] = {};
    // An item at slide position 40 gives offset 0, which puts the first icon at x 40. A missing
    // item counts as position 0 and gives -40.
    for (int k = 0; k < 4; ++k)
        o[k] = (k < items.count ? items[k]->slidePosition : 0.0f) - 40.0f;
    const eUI& ui = *theMenu->ui;
    const ePoint3 white(1.0f, 1.0f, 1.0f);
    const struct {
        int item;
        float x;
    } icons[] = {{eUI::MEDALS, 40.0f + o[0]},
                 {eUI::CRISTALS, 160.0f + o[1]},
                 {eUI::STARS, 280.0f + o[2]},
                 {eUI::BUDZIK, 400.0f + o[2]}};
    for (const auto& icon : icons) {
        // An icon the interface does not have, or one without a material, is skipped; its figure
        // is still drawn.
        const eUIItem* item = icon.item < ui.items.count ? static_cast<eUIItem*>(ui.items[icon.item]) : nullptr;
        eMaterial* material = item ? static_cast<eMaterial*>(item->materials[0]) : nullptr;
        if (!material)
            continue;
        dc->setMaterial(material, 0);
        drawTexturedAlphaRect(icon.x, 330.0f, 32.0f, 32.0f, white, 0.9f);
    }
    if (theMenu->getMenuMaterial(eMenu::SEPARATION_BAR)) {
        theMenu->setMenuMaterial(dc, eMenu::SEPARATION_BAR);
        drawTexturedAlphaRect(40.0f + o[3], 314.0f, 640.0f, 2.0f, white, 0.9f);
    }
    const int minutes = values[6];
    char figures[4][24];
    std::snprintf(figures[0], sizeof figures[0], "%d", values[3]);
    std::snprintf(figures[1], sizeof figures[1], "%d", values[4]);
    std::snprintf(figures[2], sizeof figures[2], "%d", values[5]);
    // The play time is in minutes: 125 shows as 02:05.
    std::snprintf(figures[3], sizeof figures[3], "%.2d:%.2d", minutes / 60, minutes % 60);
    const float x[4] = {80.0f + o[0], 200.0f + o[1], 320.0f + o[1], 440.0f + o[1]};
    // The icons and the bar set their own materials, so the font's has to be set again before the
    // figures.
    dc->setMaterial(font, 0);
    for (int i = 0; i < 4; ++i)
        font->drawStringA(eString(figures[i]), int(x[i]), 338, 0.45f, 1, 0.9f, 0.9f, 0.9f, 0.0f, 0.8f);
}

bool eSaveMenuGroup::getAccept()
{
    if (checkMode || state == ASK_FORMAT)
        return false;
    return eMenuItemGroup::getAccept();
}

// The selection is held during the waiting and card-work steps, information texts and
// write-failure questions.
bool eSaveMenuGroup::isMovementEnabled()
{
    if (checkMode || hasCardProblem())
        return false;
    return state == IDLE || state == CHOOSE || state == ASK || state == ASK_FORMAT;
}

// Failure is recognised by the text itself, and an empty text counts as one. A new failure text
// must be added to this comparison, or it would be timed and vanish without accept. For a failure
// wait makes no difference, since INFO_FAILED does not use the timer.
void eSaveMenuGroup::showInfo(const eStringW& text, bool wait)
{
    infoText = text;
    const bool failure =
        text.length() == 0 || sameText(text, save_failed) || sameText(text, card_damaged) || sameText(text, load_failed);
    state = failure ? INFO_FAILED : INFO_START;
    infoTimer = wait ? -1.0f : INFO_TIME;
}
