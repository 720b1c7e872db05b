#include "ai/enemyMap.h"

#include "ai/naviPoint.h"
#include "core/Archive.h"
#include "core/Logf.h"
#include "script/Actor.h"

E_REGISTER_CLASS(eNPCMap, 0xa10000ff, eGroup, &eGroup::handler)

int16_t eNPCMap_clampHeight(int h)
{
    return int16_t(h);
}

eNPCMap::eNPCMap()
{
    cells.resize(1);
    flags |= NODE_PASS1;
}

eNPCMap::~eNPCMap() = default;

void eNPCMap::serialize(eArchive& ar)
{
    eGroup::serialize(ar);
}

void eNPCMap::update(eAnimate* anim, float dt, float t, const eSRP* parentWorld, bool parentMoved)
{
    eGroup::update(anim, dt, t, parentWorld, parentMoved);
}

void eNPCMap::innerDraw(eDrawContext* dc)
{
    eGroup::innerDraw(dc);
}

void eNPCMap::restart(eAnimate* anim)
{
    eGroup::restart(anim);
    obstacles.clear();
    obstacles.shrink_to_fit();
}

void eNPCMap::attachChild(eNode* child, int index)
{
    eGroup::attachChild(child, index);
}

void eNPCMap::detachChild(eNode* child)
{
    eGroup::detachChild(child);
}

eNPCMapCell& eNPCMap::getCell(int ix, int iy)
{
    return cells[size_t(ix + width * iy)];
}

const eNPCMapCell& eNPCMap::getCell(int ix, int iy) const
{
    return cells[size_t(ix + width * iy)];
}

bool eNPCMap::isPointOnMap(ePoint3) const { return false; }
bool eNPCMap::getMapPos(int&, int&, ePoint3) const { return false; }
eNPCMapCell* eNPCMap::getCell(ePoint3) { return nullptr; }
bool eNPCMap::canEnter(ePoint3) const { return false; }
ePoint3 eNPCMap::getWorldPos(int, int) const { return ePoint3(0, 0, 0); }
eNaviPoint* eNPCMap::getNaviPoint(int) const { return nullptr; }
eNaviPoint* eNPCMap::getNaviPoint(const eString&) const { return nullptr; }
Actor* eNPCMap::isActorInRange(Actor*, eString, float, float, bool) { return nullptr; }
void eNPCMap::addObstacle(ePoint4 q) { obstacles.push_back(q); }
void eNPCMap::removeObstacle(ePoint3) {}
bool eNPCMap::checkObstacleCollision(ePoint3) const { return false; }
void eNPCMap::reset() {}
void eNPCMap::smooth() {}
void eNPCMap::crop() {}
ePoint3 eNPCMap::getForceFieldVector(ePoint3, int, bool) const { return ePoint3(0, 0, 0); }
ePoint3 eNPCMap::getBoundForceVector(ePoint3) const { return ePoint3(0, 0, 0); }
ePoint3 eNPCMap::getSeparationVector(Actor*, Actor*, float) const { return ePoint3(0, 0, 0); }
bool eNPCMap::canTrace(ePoint3, ePoint3, int, float) const { return false; }
bool eNPCMap::traceLine(ePoint3, ePoint3, int, float) const { return false; }
const char* eNPCMap::nameForMessages() const { return *getName(); }
