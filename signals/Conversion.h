// Conversion of decoded sound to the tuner's 8000 samples/s, 16-bit.
//
// Long files are converted in parallel: the stream is cut into fixed segments of about four seconds
// (shorter at high sample rates), each starting on an input sample that falls exactly on an output
// sample, and each segment is converted by its own converter that first runs through 50 ms of the
// sound before it (and on through 50 ms after it), so that its filter sees the same neighbourhood as
// one converter over the whole file. The cut depends on the sample rate only, so the output does not depend
// on the thread count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace signals {

inline constexpr int OutputRate = 8000;

struct SegmentPlan {
    uint64_t inputPerSegment = 0;   // input samples per segment
    uint64_t outputPerSegment = 0;  // output samples per segment (exact: inputPerSegment * 8000 / rate)
    uint64_t context = 0;           // input samples of context before and after a segment
    int rate = OutputRate;
};

SegmentPlan PlanSegments(int inputRate);

// Converts one segment. `input` holds the input samples from firstInput (the segment's start less
// the context, never below 0) up to the segment's end plus the context, or to the end of the sound
// when `last` is set. Appends the output samples of the segment (all the rest when last) to `out`.
// Returns false with `error` set when the converter fails.
bool ConvertSegment(const SegmentPlan& plan, uint64_t segment, uint64_t firstInput,
                    const std::vector<float>& input, bool last, std::vector<int16_t>& out,
                    std::string& error);

// The converter the analysis uses, in words (for --help).
const char* ConverterName();

// 16-bit with rounding to nearest and saturation; NaN becomes 0.
int16_t ToSample(float v);

}  // namespace signals
