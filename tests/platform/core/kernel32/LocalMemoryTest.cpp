/*
 * Checks LocalAlloc and LocalFree on ordinary blocks, on pointers that are not live blocks, and on
 * allocations made to fail. The faults are armed by a call before the allocations they hit and
 * stay outside any one test's scope, so the fixture clears them after each test.
 */
#include <gtest/gtest.h>

#include "core/kernel32/AllocFaults.h"
#include "win32/windows.h"

namespace {

using platform::kernel32::ClearAllocationFaults;
using platform::kernel32::FailAllocationsOfSize;
using platform::kernel32::FailNthAllocation;
using platform::kernel32::LiveBlockCount;

class LocalMemory : public ::testing::Test {
  protected:
    // Runs even when an ASSERT ends a test early, so an armed fault cannot reach the next test.
    void TearDown() override { ClearAllocationFaults(); }
};

TEST_F(LocalMemory, ZeroInitFillsAndFreeReturnsNull) {
    auto* block = static_cast<unsigned char*>(LocalAlloc(LPTR, 4096));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(block[i], 0) << i;
    EXPECT_EQ(LocalFree(block), nullptr);
}

// LocalFree answers null for success and hands its argument back for failure; for a null argument
// the two look the same.
TEST_F(LocalMemory, FreeingWhatIsNotALiveBlockReturnsItUnchanged) {
    int notABlock = 0;
    EXPECT_EQ(LocalFree(&notABlock), &notABlock);
    HLOCAL block = LocalAlloc(LMEM_FIXED, 16);
    ASSERT_EQ(LocalFree(block), nullptr);
    EXPECT_EQ(LocalFree(block), block) << "a second free must not reach the heap";
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}

TEST_F(LocalMemory, NthAllocationFailsOnlyOnce) {
    FailNthAllocation(2);
    HLOCAL first = LocalAlloc(LPTR, 8);
    HLOCAL second = LocalAlloc(LPTR, 8);
    HLOCAL third = LocalAlloc(LPTR, 8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    LocalFree(first);
    LocalFree(third);
    // The allocation that failed must not count as live.
    EXPECT_EQ(LiveBlockCount(), 0u);
}

TEST_F(LocalMemory, AllocationsOfOneSizeFailUntilCleared) {
    FailAllocationsOfSize(2048);
    EXPECT_EQ(LocalAlloc(LPTR, 2048), nullptr);
    EXPECT_EQ(LocalAlloc(LPTR, 2048), nullptr);
    // One byte less than the armed size: the match is exact.
    HLOCAL other = LocalAlloc(LPTR, 2047);
    EXPECT_NE(other, nullptr);
    LocalFree(other);
    ClearAllocationFaults();
    HLOCAL now = LocalAlloc(LPTR, 2048);
    EXPECT_NE(now, nullptr);
    LocalFree(now);
}

TEST_F(LocalMemory, ImpossibleSizeIsNullNotACrash) {
    // The largest SIZE_T there is, so adding anything to it would wrap round to a small size.
    EXPECT_EQ(LocalAlloc(LPTR, static_cast<SIZE_T>(-1)), nullptr);
    EXPECT_EQ(LocalAlloc(LPTR, SIZE_T{1} << 40), nullptr);
}

}  // namespace
