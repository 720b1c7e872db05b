/*
 * Two gadgets answer the same pair of messages, one by storing the setting and the other by
 * relaying it. A message sent to eHeroParams goes on unchanged to the block that begin looked up
 * on the hero, whose handler writes the value and the flag. Messages other than these two end in
 * eObject::handler.
 */
#include "game/hero/PhysicsParamBlock.h"

#include "core/Application.h"
#include "core/messages.h"
#include "script/Actor.h"

// The block first: the hero's script may name it before any other actor's
// names eHeroParams.
E_REGISTER_CLASS(ePhysicsParamBlock, 0x21ede, Gadget, &ePhysicsParamBlock::handler)
E_REGISTER_CLASS(eHeroParams, 0x21edf, Gadget, &eHeroParams::handler)

namespace {

void enumNoUpGoing(eMsg* msg)
{
    if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
        // The begin message is listed with an eFloat parameter, the end message with none.
        e->enumMsg("beginNoUpGoing", &eFloat::_TypeInfo);
        e->enumMsg("endNoUpGoing", nullptr);
    }
}

bool isNoUpGoing(const eMsg* msg)
{
    return msg->name == "beginNoUpGoing" || msg->name == "endNoUpGoing";
}

} // namespace

ePhysicsParamBlock::ePhysicsParamBlock() = default;
ePhysicsParamBlock::~ePhysicsParamBlock() = default;

void ePhysicsParamBlock::restart()
{
    _noUpGoing = false;
}

int ePhysicsParamBlock::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        enumNoUpGoing(msg);
        return eObject::handler(self, msg);
    }
    auto* block = dynamic_cast<ePhysicsParamBlock*>(self);
    if (!block)
        return eObject::handler(self, msg);
    if (msg->name == "beginNoUpGoing") {
        // Both the message and its parameter are type-checked. Without an eFloat the earlier value
        // stays, yet the flag below still goes on.
        eRefCounter* p = msg->instanceOf(&eRefMsg::_TypeInfo) ? static_cast<eRefMsg*>(msg)->param : nullptr;
        if (p && p->instanceOf(&eFloat::_TypeInfo))
            block->_noUpGoingValue = static_cast<eFloat*>(p)->value;
        block->_noUpGoing = true;
        return 1;
    }
    if (msg->name == "endNoUpGoing") {
        block->_noUpGoing = false;
        return 1;
    }
    return eObject::handler(self, msg);
}

eHeroParams::eHeroParams() = default;
eHeroParams::~eHeroParams() = default;

void eHeroParams::begin(Actor* actor, State* state)
{
    Gadget::begin(actor, state);
    // Cleared first, so that a begin that finds no hero does not keep the block of an earlier one.
    _heroBlock = nullptr;
    eApplication* app = eApplication::_Current;
    auto* hero = dynamic_cast<Actor*>(app ? app->getHero() : nullptr);
    if (hero)
        _heroBlock = static_cast<ePhysicsParamBlock*>(hero->findGadget(&ePhysicsParamBlock::_TypeInfo));
}

int eHeroParams::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        enumNoUpGoing(msg);
        return eObject::handler(self, msg);
    }
    auto* params = dynamic_cast<eHeroParams*>(self);
    if (!params || !isNoUpGoing(msg))
        return eObject::handler(self, msg);
    // Without a block the message is dropped but still reported as handled.
    if (params->_heroBlock)
        params->send(params->_heroBlock, msg);
    return 1;
}
