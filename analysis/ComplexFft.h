// In-place radix-2 complex FFT over any number of dimensions (row-major, last dimension fastest).
//
// X[k] = sum over n of x[n] * exp(+i * sign * 2pi * n * k / N) along every dimension, not normalised
// (sign +1 then sign -1 returns N times the input). Every length must be a power of two (not checked).
// Elements and twiddle factors are single precision, angles and sines double; the twiddle factors come
// from a recurrence, so the routine needs no tables, allocates nothing and keeps no state between calls.
// The note detection calls it on SpectrumBuffer with one dimension of FrameSamples and sign +1.
#pragma once

#include <cstdint>

#include "records/SharedTypes.h"

// dimensionCount <= 0 returns at once without touching data.
void ComplexFft(ComplexValue* data, const uint32_t* lengths, int32_t dimensionCount, int32_t sign);

// The same transform, one butterfly at a time in the order written down; ComplexFft must give the same
// bits. Kept for tests and benchmarks.
void ComplexFftReference(ComplexValue* data, const uint32_t* lengths, int32_t dimensionCount, int32_t sign);
