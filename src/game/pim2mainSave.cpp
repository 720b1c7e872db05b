// The save and load pages: the card check on entering, the slot list read
// from the card's slot table, and the load or save of the chosen slot through
// the memory card, the save record and the level list, with the card's
// message texts on screen meanwhile and after a failure.
//
// The confirmation and card questions of the full front end are not here:
// choosing a slot loads or saves at once, a save on an unformatted card
// formats it first, and a card problem or a failure shows its message text
// until the player goes on.
#include "game/pim2mainSave.h"

#include "core/CallLog.h"
#include "core/Logf.h"
#include "gadgets/vibration.h"
#include "game/LevelList.h"
#include "game/mcGCN.h"
#include "sound/SoundDevice.h"
#include "sound/musicManagerGCN.h"
#include "ui/fonts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The persistent values of the level list that keep the options in a save.
enum : int {
    PF_VIBRATION = 20,
    PF_MONO = 21,
    PF_SFX_VOLUME = 22,
    PF_MUSIC_VOLUME = 23,
    PF_X_OFFSET = 24,
    PF_Y_OFFSET = 25,
    PF_OPTIONS = 6,
};
// Persistent value 9 is 1 once the last boss is beaten.
constexpr int PF_BOSS = 9;

bool sameText(const eStringW& a, const eStringW& b)
{
    return a.length() == b.length() && std::memcmp(*a, *b, sizeof(unsigned short) * size_t(a.length())) == 0;
}

float clampVolume(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace

char eSaveMenuGroup::_SlotsNames[eSaveMenuGroup::SLOTS][34];
int eSaveMenuGroup::_SlotsLengths[eSaveMenuGroup::SLOTS];

void eSaveMenuGroup::setupQuestions(bool)
{
    eBootMenu::setupQuestions(!save);
    recordCall("eSaveMenuGroup::setupQuestions(%s)", save ? "save" : "load");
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
    refresh = true;
    saved = false;
    checkPending = false;
}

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

int eSaveMenuGroup::update(float dt)
{
    if (checkMode) {
        checkTimer += dt;
        if (checkTimer > CHECK_TIME)
            checkMode = false;
    }
    const int before = _state;
    const bool ok = retrieveState(false);
    if (!checkMode && _state != before) {
        std::printf("enterCheckMode\n");
        enterCheckMode();
    }
    if (state == INFO_FAILED)
        return 0;
    if (checkPending) {
        std::printf("enterCheckMode - after FAILED\n");
        checkPending = false;
        enterCheckMode();
    }
    if (checkMode)
        return 0;
    if (!ok) {
        // The card's message shows until the card changes, which starts a
        // new check.
        state = IDLE;
        refresh = true;
        return 0;
    }
    if (refresh) {
        refresh = false;
        // A card check still running (the card mounting) keeps the file from
        // opening: it is finished first.
        theMC.testDeviceStatus(true);
        if (theMC.isFormated()) {
            theMC.beginSearch("");
            emc::resetPendingDefferedOp();
            refreshSlots();
            state = CHOOSE;
        } else if (save) {
            // No slot is used; choosing one formats the card first.
            refreshSlots();
            state = CHOOSE;
        } else {
            showInfo(load_no_format, false);
        }
        setDefaultItem();
    }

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
            if (loadGame(chosenSlot)) {
                if (theGame.lastLevel >= 0 && loadListener)
                    loadListener->menuCallback(theGame.lastLevel + 1);
                state = IDLE;
                return 1;
            }
        } else {
            const int r = saveGame(chosenSlot);
            if (r == 0) {
                showInfo(save_success, false);
                saved = true;
                updateSlot(chosenSlot, true);
            } else {
                // The card keeps what it held (its file is written whole or
                // not at all): the list shows that again.
                theMC.testDeviceStatus(true);
                theMC.beginSearch("");
                refreshSlots();
                showInfo(r == 1 ? card_damaged : r == SAVE_REFUSED_DAMAGED ? gcn_file_corrupted : save_failed, true);
            }
        }
        break;
    case FORMAT_RUN:
        // The card is formatted once mounted: the running check ends first.
        theMC.testDeviceStatus(true);
        if (!theMC.isFormated())
            theMC.format();
        state = EXEC;
        break;
    case INFO_START:
        state = INFO;
        break;
    case INFO:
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
    default:
        break;
    }
    return 0;
}

