// A sound gadget named "snd" begun on an actor, its wave (and emitter name)
// read from its state as a script declares them; and messages sent to it.
#pragma once

#include "core/messages.h"
#include "script/Actor.h"
#include "script/Property.h"
#include "script/State.h"
#include "sound/Snd.h"

template <class G = eSnd>
eRef<G> beginSnd(Actor* actor, const char* wave, bool speech, bool omni = false, const char* emitterName = nullptr)
{
    eRef<State> state(new State);
    state->addStringProp("snd", new StringProperty("wave", wave));
    if (emitterName)
        state->addStringProp("snd", new StringProperty("emiterName", emitterName));
    eRef<G> snd(new G);
    snd->setName("snd");
    snd->speech = speech;
    snd->createOmniEmiter = omni;
    snd->begin(actor, state);
    return snd;
}

inline int sendToSnd(eSnd* snd, const char* name)
{
    eMsg msg(name);
    return snd->getType()->handler(snd, &msg);
}
