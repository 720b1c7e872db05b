#include "core/Logf.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* errorf_File = "";
int errorf_Line = 0;

void errorfInnerf(const char* format, ...)
{
    char message[10240];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(message, sizeof message, format, ap);
    va_end(ap);
    int err = errno;
    std::fputs(message, stderr);
    std::puts("");
    if (err != 0)
        std::printf("because: [%i] %s\n", err, std::strerror(err));
    std::fflush(stdout);
    std::exit(1);
}
