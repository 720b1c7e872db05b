// Every fuzz target's fatal-error hook: the error is thrown to the target,
// which catches it, so the stack unwinds and everything the reader held is
// released as at the end of a normal reading. Leaks found then are real.
#pragma once

#include "core/Logf.h"

struct FuzzFatal {};

[[noreturn]] inline void fuzzFatal(const char*)
{
    throw FuzzFatal{};
}
