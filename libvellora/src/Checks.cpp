/*
 * Validates what callers pass in and converts it to the form the engine takes: settings become
 * EngineSettings with defaults filled in, and samples become floats at 16-bit scale. Bad input is
 * reported by std::invalid_argument with the offending value in the text. ScaleToEngine does no
 * checking itself, so CheckFinite has to be called separately for float input.
 */
#include "Checks.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>

#include "Cpus.h"
#include "PreciseRate.h"

namespace analyse {

EngineSettings CheckedSettings(int rate, const vellora::Settings& settings, bool precise) {
    if (rate < vellora::kMinimumRate || rate > vellora::kMaximumRate) {
        throw std::invalid_argument("sample rate " + std::to_string(rate) + " Hz is outside " +
                                    std::to_string(vellora::kMinimumRate) + " to " +
                                    std::to_string(vellora::kMaximumRate));
    }
    if (settings.hop > vellora::kMaximumHop) {
        throw std::invalid_argument("hop " + std::to_string(settings.hop) + " is above " +
                                    std::to_string(vellora::kMaximumHop) + " samples");
    }
    // The finiteness test is needed for NaN, which compares false with everything and would slip
    // past `<= 0.0`.
    if (!std::isfinite(settings.a4) || settings.a4 <= 0.0) {
        throw std::invalid_argument("A4 must be a positive frequency in Hz, not " +
                                    std::to_string(settings.a4));
    }
    EngineSettings s;
    s.rate = rate;
    s.outputRate = precise ? PreciseAnalysisRate(rate) : signals::OutputRate;
    // A hop of 0 selects the default of the chosen analysis; any other value up to the maximum is
    // kept.
    s.hop = settings.hop != 0 ? settings.hop : precise ? vellora::kPreciseHop : vellora::kClassicHop;
    s.a4 = settings.a4;
    s.blocks = !precise;
    return s;
}

// `offset` is the position of the span's first sample in the whole input: with offset 1000, a bad
// value at index 5 is reported as sample 1005.
void CheckFinite(std::span<const float> samples, uint64_t offset) {
    const auto bad = std::find_if(samples.begin(), samples.end(), [](float v) { return !std::isfinite(v); });
    if (bad != samples.end()) {
        throw std::invalid_argument("sample " + std::to_string(offset + uint64_t(bad - samples.begin())) +
                                    " is " + (std::isnan(*bad) ? "NaN" : "infinite"));
    }
}

// Nothing is clipped: 0.5 becomes 16384, and 1.5 becomes 49152.
void ScaleToEngine(std::span<const float> samples, std::vector<float>& out) {
    out.resize(samples.size());
    std::transform(samples.begin(), samples.end(), out.begin(), [](float v) { return v * 32768.0f; });
}

void ScaleToEngine(std::span<const int16_t> samples, std::vector<float>& out) {
    out.resize(samples.size());
    std::transform(samples.begin(), samples.end(), out.begin(), [](int16_t v) { return float(v); });
}

// Null is a normal result, meaning one thread, so callers must test the pointer before using it.
std::unique_ptr<ThreadPool> PoolFor(unsigned threads) {
    const unsigned n = threads != 0 ? threads : UsableCpus();
    return n > 1 ? std::make_unique<ThreadPool>(n) : nullptr;
}

}  // namespace analyse
