// Butterfly stages of a stride-1 dimension, eight butterflies side by side. Each lane performs exactly
// the scalar steps of FftSteps.h (same operations, same rounding), so the result is the same bits.
// Internal to the analysis library.
#pragma once

#include <cstdint>

#include "analysis/SharedTypes.h"

namespace fftstages {

// Shortest dimension the vectorised stages take (a tile of sixteen elements).
inline constexpr uint32_t MinimumLength = 16;

// The stages with half 1, 2 and 4, done per tile of sixteen elements; total is a multiple of 16.
void FirstThreeStages(ComplexValue* data, uint32_t total, int32_t sign);

// The stage with the given half (a power of two, at least 8) over every row; total is a multiple of 2*half.
void WideStage(ComplexValue* data, uint32_t total, uint32_t half, int32_t sign);

}  // namespace fftstages
