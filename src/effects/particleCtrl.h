// eParticleCtrl: lets an actor's script start, stop and replay the particle
// emitters that lie in the actor's subtree, named in the message ("play",
// "restartThenPlay", "finishEmit", "startEmit", each with the emitter's name
// as an eString2). It never reports a message handled, so the actor's other
// gadgets and handlers see it too. No properties, no record.
#pragma once

#include "core/String.h"
#include "script/Gadget.h"

class eParticleEmiter;

class eParticleCtrl : public Gadget {
    E_TYPE(eParticleCtrl)
    E_HANDLER()
public:
    // Writes and reads nothing at all.
    void serialize(eArchive&) override {}
    void begin(Actor* actor, State* state) override { Gadget::begin(actor, state); }
    void enter(State*) override {}
    void update(eAnimate*) override {}
    void restart() override {}
    const char* getGadgetName() const { return "eParticleCtrl"; }

    // The first node of that name in the owning actor's subtree (a proxy's
    // loaded object in place of the proxy) when it is an emitter; else null.
    eParticleEmiter* findEmiterByName(eString name);
};

extern unsigned eParticleCtrl_ClassID;
