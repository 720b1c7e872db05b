#include "game/LevelList.h"

#include "script/Actor.h"

eLevelList theGame;
int eLevelList::_DefaultNumItems[E_MAX_ITEMS_TO_COLLECT] = {};

eLevelDesc::eLevelDesc(const eString& text) : name(text) {}
void eLevelDesc::begin(const eActorList&, eActorList&, const eArray<Actor*>&, bool) {}
void eLevelDesc::end(const eActorList&, const eActorList&) {}
void eLevelDesc::clearProgress() {}

eLevelList::eLevelList()
    : lastLevel(-1), currentLevel(-1), trackingDisabled(true), listingOff(false), persistentFloats(),
      defaultFloats(), numItems(), playTime(0), countMaxItemsMode(false), hubLevel(1)
{
}
eLevelList::~eLevelList() = default;
void eLevelList::initialize() {}
bool eLevelList::parseOption(eString) { return false; }
int eLevelList::find(eString) const { return -1; }
void eLevelList::localize() {}
void eLevelList::newGame() {}
void eLevelList::abandonGame() {}
void eLevelList::beginSession(eScene*, int) {}
void eLevelList::syncSession() {}
void eLevelList::endSession() {}
float eLevelList::getPersistentFloat(int id) const { return persistentFloats[id]; }
void eLevelList::setPersistentFloat(int id, float value) { persistentFloats[id] = value; }
void eLevelList::setDefaultFloat(int id, float value) { defaultFloats[id] = value; }
int eLevelList::getMaxItems(int) const { return 0; }
int eLevelList::getNumAccessibleLevels() const { return 0; }
int eLevelList::getGameTotalTime() const { return 1; }
void eLevelList::dumpItems(const char*) const {}
bool eLevelList::getItemInfo(Actor*, eItemInfo&) { return false; }
