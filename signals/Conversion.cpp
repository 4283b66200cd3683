#include "signals/Conversion.h"

#include <samplerate.h>

#include <cmath>
#include <memory>
#include <numeric>

namespace signals {
namespace {

// libsamplerate's fastest sinc converter: fast enough for hour-long files many hundred times real time.
constexpr int ConverterType = SRC_SINC_FASTEST;

struct StateCloser {
    void operator()(SRC_STATE* s) const { src_delete(s); }
};

}  // namespace

SegmentPlan PlanSegments(int inputRate) {
    SegmentPlan plan;
    plan.rate = inputRate;
    const uint64_t g = std::gcd(uint64_t(inputRate), uint64_t(OutputRate));
    const uint64_t unitIn = uint64_t(inputRate) / g;  // input samples that give a whole number of outputs
    const uint64_t unitOut = uint64_t(OutputRate) / g;
    // About four seconds, but never more than 2^18 input samples, so that memory stays small at high rates.
    const uint64_t span = std::min<uint64_t>(4 * uint64_t(inputRate), uint64_t(1) << 18);
    const uint64_t units = std::max<uint64_t>(1, span / unitIn);
    plan.inputPerSegment = units * unitIn;
    plan.outputPerSegment = units * unitOut;
    const uint64_t contextUnits = (uint64_t(inputRate) / 20 + unitIn - 1) / unitIn;
    plan.context = contextUnits * unitIn;
    return plan;
}

int16_t ToSample(float v) {
    if (std::isnan(v)) {
        return 0;
    }
    const float r = std::nearbyint(v);
    if (r >= 32767.0f) {
        return 32767;
    }
    if (r <= -32768.0f) {
        return -32768;
    }
    return int16_t(r);
}

bool ConvertSegment(const SegmentPlan& plan, uint64_t segment, uint64_t firstInput,
                    const std::vector<float>& input, bool last, std::vector<int16_t>& out,
                    std::string& error) {
    if (plan.rate == OutputRate) {
        const uint64_t skip = segment * plan.inputPerSegment - firstInput;
        const uint64_t end =
            last ? input.size() : std::min<uint64_t>(input.size(), skip + plan.inputPerSegment);
        for (uint64_t i = skip; i < end; ++i) {
            out.push_back(ToSample(input[i]));
        }
        return true;
    }
    int err = 0;
    std::unique_ptr<SRC_STATE, StateCloser> state(src_new(ConverterType, 1, &err));
    if (!state) {
        error = std::string("sample rate converter: ") + src_strerror(err);
        return false;
    }
    const double ratio = double(OutputRate) / double(plan.rate);
    // The converter's first output falls on its first input; firstInput is a whole number of units.
    const uint64_t firstOutput = firstInput * plan.outputPerSegment / plan.inputPerSegment;
    const uint64_t keepFrom = segment * plan.outputPerSegment;
    const uint64_t keepTo = last ? UINT64_MAX : keepFrom + plan.outputPerSegment;
    float buffer[4096];
    uint64_t produced = firstOutput;
    size_t used = 0;
    for (;;) {
        SRC_DATA d{};
        d.data_in = input.data() + used;
        d.input_frames = long(input.size() - used);
        d.data_out = buffer;
        d.output_frames = long(std::size(buffer));
        d.end_of_input = last ? 1 : 0;
        d.src_ratio = ratio;
        if (const int e = src_process(state.get(), &d); e != 0) {
            error = std::string("sample rate converter: ") + src_strerror(e);
            return false;
        }
        used += size_t(d.input_frames_used);
        for (long i = 0; i < d.output_frames_gen; ++i, ++produced) {
            if (produced >= keepFrom && produced < keepTo) {
                out.push_back(ToSample(buffer[i]));
            }
        }
        if (d.output_frames_gen == 0 && (used == input.size() || d.input_frames_used == 0)) {
            return true;
        }
        if (produced >= keepTo) {
            return true;
        }
    }
}

}  // namespace signals
