// LocalAlloc/LocalFree with a registry of live blocks, so that freeing something that is not a live block
// returns it unchanged instead of corrupting the heap.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "core/kernel32/AllocFaults.h"
#include "win32/winbase.h"

namespace platform::kernel32 {
namespace {

// No block this large could exist on the device; refusing it also keeps absurd sizes away from malloc.
constexpr SIZE_T kLargestBlock = SIZE_T{1} << 30;

struct State {
    std::mutex mutex;
    std::unordered_set<void*> live;
    unsigned failCountdown = 0;  // fail when it reaches 1
    std::optional<std::size_t> failSize;
};

State& TheState() {
    static State state;
    return state;
}

// Whether this allocation is one a test asked to fail; counts the allocation either way.
bool InjectedFault(State& state, SIZE_T bytes) {
    bool fail = state.failSize && *state.failSize == bytes;
    if (state.failCountdown > 0) {
        if (state.failCountdown == 1)
            fail = true;
        --state.failCountdown;
    }
    return fail;
}

}  // namespace

void FailNthAllocation(unsigned n) {
    std::lock_guard lock(TheState().mutex);
    TheState().failCountdown = n;
}

void FailAllocationsOfSize(std::size_t bytes) {
    std::lock_guard lock(TheState().mutex);
    TheState().failSize = bytes;
}

void ClearAllocationFaults() {
    std::lock_guard lock(TheState().mutex);
    TheState().failCountdown = 0;
    TheState().failSize.reset();
}

std::size_t LiveBlockCount() {
    std::lock_guard lock(TheState().mutex);
    return TheState().live.size();
}

}  // namespace platform::kernel32

using platform::kernel32::TheState;

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) {
    auto& state = TheState();
    std::lock_guard lock(state.mutex);
    if (platform::kernel32::InjectedFault(state, bytes) || bytes > platform::kernel32::kLargestBlock)
        return nullptr;
    SIZE_T size = bytes == 0 ? 1 : bytes;
    void* block = (flags & LMEM_ZEROINIT) != 0 ? std::calloc(1, size) : std::malloc(size);
    if (block == nullptr)
        return nullptr;
    state.live.insert(block);
    return block;
}

HLOCAL WINAPI LocalFree(HLOCAL block) {
    if (block == nullptr)
        return nullptr;
    auto& state = TheState();
    std::lock_guard lock(state.mutex);
    if (state.live.erase(block) == 0)
        return block;
    std::free(block);
    return nullptr;
}
