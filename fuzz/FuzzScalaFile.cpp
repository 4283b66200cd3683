// libFuzzer: any bytes as a Scala scale file. The parser returns a usable scale or a reason, and a
// scale it accepts gives finite targets for any pitch.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/tuning/ScalaFile.h"
#include "analysis/tuning/Tuning.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto scale = tuning::ParseScala(text, "fuzz.scl");
    if (!scale.value) {
        if (scale.error.empty())
            __builtin_trap();
        return 0;
    }
    const auto& degrees = scale.value->degrees;
    if (degrees.empty() || degrees.size() > tuning::MaxDegrees || degrees.back() < tuning::MinPeriodCents)
        __builtin_trap();
    tuning::Tuning t = tuning::DefaultTuning();
    t.temperament = *scale.value;
    for (const double hz : {1e-3, 27.5, 440.0, 3999.0, 1e9}) {
        const auto r = tuning::ReadFrequency(hz, t);
        if (!r || !std::isfinite(r->targetHz) || !std::isfinite(r->cents) || r->targetHz <= 0.0)
            __builtin_trap();
    }
    return 0;
}
