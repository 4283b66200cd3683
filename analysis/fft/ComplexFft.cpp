/*
 * Transforms one dimension at a time, fastest-varying first: rows are put into bit-reversed order,
 * then butterfly stages double in size until they cover the dimension. One template serves both
 * public transforms, its flag deciding whether a contiguous dimension may take the vectorised
 * stages; strided or short ones go through the scalar loops. The windowed entry point uses the
 * frame kernel where vectors are available, and otherwise windows in natural order and calls the
 * general transform.
 */
#include "analysis/fft/ComplexFft.h"

#include <utility>

#include "analysis/fft/FftStages.h"
#include "analysis/fft/FftSteps.h"
#include "analysis/fft/FftTesting.h"

namespace {

uint32_t TotalOf(const uint32_t* lengths, int32_t dimensionCount) {
    uint32_t total = 1;
    for (int32_t d = 0; d < dimensionCount; ++d) {
        total *= lengths[d];
    }
    return total;
}

// Bit-reversal permutation of one dimension; every row of that dimension is permuted alike.
void BitReverse(ComplexValue* data, uint32_t total, uint32_t stride, uint32_t span) {
    uint32_t rev = 0;
    for (uint32_t pos = 0; pos < span; pos += stride) {
        // Swapping only while pos is below rev exchanges a pair once; a second swap at the
        // mirrored position would undo it.
        if (pos < rev) {
            for (uint32_t j = 0; j < stride; ++j) {
                for (uint32_t offset = j; pos + offset < total; offset += span) {
                    std::swap(data[pos + offset], data[rev + offset]);
                }
            }
        }
        // Advance rev as a counter whose carry runs from the top bit down.
        uint32_t bit = span;
        // With stride 1 and span 8, rev runs 0, 4, 2, 6, 1, 5, 3, 7; from 6, clearing 4 and then 2
        // carries into 1.
        do {
            bit /= 2;
            rev ^= bit;
        } while (bit >= stride && (rev & bit) == 0);
    }
}

// The butterfly stages of one dimension, one butterfly at a time.
void ScalarStages(ComplexValue* data, uint32_t total, uint32_t stride, uint32_t span, int32_t sign) {
    for (uint32_t half = stride; half < span; half *= 2) {
        const uint32_t full = 2 * half;
        // Dividing by stride turns element distances into points: with stride 8 and span 32, half
        // is 8 then 16, giving 2 and 4 points.
        const fftsteps::Rotation rot = fftsteps::StageRotation(sign, full / stride);
        float wr = 1.0f;
        float wi = 0.0f;
        for (uint32_t group = 0; group < half; group += stride) {
            const float sum = wi + wr;
            for (uint32_t j = group; j < group + stride; ++j) {
                for (uint32_t top = j; top < total; top += full) {
                    fftsteps::Butterfly(data[top], data[top + half], wr, wi, sum);
                }
            }
            fftsteps::AdvanceTwiddle(wr, wi, rot);
        }
    }
}

template <bool Vectorised>
void Transform(ComplexValue* data, const uint32_t* lengths, int32_t dimensionCount, int32_t sign) {
    if (dimensionCount <= 0) {
        return;
    }
    const uint32_t total = TotalOf(lengths, dimensionCount);
    uint32_t stride = 1;
    for (int32_t d = dimensionCount - 1; d >= 0; --d) {
        // Lengths {4, 8} give stride 1 with span 8, then stride 8 with span 32.
        const uint32_t span = lengths[d] * stride;
        // Butterflies within a stage are independent, so running them side by side changes no bit.
        if (Vectorised && fftstages::Available && stride == 1 && span >= fftstages::MinimumLength) {
            fftstages::BitReverseRows(data, total, span);
            // StagesOfPermuted handles a single row; several rows need stages that step across
            // total, first half 1, 2 and 4, then doubling from 8.
            if (total == span) {
                fftstages::StagesOfPermuted(data, span, sign);
            } else {
                fftstages::FirstThreeStages(data, total, sign);
                for (uint32_t half = 8; half < span; half *= 2) {
                    fftstages::WideStage(data, total, half, sign);
                }
            }
        } else {
            BitReverse(data, total, stride, span);
            ScalarStages(data, total, stride, span, sign);
        }
        stride = span;
    }
}

}  // namespace

void ComplexFft(ComplexValue* data, const uint32_t* lengths, int32_t dimensionCount, int32_t sign) {
    Transform<true>(data, lengths, dimensionCount, sign);
}

void ComplexFftReference(ComplexValue* data, const uint32_t* lengths, int32_t dimensionCount, int32_t sign) {
    Transform<false>(data, lengths, dimensionCount, sign);
}

void WindowAndTransform(const int16_t* block, const double* hann, ComplexValue* spectrum) {
    if constexpr (fftstages::Available) {
        fftstages::WindowAndTransformFrame(block, hann, spectrum);
    } else {
        // The window value is narrowed before the multiplication, so the product is formed in
        // single precision.
        for (uint32_t i = 0; i < FrameSamples; ++i) {
            spectrum[i] = {float(block[i]) * float(hann[i]), 0.0f};
        }
        const uint32_t length = FrameSamples;
        ComplexFft(spectrum, &length, 1, +1);
    }
}
