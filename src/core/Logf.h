// Fatal errors, warnings and the engine log hooks. A fatal error reports its
// message and ends the program with status 1; callers never recover from one.
#pragma once

#include <cstdio>
#include <iosfwd>

extern const char* errorf_File;
extern int errorf_Line;

// Stored by setErrorfThrowExceptionMode; errors end the program whatever it holds.
extern bool doesErrorfThrowsException;

// The engine log; this console never opens one, so it stays null.
extern FILE* logFile;
// The engine log as a stream: without a buffer (it writes nothing) unless
// one is given to it.
std::ostream& logStream();
// A line to the standard output and to the log stream.
void printAndLog(const char* line);

[[noreturn]] void errorfInnerf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Called with a fatal error's message before anything is reported. Null in the
// program; only the fuzzing targets set it, to throw the error back to the
// target so the frames between unwind. When it returns, the error is reported
// and the program ends as usual.
extern void (*errorfHook)(const char* message);

// Every reporting site records where it is, then reports.
#define errorf(...) (errorf_File = __FILE__, errorf_Line = __LINE__, errorfInnerf(__VA_ARGS__))

// A recoverable problem: one line on the standard output beginning "WARNING: ",
// the formatted text and a line end.
void warningf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The source file name without its directories (text after the last '/' or '\\').
const char* errorfBaseName(const char* path);

// Debug print; writes nothing on this console.
void dprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

void eLogf_Init(char* name, bool);
void eLogf_Exit();
void setErrorfThrowExceptionMode(bool mode);
