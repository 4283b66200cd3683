// Measurements of a recorded tone, independent of how it was made: its frequency from interpolated
// rising zero crossings, its peak, where it sounds, and its largest step from one sample to the next
// (a click is a step larger than the sine itself can make).
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <span>

namespace tonemeasure {

// The frequency of the samples in [begin, end) from their first to their last rising zero crossing; 0
// when there are fewer than two. Good to a few thousandths of a cent below a quarter of the rate.
inline double CrossingFrequency(std::span<const int16_t> samples, double rate, size_t begin, size_t end) {
    end = std::min(end, samples.size());
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (size_t i = std::max<size_t>(begin, 1); i < end; ++i) {
        const double a = samples[i - 1];
        const double b = samples[i];
        if (a < 0.0 && b >= 0.0) {
            const double at = static_cast<double>(i - 1) + (-a) / (b - a);
            first = first < 0.0 ? at : first;
            last = at;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / (last - first);
}

// The frequency refined from the zero crossings' estimate: the samples are mixed down by that estimate
// in half-second Hann-windowed blocks, and the phase the blocks advance by is the remaining offset.
inline double Frequency(std::span<const int16_t> samples, double rate, size_t begin, size_t end) {
    end = std::min(end, samples.size());
    const double guess = CrossingFrequency(samples, rate, begin, end);
    const auto block = static_cast<size_t>(rate / 2.0);
    if (guess <= 0.0 || end < begin + 2 * block) {
        return guess;
    }
    std::complex<double> previous;
    std::complex<double> advance;
    for (size_t at = begin; at + block <= end; at += block) {
        std::complex<double> z;
        for (size_t i = 0; i < block; ++i) {
            const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / block);
            z +=
                window * samples[at + i] * std::polar(1.0, -2.0 * std::numbers::pi * guess * (at + i) / rate);
        }
        if (at > begin) {
            advance += z * std::conj(previous);
        }
        previous = z;
    }
    return guess + std::arg(advance) / (2.0 * std::numbers::pi * block / rate);
}

inline int Peak(std::span<const int16_t> samples, size_t begin, size_t end) {
    int peak = 0;
    for (size_t i = begin; i < std::min(end, samples.size()); ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    }
    return peak;
}

// The first and one past the last sample that is not zero; {0, 0} for silence.
struct Span {
    size_t begin = 0;
    size_t end = 0;
};
inline Span Sounding(std::span<const int16_t> samples) {
    Span s;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != 0) {
            s.begin = s.end == 0 ? i : s.begin;
            s.end = i + 1;
        }
    }
    return s;
}

inline int LargestStep(std::span<const int16_t> samples) {
    int step = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        step = std::max(step, std::abs(samples[i] - samples[i - 1]));
    }
    return step;
}

// The largest step a sine of `amplitude` at `hz` makes between samples, plus a unit of rounding.
inline double SineStep(double amplitude, double hz, double rate) {
    return amplitude * 2.0 * std::sin(std::numbers::pi * hz / rate) + 1.0;
}

}  // namespace tonemeasure
