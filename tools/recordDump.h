// A save data record printed field by field, as savetool and cardtool show it.
#pragma once

#include <cstddef>
#include <cstdint>

// Prints the record of `length` bytes, or (to the error output, after
// "PROGRAM: WHAT is refused: ") why the game refuses it. The exit status to
// end with: 0 when the record loads, else 1.
int dumpRecord(const char* program, const char* what, const uint8_t* bytes, size_t length);
