/*
 * Switches collision for the owner's whole subtree by sending one of two actions through it.
 * handler picks the action by message, and restart uses the enabling one.
 */
#include "gadgets/eCollisionCtrl.h"

#include "core/messages.h"
#include "render/TriMesh.h"
#include "script/Actor.h"

E_REGISTER_CLASS(eCollisionCtrl, 0x38f55765, Gadget, &eCollisionCtrl::handler)

TurnOffCollisionNodes::TurnOffCollisionNodes() : type(&eTriMesh::_TypeInfo) {}

int TurnOffCollisionNodes::action(eNode* node)
{
    if (node->instanceOf(type))
        node->setNoCollisionFlags(0xFF);
    return 0;
}

TurnOnCollisionNodes::TurnOnCollisionNodes() : type(&eTriMesh::_TypeInfo) {}

int TurnOnCollisionNodes::action(eNode* node)
{
    if (node->instanceOf(type)) {
        eGeoSet* set = static_cast<eTriMesh*>(node)->getGeoSet();
        // A mesh without geometry or box tree keeps whatever flags it has, including those set by
        // a disable.
        if (set && set->abTree)
            node->setNoCollisionFlags(0);
    }
    return 0;
}

eCollisionCtrl::eCollisionCtrl() = default;
eCollisionCtrl::~eCollisionCtrl() = default;

void eCollisionCtrl::restart()
{
    if (!owner)
        return;
    TurnOnCollisionNodes on;
    owner->traverse(on);
}

int eCollisionCtrl::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("disableCollision", nullptr);
            e->enumMsg("enableCollision", nullptr);
        }
        return Gadget::_TypeInfo.handler(self, msg);
    }
    auto* ctrl = dynamic_cast<eCollisionCtrl*>(self);
    // Both messages end here with 1 even when there is no owner to work on, so they do not reach
    // the base handler.
    if (ctrl && (msg->name == "disableCollision" || msg->name == "enableCollision")) {
        if (Actor* actor = ctrl->owner) {
            if (msg->name == "disableCollision") {
                TurnOffCollisionNodes off;
                actor->traverse(off);
            } else {
                TurnOnCollisionNodes on;
                actor->traverse(on);
            }
        }
        return 1;
    }
    return Gadget::_TypeInfo.handler(self, msg);
}
