// Conversion of decoded sound to the tuner's 8000 samples/s (or another output rate), 16-bit.
//
// Long files are converted in parallel: the stream is cut into fixed segments of about four seconds
// (shorter at high sample rates), each starting on an input sample that falls exactly on an output
// sample, and each segment is converted by its own converter that first runs through 50 ms of the
// sound before it (and on through 50 ms after it), so that its filter sees the same neighbourhood as
// one converter over the whole file. The cut depends on the sample rates only, so the output does not depend
// on the thread count. LiveConversion converts the same segments as the sound comes, each by its own
// converter fed as the input arrives, so a stream gets the same samples as its file, as soon as the
// converter gives them.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct soxr;

namespace signals {

inline constexpr int OutputRate = 8000;

struct SegmentPlan {
    uint64_t inputPerSegment = 0;   // input samples per segment
    uint64_t outputPerSegment = 0;  // output samples per segment (exact: inputPerSegment * outputRate / rate)
    uint64_t context = 0;           // input samples of context before and after a segment
    int rate = OutputRate;
    int outputRate = OutputRate;
};

SegmentPlan PlanSegments(int inputRate, int outputRate = OutputRate);

// Converts one segment. `input` holds the input samples from firstInput (the segment's start less
// the context, never below 0) up to the segment's end plus the context, or to the end of the sound
// when `last` is set. Appends the output samples of the segment (all the rest when last) to `out`.
// Returns false with `error` set when the converter fails.
bool ConvertSegment(const SegmentPlan& plan, uint64_t segment, uint64_t firstInput,
                    const std::vector<float>& input, bool last, std::vector<int16_t>& out,
                    std::string& error);

// The plan's segments converted as the input comes: Push gives every output sample that the converters
// have made (the samples ConvertSegment gives, in order), Finish the rest. Memory stays small: the
// converters of the one or two segments whose input is arriving.
class LiveConversion {
  public:
    struct Segment;  // one segment's converter and its samples (Conversion.cpp)

    explicit LiveConversion(const SegmentPlan& plan);
    ~LiveConversion();
    LiveConversion(const LiveConversion&) = delete;
    LiveConversion& operator=(const LiveConversion&) = delete;

    // False with `error` set when a converter fails; nothing more may be pushed then.
    bool Push(std::span<const float> input, std::vector<int16_t>& out, std::string& error);
    bool Finish(std::vector<int16_t>& out, std::string& error);

  private:
    bool Start(std::string& error);
    bool Retire(bool last, std::vector<int16_t>& out, std::string& error);
    void TakeOutput(std::vector<int16_t>& out);

    const SegmentPlan plan_;
    uint64_t inputEnd_ = 0;     // input samples pushed
    uint64_t nextSegment_ = 0;  // the next segment to start a converter for
    std::deque<std::unique_ptr<Segment>> live_;
};

// The converter the analysis uses, in words (for --help).
const char* ConverterName();

// 16-bit with rounding to nearest and saturation; NaN becomes 0.
int16_t ToSample(float v);

}  // namespace signals
