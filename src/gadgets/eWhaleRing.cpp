#include "gadgets/eWhaleRing.h"

#include "scene/Transform.h"

E_REGISTER_CLASS(eWhaleRingManager, 0x3c1a9115, Gadget, &eWhaleRingManager::handler)

eWhaleRingManager::~eWhaleRingManager() = default;
void eWhaleRingManager::begin(Actor* actor, State* state) { Gadget::begin(actor, state); }
void eWhaleRingManager::end(Actor* actor, State* state) { Gadget::end(actor, state); }
void eWhaleRingManager::update(eAnimate*) {}
void eWhaleRingManager::restart() {}
void eWhaleRingManager::postUpdate() {}
void eWhaleRingManager::showNext() {}
eString eWhaleRingManager::ringName(const eString& c, int) { return c; }
int eWhaleRingManager::headingUnits(float, float) { return 0; }
void eWhaleRingManager::leaveScene() {}
void eWhaleRingManager::sendToRing(int, const char*) {}

int eWhaleRingManager::handler(eObject* self, eMsg* msg) { return Gadget::_TypeInfo.handler(self, msg); }
