/*
 * Lets a script run an eating attack in steps; there is no per-frame work. begin finds the neck,
 * entering a state resolves the map, the search properties and the return point, and the
 * startAttack status must succeed before teleportTarget has anything to move. The steps share one
 * weak reference to the victim, so the later step does nothing once it has gone.
 */
#include "gadgets/Sczeki.h"

#include "ai/enemyMap.h"
#include "ai/naviPoint.h"
#include "core/messages.h"
#include "gadgets/NeckCtrl.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/State.h"

E_REGISTER_CLASS(eSzczeki, 0x3ac96859, Gadget, &eSzczeki::handler)

eSzczeki::eSzczeki() = default;
eSzczeki::~eSzczeki() = default;

void eSzczeki::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    neck = static_cast<eNeckCtrl*>(findGadget(state, &eNeckCtrl::_TypeInfo));
    if (!neck)
        error("eSzczeki. Cannot find eNeckCtrl !!! Add NeckCtrl gadget !");
}

void eSzczeki::enter(State* state)
{
    Actor* actor = owner;
    // The map is looked up once and kept by later enters; the two properties are read again each
    // time, from the state being entered.
    if (!map) {
        eNode* parent = actor ? actor->getParent() : nullptr;
        if (!parent || !parent->instanceOf(&eNPCMap::_TypeInfo))
            error("no npc map uin butterfly !!! [%s]", actor ? *actor->getName() : "");
        map = static_cast<eNPCMap*>(parent);
    }
    const eString classKey = getName() + ".classToEatName";
    const eString rangeKey = getName() + ".eatRange";
    classToEatName = state ? state->getStringProp(*classKey, "butterfly") : "butterfly";
    eatRange = state ? state->getFloatProp(*rangeKey, 400.0f) : 400.0f;

    eNPCMap* m = map;
    // The first point named "start" wins; the error below is reached only when there is none.
    for (int i = 0; i < m->getNumNaviPoints(); ++i) {
        eNaviPoint* p = m->getNaviPoint(i);
        if (p && p->getName() == "start") {
            startPoint = p->getWorldSRP().position;
            return;
        }
    }
    error("Brak navi point start !!!. Szczeki");
}

bool eSzczeki::startAttack()
{
    eNPCMap* m = map;
    if (!m || !owner)
        return false;
    Actor* found = m->isActorInRange(owner, classToEatName, eatRange, kEatHeight, true);
    // A miss changes neither the neck's target nor the remembered prey.
    if (!found)
        return false;
    if (eNeckCtrl* n = neck)
        n->target = found;
    prey = found;
    return true;
}

void eSzczeki::teleportTarget()
{
    if (Actor* p = prey) {
        p->local.position = startPoint;
        p->dirtySphBound();
    }
}

void eSzczeki::setPimTarget()
{
    // The prey stays remembered, so teleportTarget still works after the neck lets go.
    if (eNeckCtrl* n = neck)
        n->target = nullptr;
}

int eSzczeki::getStatus(const eString& name, eObject* argument)
{
    if (name == "startAttack")
        return startAttack() ? 1 : 0;
    return Gadget::getStatus(name, argument);
}

int eSzczeki::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumProperty("classToEatName", nullptr, true);
            e->enumProperty("eatRange", &eFloat::_TypeInfo, true);
            e->enumStatus("startAttack", nullptr);
            e->enumMsg("setPimTarget", nullptr);
            e->enumMsg("teleportTarget", nullptr);
        }
    } else if (auto* jaws = dynamic_cast<eSzczeki*>(self)) {
        if (msg->name == "teleportTarget")
            jaws->teleportTarget();
        else if (msg->name == "setPimTarget")
            jaws->setPimTarget();
    }
    // The messages handled above are passed on to the base as well.
    return Gadget::_TypeInfo.handler(self, msg);
}
