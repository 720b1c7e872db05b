// eEnergy: an actor's energy from 0 to 100, shown on a head-up power bar.
// Scripts take energy away with "decreaseEnergy", refill it with
// "restartEnergy" and hear "die" whenever a decrease lands on 0. Actors
// cloned while the class-wide share switch is on (a chain of cloned links)
// share one gadget; "die" then goes to whoever sent the last energy message.
#pragma once

#include "ui/ePowerBar.h"

class eEnergy : public ePowerBar {
    E_TYPE(eEnergy)
    E_HANDLER()
public:
    // The share switch: while on, a clone of the gadget is the gadget itself.
    static bool _StaticPerClass;

    ~eEnergy() override;
    eObject* clone(eCloner& cloner) override;
    // The bar's begin with its fill hidden; the share switch is taken now.
    void begin(Actor* actor, State* state) override;
    // "isDead" while the energy is 0.
    int getStatus(const eString& name, eObject* argument) override;
    // Full again, shown full at once.
    void restart() override;

    // Clamped to 0-100 and written straight into the bar, value and shown.
    void setEnergy(float value);
    // The sender of the last energy message, null once it has died.
    eObject* getLastSender() const;

    float energy = 100.0f;
    bool shared = false;

private:
    void setLastSender(eObject* sender);

    // Not owned. A counted sender is held weakly; any other kind lives as
    // long as the program (the application) and is kept as it is.
    eWeakRef<eRefCounter> lastCountedSender;
    eObject* lastOtherSender = nullptr;
};

extern unsigned eEnergy_ClassID;
