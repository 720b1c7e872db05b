// Fatal errors and log hooks. A fatal error reports its message and ends the
// program with status 1; callers never recover from one.
#pragma once

extern const char* errorf_File;
extern int errorf_Line;

[[noreturn]] void errorfInnerf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Every reporting site records where it is, then reports.
#define errorf(...) (errorf_File = __FILE__, errorf_Line = __LINE__, errorfInnerf(__VA_ARGS__))
