#include "ai/BeeAttack.h"

#include "ai/enemyMap.h"
#include "ai/pathFinder.h"
#include "core/Archive.h"
#include "core/messages.h"
#include "script/Actor.h"
#include "script/Anim.h"
#include "script/State.h"

E_REGISTER_CLASS(eBeeAttack, 0xf0a2a029, ePathCtrl, &eBeeAttack::handler)

eBeeAttack::eBeeAttack() = default;
eBeeAttack::~eBeeAttack() = default;

void eBeeAttack::serialize(eArchive& ar)
{
    ePathCtrl::serialize(ar);
}

void eBeeAttack::begin(Actor* a, State* s)
{
    ePathCtrl::begin(a, s);
    pathFinder = static_cast<ePathFinder*>(findGadget(s, &ePathFinder::_TypeInfo));
}

void eBeeAttack::enter(State* s)
{
    ePathCtrl::enter(s);
}

void eBeeAttack::update(eAnimate* animation)
{
    ePathCtrl::update(animation);
}

int eBeeAttack::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumProperty("ctrl.maxAttackDistant", &eFloat::_TypeInfo, false);
        }
    }
    return ePathCtrl::handler(self, msg);
}
