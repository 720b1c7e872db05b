// The key-data arena: bump allocation with its rounding, the key-data block
// after a load, the end of the window, and arena pointers told from heap ones.
#include "platform/vmuser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using testing::ExitedWithCode;

namespace {

class Arena : public testing::Test {
protected:
    static void SetUpTestSuite() { vminit(); }
    void SetUp() override { vmbeginLoad(); }
};

} // namespace

TEST_F(Arena, BumpAllocation)
{
    EXPECT_EQ(vmalloc(0), nullptr);
    EXPECT_EQ(_VMTop, VM_BASE);
    auto* a = static_cast<unsigned char*>(vmalloc(5));
    EXPECT_EQ(_VMTop, VM_BASE + 8);
    auto* b = static_cast<unsigned char*>(vmalloc(4));
    EXPECT_EQ(b - a, 8);
    std::memset(a, 0x5A, 8); // real memory
    EXPECT_TRUE(vmIsArenaPointer(a));
    EXPECT_TRUE(vmIsArenaPointer(b + 3));
    auto heap = std::make_unique<int>(1);
    EXPECT_FALSE(vmIsArenaPointer(heap.get()));
    EXPECT_FALSE(vmIsArenaPointer(nullptr));
}

TEST_F(Arena, KeyDataBlockAndLoadReport)
{
    unsigned long size = 0;
    void* p = vmallocKeyData(size);
    EXPECT_EQ(size, VM_SIZE);
    EXPECT_EQ(p, vmalloc(4)); // the top does not move
    size = 0;
    void* q = vmallocKeyData(size);
    EXPECT_EQ(static_cast<char*>(q) - static_cast<char*>(p), 4096);
    EXPECT_EQ(size, VM_SIZE - 4096);

    testing::internal::CaptureStdout();
    vmendLoad();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "vminfo: 4 bytes allocated by vm.\n");
}

TEST_F(Arena, ExhaustionIsFatal)
{
    EXPECT_EXIT(vmalloc(VM_SIZE + 1), ExitedWithCode(1), "No memory for key data \\(used   0.00 kB");
    EXPECT_EXIT(
        {
            vmalloc(VM_SIZE - 4);
            vmalloc(5);
        },
        ExitedWithCode(1), "No memory for key data");
    vmalloc(VM_SIZE / 2 + 1);
    unsigned long size = 0;
    EXPECT_EXIT(vmallocKeyData(size), ExitedWithCode(1), "No memory for key data");
    // The whole window can be handed out.
    vmbeginLoad();
    EXPECT_NE(vmalloc(VM_SIZE), nullptr);
    EXPECT_EQ(_VMTop, VM_END);
}
