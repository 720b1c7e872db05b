/*
 * Turns messages to the gadget into plain "disable" and "enable" messages sent to a node or to the
 * actor itself. The named node is looked up from the owning actor, and an enabled one also gets
 * its world placement refreshed.
 */
#include "gadgets/eDisableGeo.h"

#include "core/messages.h"
#include "scene/Transform.h"
#include "script/Actor.h"

#include <cstdio>

E_REGISTER_CLASS(eDisableGeo, 0x3ac241bb, Gadget, &eDisableGeo::handler)

eDisableGeo::eDisableGeo() = default;
eDisableGeo::~eDisableGeo() = default;

namespace {

// Sends a message without a parameter, with the node as its own target. The message lives on the
// stack and is gone when this returns.
void sendPlainToSelf(eNode* node, const char* name)
{
    eMsg msg(name);
    node->send(node, &msg);
}

// A node enabled again may have moved while it was off: its world placement
// is brought up to date in the same frame rather than at the next update.
void updateNow(eNode* node, Actor* actor)
{
    static const eSRP kIdentity{eQuat(0, 0, 0, 1), ePoint3(0, 0, 0), 1.0f};
    // The placement is built on the nearest transform above; a node that has none is placed as if
    // its parent stood at the origin, unrotated and at scale 1.
    eTransform* above = node->getParentTransform();
    const eSRP& world = above ? above->getWorldSRP() : kIdentity;
    node->update(actor, actor->lastStep, actor->clock, &world, true);
}

} // namespace

int eDisableGeo::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("disableNode", &eString2::_TypeInfo);
            e->enumMsg("enableNode", &eString2::_TypeInfo);
            e->enumMsg("disableMe", nullptr);
            e->enumMsg("enableMe", nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* gadget = dynamic_cast<eDisableGeo*>(self);
    Actor* actor = gadget ? gadget->owner : nullptr;
    if (actor) {
        const bool disable = msg->name == "disableNode";
        if (disable || msg->name == "enableNode") {
            // A message whose parameter is not an eString2 changes nothing here, but still goes on
            // to the base handler below.
            if (eString2* nodeName = refParam<eString2>(msg)) {
                eNode* node = actor->findNode(nodeName->text);
                // An unknown name is only reported on the console, and the game carries on.
                if (!node) {
                    std::printf("Not such node %s Actor: %s\n", *nodeName->text, *actor->name);
                } else if (disable) {
                    sendPlainToSelf(node, "disable");
                } else {
                    sendPlainToSelf(node, "enable");
                    updateNow(node, actor);
                }
            }
        } else if (msg->name == "disableMe") {
            sendPlainToSelf(actor, "disable");
        } else if (msg->name == "enableMe") {
            sendPlainToSelf(actor, "enable");
        }
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
