/*
 * Connects an actor's script to the group of its map, which is reached afresh through the path
 * finder on each call. begin looks up the path finder, and update then retries until a map exists
 * and the actor is registered. Statuses read the group and semaphore messages write it; both need
 * only the map, so they work before the actor has registered.
 */
#include "ai/groupCtrl.h"

#include "ai/enemyMap.h"
#include "ai/pathFinder.h"
#include "core/Archive.h"
#include "core/messages.h"
#include "script/Actor.h"

E_REGISTER_CLASS(eGroupCtrl, 0xfa013020, Gadget, &eGroupCtrl::handler)

eGroupCtrl::eGroupCtrl() = default;

eGroupCtrl::~eGroupCtrl()
{
    pathFinder = nullptr;
}

void eGroupCtrl::serialize(eArchive& ar)
{
    Gadget::serialize(ar);
    // begin clears this flag and looks the path finder up again, so an actor loaded as registered
    // still registers anew. That does no harm, because registerActor ignores a member it already
    // has.
    ar.swap1(&registered);
    ar << pathFinder;
}

void eGroupCtrl::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    pathFinder = static_cast<ePathFinder*>(findGadget(state, &ePathFinder::_TypeInfo));
    registered = false;
}

// The membership outlives the state: members never leave the group.
void eGroupCtrl::end(Actor* actor, State* state)
{
    Gadget::end(actor, state);
}

void eGroupCtrl::enter(State*) {}

eGroupManager* eGroupCtrl::getGroup()
{
    eNPCMap* map = pathFinder ? pathFinder->getMap() : nullptr;
    return map ? &map->getGroupManager() : nullptr;
}

void eGroupCtrl::update(eAnimate*)
{
    if (registered)
        return;
    if (!pathFinder)
        error("eGroupCtrl: actor %s has no path finder in its state.", owner ? *owner->getName() : "(none)");
    // Without a map there is no group to join yet; a later update tries again.
    if (eGroupManager* group = getGroup()) {
        group->registerActor(owner);
        registered = true;
    }
}

int eGroupCtrl::getStatus(const eString& name, eObject* argument)
{
    const bool known = name == "meGet" || name == "anyGet" || name == "setLeaderByState" ||
                       name == "checkSemaphore" || name == "getMyName";
    if (!pathFinder)
        return false;
    if (!known)
        return Gadget::getStatus(name, argument);
    // The argument is checked before the group is fetched, so a wrong one is reported even while
    // there is no map.
    if (!argument || !argument->instanceOf(&eString2::_TypeInfo))
        error("eGroupCtrl: status \"%s\" is asked without a text.", *name);
    const eString text = *static_cast<eString2*>(argument);

    eGroupManager* group = getGroup();
    if (!group)
        return false;
    if (name == "getMyName")
        return owner && owner->getName() == text;
    if (name == "meGet")
        return group->meGet(owner, text);
    if (name == "anyGet")
        return group->anyGet(text);
    // Asking for a semaphore that nobody has set yet is fatal in the manager, so a script has to
    // set it first, even to false.
    if (name == "checkSemaphore")
        return group->getSemaphore(text);
    // Only "setLeaderByState" gets this far. Its effect is the message sent to the owner; the
    // answer is false whether or not a leader was found. The first match may be the owner itself.
    if (Actor* leader = group->getActorByState(text); leader && owner) {
        eRefMsg msg("setLeader", leader);
        send(owner, &msg);
    }
    return false;
}

int eGroupCtrl::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            const eTypeInfo* text = &eString2::_TypeInfo;
            e->enumName("group");
            e->enumStatus("meGet", text);
            e->enumStatus("anyGet", text);
            e->enumStatus("setLeaderByState", text);
            e->enumStatus("checkSemaphore", text);
            e->enumMsg("setSemaphoreT", text);
            e->enumMsg("setSemaphoreF", text);
            e->enumStatus("getMyName", text);
        }
        return eObject::handler(self, msg);
    }
    const bool set = msg->name == "setSemaphoreT";
    if (set || msg->name == "setSemaphoreF") {
        auto* ctrl = dynamic_cast<eGroupCtrl*>(self);
        auto* ref = dynamic_cast<eRefMsg*>(msg);
        eRefCounter* param = ref ? static_cast<eRefCounter*>(ref->param) : nullptr;
        eGroupManager* group = ctrl ? ctrl->getGroup() : nullptr;
        // Without a group or a text parameter no semaphore changes; the message goes on to the
        // base handler either way.
        if (group && param && param->instanceOf(&eString2::_TypeInfo))
            group->setSemaphore(*static_cast<eString2*>(param), set);
    }
    return eObject::handler(self, msg);
}
