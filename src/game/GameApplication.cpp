#include "game/GameApplication.h"

#include "script/Actor.h"

eGameApplication::eGameApplication() = default;
eGameApplication::~eGameApplication() = default;
void eGameApplication::createObserver() { eApplication::createObserver(); }
void eGameApplication::onKey(int key) { eApplication::onKey(key); }
void eGameApplication::tick(float dt) { eApplication::tick(dt); }
void eGameApplication::postWindowOpen() { eApplication::postWindowOpen(); }
void eGameApplication::update(float dt, float t) { eApplication::update(dt, t); }
void eGameApplication::draw() { eApplication::draw(); }
void eGameApplication::quickLoad() { eApplication::quickLoad(); }
void eGameApplication::quickSave() { eApplication::quickSave(); }
bool eGameApplication::parseOption(eString) { return false; }
bool eGameApplication::init() { return eApplication::init(); }
void eGameApplication::restart() { eApplication::restart(); }
void eGameApplication::loadHero(eString, bool, ePoint3) {}
void eGameApplication::loadLevel(eString, bool) {}
void eGameApplication::deleteHero() {}
eNode* eGameApplication::getHero() { return hero; }
void eGameApplication::setHero(Actor*) {}
void eGameApplication::requestSaveState() {}
void eGameApplication::requestRestart() {}
void eGameApplication::setCheckpoint(Actor*) {}
void eGameApplication::putHeroAt(eTransform*) {}
void eGameApplication::putHeroAtHeroProxy() {}
eString eGameApplication::quickSavePath() const { return eString(); }
eString eGameApplication::quickLoadPath() const { return eString(); }
