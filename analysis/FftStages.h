// Butterfly stages of a stride-1 dimension, four butterflies side by side (SSE2). Each lane performs exactly
// the scalar steps of FftSteps.h (same operations, same rounding), so the result is the same bits.
// Internal to the analysis library.
#pragma once

#include <array>
#include <cstdint>

#include "records/SharedTypes.h"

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

// The same stage eight butterflies at a time (AVX2; only where HasAvx2()), for half >= 8 up to
// MaximumCachedHalf and sign +1 or -1 (its factors come from the kept tables).
void WideStageAvx2(ComplexValue* data, uint32_t total, uint32_t half, int32_t sign);
bool HasAvx2();
void FirstThreeStagesAvx2(ComplexValue* data, uint32_t total, int32_t sign);
// The stages with half 1 ... 8 (total a multiple of 16), and two wide stages half, 2 * half in one pass
// (total a multiple of 4 * half; sign +1 or -1, 2 * half <= MaximumCachedHalf). AVX2 only.
void FirstFourStagesAvx2(ComplexValue* data, uint32_t total, int32_t sign);
void TwoWideStagesAvx2(ComplexValue* data, uint32_t total, uint32_t half, int32_t sign);

// The factors of a stage with half <= 4 groups, for four lanes: lane j serves group j mod half.
void TileFactors(uint32_t half, int32_t sign, float* wr, float* wi, float* sum);

// Bit reversals of 7 and of 6 bits, made at compile time: FrameSamples has 13 = 7 + 6 index bits.
template <uint32_t Bits>
constexpr std::array<uint16_t, (1u << Bits)> ReversalTable() {
    std::array<uint16_t, (1u << Bits)> t{};
    for (uint32_t i = 0; i < (1u << Bits); ++i) {
        uint32_t r = 0;
        for (uint32_t b = 0; b < Bits; ++b) {
            r |= ((i >> b) & 1u) << (Bits - 1 - b);
        }
        t[i] = uint16_t(r);
    }
    return t;
}
inline constexpr auto Reversed7 = ReversalTable<7>();
inline constexpr auto Reversed6 = ReversalTable<6>();
static_assert(FrameSamples == (1u << 13));

// The bit-reversed index of i among FrameSamples.
inline uint32_t ReversedFrameIndex(uint32_t i) {
    return (uint32_t(Reversed7[i & 127u]) << 6) | Reversed6[i >> 7];
}

// spectrum[rev(i)] = (single(block[i]) * single(hann[i]), 0) for the FrameSamples elements: the
// note detection's windowing, written straight to the places the transform's permutation would move
// it to. The AVX2 one transposes in registers; both give the same values.
void WindowPermuted(const int16_t* block, const double* hann, ComplexValue* spectrum);
void WindowPermutedAvx2(const int16_t* block, const double* hann, ComplexValue* spectrum);

// The note detection's transform of a block: WindowPermuted, then the stages of a FrameSamples-point
// transform with sign +1, with the first four stages run on the windowed values in registers where
// AVX2 is there.
void WindowAndTransformFrame(const int16_t* block, const double* hann, ComplexValue* spectrum);
void WindowFirstFourStagesAvx2(const int16_t* block, const double* hann, ComplexValue* spectrum);

// The stages of a one-dimensional transform of n >= MinimumLength elements (n a power of two) whose
// input is already in bit-reversed order: ComplexFft without its permutation (Available only).
void StagesOfPermuted(ComplexValue* data, uint32_t n, int32_t sign);

// Which kernels the transform may use; tests pin each one to compare it with the scalar reference.
enum class Kernels { Best, Sse2, Sse2Uncached };
void UseKernels(Kernels kernels);
Kernels KernelsInUse();

}  // namespace fftstages
