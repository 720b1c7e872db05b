// Script state trees built in code, for the tools and benchmarks that need a
// small script without compiling one.
#pragma once

#include "script/Anim.h"
#include "script/Namespace.h"
#include "script/State.h"
#include "script/collision.h"
#include "script/gadgets.h"

// A state named name under owner, one level deeper; entered with its owner
// when isDefault.
inline State* addState(State* owner, const char* name, bool isDefault)
{
    auto* s = new State(name, nullptr);
    s->setDefault(isDefault);
    owner->addChild(s);
    s->setDepth(owner->getDepth() + 1);
    return s;
}

// What every root script declares first: the animation gadget, the timer and
// the collision set, at gadget indices 0, 1 and 2.
inline void declareRootGadgets(Namespace* ns)
{
    ns->addGadget(GadgetDesc(&Anim::_TypeInfo, 0, "anim"));
    ns->addGadget(GadgetDesc(&Timer::_TypeInfo, 1, "timer"));
    ns->addGadget(GadgetDesc(&eActorCollision::_TypeInfo, 2, "eActorCollision"));
    ns->setNumGadgets(3);
}
