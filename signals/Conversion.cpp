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

Converter NewConverter(int rate, int outputRate, std::string& error) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t e = nullptr;
    Converter converter(soxr_create(double(rate), double(outputRate), 1, &e, &io, &quality, &runtime));
    if (e != nullptr || !converter) {
        error = std::string("sample rate converter: ") + (e != nullptr ? e : "cannot be created");
        return nullptr;
    }
    return converter;
}

// The converters a thread has finished with, for the next segments at the same rates: a converter
// cleared gives what a new one gives, and keeping its buffers spares the heap the growing and trimming
// that cost a short call at 44.1 kHz a quarter of its time (bench/library_bench). A thread keeps
// those of one pair of rates, as many as it has used at once (a live stream: two).
struct SpareConverters {
    int rate = 0;
    int outputRate = 0;
    std::vector<Converter> spare;
};
SpareConverters& Spares() {
    thread_local SpareConverters spares;
    return spares;
}

Converter TakeConverter(int rate, int outputRate, std::string& error) {
    SpareConverters& spares = Spares();
    if (spares.rate == rate && spares.outputRate == outputRate && !spares.spare.empty()) {
        Converter c = std::move(spares.spare.back());
        spares.spare.pop_back();
        if (soxr_error_t e = soxr_clear(c.get()); e != nullptr) {
            error = std::string("sample rate converter: ") + e;
            return nullptr;
        }
        return c;
    }
    return NewConverter(rate, outputRate, error);
}

void GiveBack(Converter c, int rate, int outputRate) {
    SpareConverters& spares = Spares();
    if (spares.rate != rate || spares.outputRate != outputRate) {
        spares = {rate, outputRate, {}};
    }
    constexpr size_t kMostSpare = 4;
    if (c && spares.spare.size() < kMostSpare) {
        spares.spare.push_back(std::move(c));
    }
}

// One converter per thread and pair of rates: cleared, not rebuilt, between segments.
soxr* ConverterFor(int rate, int outputRate, std::string& error) {
    thread_local Converter converter;
    thread_local int converterRate = 0;
    thread_local int converterOutputRate = 0;
    if (converter && converterRate == rate && converterOutputRate == outputRate) {
        if (soxr_error_t e = soxr_clear(converter.get()); e != nullptr) {
            error = std::string("sample rate converter: ") + e;
            return nullptr;
        }
        return converter.get();
    }
    converter = NewConverter(rate, outputRate, error);
    converterRate = converter ? rate : 0;
    converterOutputRate = outputRate;
    return converter.get();
}

}  // namespace

const char* ConverterName() {
    return "libsoxr (high quality)";
}

