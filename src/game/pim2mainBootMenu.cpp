// The pages that poll the memory card: the boot page with its card
// questions, the main page's new-game card check, and the no-pad page.
#include "game/pim2mainPages.h"

#include "game/mcGCN.h"
#include "platform/gcn_reset.h"
#include "platform/pad_gcn.h"
#include "ui/question.h"

#include <cstdio>

// With roomCheck on and the card absent, too full or of the wrong kind, accepting an entry only
// records that the card is skipped. The base class is not asked and *current stays as it was, so
// no other page opens.
int eBootMenu::enterItem(eMenuItemGroup** current, eMenuListener* menuListener)
{
    if (roomCheck && (_state == MCS_NO_CARD || _state == MCS_NO_ROOM || _state == MCS_WRONG_DEVICE)) {
        std::printf("eBootMenu::enterItem()\n");
        result = RESULT_CARD_SKIPPED;
        return ENTER_HANDLED;
    }
    return eMenuItemGroup::enterItem(current, menuListener);
}

// Leaves the selection alone instead of running the base class's reset; eMainMenu therefore calls
// eMenuItemGroup directly when it does want the default entry.
void eBootMenu::setDefaultItem()
{
    std::printf("eBootMenu::setDefaultItem\n");
}

void eBootMenu::runCheckTime(float dt)
{
    if (!checkMode)
        return;
    checkTimer += dt;
    if (checkTimer > CHECK_TIME)
        checkMode = false;
}

// Polls the card without waiting and returns 1 once no check runs and the card has no problem. A
// changed _state starts a check in the same call, so that frame still returns 0.
int eBootMenu::update(float dt)
{
    runCheckTime(dt);
    const int before = _state;
    retrieveState(false);
    if (!checkMode && _state != before)
        enterCheckMode();
    return !checkMode && !hasCardProblem() ? 1 : 0;
}

// Carries out the answer to a question. The handled cases reset it to ANSWER_MASK so that it acts
// once; the two skip answers return 1, the others 0.
int eBootMenu::preupdate(float)
{
    switch (answer) {
    case ANSWER_RETRY:
        enterCheckMode();
        answer = ANSWER_MASK;
        return 0;
    case ANSWER_SKIP_LOADING:
    case ANSWER_SKIP_SAVING:
        answer = ANSWER_MASK;
        return 1;
    case ANSWER_DELETE:
        answer = ANSWER_MASK;
        // The polls remount the card now and then; a delete while it is
        // mounting would fail unseen, so the running check is finished first.
        theMC.testDeviceStatus(true);
        theMC.deleteMasterFile();
        enterCheckMode();
        return 0;
    default:
        return 0;
    }
}

// _state keeps its last polled value, so a card problem found earlier can bring up its question as
// soon as the page opens.
void eBootMenu::enter()
{
    emc::resetPendingDefferedOp();
    checkMode = false;
    result = 0;
    std::printf("eBootMenu::enter : _state: %i\n", _state);
}

void eBootMenu::draw(eDrawContext* dc, eFont* font, float pulse)
{
    if (checkMode) {
        drawText(dc, font, *card_checking);
    } else if (hasCardProblem()) {
        // The question of the problem is on screen instead.
    } else if (isAllowedEmptyDrawPass()) {
        std::printf("!!!!!! skiping eBootMenu::draw getResult() != 0\n");
        drawText(dc, font, *eStringW());
    } else {
        eMenuItemGroup::draw(dc, font, pulse);
    }
}

// Picks the question for the last polled _state, or null when there is nothing to ask or a check
// is still running. The result points at a member of this page, so callers must not free it.
eMenuItemGroup* eBootMenu::getQuestion()
{
    if (checkMode)
        return nullptr;
    switch (_state) {
    case MCS_BROKEN:
        return &cardDamagedQuestion;
    case MCS_FILE_DAMAGED:
        return &fileCorruptedQuestion;
    case MCS_WRONG_DEVICE:
        return &wrongDeviceQuestion;
    case MCS_NO_CARD:
        return &noCardQuestion;
    case MCS_NO_ROOM:
        return roomCheck ? &noRoomQuestion : nullptr;
    default:
        return nullptr;
    }
}

eStringW eBootMenu::getNoCardMessage()
{
    return boot_no_card;
}

eStringW eBootMenu::getNoRoomMessage()
{
    return boot_no_room;
}

