// What tests and benchmarks may reach inside the transform: the one-butterfly-at-a-time reference, the
// kernel switch and the windowing pass on its own. Not for the program.
#pragma once

#include <cstdint>

#include "records/SharedTypes.h"

// The transform one butterfly at a time in the order written down; ComplexFft must give the same bits.
void ComplexFftReference(ComplexValue* data, const uint32_t* lengths, int32_t dimensionCount, int32_t sign);

namespace fftstages {

// Which kernels the transform may use; tests pin each one to compare it with the scalar reference.
// Best: AVX-512's conversions where the processor has them, else AVX2, else SSE2. Avx2: at most AVX2.
enum class Kernels { Best, Avx2, Sse2, Sse2Uncached };
void UseKernels(Kernels kernels);
Kernels KernelsInUse();

// spectrum[rev(i)] = (single(block[i]) * single(hann[i]), 0) for the FrameSamples elements: the
// windowing, written to the places the transform's permutation would move it to.
void WindowPermuted(const int16_t* block, const double* hann, ComplexValue* spectrum);

}  // namespace fftstages
