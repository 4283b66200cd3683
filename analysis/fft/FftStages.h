// Butterfly stages of a stride-1 dimension, four butterflies side by side (SSE2). Each lane performs exactly
// the scalar steps of FftSteps.h (same operations, same rounding), so the result is the same bits.
// Internal to analysis/fft.
#pragma once

#include <array>
#include <cstdint>

#include "analysis/fft/FftTesting.h"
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

// The stages eight butterflies at a time, built once for AVX2 and once for AVX2 with AVX-512's wide
// conversions (FftAvx2Kernels.h); both give the bits of the stages above.
struct EightLaneKernels {
    // One wide stage, half >= 8 up to MaximumCachedHalf, sign +1 or -1 (factors from the kept tables).
    void (*wideStage)(ComplexValue* data, uint32_t total, uint32_t half, int32_t sign);
    void (*firstThreeStages)(ComplexValue* data, uint32_t total, int32_t sign);
    // The stages with half 1 ... 8 (total a multiple of 16).
    void (*firstFourStages)(ComplexValue* data, uint32_t total, int32_t sign);
    // The stages half and 2 * half in one pass (total a multiple of 4 * half, 2 * half <= the maximum).
    void (*twoWideStages)(ComplexValue* data, uint32_t total, uint32_t half, int32_t sign);
    // WindowPermuted (FftTesting.h), transposed in registers.
    void (*windowPermuted)(const int16_t* block, const double* hann, ComplexValue* spectrum);
    // WindowPermuted followed by the first four stages with sign +1, in registers, written in the
    // split layout (runs of eight real parts, then their eight imaginary parts); then twoWideStages
    // from and to that layout, and one stage from it back to interleaved elements.
    void (*windowFirstFourStages)(const int16_t* block, const double* hann, ComplexValue* spectrum);
    void (*twoWideStagesSplit)(ComplexValue* data, uint32_t total, uint32_t half, int32_t sign);
    void (*lastStageFromSplit)(ComplexValue* data, uint32_t total, uint32_t half, int32_t sign);
};
extern const EightLaneKernels Avx2Kernels;
extern const EightLaneKernels Avx512Kernels;

// The eight-lane kernels the processor and the kernel switch allow, or nullptr for the SSE2 ones.
const EightLaneKernels* EightLane();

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

// The note detection's transform of a block: WindowPermuted, then the stages of a FrameSamples-point
// transform with sign +1, with the first four stages run on the windowed values in registers where
// AVX2 is there.
void WindowAndTransformFrame(const int16_t* block, const double* hann, ComplexValue* spectrum);

// The stages of a one-dimensional transform of n >= MinimumLength elements (n a power of two) whose
// input is already in bit-reversed order: ComplexFft without its permutation (Available only).
void StagesOfPermuted(ComplexValue* data, uint32_t n, int32_t sign);

}  // namespace fftstages