// Fills in the questions for loading or saving. formatQuestion is prepared here too, but only
// eMainMenu::getQuestion hands it out. The no-room question skips saving whichever way load is
// set.
void eBootMenu::setupQuestions(bool load)
{
    // Backing out of a question skips, as its first answer does.
    const eQuestionAnswer skip = load ? ANSWER_SKIP_LOADING : ANSWER_SKIP_SAVING;
    configureQuestion(cardDamagedQuestion, this, card_damaged, skip, skip + 1, ANSWER_RETRY, ANSWER_NONE);
    configureQuestion(fileCorruptedQuestion, this, gcn_file_corrupted, skip, skip + 3, ANSWER_DELETE + 1,
                      ANSWER_RETRY);
    configureQuestion(wrongDeviceQuestion, this, wrong_device, skip, skip + 1, ANSWER_RETRY, ANSWER_NONE);
    configureQuestion(noCardQuestion, this, load ? load_no_card : save_no_card, skip, skip, ANSWER_RETRY,
                      ANSWER_NONE);
    configureQuestion(noRoomQuestion, this, save_no_room, ANSWER_SKIP_SAVING, ANSWER_SKIP_SAVING, ANSWER_RETRY,
                      ANSWER_NONE);
    configureQuestion(formatQuestion, this, load ? load_no_format : save_unformated, skip, ANSWER_RETRY,
                      ANSWER_FORMAT + 2, skip + 1);
}

// Calling this during a running check restarts the time from zero and so prolongs the check.
void eBootMenu::enterCheckMode()
{
    checkTimer = 0.0f;
    checkMode = true;
    std::printf("eBootMenu::enterCheckMode()\n");
}

// Translates the memory card's status into _state and result. It returns true only for a usable
// card with no check running.
bool eBootMenu::retrieveState(bool wait)
{
    // Each poll starts with no result, so a result must be used before the next poll.
    result = 0;
    const int r = theMC.testDeviceStatus(wait);
    switch (r) {
    case 1:
        // Status 1 keeps the previous _state, while the result has already been cleared.
        break;
    case 4:
        _state = MCS_NO_CARD;
        break;
    case 5:
        _state = MCS_BROKEN;
        break;
    case 3:
        _state = MCS_WRONG_DEVICE;
        break;
    default: {
        const bool lowOnRoom = roomCheck && theMC.getFreeSpace() < SAVE_FILE_ROOM;
        theMC.beginSearch("");
        emc::resetPendingDefferedOp();
        // Too little free space counts as a problem only if the search loaded no table. With a
        // table loaded, the same card goes on to the damage test and can end up as MCS_OK with a
        // ready result.
        if (lowOnRoom && !theMC.tableLoaded) {
            _state = MCS_NO_ROOM;
        } else if (theMC.tableDamaged) {
            _state = MCS_FILE_DAMAGED;
        } else {
            _state = MCS_OK;
            // A card with enough room that is not formatted gets MCS_OK but no result.
            // eMainMenu::update recognises that pair and asks about formatting.
            if (lowOnRoom || theMC.isFormated())
                result = RESULT_CARD_READY;
        }
        break;
    }
    }
    return _state == MCS_OK && !checkMode;
}

// Choosing the new-game entry starts the card check instead of the game; the command itself is
// sent later by update. During the check, entries go through eBootMenu's handling.
int eMainMenu::enterItem(eMenuItemGroup** current, eMenuListener* menuListener)
{
    std::printf("enter item\n");
    if (cardCheck)
        return eBootMenu::enterItem(current, menuListener);
    if (newGameItem && getSelectedItem() == newGameItem) {
        // The check runs on this page: the menu re-enters it.
        cardCheck = true;
        *current = this;
        return ENTER_NEW_PAGE;
    }
    return eMenuItemGroup::enterItem(current, menuListener);
}

// Re-entering the page for the card check must not move the selection off the new-game entry.
void eMainMenu::setDefaultItem()
{
    if (!cardCheck)
        eMenuItemGroup::setDefaultItem();
}

// Drives the new-game card check, then polls the card if poll is set. formatStep 0 is no
// formatting, 1 the question, 2 to 4 the frames showing the text and 5 the format itself. After
// the answer sets 2, three updates raise it to 5 and the fourth formats. It returns 1 only in the
// frame that sends the new-game command.
int eMainMenu::update(float dt)
{
    const bool checking = cardCheck;
    if (cardCheck) {
        runCheckTime(dt);
        if (formatStep == 0) {
            if (!checkMode && (result != 0 || goOn)) {
                // The result first, the command one frame later.
                if (!resultSent) {
                    std::printf("getMenuCb()->menuCallback( getResult() )\n");
                    if (listener)
                        listener->menuCallback(result);
                    resultSent = true;
                    // Returning before the poll keeps result from being cleared, so the condition
                    // above still holds in the next frame and the command follows. If only goOn
                    // was set, the listener has just received 0.
                    return 0;
                }
                std::printf("getMenuCb()->menuCallback( _mcNewGameCommand );\n");
                if (listener)
                    listener->menuCallback(_mcNewGameCommand);
                // Clearing all three flags lets a later new game run the whole check again.
                resultSent = false;
                cardCheck = false;
                goOn = false;
                return 1;
            }
            if (!checkMode && _state == MCS_OK && !theMC.isFormated())
                formatStep = 1;
        } else if (formatStep >= 2 && formatStep < 5) {
            // The formatting text is on screen before the format blocks.
            formatStep++;
        } else if (formatStep == 5) {
            // The card reads as formatted only after its next full check: a
            // format that succeeded counts now. A failed one asks again.
            if (theMC.isFormated() || theMC.format())
                goOn = true;
            formatStep = 0;
        }
    }
    if (poll) {
        const int before = _state;
        retrieveState(false);
        // Outside the card check a changed _state is only noted, so the ordinary main page is not
        // interrupted by the checking text.
        if (checking && !checkMode && _state != before)
            enterCheckMode();
    }
    return 0;
}

