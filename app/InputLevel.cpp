/*
 * Keeps running sample counts across blocks, so that silence and clipping are judged over a second
 * however the blocks divide it.
 */
#include "app/InputLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

InputLevel StartInputLevel(uint32_t rate) {
    InputLevel level;
    level.rate = rate;
    return level;
}

void MeasureBlock(InputLevel& level, std::span<const int16_t> block) {
    int peak = 0;
    for (const int16_t sample : block) {
        const int magnitude = std::abs(static_cast<int>(sample));
        peak = std::max(peak, magnitude);
        level.sinceSound = magnitude != 0 ? 0 : level.sinceSound + 1;
        level.sinceClip = magnitude >= 32767 ? 0 : level.sinceClip + 1;
    }
    // A peak of 16384 gives 20 * log10(0.5), about -6 dB; zero is handled apart because its
    // logarithm is minus infinity.
    level.peakDbfs = peak == 0 ? SilentDbfs : std::max(SilentDbfs, 20.0 * std::log10(peak / 32768.0));
}

bool IsSilent(const InputLevel& level) {
    return level.sinceSound > level.rate;
}

bool IsClipping(const InputLevel& level) {
    return level.sinceClip < level.rate;
}
