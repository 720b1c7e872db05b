#include "vm/vm.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "os/os.h"

namespace {

struct Mapping {
    u32 base;
    u32 size;
    u8* host;
};

struct VMState {
    bool initialised = false;
    u32 aramBase = 0, aramSize = 0, aramUsed = 0;
    std::vector<Mapping> maps;
    VMLogStatsCallback logStats = nullptr;
};

// Never destroyed: the window lives as long as the program, and objects that
// hold data in it may be destroyed after the static destructors have run.
VMState& g_vm = *new VMState;

// Auxiliary RAM itself, as the sound system sees it: one block of host memory
// (made on first use; the system's zero pages keep the untouched part free).
// The virtual memory above keeps its own host blocks.
struct ARState {
    bool initialised = false;
    u32* table = nullptr; // the caller's table of block lengths
    u32 tableEntries = 0;
    u32 blocks = 0;
    u32 top = 0;          // next free address
};
ARState g_ar;
u8* g_aram = nullptr;

u8* aram()
{
    if (!g_aram)
        g_aram = static_cast<u8*>(std::calloc(AR_SIZE, 1));
    if (!g_aram)
        OSPanic(__FILE__, __LINE__, "ARInit: no host memory for the auxiliary RAM\n");
    return g_aram;
}

} // namespace

u32 ARGetBaseAddress(void)
{
    // The first 16 KB of auxiliary RAM belong to the sound system.
    return 0x4000;
}

u32 ARInit(u32* stackIndexAddr, u32 numEntries)
{
    if (!g_ar.initialised) {
        aram();
        g_ar.initialised = true;
        g_ar.table = stackIndexAddr;
        g_ar.tableEntries = stackIndexAddr ? numEntries : 0;
        g_ar.blocks = 0;
        g_ar.top = ARGetBaseAddress();
    }
    return ARGetBaseAddress();
}

BOOL ARCheckInit(void)
{
    return g_ar.initialised;
}

u32 ARAlloc(u32 length)
{
    const u64 rounded = ((u64)length + 31) & ~31ull;
    if (!g_ar.initialised || g_ar.blocks >= g_ar.tableEntries || rounded > AR_SIZE - g_ar.top)
        return 0;
    const u32 at = g_ar.top;
    g_ar.table[g_ar.blocks++] = (u32)rounded;
    g_ar.top += (u32)rounded;
    return at;
}

u32 ARFree(u32* length)
{
    if (!g_ar.initialised || g_ar.blocks == 0)
        return 0;
    const u32 size = g_ar.table[--g_ar.blocks];
    g_ar.top -= size;
    if (length)
        *length = size;
    return g_ar.top;
}

u32 ARGetSize(void)
{
    return AR_SIZE;
}

u8* ARHostPointer(u32 address, u32 length)
{
    if (address > AR_SIZE || length > AR_SIZE - address)
        return nullptr;
    return aram() + address;
}

void ARHostReset(void)
{
    g_ar = ARState{};
    std::free(g_aram);
    g_aram = nullptr;
}

void VMInit(u32 mainMemoryCacheSize, u32 aramBase, u32 aramSize)
{
    (void)mainMemoryCacheSize;
    VMHostReset();
    g_vm.initialised = true;
    g_vm.aramBase = aramBase;
    g_vm.aramSize = aramBase < AR_SIZE ? (aramSize < AR_SIZE - aramBase ? aramSize : AR_SIZE - aramBase) : 0;
}

BOOL VMAlloc(u32 va, u32 size)
{
    if (!g_vm.initialised || size == 0 || va == 0 || va + (u64)size > 0x100000000ull)
        return FALSE;
    if (size > g_vm.aramSize - g_vm.aramUsed)
        return FALSE;
    for (const Mapping& m : g_vm.maps)
        if (va < m.base + (u64)m.size && m.base < va + (u64)size)
            return FALSE;
    u8* host = static_cast<u8*>(std::calloc(size, 1));
    if (!host)
        return FALSE;
    g_vm.maps.push_back({va, size, host});
    g_vm.aramUsed += size;
    return TRUE;
}

void VMStoreAllPages(void) {}

void VMSetLogStatsCallback(VMLogStatsCallback callback)
{
    g_vm.logStats = callback;
}

VMLogStatsCallback VMHostLogStatsCallback(void)
{
    return g_vm.logStats;
}

void* VMHostPointer(u32 va)
{
    for (const Mapping& m : g_vm.maps)
        if (va >= m.base && va - m.base < m.size)
            return m.host + (va - m.base);
    return nullptr;
}

u32 VMHostAddress(const void* p)
{
    auto a = reinterpret_cast<uintptr_t>(p);
    for (const Mapping& m : g_vm.maps) {
        auto h = reinterpret_cast<uintptr_t>(m.host);
        if (a >= h && a - h < m.size)
            return m.base + (u32)(a - h);
    }
    return 0;
}

BOOL VMHostContains(const void* p)
{
    return VMHostAddress(p) != 0;
}

void VMHostReset(void)
{
    for (Mapping& m : g_vm.maps)
        std::free(m.host);
    g_vm = VMState();
}
