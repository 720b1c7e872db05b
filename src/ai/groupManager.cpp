#include "ai/groupManager.h"

#include "core/Archive.h"
#include "core/Logf.h"
#include "script/Actor.h"

E_REGISTER_CLASS(eGroupManager, 0xfa9283, eRefCounter, &eObject::handler)

eGroupManager::~eGroupManager() = default;

void eGroupManager::serialize(eArchive& ar)
{
    serializeFor(ar, nullptr);
}

void eGroupManager::serializeFor(eArchive&, const char*) {}
void eGroupManager::registerActor(Actor* a) { actors.emplace_back(a); }
void eGroupManager::setSemaphore(eString, bool) {}
bool eGroupManager::getSemaphore(eString) { return false; }
bool eGroupManager::meGet(Actor*, eString) { return false; }
bool eGroupManager::anyGet(eString) { return false; }
Actor* eGroupManager::getActorByState(eString) { return nullptr; }
int eGroupManager::getNumActors() const { return 0; }
Actor* eGroupManager::getActor(int) const { return nullptr; }
