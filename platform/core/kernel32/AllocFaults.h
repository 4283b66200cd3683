// Test hooks that make LocalAlloc fail as if the device had run out of memory.
#pragma once

#include <cstddef>

namespace platform::kernel32 {

// The n-th LocalAlloc from now fails (1 = the next one); the others succeed. 0 clears it.
void FailNthAllocation(unsigned n);
// Every LocalAlloc of exactly `bytes` bytes fails until the faults are cleared.
void FailAllocationsOfSize(std::size_t bytes);
void ClearAllocationFaults();
// Blocks handed out by LocalAlloc and not yet freed.
std::size_t LiveBlockCount();

}  // namespace platform::kernel32
