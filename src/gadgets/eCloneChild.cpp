/*
 * Multiplies the child actors of its actor once and does nothing afterwards. begin reads the count
 * from the state, collects the copies in a list and then attaches them.
 */
#include "gadgets/eCloneChild.h"

#include "core/Cloner.h"
#include "core/messages.h"
#include "script/Actor.h"
#include "script/State.h"

#include <cstdio>
#include <vector>

E_REGISTER_CLASS(eCloneChild, 0x3d819cf1, Gadget, &eCloneChild::handler)

eCloneChild::eCloneChild() = default;
eCloneChild::~eCloneChild() = default;

void eCloneChild::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    if (cloned)
        return;
    // Set before the actor is tested, so a begin without an actor also uses up the single run.
    cloned = true;
    if (!actor)
        return;
    // The property is looked up under this gadget's own name. No state gives 0, and with 0 or a
    // negative number the inner loop makes no copies.
    const int n = state ? state->getIntProp(*(name + ".numClones"), 0) : 0;
    // All copies are made before any is attached, so no copy is copied again.
    std::vector<eRef<eNode>> copies;
    for (int c = 0; c < actor->children.count; ++c) {
        eNode* child = actor->children[c];
        if (!child->instanceOf(&Actor::_TypeInfo))
            continue;
        for (int i = 0; i < n; ++i) {
            // One cloner per copy: the copies share nothing with each other.
            eCloner cloner(eCloner::ShareData);
            eRef<eNode> copy(cloner.clone(child));
            char copyName[64];
            // i starts again for each child, so the child's name keeps copies of different
            // children apart.
            std::snprintf(copyName, sizeof copyName, "_clone_%i", i);
            copy->setName(child->name + copyName);
            copies.push_back(copy);
        }
    }
    for (const eRef<eNode>& copy : copies)
        actor->attachChild(copy, -1);
}

int eCloneChild::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum")
        if (auto* e = dynamic_cast<eEnumMsg*>(msg))
            e->enumProperty("numClones", &eFloat::_TypeInfo, true);
    return Gadget::_TypeInfo.handler(self, msg);
}
