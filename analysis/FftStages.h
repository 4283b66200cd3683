// Butterfly stages of a stride-1 dimension, four butterflies side by side (SSE2). Each lane performs exactly
// the scalar steps of FftSteps.h (same operations, same rounding), so the result is the same bits.
// Internal to the analysis library.
#pragma once

#include <cstdint>

#include "analysis/SharedTypes.h"

namespace fftstages {

// Whether the target has the vector unit the stages use; without it the caller runs the scalar stages.
#if defined(__SSE2__)
inline constexpr bool Available = true;
#else
inline constexpr bool Available = false;
#endif

// Shortest dimension the vectorised stages take.
inline constexpr uint32_t MinimumLength = 16;

// The bit-reversal permutation of every row of `span` elements (a power of two), branch-free.
void BitReverseRows(ComplexValue* data, uint32_t total, uint32_t span);

// The stages with half 1, 2 and 4, done per tile of eight elements; total is a multiple of 8.
void FirstThreeStages(ComplexValue* data, uint32_t total, int32_t sign);

// The stage with the given half (a power of two, at least 8) over every row; total is a multiple of 2*half.
void WideStage(ComplexValue* data, uint32_t total, uint32_t half, int32_t sign);

}  // namespace fftstages