int eSaveMenuGroup::enterItem(eMenuItemGroup** current, eMenuListener* listener)
{
    std::printf("---------------enterItem----------\n");
    loadListener = listener;
    const bool ok = retrieveState(false);
    if (!checkMode && _state != MCS_OK)
        enterCheckMode();
    eMenuItem* cancel = items.count > 0 ? items[items.count - 1] : nullptr;
    if (!ok) {
        refresh = true;
        std::printf("X to continue.\n");
        if (cancel && cancel->page)
            *current = cancel->page;
        state = IDLE;
        return ENTER_NEW_PAGE;
    }
    switch (state) {
    case INFO_FAILED:
        if (checkPending) {
            state = IDLE;
            enterCheckMode();
            checkPending = false;
        } else {
            state = CHOOSE;
        }
        return ENTER_HANDLED;
    case CHOOSE: {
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
        askByQuestion = false;
        if (save && !_SlotsNames[chosenSlot][0] && !theMC.isFormated())
            state = FORMAT_WAIT;
        else
            state = EXEC;
        return ENTER_HANDLED;
    }
    default:
        return ENTER_HANDLED;
    }
}

eStringW eSaveMenuGroup::getMessage()
{
    if (checkMode)
        return card_checking;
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
        break;
    }
    switch (_state) {
    case MCS_NO_CARD:
        return save ? boot_no_card : load_no_card;
    case MCS_NO_ROOM:
        return save_no_room;
    case MCS_WRONG_DEVICE:
        return wrong_device;
    case MCS_BROKEN:
        return card_damaged;
    case MCS_FILE_DAMAGED:
        return gcn_file_corrupted;
    default:
        return eStringW();
    }
}

void eSaveMenuGroup::draw(eDrawContext* dc, eFont* font, float pulse)
{
    eStringW text = getMessage();
    if (!text.length()) {
        // The list, unless the card has a problem without a text of its own.
        if (!hasCardProblem())
            eMenuItemGroup::draw(dc, font, pulse);
        return;
    }
    if (!font)
        return;
    // Centred in the screen's middle; long texts shrink to its width.
    float size = 0.6f, x = 0.0f, y = 0.0f;
    getCenterAndScale(font, text, size, x, y, 550.0f);
    font->drawString(text, int(x), int(y), size, 1, 0.9f, 0.9f, 0.9f, 0.0f, 1.0f);
}

bool eSaveMenuGroup::getAccept()
{
    if (checkMode || state == ASK_FORMAT)
        return false;
    return eMenuItemGroup::getAccept();
}

bool eSaveMenuGroup::isMovementEnabled()
{
    if (checkMode || hasCardProblem())
        return false;
    return state == IDLE || state == CHOOSE || state == ASK || state == ASK_FORMAT;
}

void eSaveMenuGroup::showInfo(const eStringW& text, bool wait)
{
    infoText = text;
    const bool failure = text.length() == 0 || sameText(text, save_failed) || sameText(text, card_damaged) ||
                         sameText(text, load_failed) || sameText(text, gcn_file_corrupted);
    state = failure ? INFO_FAILED : INFO_START;
    infoTimer = wait ? -1.0f : INFO_TIME;
}

void eSaveMenuGroup::dumpSlots() const
{
    std::printf("BGN dumpSlots.\n");
    for (int i = 0; i < SLOTS; ++i)
        std::printf("slot#%i: <%30s> %i bytes\n", i, _SlotsNames[i], _SlotsLengths[i]);
    std::printf("END dumpSlots.\n");
}

void eSaveMenuGroup::refreshSlots()
{
    std::printf("theMC.getFreeSpace() = %i\n", theMC.getFreeSpace());
    for (int i = 0; i < SLOTS; ++i) {
        const char key[2] = {char('0' + i), '\0'};
        const int k = theMC.findSlotIndex(key);
        if (k < 0) {
            _SlotsLengths[i] = 0;
            updateSlot(i, false);
            continue;
        }
        char name[eMemoryCard::E_NAME_SIZE];
        theMC.getSlotName(k, name);
        _SlotsLengths[i] = theMC.getSlotLength(k);
        std::printf("slot %i: %s, %i bytes\n", i, name, _SlotsLengths[i]);
        const size_t n = strnlen(name, sizeof _SlotsNames[i] - 1);
        for (size_t c = 0; c < n; ++c)
            _SlotsNames[i][c] = char(std::toupper((unsigned char)name[c]));
        _SlotsNames[i][n] = '\0';
        updateSlot(i, true);
    }
}

