// For tests of a package's registration, which the program runs once: the
// static gadget pool is empty while the scope lives, whatever earlier tests
// registered, and its members before come back when the scope ends, so the
// registration can run again in the same process.
#pragma once

#include "script/StaticPool.h"

class StaticPoolScope {
public:
    StaticPoolScope() : saved(theStaticPool) { theStaticPool = StaticPool(); }
    ~StaticPoolScope() { theStaticPool = saved; }
    StaticPoolScope(const StaticPoolScope&) = delete;
    StaticPoolScope& operator=(const StaticPoolScope&) = delete;

private:
    StaticPool saved;
};
