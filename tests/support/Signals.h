// Test signals for the analysis: recorded-style blocks and deterministic noise.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "records/SharedTypes.h"

namespace testsignals {

// FrameSamples samples of amplitude * sin(2 pi f t) at AnalysisRate, rounded to 16 bits.
inline std::vector<int16_t> Sine(double hz, double amplitude = 10000.0) {
    std::vector<int16_t> block(FrameSamples);
    for (uint32_t i = 0; i < FrameSamples; ++i) {
        block[i] = int16_t(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / AnalysisRate)));
    }
    return block;
}

// A small linear congruential generator: the same numbers on every machine and build.
struct Lcg {
    uint64_t state;
    uint32_t Next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint32_t(state >> 33);
    }
    // A float in [-1, 1) with 24 significant bits, built from integers only.
    float Unit() { return float(int32_t(Next() & 0xFFFFFF) - 0x800000) / float(0x800000); }
};

inline std::vector<ComplexValue> Noise(uint32_t n, uint64_t seed) {
    Lcg lcg{seed};
    std::vector<ComplexValue> v(n);
    for (auto& c : v) {
        c.re = lcg.Unit();
        c.im = lcg.Unit();
    }
    return v;
}

}  // namespace testsignals
