/*
 * Each state entry walks the owner's nodes with one of two traverse actions, which set or clear
 * the visible bit on triangle meshes, and then writes the collision mask to match. Restart puts
 * both back without consulting a state. The handler declares the property that enter reads, so its
 * name must be spelled alike in both places.
 */
#include "gadgets/visibilityCtrl.h"

#include "core/messages.h"
#include "effects/emiter.h"
#include "render/TriMesh.h"
#include "script/Actor.h"
#include "script/State.h"

E_REGISTER_CLASS(eVisibilityCtrl, 0xfac13020, Gadget, &eVisibilityCtrl::handler)

HideNodes::HideNodes() : type(&eTriMesh::_TypeInfo) {}

int HideNodes::action(eNode* node)
{
    if (node->instanceOf(type))
        node->flags &= ~NODE_VISIBLE;
    return 0;
}

UnhideNodes::UnhideNodes() : type(&eTriMesh::_TypeInfo) {}

int UnhideNodes::action(eNode* node)
{
    if (node->instanceOf(type))
        node->flags |= NODE_VISIBLE;
    return 0;
}

eVisibilityCtrl::eVisibilityCtrl() = default;
eVisibilityCtrl::~eVisibilityCtrl() = default;

void eVisibilityCtrl::enter(State* state)
{
    if (!owner)
        return;
    // With a null state nothing is read and the object hides.
    const bool show = state && state->getBoolProp("visibility.show", false);
    if (show) {
        UnhideNodes unhide;
        owner->traverse(unhide);
    } else {
        HideNodes hide;
        owner->traverse(hide);
    }
    owner->setNoCollisionFlags(show ? 0 : 0xFF);
    // The emitter is set going whether the object shows or hides: a vanishing
    // object leaves its puff behind.
    eNode* kill = owner->findNode(eString("KillParticle"));
    // A name proves no type, so the node's type is tested before the cast.
    if (kill && kill->instanceOf(&eParticleEmiter::_TypeInfo))
        static_cast<eParticleEmiter*>(kill)->setPaused(false);
}

void eVisibilityCtrl::restart()
{
    if (!owner)
        return;
    UnhideNodes unhide;
    owner->traverse(unhide);
    owner->setNoCollisionFlags(0);
}

int eVisibilityCtrl::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumName("visibility");
            e->enumProperty("visibility.show", nullptr, false);
        }
    // The base handler sees "enum" as well, after this class has added its entries.
    return Gadget::_TypeInfo.handler(self, msg);
}
