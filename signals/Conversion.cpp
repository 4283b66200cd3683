#include "signals/Conversion.h"

#include <soxr.h>

#include <cmath>
#include <memory>
#include <numeric>

namespace signals {
namespace {

// libsoxr at its default high quality (a linear-phase filter flat to 91 % of the output band, images
// below -125 dB): exact enough for the tuner's 16 bits and some ten times as fast as the sinc converter
// this replaced. Its output is aligned with its input (the filter's delay is taken out), so the first
// output sample falls on the first input sample.
struct ConverterDeleter {
    void operator()(soxr* s) const { soxr_delete(s); }
};
using Converter = std::unique_ptr<soxr, ConverterDeleter>;

// One converter per thread and input rate: cleared, not rebuilt, between segments.
soxr* ConverterFor(int rate, std::string& error) {
    thread_local Converter converter;
    thread_local int converterRate = 0;
    if (converter && converterRate == rate) {
        if (soxr_error_t e = soxr_clear(converter.get()); e != nullptr) {
            error = std::string("sample rate converter: ") + e;
            return nullptr;
        }
        return converter.get();
    }
    converter.reset();
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t e = nullptr;
    converter.reset(soxr_create(double(rate), double(OutputRate), 1, &e, &io, &quality, &runtime));
    if (e != nullptr || !converter) {
        converter.reset();
        error = std::string("sample rate converter: ") + (e != nullptr ? e : "cannot be created");
        return nullptr;
    }
    converterRate = rate;
    return converter.get();
}

}  // namespace

const char* ConverterName() {
    return "libsoxr (high quality)";
}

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
    soxr* converter = ConverterFor(plan.rate, error);
    if (converter == nullptr) {
        return false;
    }
    // The converter's first output falls on its first input; firstInput is a whole number of units.
    const uint64_t firstOutput = firstInput * plan.outputPerSegment / plan.inputPerSegment;
    const uint64_t keepFrom = segment * plan.outputPerSegment;
    const uint64_t keepTo = last ? UINT64_MAX : keepFrom + plan.outputPerSegment;
    float buffer[4096];
    uint64_t produced = firstOutput;
    size_t used = 0;
    // All the input, then the end of it (a null input): a segment's own samples lie a context away
    // from the end, so the flush changes none of them.
    while (produced < keepTo) {
        const bool flush = used == input.size();
        size_t taken = 0;
        size_t made = 0;
        const soxr_error_t e = soxr_process(converter, flush ? nullptr : input.data() + used,
                                            input.size() - used, &taken, buffer, std::size(buffer), &made);
        if (e != nullptr) {
            error = std::string("sample rate converter: ") + e;
            return false;
        }
        used = taken == 0 && made == 0 ? input.size() : used + taken;
        for (size_t i = 0; i < made && produced < keepTo; ++i, ++produced) {
            if (produced >= keepFrom) {
                out.push_back(ToSample(buffer[i]));
            }
        }
        if (flush && made == 0) {
            break;
        }
    }
    return true;
}

}  // namespace signals
