#include "ai/followWPF.h"

#include "ai/enemyMap.h"
#include "ai/pathFinder.h"
#include "core/Archive.h"
#include "core/messages.h"
#include "scene/Transform.h"
#include "script/Actor.h"
#include "script/State.h"

E_REGISTER_CLASS(eFollowWPF, 0xf0c1a029, ePathCtrl, &eFollowWPF::handler)

eFollowWPF::eFollowWPF() = default;
eFollowWPF::~eFollowWPF() = default;

void eFollowWPF::serialize(eArchive& ar)
{
    ePathCtrl::serialize(ar);
}

void eFollowWPF::begin(Actor* a, State* s)
{
    ePathCtrl::begin(a, s);
    pathFinder = static_cast<ePathFinder*>(findGadget(s, &ePathFinder::_TypeInfo));
}

int eFollowWPF::getStatus(const eString& name, eObject* argument)
{
    if (name == "collide")
        return collide;
    return ePathCtrl::getStatus(name, argument);
}

void eFollowWPF::enter(State* s)
{
    ePathCtrl::enter(s);
}

void eFollowWPF::update(eAnimate* animation)
{
    ePathCtrl::update(animation);
}

int eFollowWPF::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("ctrl");
            e->enumMsg("setTarget", &eTransform::_TypeInfo);
            e->enumStatus("collide", nullptr);
            e->enumProperty("ctrl.inertia", nullptr, false);
            e->enumProperty("ctrl.useCollisions", nullptr, false);
        }
    }
    return ePathCtrl::handler(self, msg);
}
