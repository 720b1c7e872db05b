/*
 * Builds a text log of calls: the formatters each append one argument to a string, and
 * gxRecordCall wraps it in name and parentheses and adds it to one shared list.
 */
#include "gx/gx_record.h"

#include <cstdio>
#include <utility>

bool gxRecording = false;

namespace {

std::vector<std::string>& log()
{
    static std::vector<std::string> lines;
    return lines;
}

} // namespace

namespace {

void separate(std::string& s)
{
    if (!s.empty())
        s += ", ";
}

} // namespace

void gxFmtInt(std::string& s, long long v)
{
    separate(s);
    s += std::to_string(v);
}

void gxFmtFloat(std::string& s, double v)
{
    separate(s);
    char b[32];
    // Six significant digits, so 0.1f widened to double still reads 0.1.
    std::snprintf(b, sizeof b, "%g", v);
    s += b;
}

void gxFmtPtr(std::string& s, const void* p)
{
    separate(s);
    s += p ? "ptr" : "null";
}

void gxFmtColor(std::string& s, GXColor c)
{
    separate(s);
    char b[32];
    std::snprintf(b, sizeof b, "(%u,%u,%u,%u)", c.r, c.g, c.b, c.a);
    s += b;
}

void gxRecordCall(const char* name, const std::string& args)
{
    log().push_back(std::string(name) + "(" + args + ")");
}

void GXHostRecord(bool on)
{
    gxRecording = on;
    // Stopping keeps the lines, so they can be read afterwards.
    if (on)
        log().clear();
}

const std::vector<std::string>& GXHostCallLog()
{
    // The live list, not a copy: later records and clears show through the reference.
    return log();
}

void GXHostClearCallLog()
{
    log().clear();
}

const GXState& GXHostSnapshot()
{
    return gxState();
}
