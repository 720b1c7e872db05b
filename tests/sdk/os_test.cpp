/*
 * Exercises the system calls for time, heap, reset, panic, interrupts and arena. Calls that end
 * the process run in a death test's child, where the exit status or the printed text is the
 * result. The others change state shared by the whole process, so heap counts are compared with
 * values taken at the start, and the arena bounds and interrupt level are put back.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "os/os.h"
#include "vi/vi.h"

TEST(OSTime, LowWordWrapKeepsTheUnsignedDifference)
{
    // Start just below a wrap of the low word; one frame later the low word is small.
    OSHostSetTime(0x1FFFFFFF0ll);
    // The low word is 0xFFFFFFF0, 16 ticks short of the wrap, so one frame carries it past zero;
    // unsigned subtraction still gives the elapsed ticks.
    u32 before = (u32)OSGetTime();
    VIWaitForRetrace();
    u32 after = (u32)OSGetTime();
    EXPECT_LT(after, before);
    EXPECT_EQ(after - before, (u32)(OS_TIMER_CLOCK / 60));
    EXPECT_EQ(OSGetTick(), after);
    EXPECT_EQ(OSGetCoreClock() / 12, (u32)OS_TIMER_CLOCK);
}

TEST(OSHeap, BlocksAreAlignedCountedAndFreed)
{
    u32 blocks = OSHostLiveBlocks();
    u64 bytes = OSHostLiveBytes();
    long freeBefore = OSCheckHeap(OSGetCurrentHeap());
    const u32 sizes[] = {0, 1, 31, 32, 33, 4096, 0x40000};
    void* p[std::size(sizes)];
    for (size_t i = 0; i < std::size(sizes); ++i) {
        p[i] = OSAlloc(sizes[i]);
        ASSERT_NE(p[i], nullptr) << sizes[i];
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p[i]) % 32, 0u) << sizes[i];
    }
    EXPECT_EQ(OSHostLiveBlocks(), blocks + std::size(sizes));
    // Sizes are rounded to 32 bytes; a zero-byte block still takes 32.
    EXPECT_EQ(OSHostLiveBytes(), bytes + 32 + 32 + 32 + 32 + 64 + 4096 + 0x40000);
    // Free space falls by the rounded sizes alone.
    EXPECT_EQ(OSCheckHeap(OSGetCurrentHeap()), freeBefore - (long)(OSHostLiveBytes() - bytes));
    for (void* q : p)
        OSFree(q);
    OSFree(nullptr);
    EXPECT_EQ(OSHostLiveBlocks(), blocks);
    EXPECT_EQ(OSHostLiveBytes(), bytes);
    EXPECT_EQ(OSCheckHeap(5), -1);
}

TEST(OSHeapDeathTest, FreeingAForeignPointerStops)
{
    // The pointer passed lies 64 bytes in and is well aligned, so its alignment cannot be the
    // reason for the refusal.
    alignas(64) static u8 notABlock[128] = {};
    EXPECT_EXIT(OSFree(notABlock + 64), testing::ExitedWithCode(1), "not a block");
}

TEST(OSResetDeathTest, ResetSystemNeverReturnsAndTellsTheModesApart)
{
    struct Case {
        int mode;
        BOOL menu;
        int status;
        const char* text;
    } cases[] = {
        {OS_RESET_RESTART, FALSE, 80, "restart, code 0, menu 0"},
        {OS_RESET_HOTRESET, FALSE, 82, "hot reset, code 0, menu 0"},
        {OS_RESET_HOTRESET, TRUE, 83, "hot reset, code 7, menu 1"},
        {OS_RESET_SHUTDOWN, FALSE, 84, "shutdown"},
    };
    for (const Case& c : cases) {
        // The code is 7 just for the menu case; the exit status is what tells the modes apart.
        u32 code = c.menu ? 7 : 0;
        // Anything after the call would print "returned" and exit 0.
        EXPECT_EXIT(
            {
                OSResetSystem(c.mode, code, c.menu);
                std::printf("returned\n");
                std::exit(0);
            },
            testing::ExitedWithCode(c.status), "")
            << c.text;
    }
}

TEST(OSPanicDeathTest, PanicPrintsAndStops)
{
    EXPECT_EXIT(OSPanic("dir/file.c", 12, "bad %s\n", "thing"), testing::ExitedWithCode(1),
                "bad thing\n in \"file.c\" on line 12");
}

TEST(OSMisc, ResetButtonInterruptsAndArena)
{
    OSHostSetResetButton(TRUE);
    EXPECT_NE(OSGetResetButtonState(), 0u);
    OSHostSetResetButton(FALSE);
    EXPECT_EQ(OSGetResetButtonState(), 0u);

    BOOL level = OSDisableInterrupts();
    // Each call returns the state before it, so a second disable gives FALSE.
    EXPECT_FALSE(OSDisableInterrupts());
    OSRestoreInterrupts(level);
    EXPECT_EQ(OSEnableInterrupts(), level);

    void* lo = OSGetArenaLo();
    void* hi = OSGetArenaHi();
    EXPECT_LT(lo, hi);
    static u8 block[64];
    OSSetArenaLo(block);
    OSSetArenaHi(block + 64);
    EXPECT_EQ(OSGetArenaLo(), block);
    EXPECT_EQ(OSGetArenaHi(), block + 64);
    OSSetArenaLo(lo);
    OSSetArenaHi(hi);
}
