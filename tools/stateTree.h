// Script state trees built in code, for the tools and benchmarks that need a
// small script without compiling one.
#pragma once

#include "script/State.h"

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
