/*
 * Turns energy messages into a clamped value, the bar that shows it and the "die" that follows a
 * drop to 0. The handler notes the sender, then goes through setEnergy, and only then tests for 0,
 * since a shared gadget answers the noted sender. Value and bar change together in setEnergy,
 * which restart uses too.
 */
#include "game/combat/energy.h"

#include "core/Logf.h"
#include "core/debugKeys.h"
#include "core/messages.h"
#include "render/TriMesh.h"
#include "script/Actor.h"

#include <cmath>

E_REGISTER_CLASS(eEnergy, 0x2dc45edf, ePowerBar, &eEnergy::handler)

bool eEnergy::_StaticPerClass = false;

eEnergy::~eEnergy() = default;

eObject* eEnergy::clone(eCloner& cloner)
{
    if (_StaticPerClass)
        return this;
    return Gadget::clone(cloner);
}

void eEnergy::begin(Actor* actor, State* state)
{
    ePowerBar::begin(actor, state);
    if (barMesh)
        barMesh->flags &= ~NODE_VISIBLE;
    // Copied once: flipping the switch later alters what clone returns, but not whom this gadget
    // tells of a death.
    shared = _StaticPerClass;
    setLastSender(nullptr);
}

void eEnergy::restart()
{
    ePowerBar::restart();
    setLastSender(nullptr);
    setEnergy(100.0f);
}

int eEnergy::getStatus(const eString& statusName, eObject* argument)
{
    if (statusName == "isDead")
        return energy <= 0.0f;
    return ePowerBar::getStatus(statusName, argument);
}

void eEnergy::setEnergy(float value)
{
    energy = value < 0.0f ? 0.0f : value > 100.0f ? 100.0f : value;
    setValueAtOnce(energy);
}

void eEnergy::setLastSender(eObject* sender)
{
    // At most one of the two fields is set after this, so getLastSender cannot fall back on an
    // earlier sender.
    auto* counted = dynamic_cast<eRefCounter*>(sender);
    lastCountedSender = counted;
    lastOtherSender = counted ? nullptr : sender;
}

eObject* eEnergy::getLastSender() const
{
    if (eRefCounter* counted = lastCountedSender)
        return counted;
    return lastOtherSender;
}

int eEnergy::handler(eObject* self, eMsg* msg)
{
    if (msg->name == "enum") {
        if (auto* e = dynamic_cast<eEnumMsg*>(msg)) {
            e->enumMsg("decreaseEnergy", &eFloat::_TypeInfo);
            e->enumMsg("restartEnergy", nullptr);
            e->enumStatus("isDead", nullptr);
            e->enumEvent("die", nullptr);
        }
        return ePowerBar::handler(self, msg);
    }
    auto* g = static_cast<eEnergy*>(self);
    if (!g)
        return ePowerBar::handler(self, msg);
    if (msg->name == "decreaseEnergy") {
        if (eisKeyToggled('y'))
            return 1;
        float x = 0.0f;
        // NaN fails both comparisons in setEnergy and would be stored as it is, so it is turned
        // away here.
        if (!getFloatParam(msg, x) || std::isnan(x)) {
            warningf("eEnergy: decreaseEnergy without a number ignored");
            return 1;
        }
        g->setLastSender(msg->sender);
        g->setEnergy(g->energy - x);
        // The clamp makes this test exact: 30 less 50 gives -20, stored as 0. A further decrease
        // at 0 sends "die" again.
        if (g->energy == 0.0f) {
            eObject* target = g->shared ? g->getLastSender() : g->owner;
            if (target) {
                eMsg die("die");
                g->send(target, &die);
            }
        }
        return 1;
    }
    if (msg->name == "restartEnergy") {
        g->setLastSender(msg->sender);
        g->setEnergy(100.0f);
        return 1;
    }
    return ePowerBar::handler(self, msg);
}
