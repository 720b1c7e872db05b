// The level list: the game's progress model. It holds the ordered levels read
// from "levels.ini" and "items.ini", which of them the player may enter, which
// persistent actors of each level are gone, the collectable items of each of
// three types per level, 32 persistent floats that scripts keep across levels
// and saves, the item totals and the play time. One instance, theGame, lives
// for the whole run; the application starts a session after every level load
// and ends it when the level is freed. It also carries the cheat-code input.
//
// Items: an actor is asked with an eIntMsg "getItemToCollectTypeTo" holding -1;
// an item answers with a packed value: bits 0-7 its type (0-2), bits 8-15 a
// persistent-float id (0 for none), bits 16-31 how many items it is worth (0
// counts as 1). An item tied to a persistent float is collected whenever that
// float is above 0.
#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "core/StringW.h"
#include "core/lang.h"
#include "game/cheatCode.h"

class Actor;
class eScene;
class eSaveGame;

constexpr int E_MAX_ACTORS_PER_LEVEL = 512;
constexpr int E_MAX_ITEMS_TO_COLLECT = 3;
constexpr int E_MAX_PERSISTENT_FLOATS = 32;
constexpr int E_GONE_SET_WORDS = E_MAX_ACTORS_PER_LEVEL / 32;

// Actors are held weakly: one destroyed during a session reads null and is
// skipped instead of dangling.
using eActorList = eArray<eWeakRef<Actor>>;

// What an actor declares of itself as a collectable item.
struct eItemInfo {
    int type = 0;  // 0 .. E_MAX_ITEMS_TO_COLLECT - 1
    int pfID = 0;  // 0 for none, else the persistent float that marks it collected
    int count = 1; // how many items it is worth, at least 1
};

// One level. Not in the type registry.
class eLevelDesc : public eRefCounter {
public:
    eStringW longName;      // "level_%i"
    eStringW shortName;     // "level_%i_short"
    eString name;           // folder and archive name
    eArray<eString> aliases;
    bool accessible = false;
    int trackedCount = 0;   // tracked actors at the last session end; 0 = never visited
    int maxItems[E_MAX_ITEMS_TO_COLLECT] = {};
    int collectedItems[E_MAX_ITEMS_TO_COLLECT] = {};
    unsigned goneSet[E_GONE_SET_WORDS] = {}; // bit i % 32 of word i / 32: tracked actor i is gone

    // From a "+level:" text "name;ignored;alias;alias...".
    explicit eLevelDesc(const eString& text);

    bool isGone(int i) const { return (goneSet[i / 32] & (1u << (i % 32))) != 0; }
    void setGone(int i) { goneSet[i / 32] |= 1u << (i % 32); }

    // Session start: marks the level accessible, finalises the gone tracked
    // actors and counts the collected items; fills items from others (in
    // reverse order) with the actors that declare an item.
    void begin(const eActorList& tracked, eActorList& items, const eArray<Actor*>& others, bool countMaxItems);
    // Records the tracked count, the gone set and the collected items.
    void end(const eActorList& tracked, const eActorList& items);
    // Progress back to that of a new game; the maximum counts stay.
    void clearProgress();
};

class eLevelList {
public:
    eArray<eRef<eLevelDesc>> levels; // file order; level number n is entry n - 1
    int lastLevel;
    int currentLevel;                // -1 when no session runs
    eActorList trackedActors;        // persistent actors of the current level, pre-order
    eActorList itemActors;           // items among the other actors, reverse pre-order
    bool trackingDisabled;
    bool listingOff;
    float persistentFloats[E_MAX_PERSISTENT_FLOATS];
    float defaultFloats[E_MAX_PERSISTENT_FLOATS];
    int numItems[E_MAX_ITEMS_TO_COLLECT]; // the player's totals
    float playTime;                       // seconds
    bool countMaxItemsMode;
    int hubLevel;
    eCheatCode cheatCode; // held here so that a new game switches every cheat off

    // The totals a new game starts with ("-$=", "-c=", "-s=").
    static int _DefaultNumItems[E_MAX_ITEMS_TO_COLLECT];

    eLevelList();
    ~eLevelList();
    eLevelList(const eLevelList&) = delete;
    eLevelList& operator=(const eLevelList&) = delete;

    // Reads "levels.ini", then "items.ini", line by line through parseOption.
    void initialize();
    // One line of the list files or one developer option; true when claimed.
    bool parseOption(eString line);
    // The first level whose name, or else one of its aliases, equals name
    // ignoring case; -1 when none.
    int find(eString name) const;
    void setHubLevel(int level) { hubLevel = level; }
    void enterCountMaxItemsMode() { countMaxItemsMode = true; }
    void enable() { trackingDisabled = false; }
    // Language texts "level_%i" and "level_%i_short" of every level.
    void localize();

    void newGame();
    void abandonGame();
    void beginSession(eScene* scene, int level);
    void syncSession();
    void endSession();

    // ids 0 .. E_MAX_PERSISTENT_FLOATS - 1; any other is fatal.
    float getPersistentFloat(int id) const;
    void setPersistentFloat(int id, float value);
    void setDefaultFloat(int id, float value);

    void setNumItems(int type, int n) { numItems[type] = n; }
    int getMaxItems(int type) const;
    int getNumAccessibleLevels() const;

    void gameTick(float dt) { playTime += dt; }
    // Whole minutes of play, at least 1.
    int getGameTotalTime() const;

    void dumpItems(const char* title) const;
    void writeItemsFile() {}

    // The progress body of the save record, in the record's direction; false
    // when a read fails. Defined with the record (SaveGame.cpp).
    bool serialize(eSaveGame& record);

    // The item an actor declares; false when it is none. Fatal for a negative
    // value or a type out of range.
    static bool getItemInfo(Actor* actor, eItemInfo& info);
};

extern eLevelList theGame;
