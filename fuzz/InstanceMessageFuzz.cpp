// What another process may send to the instance socket: anything but "raise" is ignored, never a crash.
#include <cstddef>
#include <cstdint>

#include "backends/sdl2/SingleInstance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto request = platform::sdl2::ParseInstanceMessage(reinterpret_cast<const char*>(data), size);
    (void)request;
    return 0;
}
