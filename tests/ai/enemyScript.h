// The script of the group tests' enemies, built in code: a root "Enemy"
// with the states Idle (the default) and Run.
#pragma once

#include "script/Namespace.h"
#include "script/State.h"

inline eRef<Namespace> idleRunScript()
{
    eRef<Namespace> ns(new Namespace);
    ns->setName("Enemy");
    ns->setDepth(0);
    for (const char* s : {"Idle", "Run"}) {
        auto* st = new State(s, nullptr);
        st->setDefault(s[0] == 'I');
        st->setDepth(1);
        ns->addChild(st);
    }
    return ns;
}
