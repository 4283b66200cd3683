// The twiddle factors of the long stride-1 stages, made once per process by the very recurrence the
// stages would run (so the same bits) and kept: the recurrence is a chain of dependent double-precision
// steps, far slower than the butterflies it feeds. Internal to analysis/fft.
#pragma once

#include <cstdint>

namespace fftstages {

// Longest stage (groups) whose factors are kept; longer ones run the recurrence as they go.
inline constexpr uint32_t MaximumCachedHalf = 1u << 16;

struct StageTwiddles {
    const float* wr;  // half values, group order
    const float* wi;
    const float* sum;  // wi + wr of each group
    const float* wr8;  // the same three, each run of eight groups in the lane order of the 8-wide kernel
    const float* wi8;
    const float* sum8;
};

// The factors of the stage with `half` groups (a power of two, 8 ... MaximumCachedHalf) for `sign`.
// Thread-safe; the tables live until the process ends.
StageTwiddles TwiddlesOf(uint32_t half, int32_t sign);

// The first `half` factors of that stage (any half >= 1) in group order, by the recurrence: wr, wi and
// wi + wr of each group.
void RecurrenceFactors(uint32_t half, int32_t sign, float* wr, float* wi, float* sum);

// Lane order of the 8-wide kernel: lane j of a run of eight holds group EightLaneOrder[j].
inline constexpr uint32_t EightLaneOrder[8] = {0, 1, 4, 5, 2, 3, 6, 7};

}  // namespace fftstages
