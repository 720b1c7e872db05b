#include "core/CallLog.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr std::size_t kKeptCalls = 4096;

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
    // A running game records for as long as it runs: only the newest lines
    // are kept, trimmed in halves so a call costs no more than a copy.
    std::vector<std::string>& lines = calls();
    if (lines.size() >= 2 * kKeptCalls)
        lines.erase(lines.begin(), lines.end() - kKeptCalls);
    lines.emplace_back(line);
}

const std::vector<std::string>& recordedCalls()
{
    return calls();
}

void clearRecordedCalls()
{
    calls().clear();
}
