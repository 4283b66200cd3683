#include "Wake.h"

#include <atomic>

#include "WakeEvent.h"

namespace platform::sdl2 {
namespace {

std::atomic<Uint32> wakeType{0};  // 0 while no host listens
std::atomic<bool> wakePending{false};

}  // namespace

void EnableWakeEvents() {
    static const Uint32 registered = SDL_RegisterEvents(1);
    if (registered != static_cast<Uint32>(-1)) {
        wakePending = false;
        wakeType = registered;
    }
}

void DisableWakeEvents() {
    wakeType = 0;
}

void WakeMainLoop() {
    const Uint32 type = wakeType.load();
    if (type == 0 || wakePending.exchange(true)) {
        return;
    }
    SDL_Event event{};
    event.type = type;
    if (SDL_PushEvent(&event) <= 0) {
        wakePending = false;  // the queue was full or filtered; let a later call try again
    }
}

bool TakeWakeEvent(const SDL_Event& event) {
    const Uint32 type = wakeType.load();
    if (type == 0 || event.type != type) {
        return false;
    }
    wakePending = false;
    return true;
}

}  // namespace platform::sdl2