bool eSaveMenuGroup::parseSlotName(const char* name, int values[7])
{
    return std::sscanf(name, "%d_%d_%d_%d_%d_%d_%d", &values[0], &values[1], &values[2], &values[3], &values[4],
                       &values[5], &values[6]) == 7;
}

void eSaveMenuGroup::updateSlot(int slot, bool used)
{
    if (!slotItems || slot < 0 || slot >= SLOTS)
        return;
    eMenuItem& item = slotItems[slot];
    int v[7];
    if (used && parseSlotName(_SlotsNames[slot], v)) {
        std::printf("updateSlot( %i ): %s\n", slot, _SlotsNames[slot]);
        const eStringW levelName =
            v[1] >= 0 && v[1] < theGame.levels.count ? theGame.levels[v[1]]->longName : eStringW("unknown");
        item.text.printf("%3i%%  '", v[2]);
        item.text += levelName;
        item.text += (unsigned short)'\'';
        item.enabled = true;
    } else {
        item.enabled = save;
        item.text = empty_slot;
        _SlotsNames[slot][0] = '\0';
    }
    item.scale = 0.69f;
}

int eSaveMenuGroup::computeProgress()
{
    const int n = theGame.levels.count;
    const int t0 = theGame.numItems[0];
    const int t1 = theGame.numItems[1];
    const int boss = theGame.getPersistentFloat(PF_BOSS) == 1.0f ? 1 : 0;
    std::printf("     COMPUTE GAME PROGRESS     \n");
    int accessible = 0;
    if (n <= 7) {
        accessible = theGame.getNumAccessibleLevels() - 2;
        std::printf("using deprecated bonus path - numLevels = %i\n", n);
    } else {
        for (int i = 2; i <= n - 6; ++i)
            if (theGame.levels[i]->accessible)
                ++accessible;
        accessible += std::clamp(t1 / 50, 0, 5);
    }
    const int levelTerm = n > 2 ? 45 * accessible / (n - 2) : 0;
    // Totals read from a card may be anything: the sum is kept wide.
    const int maxItems = theGame.getMaxItems(0);
    const long long itemTerm = maxItems > 1 ? 45LL * (t0 + 3000LL * boss) / maxItems : 0;
    const int bossTerm = 10 * boss;
    const long long progress = std::clamp<long long>(levelTerm + itemTerm + bossTerm, 0, 100);
    std::printf("accessible levels: %i\nlevel term: %i\nitem term: %lli\nboss term: %i\nprogress: %lli\n", accessible,
                levelTerm, itemTerm, bossTerm, progress);
    return int(progress);
}

void eSaveMenuGroup::slotName(int slot, char* out, int size)
{
    const int level = theGame.lastLevel < 0 ? 99 : std::min(theGame.lastLevel, 99);
    // Each value is kept to its field's width, so that the name fits the 33
    // characters the slot list keeps of it.
    const int t0 = std::clamp(theGame.numItems[0], 0, 9999);
    const int t1 = std::clamp(theGame.numItems[1], 0, 999);
    const int t2 = std::clamp(theGame.numItems[2], 0, 999);
    const int minutes = std::min(theGame.getGameTotalTime(), 99999);
    std::snprintf(out, size_t(size), "%d_%02d_%03d_%04d_%03d_%03d_%05d", slot, level, computeProgress(), t0, t1, t2,
                  minutes);
}

