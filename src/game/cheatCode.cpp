/*
 * Turns letter buttons released while both shoulder buttons are held into a string, and switches
 * on the cheat whose code appears in it.
 */
#include "game/cheatCode.h"

#include "platform/pad_gcn.h"

#include <cstdio>

const char eCheatCode::_Buttons[5] = "xoqt";

// Shares its index with _Names and flags, so a new cheat needs the same position in each.
const char* const eCheatCode::_Codes[NUM_CHEATS] = {
    "xtxqtx", "xoxttqqx", "xttqxoox", "xooqttqx", "xqqxttox", "xqqttqx",
    "xqxtqtx", "xttqttx", "xqoxoqx", "xqqoqqx", "xtqtqtx", "xoottqxqx",
};

const char* const eCheatCode::_Names[NUM_CHEATS] = {
    "OPEN_NEXT_LEVEL", "OPEN_ALL_LEVELS", "OPEN_BONUS_LEVELS", "UNLIMITED_ENERGY",
    "UNLIMITED_BOOMERANGS", "STARS_50", "STARS_100", "STARS_150",
    "STARS_200", "STARS_250", "SHOW_HERO_POS", "LOADTEST",
};

eCheatCode::eCheatCode()
{
    disableAll();
    for (bool& l : latches)
        l = false;
}

bool eCheatCode::canEnterCheat()
{
    return eInputManager::isDown(4) && eInputManager::isDown(5);
}

void eCheatCode::enter()
{
    typed = "";
    for (bool& l : latches)
        l = false;
}

void eCheatCode::update()
{
    // Letting go of a shoulder button starts the code over; the latches stay,
    // so a letter button still held types when both are held again.
    if (!canEnterCheat()) {
        typed = "";
        return;
    }
    for (int b = 0; b < 4; ++b) {
        if (eInputManager::isDown(b)) {
            latches[b] = true;
        } else if (latches[b]) {
            // A letter counts on release, so overlapping presses are typed in release order; two
            // released in the same update go in _Buttons order.
            latches[b] = false;
            typed += _Buttons[b];
        }
    }
    // Trimming comes before the search, so kMaxTyped must not be below the longest code, the nine
    // letters of "xoottqxqx".
    if (typed.length() > kMaxTyped)
        typed = typed.right(kMaxTyped);
    for (int i = 0; i < NUM_CHEATS; ++i) {
        // Matches anywhere in the string, so stray letters before a code do no harm.
        if (typed.findSubString(_Codes[i]) >= 0) {
            enableCheat(i);
            typed = "";
        }
    }
}

void eCheatCode::enableCheat(int i)
{
    if (i < 0 || i >= NUM_CHEATS) {
        std::printf("WARNING: no cheat %i\n", i);
        return;
    }
    // Only SHOW_HERO_POS toggles; entering another active cheat again just prints its name.
    if (!flags[i] || i == SHOW_HERO_POS) {
        flags[i] = !flags[i];
        if (soundServer)
            soundServer->playCheatSound();
    }
    std::printf("%s\n", _Names[i]);
}

void eCheatCode::disableAll()
{
    for (bool& f : flags)
        f = false;
}
