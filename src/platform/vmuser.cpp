/*
 * Hands out key data storage by moving one top address up through a fixed window. vminit has to
 * come first, as it maps the window; vmbeginLoad rewinds the top and vmendLoad ends the load.
 * Because vmallocKeyData leaves the top alone, a later vmalloc can hand out the same bytes.
 */
#include "platform/vmuser.h"

#include "core/Logf.h"
#include "os/os.h"
#include "ui/fontArchive.h"
#include "vm/vm.h"

#include <cstdint>
#include <cstdio>

u32 _VMTop = VM_BASE;
u32 _VMMissLatency = 0;

namespace {

// Console addresses are 32 bits; host pointers are printed as their low word.
u32 low32(const void* p)
{
    return (u32)(uintptr_t)p;
}

} // namespace

void vminit()
{
    void* lo = OSGetArenaLo();
    void* hi = OSGetArenaHi();
    std::printf("OSGetArena() = 0x%08X - 0x%08X.\n", low32(lo), low32(hi));

    // The arena bounds point at the font archive's storage while VMInit runs and are put back
    // afterwards, so the paging memory comes out of that storage and not out of the normal arena.
    OSSetArenaLo(__FontArchive);
    OSSetArenaHi(__FontArchive + kFontArchiveImageSize);
    std::printf("MM buffer at 0x%08X.\n", low32(__FontArchive));
    std::printf("AR buffer at 0x%08X.\n", ARGetBaseAddress());

    VMInit(0x80000, ARGetBaseAddress() + 0x804000, VM_SIZE);

    auto* mlo = static_cast<unsigned char*>(OSGetArenaLo());
    auto* mhi = static_cast<unsigned char*>(OSGetArenaHi());
    std::printf("MM fluffy size = 0x%08X\n", (u32)(mhi - mlo));
    // A low bound above the high one means that more was taken than the archive's storage holds.
    if (mlo > mhi)
        errorf("something went wrong... please #define VMBASE_EXTRA as 0x%08X (vmuser).",
               (u32)(mlo - mhi) + 0x5000);

    OSSetArenaLo(lo);
    OSSetArenaHi(hi);

    if (!VMAlloc(VM_BASE, VM_SIZE))
        errorf("VMAlloc failed.");
    VMSetLogStatsCallback(myVMLogStats);
}

void vmbeginLoad()
{
    _VMTop = VM_BASE;
}

void vmendLoad()
{
    std::printf("vminfo: %u bytes allocated by vm.\n", _VMTop - VM_BASE);
    VMStoreAllPages();
}

void* vmalloc(unsigned long size)
{
    if (size == 0)
        return nullptr;
    // The window's end is the limit: on the console the key data would
    // otherwise run past it unnoticed.
    const unsigned long rounded = size > VM_SIZE ? size : (size + 3) & ~3ul;
    // Compared with the space left rather than by adding to the top, so a huge size cannot wrap.
    // Sizes above the window skip the rounding for the same reason and fail here. A size of 5
    // takes 8 bytes.
    if (rounded > VM_END - _VMTop)
        errorf("No memory for key data (used %6.2f kB, avail %6.2f kB).", (_VMTop - VM_BASE) / 1024.0,
               (VM_END - _VMTop) / 1024.0);
    void* p = VMHostPointer(_VMTop);
    if (!p)
        errorf("vmalloc: the arena is not set up (vminit).");
    _VMTop += (u32)rounded;
    return p;
}

void* vmallocKeyData(unsigned long& size)
{
    // A top of 0x7E001234 becomes 0x7E002000; one already on a page stays.
    const u32 top = (u32)(((u64)_VMTop + 4095) & ~4095ull);
    const u32 available = VM_END - top;
    const u32 used = top - VM_BASE;
    if (used > available)
        errorf("No memory for key data (used %6.2f kB, avail %6.2f kB).", used / 1024.0, available / 1024.0);
    size = available;
    void* p = VMHostPointer(top);
    if (!p)
        errorf("vmallocKeyData: the arena is not set up (vminit).");
    return p;
}

void myVMLogStats(u32, u32, u32, u32 pageMissLatency, BOOL)
{
    _VMMissLatency += pageMissLatency;
}

bool vmIsArenaPointer(const void* p)
{
    const u32 a = VMHostAddress(p);
    return a >= VM_BASE && a < VM_END;
}
