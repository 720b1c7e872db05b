/*
 * Relays script messages from the owning actor to other actors. "activate" forwards the received
 * message itself to scene actors matched by name; the other three build a new message from their
 * string argument and send it to the nearest actor above or to actors below. Receivers may change
 * the scene while they react, so the loops hold references to the nodes they are sending to.
 */
#include "gadgets/eActivate.h"

#include "core/messages.h"
#include "scene/Proxy.h"
#include "scene/Scene.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cstdio>
#include <vector>

E_REGISTER_CLASS(eActivate, 0x358e5a86, Gadget, &eActivate::handler)

namespace {

// Each topmost actor of a subtree receives the message; nothing below it.
class SendToChildren : public eTraverseAction {
public:
    explicit SendToChildren(const eString& name) : msg(name) {}
    int action(eNode* node) override
    {
        // Returning 0 lets the walk go on below this node; returning 1 ends it here, so actors
        // nested in a receiver hear nothing.
        if (!node->instanceOf(&Actor::_TypeInfo))
            return 0;
        node->send(node, &msg);
        return 1;
    }

private:
    eMsg msg;
};

const eString* nameParam(eMsg* msg)
{
    // Null means the message carries no string; the handler then sends nothing.
    const eString2* s = refParam<eString2>(msg);
    return s ? &s->text : nullptr;
}

const eString& parentName(eNode* node)
{
    // The name is returned by reference, so the empty one must outlive the call.
    static const eString none;
    return node && node->parent ? node->parent->name : none;
}

} // namespace

eActivate::eActivate() = default;
eActivate::~eActivate() = default;

void eActivate::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    type = state ? state->getIntProp(*(name + ".type"), 0) : 0;
}

void eActivate::activate(eMsg* msg)
{
    // With type 1 an owner named "door" reaches the actors named "door.target". With type 0
    // parents are compared instead: if the owner's parent is "gate", the receivers are the actors
    // whose parent is named "gate.target". Any other type sends nothing and ends in the warning.
    eString targetName;
    if (type == 1 && owner)
        targetName = owner->name + ".target";
    else if (type == 0 && owner)
        targetName = parentName(owner) + ".target";
    bool sent = false;
    if ((type == 0 || type == 1) && eScene::current()) {
        // A receiver may change the list: the matches are taken first.
        std::vector<eRef<eNode>> matches;
        const eArray<eRef<eNode>>& actors = eScene::current()->actors;
        for (int i = 0; i < actors.count; ++i) {
            eNode* a = actors[i];
            if (a && (type == 1 ? a->name : parentName(a)) == targetName)
                matches.emplace_back(a);
        }
        for (const eRef<eNode>& a : matches) {
            a->send(a, msg);
            sent = true;
        }
    }
    if (!sent)
        std::printf("WARNING: message 'activate()' not send to actor: %s\n", *targetName);
}

void eActivate::sendToParent(const eString& message)
{
    // The search starts above the owner, so the owner itself is never the receiver.
    for (eNode* n = owner ? owner->parent : nullptr; n; n = n->parent)
        if (n->instanceOf(&Actor::_TypeInfo)) {
            eMsg msg(message);
            n->send(n, &msg);
            return;
        }
    std::printf("WARNING: message %s not sent to actor\n", *message);
}

void eActivate::sendToChildren(const eString& message)
{
    if (!owner)
        return;
    // Keeps the actor alive even if a receiver's reaction drops the other references to it.
    eRef<Actor> self(owner);
    for (int i = 0; i < owner->children.count; ++i) {
        eRef<eNode> child(owner->children[i]);
        if (child->instanceOf(&eProxy::_TypeInfo)) {
            eGroup* proxy = static_cast<eGroup*>(static_cast<eNode*>(child));
            eGroup* content = proxy;
            // A proxy is looked through: if its only child is a group, that group's children are
            // the candidates, otherwise the proxy's own are. The group itself gets nothing, even
            // when it is an actor.
            if (proxy->children.count == 1 && proxy->children[0]->instanceOf(&eGroup::_TypeInfo))
                content = static_cast<eGroup*>(static_cast<eNode*>(proxy->children[0]));
            eRef<eGroup> held(content);
            for (int j = 0; j < content->children.count; ++j) {
                eRef<eNode> c(content->children[j]);
                if (c->instanceOf(&Actor::_TypeInfo)) {
                    eMsg msg(message);
                    c->send(c, &msg);
                    std::printf("message sent to: %s\n", *content->name);
                }
            }
        } else if (child->instanceOf(&Actor::_TypeInfo)) {
            eMsg msg(message);
            child->send(child, &msg);
            std::printf("message sent to: %s\n", *owner->name);
        }
        // A receiver may have cleared the owner, which the loop condition is about to read.
        if (!owner)
            return;
    }
}

void eActivate::traverseToChildren(const eString& message)
{
    if (!owner)
        return;
    eRef<Actor> self(owner);
    // This loop reads the held reference, not the owner, so it goes on through the remaining
    // children even if a receiver clears the owner.
    for (int i = 0; i < self->children.count; ++i) {
        eRef<eNode> child(self->children[i]);
        SendToChildren action(message);
        child->traverse(action);
    }
}

int eActivate::handler(eObject* self, eMsg* msg)
{
    // The cast may give null: the "enum" branch does not need the gadget, and the others run only
    // when it is there.
    auto* gadget = dynamic_cast<eActivate*>(self);
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("activate", nullptr);
            e->enumMsg("sendToParent", &eString2::_TypeInfo);
            e->enumMsg("sendToChildren", &eString2::_TypeInfo);
            e->enumMsg("traverseToChildren", &eString2::_TypeInfo);
            e->enumProperty("type", &eFloat::_TypeInfo, true);
        }
    } else if (gadget) {
        if (msg->name == "activate") {
            gadget->activate(msg);
        } else if (msg->name == "sendToParent") {
            if (const eString* n = nameParam(msg))
                gadget->sendToParent(*n);
        } else if (msg->name == "sendToChildren") {
            if (const eString* n = nameParam(msg))
                gadget->sendToChildren(*n);
        } else if (msg->name == "traverseToChildren") {
            if (const eString* n = nameParam(msg))
                gadget->traverseToChildren(*n);
        }
    }
    // Every message goes on routing, so scripts may react to it as well.
    return Gadget::_TypeInfo.handler(self, msg);
}
