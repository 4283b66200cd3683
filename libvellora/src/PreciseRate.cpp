/*
 * Picks the precise estimator's rate, the input's own up to 48000, and carries the hop over to
 * that rate.
 */
#include "PreciseRate.h"

#include <algorithm>
#include <cmath>

namespace analyse {

namespace {
constexpr int kHighestPreciseRate = 48000;
}  // namespace

int PreciseAnalysisRate(int inputRate) {
    return NativePreciseRate(inputRate);
}

int NativePreciseRate(int inputRate) {
    return std::min(inputRate, kHighestPreciseRate);
}

pitch::PitchConfig PreciseTrackerConfig(const EngineSettings& settings) {
    pitch::PitchConfig config;
    config.a4 = settings.a4;
    config.rate = double(settings.outputRate);
    const double hop = double(settings.hop) * settings.outputRate / signals::OutputRate;
    // Keeps the hop at one sample or more: hop 1 at an output rate of 2000 gives 0.25, which
    // rounds to 0.
    config.hop = uint32_t(std::max(1.0, std::round(hop)));
    return config;
}

}  // namespace analyse
