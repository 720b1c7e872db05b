#include "gadgets/ParentListener.h"

#include "ai/naviPoint.h"
#include "core/Application.h"
#include "core/messages.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "scene/sceneActions.h"
#include "script/Actor.h"

E_REGISTER_CLASS(eParentListener, 0x2cdf, Gadget, &eParentListener::handler)
E_REGISTER_CLASS(eHeroParent, 0x2cde, Gadget, &eHeroParent::handler)

static GadgetMembers listenerMembers(&eParentListener::_TypeInfo,
                                     {gadgetMember<&eParentListener::pressOtoUseEnabled>(
                                         eParentListener::PRESS_O_TO_USE_ENABLED)});
static GadgetMembers parentMembers(&eHeroParent::_TypeInfo,
                                   {gadgetMember<&eHeroParent::childName>(eHeroParent::CHILD_NAME),
                                    gadgetMember<&eHeroParent::linkBone>(eHeroParent::LINK_BONE),
                                    gadgetMember<&eHeroParent::enableNoCollide>(eHeroParent::ENABLE_NO_COLLIDE)});

eParentListener::eParentListener() = default;
eParentListener::~eParentListener() = default;

int eParentListener::getStatus(const eString& name, eObject* argument)
{
    if (name == "jumpToNavi")
        return naviJumpEnabled;
    return Gadget::getStatus(name, argument);
}

void eParentListener::restart()
{
    steeringEnabled = true;
}

void eParentListener::enableNavi(const ePoint3& point, Actor* noCollide)
{
    naviTarget = point;
    naviJumpEnabled = true;
    noCollisionActor = noCollide;
    if (owner) {
        eMsg jump("jumpToParentNavi");
        send(owner, &jump);
    }
}

void eParentListener::disableNavi()
{
    naviJumpEnabled = false;
    noCollisionActor = nullptr;
}

int eParentListener::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumEvent("jumpToParentNavi", nullptr);
            e->enumStatus("jumpToNavi", nullptr);
            e->enumAutoBProp3("pressOtoUseEnabled", PRESS_O_TO_USE_ENABLED, false);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* listener = dynamic_cast<eParentListener*>(self);
    if (!listener)
        return Gadget::_TypeInfo.handler(self, msg);
    // Others hear the steering switches too.
    if (msg->name == "enableSteering")
        listener->steeringEnabled = true;
    else if (msg->name == "disableSteering")
        listener->steeringEnabled = false;
    return Gadget::_TypeInfo.handler(self, msg);
}

eHeroParent::eHeroParent() = default;
eHeroParent::~eHeroParent() = default;

void eHeroParent::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    linkNode = actor;
    if (!(linkBone == "")) {
        eNode* bone = findNode(actor, linkBone);
        if (!bone || !bone->instanceOf(&eTransform::_TypeInfo))
            error("no bone named '%s' found.", *linkBone);
        linkNode = static_cast<eTransform*>(bone);
    }
    Actor* rider = nullptr;
    if (childName == "hero") {
        if (eApplication::_Current)
            rider = dynamic_cast<Actor*>(eApplication::_Current->getHero());
    } else {
        eNode* node = eScene::current() ? findNode(eScene::current(), childName) : nullptr;
        rider = dynamic_cast<Actor*>(node);
        if (!rider)
            error("no node named '%s' found in scene.", *childName);
    }
    child = rider;
    listener = nullptr;
    if (rider) {
        auto* found = static_cast<eParentListener*>(rider->findGadget(&eParentListener::_TypeInfo));
        if (!found)
            error("no parentListener in child : '%s'.", *childName);
        listener = found;
    }
    // The parent's own landing point ("enableOutNavi"): its first
    // navigation point, where it stands now.
    eNode* point = findNode(actor, &eNaviPoint::_TypeInfo);
    hasNaviPoint = point != nullptr;
    if (point)
        naviPoint = static_cast<eNaviPoint*>(point)->getWorldSRP().position;
}

int eHeroParent::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumAutoSProp3("linkBone", LINK_BONE, "+pim");
            e->enumAutoSProp3("childName", CHILD_NAME, "hero");
            e->enumAutoBProp3("enableNoCollide", ENABLE_NO_COLLIDE, false);
            e->enumMsg("enableInNavi", nullptr);
            e->enumMsg("enableOutNavi", nullptr);
            e->enumMsg("disableNavi", nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* parent = dynamic_cast<eHeroParent*>(self);
    if (!parent)
        return Gadget::_TypeInfo.handler(self, msg);
    eParentListener* to = parent->listener;
    Actor* noCollide = parent->enableNoCollide ? parent->getOwner() : nullptr;
    if (msg->name == "enableInNavi") {
        if (to && parent->linkNode)
            to->enableNavi(parent->linkNode->getWorldSRP().position, noCollide);
        return 1;
    }
    if (msg->name == "enableOutNavi") {
        if (to && parent->hasNaviPoint)
            to->enableNavi(parent->naviPoint, noCollide);
        return 1;
    }
    if (msg->name == "disableNavi") {
        if (to)
            to->disableNavi();
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
