#include "ax/am.h"

#include <cstring>

#include "vm/vm.h"

namespace {

struct AMState {
    bool initialised = false;
    u32 base = 0, size = 0;
    u32 used = 0;    // bytes from base, the silence included
    u32 entries = 0; // blocks placed
};
AMState g_am;

} // namespace

void AMInit(u32 aramBase, u32 aramBytes)
{
    g_am = AMState{};
    // A block that does not lie in auxiliary RAM, or cannot hold the silence,
    // places nothing.
    u8* block = ARHostPointer(aramBase, aramBytes);
    if (!block || aramBytes < AM_ZERO_BUFFER_SIZE || (aramBase & 31))
        return;
    g_am = {true, aramBase, aramBytes & ~31u, AM_ZERO_BUFFER_SIZE, 0};
    std::memset(block, 0, AM_ZERO_BUFFER_SIZE);
}

u32 AMPushData(void* buffer, u32 length)
{
    const u64 rounded = ((u64)length + 31) & ~31ull;
    if (!g_am.initialised || g_am.entries >= AM_MAX_ENTRIES || rounded > g_am.size - g_am.used ||
        (length && !buffer))
        return 0;
    const u32 at = g_am.base + g_am.used;
    u8* dst = ARHostPointer(at, (u32)rounded);
    if (length)
        std::memcpy(dst, buffer, length);
    std::memset(dst + length, 0, size_t(rounded - length));
    g_am.used += (u32)rounded;
    ++g_am.entries;
    return at;
}

u32 AMGetZeroBuffer(void)
{
    return g_am.initialised ? g_am.base : 0;
}

u32 AMHostUsed(void)
{
    return g_am.used;
}

u32 AMHostEntries(void)
{
    return g_am.entries;
}
