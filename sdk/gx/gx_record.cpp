#include "gx/gx_record.h"

#include <utility>

bool gxRecording = false;

namespace {

std::vector<std::string>& log()
{
    static std::vector<std::string> lines;
    return lines;
}

} // namespace

void gxRecordLine(std::string line)
{
    log().push_back(std::move(line));
}

void GXHostRecord(bool on)
{
    gxRecording = on;
    if (on)
        log().clear();
}

const std::vector<std::string>& GXHostCallLog()
{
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
