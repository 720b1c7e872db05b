/*
 * Checks that a VM window maps console addresses to contiguous host memory and back, refuses bad
 * ranges, and that the registered statistics callback can be fetched and called.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "vm/vm.h"

TEST(VMTest, MapsOneWindowOfHostMemory)
{
    VMHostReset();
    EXPECT_FALSE(VMAlloc(0x7E000000, 0x5FC000)) << "VMAlloc before VMInit";
    VMInit(0x80000, ARGetBaseAddress() + 0x804000, 0x5FC000);
    ASSERT_TRUE(VMAlloc(0x7E000000, 0x5FC000));
    u8* first = static_cast<u8*>(VMHostPointer(0x7E000000));
    // The last byte is 0x7E000000 + 0x5FC000 - 1; one further must already give null.
    u8* last = static_cast<u8*>(VMHostPointer(0x7E5FBFFF));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(last - first, 0x5FBFFF);
    EXPECT_EQ(VMHostPointer(0x7E5FC000), nullptr);
    EXPECT_EQ(VMHostPointer(0x7DFFFFFF), nullptr);
    std::memset(last, 0x5A, 1); // the whole window is real memory
    EXPECT_EQ(VMHostAddress(first + 0x1234), 0x7E001234u);
    EXPECT_TRUE(VMHostContains(last));
    int onHeap = 0;
    EXPECT_FALSE(VMHostContains(&onHeap));
    EXPECT_EQ(VMHostAddress(&onHeap), 0u);
    // Overlapping or oversized ranges are refused.
    EXPECT_FALSE(VMAlloc(0x7E100000, 0x1000));
    EXPECT_FALSE(VMAlloc(0x10000000, 16u << 20));
    // Start plus size passes the end of the 32-bit address space.
    EXPECT_FALSE(VMAlloc(0xFFFFF000, 0x2000));
    VMHostReset();
}

TEST(VMTest, KeepsTheStatsCallback)
{
    // Static, so the lambda needs no capture and still converts to a plain function pointer.
    static u32 latency;
    latency = 0;
    VMLogStatsCallback cb = [](u32, u32, u32, u32 miss, BOOL) { latency += miss; };
    VMSetLogStatsCallback(cb);
    ASSERT_EQ(VMHostLogStatsCallback(), cb);
    VMHostLogStatsCallback()(0, 0, 0, 7, FALSE);
    EXPECT_EQ(latency, 7u);
}
