// eCheatCode: button sequences typed under a menu that switch cheats on.
// Letters are the four face buttons, typed on release while both shoulder
// buttons are held; the code that acts on a cheat reads its flag. The one
// instance belongs to the level list, so that a new game switches every
// cheat off.
#pragma once

#include "core/String.h"

class eCheatCode {
public:
    // Told whenever a cheat changes (the menu plays its confirmation sound).
    class SoundServer {
    public:
        virtual ~SoundServer() = default;
        virtual void playCheatSound() = 0;
    };

    enum {
        OPEN_NEXT_LEVEL,
        OPEN_ALL_LEVELS,
        OPEN_BONUS_LEVELS,
        UNLIMITED_ENERGY,
        UNLIMITED_BOOMERANGS,
        STARS_50,
        STARS_100,
        STARS_150,
        STARS_200,
        STARS_250,
        SHOW_HERO_POS,
        LOADTEST,
        NUM_CHEATS
    };
    // Letters of typed text that are kept.
    static constexpr int kMaxTyped = 11;

    // Letter b is typed by logical button b.
    static const char _Buttons[5];
    // Indexed as the enum; none may hold another if both are to be reachable.
    static const char* const _Codes[NUM_CHEATS];
    static const char* const _Names[NUM_CHEATS];

    eCheatCode();

    // Both shoulder buttons (logical 4 and 5) held: the menu leaves the
    // letter buttons to typing meanwhile.
    static bool canEnterCheat();
    void enter();
    // Once a frame while a menu is up.
    void update();
    void leave() {}
    // Switches cheat i on; a second time only SHOW_HERO_POS switches off.
    void enableCheat(int i);
    void disableAll();

    void setSoundServer(SoundServer* server) { soundServer = server; }
    SoundServer* getSoundServer() const { return soundServer; }

    // The letters typed so far.
    eString typed;
    // Read by the game code; those it serves once it switches off again.
    bool flags[NUM_CHEATS];
    // Per letter button: seen held, its release not yet typed.
    bool latches[4];

private:
    // Not owned: the server unregisters itself before it dies.
    SoundServer* soundServer = nullptr;
};
