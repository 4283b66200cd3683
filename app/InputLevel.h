// The recording's own state, measured on each captured block for the precise view: its peak level,
// digital silence (a muted or dead microphone gives exact zeros, which a quiet room never does) and
// clipping (samples at full scale). Pure arithmetic on the samples.
#pragma once

#include <cstdint>
#include <span>

// The level shown for a block of zeros, and the floor of the peak.
inline constexpr double SilentDbfs = -120.0;

struct InputLevel {
    uint32_t rate = 8000;
    double peakDbfs = SilentDbfs;         // the latest block's peak, dB of full scale
    uint64_t sinceSound = 0;              // samples since the last one other than zero
    uint64_t sinceClip = UINT64_MAX / 2;  // samples since the last one at full scale
};

// A fresh state for a recording at `rate` samples a second: not silent until a second of zeros.
InputLevel StartInputLevel(uint32_t rate);
void MeasureBlock(InputLevel& level, std::span<const int16_t> block);
// Zeros for more than a second.
bool IsSilent(const InputLevel& level);
// A sample at full scale (32767 or -32768) within the last second.
bool IsClipping(const InputLevel& level);
