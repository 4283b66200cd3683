// libFuzzer: any bytes as a Scala keyboard mapping. The parser returns a mapping or a reason, and a
// mapping it accepts tunes keys to finite frequencies or is refused for its reference key.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/tuning/KeyboardMap.h"
#include "analysis/tuning/Tuning.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto map = tuning::ParseKeyboardMap(text);
    if (!map.value) {
        if (map.error.empty())
            __builtin_trap();
        return 0;
    }
    tuning::Tuning t = tuning::DefaultTuning();
    const auto keys = tuning::MapKeys(t.temperament, *map.value);
    if (!keys.value)
        return keys.error.empty() ? (__builtin_trap(), 0) : 0;
    for (const tuning::MappedKey& k : *keys.value)
        if (!std::isfinite(k.hz) || k.hz < 0.0 || k.degree < 0 || k.degree >= 12)
            __builtin_trap();
    t.keys = keys.value;
    for (const double hz : {1e-3, 440.0, 1e9})
        if (const auto r = tuning::ReadFrequency(hz, t); !r || !std::isfinite(r->cents))
            __builtin_trap();
    return 0;
}
