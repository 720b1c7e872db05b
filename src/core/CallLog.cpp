#include "core/CallLog.h"

#include <cstdarg>
#include <cstdio>

namespace {

std::vector<std::string>& calls()
{
    static std::vector<std::string> lines;
    return lines;
}

} // namespace

void recordCall(const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    calls().emplace_back(line);
}

const std::vector<std::string>& recordedCalls()
{
    return calls();
}

void clearRecordedCalls()
{
    calls().clear();
}
