// Signal checks of the wave-audio probe: pitch by interpolated zero crossings, level, index continuity.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace vellora_probe {

// The frequency of a steady tone, from the first to the last rising zero crossing (linearly interpolated);
// 0 when there are fewer than two crossings.
inline double ToneFrequency(const int16_t* s, size_t n, double rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < n; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            double t = (i - 1) + static_cast<double>(-s[i - 1]) / (s[i] - s[i - 1]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

inline double Rms(const int16_t* s, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += static_cast<double>(s[i]) * s[i];
    return n ? std::sqrt(sum / n) : 0.0;
}

// True when every sample of the index signal is its predecessor plus one (modulo 2^16).
inline bool IndexRuns(const int16_t* s, size_t n) {
    for (size_t i = 1; i < n; ++i)
        if (static_cast<uint16_t>(s[i]) != static_cast<uint16_t>(s[i - 1] + 1))
            return false;
    return true;
}

}  // namespace vellora_probe
