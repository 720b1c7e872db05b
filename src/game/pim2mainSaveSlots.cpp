// The slots of the save and load pages: the slot list read from the card's
// table, the slot names that carry each save's figures, and the load and save
// of one slot through the memory card, the save record and the level list,
// with the options the save keeps.
#include "game/pim2mainSave.h"

#include "core/Logf.h"
#include "gadgets/vibration.h"
#include "game/LevelList.h"
#include "game/mcGCN.h"
#include "sound/SoundDevice.h"
#include "sound/musicManagerGCN.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
// The picture offsets the screen-position page can set: ±25 and ±20 steps
// of two units.
constexpr int kMaxXOffset = 50, kMaxYOffset = 40;

// A volume from a save: within 0 to 1; not a number keeps the current one.
float savedVolume(float v, float current)
{
    return std::isnan(v) ? current : std::clamp(v, 0.0f, 1.0f);
}

// An offset from a save, cut to an int within ±limit; not a number keeps
// the current one.
int savedOffset(float v, int current, int limit)
{
    return std::isnan(v) ? current : int(std::clamp(v, -float(limit), float(limit)));
}

} // namespace

char eSaveMenuGroup::_SlotsNames[eSaveMenuGroup::SLOTS][34];
int eSaveMenuGroup::_SlotsLengths[eSaveMenuGroup::SLOTS];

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
        // The card's names may be longer than the list keeps: cut, and
        // always terminated.
        const size_t n = strnlen(name, sizeof _SlotsNames[i] - 1);
        for (size_t c = 0; c < n; ++c)
            _SlotsNames[i][c] = char(std::toupper((unsigned char)name[c]));
        _SlotsNames[i][n] = '\0';
        updateSlot(i, true);
    }
}

// Digits that do not fit an int do not read.
int eSaveMenuGroup::readSlotFields(const char* name, int values[7])
{
    const char* p = name;
    for (int i = 0; i < 7; ++i) {
        if (i > 0) {
            if (*p != '_')
                return i;
            ++p;
        }
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(p, &end, 10);
        if (end == p || errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L)
            return i;
        values[i] = int(v);
        p = end;
    }
    return 7;
}

bool eSaveMenuGroup::parseSlotName(const char* name, int values[7])
{
    return readSlotFields(name, values) == 7;
}

void eSaveMenuGroup::updateSlot(int slot, bool used)
{
    if (!slotItems || slot < 0 || slot >= SLOTS)
        return;
    eMenuItem& item = slotItems[slot];
    int v[7];
    if (used)
        std::printf("updateSlot( %i ): %s\n", slot, _SlotsNames[slot]);
    if (used && parseSlotName(_SlotsNames[slot], v)) {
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
    std::snprintf(out, size_t(size), kSlotNameFormat, slot, level, computeProgress(), t0, t1, t2, minutes);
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
        return 2;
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

    // The old save of this slot is not erased: the card writes the slot the
    // name's first character gives, which the old name shares, so the write
    // replaces it, and a write that fails leaves it on the card.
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
    applySavedOptions();
    theGame.dumpItems("load");
    return true;
}

void eSaveMenuGroup::applySavedOptions()
{
    eVibrate::_isVibrationEnabled = theGame.getPersistentFloat(PF_VIBRATION) != 0.0f;
    // The mono setting travels with the save like the others.
    theMusicManager.setSteroMode(theGame.getPersistentFloat(PF_MONO) != 0.0f);
    theMusicManager.setMasterSFXVolume(
        savedVolume(theGame.getPersistentFloat(PF_SFX_VOLUME), theMusicManager.getMasterSFXVolume()));
    theMusicManager.setMasterMusicVolume(
        savedVolume(theGame.getPersistentFloat(PF_MUSIC_VOLUME), theMusicManager.getMasterMusicVolume()));
    ___xofs = savedOffset(theGame.getPersistentFloat(PF_X_OFFSET), ___xofs, kMaxXOffset);
    ___yofs = savedOffset(theGame.getPersistentFloat(PF_Y_OFFSET), ___yofs, kMaxYOffset);
}
