/*
 * Formats fatal errors and warnings and sends them to the standard streams, and fatal errors also
 * to the log file when one is open. The errorf macro stores its call site in errorf_File and
 * errorf_Line, then errorfInnerf builds the message, offers it to errorfHook, reports it and ends
 * the program. The call site appears only in the log file's copy.
 */
#include "core/Logf.h"

#include "core/panic.h"

#include <cerrno>
#include <cstdio>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ostream>

const char* errorf_File = "";
int errorf_Line = 0;
bool doesErrorfThrowsException = true;
FILE* logFile = nullptr;

// Never opened on this console.
std::ostream& logStream()
{
    // A null buffer sets badbit, so insertions do nothing; giving the stream a real buffer through
    // rdbuf clears that state.
    static std::ostream closed(nullptr);
    return closed;
}

void printAndLog(const char* line)
{
    std::fputs(line, stdout);
    logStream() << line;
}

void (*errorfHook)(const char* message) = nullptr;

const char* errorfBaseName(const char* path)
{
    if (!path)
        return "";
    const char* name = path;
    // Both separators count, so "a/b\c.cpp" gives "c.cpp"; a path ending in a separator gives an
    // empty string.
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

void errorfInnerf(const char* format, ...)
{
    // The error number belongs to whatever failed before the report, not to
    // the printing below.
    const int err = errno;

    // A longer message is cut at the buffer's end.
    char message[10240];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(message, sizeof message, format, ap);
    va_end(ap);
    if (errorfHook)
        errorfHook(message);

    if (logFile) {
        std::fprintf(logFile, "\nError[%s(%i)]: %s", errorfBaseName(errorf_File), errorf_Line, message);
        std::fflush(logFile);
    }
    std::fputs(message, stderr);
    std::puts("");
    if (err != 0)
        std::printf("because: [%i] %s\n", err, std::strerror(err));
    std::fflush(stdout);

    panic(message);
    std::exit(1);
}

void warningf(const char* format, ...)
{
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    std::printf("WARNING: %s\n", text);
    std::fflush(stdout);
}

void dprintf(const char*, ...) {}

void eLogf_Init(char*, bool) {}

void eLogf_Exit()
{
    if (logFile) {
        std::fclose(logFile);
        // Nulling the pointer lets a second call do nothing and makes a later errorf skip the
        // closed file.
        logFile = nullptr;
    }
}

void setErrorfThrowExceptionMode(bool mode)
{
    doesErrorfThrowsException = mode;
}
