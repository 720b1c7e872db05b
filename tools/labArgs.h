// What herolab's modes share: a bad argument or file ends the run with a
// message and status 1; counts are whole numbers with a stated bound.
#pragma once

#include <string>

namespace herolab {

[[noreturn]] void fail(const std::string& what);
// WHAT names the argument in the message.
unsigned long countArgument(const char* what, const char* text);
// The scripted pad's file, read into the stand-in's pad.
void loadPad(const char* file);

} // namespace herolab
