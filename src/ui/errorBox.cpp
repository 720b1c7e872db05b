#include "ui/errorBox.h"

namespace {
std::vector<eErrorBoxCall>& calls()
{
    static std::vector<eErrorBoxCall> list;
    return list;
}
} // namespace

void errorBox(ErrorBoxEnum kind, int frames, float alpha, float centreY)
{
    calls().push_back({kind, frames, alpha, centreY});
}

const std::vector<eErrorBoxCall>& errorBoxCalls()
{
    return calls();
}

void errorBoxClearCalls()
{
    calls().clear();
}