SegmentPlan PlanSegments(int inputRate, int outputRate) {
    SegmentPlan plan;
    plan.rate = inputRate;
    plan.outputRate = outputRate;
    const uint64_t g = std::gcd(uint64_t(inputRate), uint64_t(outputRate));
    const uint64_t unitIn = uint64_t(inputRate) / g;  // input samples that give a whole number of outputs
    const uint64_t unitOut = uint64_t(outputRate) / g;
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
    if (plan.rate == plan.outputRate) {
        const uint64_t skip = segment * plan.inputPerSegment - firstInput;
        const uint64_t end =
            last ? input.size() : std::min<uint64_t>(input.size(), skip + plan.inputPerSegment);
        for (uint64_t i = skip; i < end; ++i) {
            out.push_back(ToSample(input[i]));
        }
        return true;
    }
    soxr* converter = ConverterFor(plan.rate, plan.outputRate, error);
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

// One segment's converter, fed from the segment's start less the context.
struct LiveConversion::Segment {
    uint64_t index = 0;
    Converter converter;
    uint64_t produced = 0;  // the output sample it makes next
    uint64_t keepFrom = 0;  // its own output samples: [keepFrom, keepTo)
    uint64_t keepTo = 0;
    uint64_t inputEnd = 0;        // the input it is given when it is not the last
    std::vector<int16_t> kept;    // its own samples, not yet handed on
    std::vector<int16_t> beyond;  // from keepTo on: wanted only when it turns out to be the last
};

namespace {

// Runs `count` input samples (a null input: the end of the input) through a segment's converter.
bool Process(LiveConversion::Segment& s, const float* input, size_t count, std::string& error);

}  // namespace

LiveConversion::LiveConversion(const SegmentPlan& plan) : plan_(plan) {}
LiveConversion::~LiveConversion() = default;

bool LiveConversion::Push(std::span<const float> input, std::vector<int16_t>& out, std::string& error) {
    if (plan_.rate == plan_.outputRate) {
        for (float v : input) {
            out.push_back(ToSample(v));
        }
        return true;
    }
    for (;;) {
        // Converters start when the input reaches their segment, and the oldest one, once it has all of
        // its input, is flushed and done (as ConvertSegment does for a segment that is not the last).
        while (nextSegment_ * plan_.inputPerSegment <= inputEnd_ + plan_.context) {
            if (!Start(error)) {
                return false;
            }
        }
        while (!live_.empty() && live_.front()->inputEnd <= inputEnd_) {
            if (!Retire(false, out, error)) {
                return false;
            }
        }
        if (input.empty()) {
            break;
        }
        const uint64_t nextStart = nextSegment_ * plan_.inputPerSegment - plan_.context;
        const uint64_t boundary = std::min(nextStart, live_.front()->inputEnd);
        const size_t n = size_t(std::min<uint64_t>(input.size(), boundary - inputEnd_));
        for (const auto& segment : live_) {
            if (!Process(*segment, input.data(), n, error)) {
                return false;
            }
        }
        inputEnd_ += n;
        input = input.subspan(n);
        TakeOutput(out);
    }
    TakeOutput(out);
    return true;
}

bool LiveConversion::Finish(std::vector<int16_t>& out, std::string& error) {
    if (plan_.rate == plan_.outputRate) {
        return true;
    }
    if (live_.empty() && !Start(error)) {
        return false;
    }
    // The oldest segment takes the input to its end, as the last segment of a file does.
    if (!Retire(true, out, error)) {
        return false;
    }
    for (auto& segment : live_) {
        GiveBack(std::move(segment->converter), plan_.rate, plan_.outputRate);
    }
    live_.clear();
    return true;
}

bool LiveConversion::Start(std::string& error) {
    auto segment = std::make_unique<Segment>();
    segment->index = nextSegment_;
    const uint64_t start = nextSegment_ * plan_.inputPerSegment;
    const uint64_t first = start >= plan_.context ? start - plan_.context : 0;
    segment->produced = first * plan_.outputPerSegment / plan_.inputPerSegment;
    segment->keepFrom = nextSegment_ * plan_.outputPerSegment;
    segment->keepTo = segment->keepFrom + plan_.outputPerSegment;
    segment->inputEnd = start + plan_.inputPerSegment + plan_.context;
    segment->converter = TakeConverter(plan_.rate, plan_.outputRate, error);
    if (!segment->converter) {
        return false;
    }
    live_.push_back(std::move(segment));
    ++nextSegment_;
    return true;
}

bool LiveConversion::Retire(bool last, std::vector<int16_t>& out, std::string& error) {
    Segment& s = *live_.front();
    if (last) {
        s.keepTo = UINT64_MAX;
        s.kept.insert(s.kept.end(), s.beyond.begin(), s.beyond.end());
        s.beyond.clear();
    }
    if (!Process(s, nullptr, 0, error)) {
        return false;
    }
    out.insert(out.end(), s.kept.begin(), s.kept.end());
    GiveBack(std::move(s.converter), plan_.rate, plan_.outputRate);
    live_.pop_front();
    return true;
}

void LiveConversion::TakeOutput(std::vector<int16_t>& out) {
    if (!live_.empty()) {
        std::vector<int16_t>& kept = live_.front()->kept;
        out.insert(out.end(), kept.begin(), kept.end());
        kept.clear();
    }
}

namespace {

bool Process(LiveConversion::Segment& s, const float* input, size_t count, std::string& error) {
    float buffer[4096];
    size_t used = 0;
    for (;;) {
        size_t taken = 0;
        size_t made = 0;
        const soxr_error_t e = soxr_process(s.converter.get(), input != nullptr ? input + used : nullptr,
                                            count - used, &taken, buffer, std::size(buffer), &made);
        if (e != nullptr) {
            error = std::string("sample rate converter: ") + e;
            return false;
        }
        used += taken;
        for (size_t i = 0; i < made; ++i, ++s.produced) {
            if (s.produced >= s.keepTo) {
                s.beyond.push_back(ToSample(buffer[i]));
            } else if (s.produced >= s.keepFrom) {
                s.kept.push_back(ToSample(buffer[i]));
            }
        }
        const bool stuck = taken == 0 && made == 0;
        if (input == nullptr ? made == 0 : (used >= count && made < std::size(buffer)) || stuck) {
            return true;
        }
    }
}

}  // namespace

}  // namespace signals
