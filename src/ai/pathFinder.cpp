#include "ai/pathFinder.h"

#include "ai/aStar.h"
#include "ai/enemyMap.h"
#include "ai/npcPath.h"
#include "game/hero/GroundTest.h"

E_REGISTER_CLASS(ePathFinder, 0xf0012020, Gadget, &ePathFinder::handler)

ePathFinder::ePathFinder() = default;
ePathFinder::~ePathFinder() = default;
void ePathFinder::serialize(eArchive& ar) { Gadget::serialize(ar); }
void ePathFinder::begin(Actor* actor, State* state) { Gadget::begin(actor, state); }
void ePathFinder::end(Actor* actor, State* state) { Gadget::end(actor, state); }
int ePathFinder::getStatus(const eString&, eObject*) { return 0; }
void ePathFinder::enter(State*) {}
void ePathFinder::update(eAnimate*) {}
void ePathFinder::setMap(eNPCMap* m, bool) { map = m; }
void ePathFinder::smooth(eArray<ePoint3>& out, const ePoint3& start, int) { out.create(0, 0); out.add(start); }
eNPCPath* ePathFinder::optimize(const ePoint3&, const ePoint3&, int) { return new eNPCPath; }
eNPCPath* ePathFinder::getRawPath() { return new eNPCPath; }
eGroundTest* ePathFinder::getGT() { return groundTest; }
unsigned ePathFinder::computeSize() { return 0; }
eNPCMap* ePathFinder::getMap() { return map; }
void ePathFinder::initSearch(const ePoint3&, const ePoint3&) { searchReady = false; }
int ePathFinder::generatePath(int) { return 0; }
int ePathFinder::handler(eObject* self, eMsg* msg) { return eObject::handler(self, msg); }
