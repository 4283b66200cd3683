// The pitch estimator's input: any samples, any hop. Every reading must be finite, in range and named
// consistently; nothing may crash or grow without bound.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/pitch/PitchTracker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint32_t hop = 1u + (uint32_t(data[0]) | uint32_t(data[1]) << 8) % 2000u;
    std::vector<int16_t> samples((size - 2) / 2);
    std::memcpy(samples.data(), data + 2, samples.size() * 2);
    pitch::PitchTracker tracker(pitch::PitchConfig{.hop = hop});
    // Pushed twice over, in two pieces, so a note can lock and then change.
    for (int pass = 0; pass < 2; ++pass) {
        const size_t half = samples.size() / 2;
        tracker.Push(std::span(samples).first(half));
        tracker.Push(std::span(samples).subspan(half));
        while (auto r = tracker.Next()) {
            if (!(r->clarity >= 0.0 && r->clarity <= 1.0) || !std::isfinite(r->time_s)) {
                std::abort();
            }
            if (r->pitched && (!std::isfinite(r->frequency_hz) || !std::isfinite(r->cents_sigma) ||
                               r->frequency_hz <= 0.0 || std::abs(r->cents) > 50.0001 || r->note.empty())) {
                std::abort();
            }
        }
    }
    return 0;
}
