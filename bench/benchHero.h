// The game application of the benchmarks that need a hero, and the root
// scripts they build in code.
#pragma once

#include "game/GameApplication.h"
#include "script/Namespace.h"

class BenchApp : public eGameApplication {
public:
    eNode* hero = nullptr;
    eNode* getHero() override { return hero; }
};

// An empty root script of that name.
inline eRef<Namespace> benchScript(const char* name)
{
    eRef<Namespace> ns(new Namespace);
    ns->setName(name);
    ns->setDepth(0);
    return ns;
}