int eSaveMenuGroup::saveGame(int slot)
{
    if (slot < 0 || slot >= SLOTS)
        return 2;
    char name[sizeof _SlotsNames[0]];
    slotName(slot, name, sizeof name);
    std::printf("BGN: saveGame( %i, %s )\n", slot, name);

    // The card's slot table is read again just before the write, which puts
    // the table from memory on the card: a table the memory card cleared (a
    // damaged check word, a failed read) would wipe every other save. A card
    // check still running keeps the file from opening: it is finished first.
    theMC.testDeviceStatus(true);
    theMC.beginSearch("");
    if (theMC.tableDamaged) {
        std::printf("WARNING: the save file's slot table is damaged; nothing is written over it.\n");
        return SAVE_REFUSED_DAMAGED;
    }

    float options[PF_OPTIONS];
    for (int i = 0; i < PF_OPTIONS; ++i)
        options[i] = theGame.getPersistentFloat(PF_VIBRATION + i);
    theGame.setPersistentFloat(PF_VIBRATION, eVibrate::_isVibrationEnabled ? 1.0f : 0.0f);
    theGame.setPersistentFloat(PF_MONO, forceMonoOutput ? 1.0f : 0.0f);
    theGame.setPersistentFloat(PF_SFX_VOLUME, theMusicManager.getMasterSFXVolume());
    theGame.setPersistentFloat(PF_MUSIC_VOLUME, theMusicManager.getMasterMusicVolume());
    theGame.setPersistentFloat(PF_X_OFFSET, float(___xofs));
    theGame.setPersistentFloat(PF_Y_OFFSET, float(___yofs));

    // The old save of this slot is not erased first: the write replaces the
    // slot's entry and data in one write of the whole file, so a write that
    // fails leaves the old save on the card.
    theGame.syncSession();
    eSaveGame& record = theMC.record;
    record.beginSave();
    const bool written = theGame.serialize(record);
    record.endSave();
    std::printf("END: saveGame( %i )\n", slot);

    static const unsigned short noText[1] = {0};
    const int r = written ? theMC.saveFile(name, noText, record, false) : 2;
    theGame.dumpItems("save");
    if (r != 0) {
        // The progress stays as it was before the attempt.
        for (int i = 0; i < PF_OPTIONS; ++i)
            theGame.setPersistentFloat(PF_VIBRATION + i, options[i]);
        return r;
    }
    std::snprintf(_SlotsNames[slot], sizeof _SlotsNames[slot], "%s", name);
    _SlotsLengths[slot] = record.dataSize();
    return 0;
}

bool eSaveMenuGroup::loadGame(int slot)
{
    const int r = theMC.testDeviceStatus(true);
    std::printf("E loadGame: dse = %i\n", r);
    if (r == 3) {
        std::printf("emc::UNSUPPORTED = %i\n", 3);
        showInfo(wrong_device, false);
        return false;
    }
    if (r == 4) {
        std::printf("emc::ABSENT = %i\n", 4);
        showInfo(load_failed, true);
        return false;
    }
    if (!theMC.isFormated()) {
        showInfo(load_no_format, false);
        return false;
    }
    if (slot < 0 || slot >= SLOTS) {
        showInfo(load_failed, true);
        return false;
    }
    const int length = _SlotsLengths[slot];
    std::printf("BGN: loadGame( %i, %i )\n", slot, length);
    eSaveGame& record = theMC.record;
    int size = 0;
    // The level list takes the record only when every check passed, so a
    // refused load changes nothing.
    bool ok = length >= 1 && length <= eSaveGame::E_SAVEGAME_SIZE &&
              theMC.loadFile(_SlotsNames[slot], reinterpret_cast<char*>(record.buffer), size) &&
              record.beginLoad(size) && theGame.serialize(record);
    if (ok)
        record.endLoad();
    std::printf("END: loadGame( %i )\n", slot);
    if (!ok) {
        showInfo(load_failed, true);
        return false;
    }

    eVibrate::_isVibrationEnabled = theGame.getPersistentFloat(PF_VIBRATION) != 0.0f;
    theMusicManager.setMasterSFXVolume(clampVolume(theGame.getPersistentFloat(PF_SFX_VOLUME)));
    theMusicManager.setMasterMusicVolume(clampVolume(theGame.getPersistentFloat(PF_MUSIC_VOLUME)));
    // Offsets read from a card may be anything: within the screen they mean something.
    ___xofs = int(std::clamp(theGame.getPersistentFloat(PF_X_OFFSET), -640.0f, 640.0f));
    ___yofs = int(std::clamp(theGame.getPersistentFloat(PF_Y_OFFSET), -448.0f, 448.0f));
    theGame.dumpItems("load");
    return true;
}
