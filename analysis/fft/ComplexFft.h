// In-place radix-2 complex FFT over any number of dimensions (row-major, last dimension fastest), and the
// windowed transform of one block that the note detection runs.
//
// X[k] = sum over n of x[n] * exp(+i * sign * 2pi * n * k / N) along every dimension, not normalised
// (sign +1 then sign -1 returns N times the input). Every length must be a power of two (not checked).
// Elements and twiddle factors are single precision, angles and sines double; the twiddle factors come
// from a recurrence, so every kernel rounds the same steps alike and the bits never depend on the
// processor the program runs on.
#pragma once

#include <cstdint>

#include "records/SharedTypes.h"

// dimensionCount <= 0 returns at once without touching data.
void ComplexFft(ComplexValue* data, const uint32_t* lengths, int32_t dimensionCount, int32_t sign);

// spectrum <- the FrameSamples-point transform (sign +1) of (single(block[i]) * single(hann[i]), 0).
// The same bits as writing those products to spectrum and calling ComplexFft on it; faster, because the
// windowed samples go straight to the places the transform's permutation would move them to and the
// first stages run on them in registers. Allocates nothing.
void WindowAndTransform(const int16_t* block, const double* hann, ComplexValue* spectrum);
