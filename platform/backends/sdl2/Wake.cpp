#include "backends/sdl2/Wake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "backends/sdl2/WakeEvent.h"

namespace platform::sdl2 {
namespace {

std::atomic<Uint32> wakeType{0};  // 0 while no host listens
std::atomic<int> wakeFd{-1};      // the descriptor in use, -1 for SDL events
std::atomic<bool> g_wakePending{false};

// One eventfd for the process: a host that ends leaves it for the next one, so a late wake from another
// thread never writes to a closed or reused descriptor.
int ProcessWakeFd() {
    static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

}  // namespace

int EnableWakeEvents(bool descriptor) {
    static const Uint32 registered = SDL_RegisterEvents(1);
    const int fd = descriptor ? ProcessWakeFd() : -1;
    if (registered == static_cast<Uint32>(-1) && fd < 0) {
        return -1;
    }
    TakeWakeDescriptor();
    wakeFd = fd;
    wakeType = registered;
    return fd;
}

void DisableWakeEvents() {
    wakeType = 0;
    wakeFd = -1;
}

void WakeMainLoop() {
    const Uint32 type = wakeType.load();
    if (type == 0 || g_wakePending.exchange(true)) {
        return;
    }
    if (const int fd = wakeFd.load(); fd >= 0) {
        const uint64_t one = 1;
        if (write(fd, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
            g_wakePending = false;
        }
        return;
    }
    SDL_Event event{};
    event.type = type;
    if (SDL_PushEvent(&event) <= 0) {
        g_wakePending = false;  // the queue was full or filtered; let a later call try again
    }
}

bool TakeWakeEvent(const SDL_Event& event) {
    const Uint32 type = wakeType.load();
    if (type == 0 || event.type != type) {
        return false;
    }
    g_wakePending = false;
    return true;
}

void TakeWakeDescriptor() {
    if (const int fd = ProcessWakeFd(); fd >= 0) {
        uint64_t count = 0;
        (void)!read(fd, &count, sizeof count);
    }
    g_wakePending = false;
}

}  // namespace platform::sdl2