void eMainMenu::draw(eDrawContext* dc, eFont* font, float pulse)
{
    if (!cardCheck)
        eMenuItemGroup::draw(dc, font, pulse);
    else if (formatStep >= 2)
        drawText(dc, font, *formatting);
    else
        eBootMenu::draw(dc, font, pulse);
}

// cardCheck is deliberately not reset here: enterItem sets it just before the menu re-enters this
// page, and clearing it would cancel the check.
void eMainMenu::enter()
{
    eBootMenu::enter();
    resultSent = false;
    goOn = false;
    formatStep = 0;
}

void eMainMenu::selectionChanged(int oldIndex, int newIndex)
{
    if (!cardCheck)
        eMenuItemGroup::selectionChanged(oldIndex, newIndex);
}

// Accept is ignored while the card is being checked.
bool eMainMenu::getAccept()
{
    return checkMode ? false : eMenuItemGroup::getAccept();
}

// Stores the answer for preupdate and, during the card check, acts on those that concern the new
// game. Answers dealt with completely here are replaced by ANSWER_MASK, so preupdate does not act
// on them again.
void eMainMenu::processAnswer(eQuestionAnswer a)
{
    answer = int(a);
    if (!cardCheck)
        return;
    switch (a) {
    case ANSWER_SKIP_SAVING:
        // The new game starts without a usable card.
        if (formatStep == 1)
            formatStep = 0;
        // update looks at goOn only at formatStep 0, which is why an open format question is
        // closed first.
        goOn = true;
        answer = ANSWER_MASK;
        break;
    case ANSWER_MANAGE_CARD:
        if (listener)
            listener->menuCallback(MANAGE_CARD_COMMAND);
        egcn_reset::setRestartDemand(1);
        break;
    case ANSWER_FORMAT:
        formatStep = 2;
        answer = ANSWER_MASK;
        break;
    case ANSWER_RETRY:
        // preupdate starts the check with the answer kept.
        if (formatStep == 1)
            formatStep = 0;
        break;
    default:
        break;
    }
}

// Adds the new game's own questions to those of the boot page; outside the card check it asks
// nothing.
eMenuItemGroup* eMainMenu::getQuestion()
{
    if (!cardCheck || checkMode)
        return nullptr;
    // Once the player has chosen to go on, the damaged-file question must not return in the frames
    // before the command is sent.
    if (_state == MCS_FILE_DAMAGED && goOn)
        return nullptr;
    if (_state == MCS_NO_ROOM) {
        if (ownNoRoomQuestion.items.count)
            ownNoRoomQuestion.items[0]->text = getNoRoomMessage();
        return &ownNoRoomQuestion;
    }
    // An unformatted card has _state MCS_OK, for which the boot page has no question, so the
    // format step is tested first.
    if (formatStep == 1)
        return &formatQuestion;
    return eBootMenu::getQuestion();
}

void eMainMenu::setupQuestions(bool load)
{
    eBootMenu::setupQuestions(load);
    configureQuestion(ownNoRoomQuestion, this, boot_no_room, ANSWER_SKIP_SAVING, ANSWER_SKIP_SAVING,
                      ANSWER_MANAGE_CARD + 3, ANSWER_RETRY + 2);
}

// A new check drops any formatting in progress: if the card's state changes at step 3, the step
// returns to 0 and step 5 is not reached.
void eMainMenu::enterCheckMode()
{
    eBootMenu::enterCheckMode();
    formatStep = 0;
}

// Asking also latches: once a missing pad has been seen, this stays true until update finds the
// pad back, even if it is plugged in between the two calls.
bool eNoPadMenu::isActive()
{
    if (!unplugged)
        unplugged = eInputManager::_IsUnplugged;
    return unplugged;
}

// Keeps polling the card for the boot page, if one is set, while this page is updated. A check can
// start here, but its time is not advanced by this method.
int eNoPadMenu::update(float)
{
    if (bootPage) {
        const int before = bootPage->_state;
        bootPage->retrieveState(false);
        if (!bootPage->checkMode && bootPage->_state != before)
            bootPage->enterCheckMode();
    }
    if (unplugged && !eInputManager::_IsUnplugged)
        unplugged = false;
    return 0;
}
