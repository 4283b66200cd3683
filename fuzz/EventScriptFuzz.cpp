// libFuzzer: any bytes as a vellora-render --events file. The parser must return, never crash, and on
// failure name a line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/vellora-render/EventScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<vellora::render::ScriptEvent> events;
    std::string error;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!vellora::render::ParseEventScript(text, 240, 320, events, error) && error.rfind("line ", 0) != 0) {
        __builtin_trap();
    }
    for (const auto& e : events) {
        if (e.atMicros < 0 || e.x < 0 || e.x >= 240 || e.y < 0 || e.y >= 320) {
            __builtin_trap();
        }
    }
    return 0;
}
