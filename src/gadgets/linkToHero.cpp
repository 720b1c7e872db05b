#include "gadgets/linkToHero.h"

#include "core/messages.h"
#include "script/Actor.h"
#include "script/State.h"

E_REGISTER_CLASS(eObjectLinker, 0x2abf, Gadget, &eObjectLinker::handler)

namespace {

// The world placement of a group: its own for a transform, else that of the
// nearest transform above it (identity outside any).
eSRP worldOfGroup(eGroup* g)
{
    if (auto* t = dynamic_cast<eTransform*>(g))
        return t->getWorldSRP();
    if (eTransform* t = g ? g->getParentTransform() : nullptr)
        return t->getWorldSRP();
    return eSRP(eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f);
}

} // namespace

eObjectLinker::eObjectLinker() = default;
eObjectLinker::~eObjectLinker() = default;

void eObjectLinker::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    attached = false;
    detachRequested = false;
    object = nullptr;
    bone = nullptr;
    env = nullptr;
    if (!actor)
        return;
    const eString key = name + ".boneName";
    const char* boneName = state ? state->getStringProp(*key, "") : "";
    // A bone that is not there, or cannot hold children, leaves the owner.
    eGroup* found = actor;
    if (boneName && *boneName)
        if (auto* g = dynamic_cast<eGroup*>(actor->findNode(eString(boneName))))
            found = g;
    bone = found;
    env = actor->findNode(eString("env"));
}

void eObjectLinker::take(eTransform* sender)
{
    // The object carried, or waiting to be, goes back first: two requests
    // never leave one under the bone for good.
    if (attached)
        detachObject(true);
    object = sender;
    attached = false;
    savedScale = sender->getWorldSRP().scale;
    savedNoCollision = sender->noCollisionFlags;
    previousParent = sender->getParent();
}

void eObjectLinker::requestDetach()
{
    detachRequested = true;
    if (eTransform* o = object) {
        eMsg msg("detachFromActor");
        send(o, &msg);
    }
}

void eObjectLinker::update(eAnimate*)
{
    Actor* a = owner;
    eTransform* o = object;
    if (!attached && o && a) {
        if (eNode* e = env)
            e->flags &= ~NODE_VISIBLE;
        o->setNoCollisionFlags(0xFF);
        const float s = a->getWorldSRP().scale;
        o->local.scale = s != 0.0f ? 1.0f / s : 1.0f;
        o->local.position = ePoint3(0, 0, 0);
        o->local.rotation = eQuat(0, 0, 0, 1);
        o->dirtySphBound();
        o->attachTo(bone ? static_cast<eGroup*>(bone) : a, -1);
        attached = true;
        detachRequested = false;
    } else if (detachRequested && attached && o) {
        detachObject(true);
    }
}

void eObjectLinker::detachObject(bool newPlacement)
{
    eRef<eTransform> o = object;
    if (eNode* e = env)
        e->flags |= NODE_VISIBLE;
    attached = false;
    if (o) {
        o->setNoCollisionFlags(savedNoCollision);
        eGroup* back = previousParent;
        // An object that came from no group leaves the bone all the same.
        if (back)
            o->attachTo(back, -1);
        else
            o->detach();
        if (newPlacement) {
            const eSRP carried(o->getWorldSRP().rotation, owner ? owner->getWorldSRP().position : ePoint3(0, 0, 0),
                               1.0f);
            o->local = carried - worldOfGroup(back);
            o->dirtySphBound();
        }
        o->local.scale = savedScale;
        o->dirtySphBound();
    }
    object = nullptr;
    previousParent = nullptr;
    detachRequested = false;
}

void eObjectLinker::restart()
{
    if (attached)
        detachObject(false);
}

int eObjectLinker::handler(eObject* self, eMsg* msg)
{
    if (msg->instanceOf(&eEnumMsg::_TypeInfo)) {
        auto* e = static_cast<eEnumMsg*>(msg);
        e->enumProperty("boneName", nullptr, true);
        e->enumMsg("unlinkObject", nullptr);
        // Published so that the level check accepts a script's request.
        e->enumMsg("attachAndHide", nullptr);
        return eObject::handler(self, msg);
    }
    auto* l = dynamic_cast<eObjectLinker*>(self);
    if (l && msg->name == "attachAndHide") {
        // Only a placed node can be carried; anything else is not taken.
        if (auto* sender = dynamic_cast<eTransform*>(msg->sender))
            l->take(sender);
        return 1;
    }
    if (l && msg->name == "unlinkObject") {
        l->requestDetach();
        return 1;
    }
    return eObject::handler(self, msg);
}
