// For now the module reaches the analyser's own pipeline and readings; the rows are the same numbers
// vellora-analyse prints because they come from the same code.
#include "Analysis.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <thread>

#include "Pipeline.h"
#include "Readings.h"
#include "ThreadPool.h"
#include "analysis/pitch/PitchTracker.h"
#include "records/SharedTypes.h"
#include "signals/AudioInput.h"

namespace pyvellora {
namespace {

// Samples in memory, already scaled to 16-bit full scale, as the pipeline's decoder.
class ArrayDecoder : public signals::Decoder {
  public:
    // The rate is assigned in the body because sampleRate_ belongs to the base class, which this
    // initialiser list cannot name. Run reads it back through SampleRate().
    ArrayDecoder(std::vector<float> samples, int rate) : samples_(std::move(samples)) { sampleRate_ = rate; }
    size_t Read(float* out, size_t max) override {
        // at_ stays at or below the size, so the unsigned subtraction cannot wrap. Ten samples
        // read with max 4 come out as 4, 4 and 2, and each later call returns 0.
        const size_t n = std::min(max, samples_.size() - at_);
        std::copy_n(samples_.begin() + ptrdiff_t(at_), n, out);
        at_ += n;
        return n;
    }

  private:
    std::vector<float> samples_;
    size_t at_ = 0;
};

// NoteNames packs two characters per note. The double remainder folds negative indices into 0 to
// 11: -1 % 12 is -1, plus 12 is 11, so the name is taken from offset 22.
std::string NoteOf(int32_t noteIndex) {
    std::string name(NoteNames + size_t{2} * static_cast<size_t>((noteIndex % 12 + 12) % 12), 2);
    // One-letter names are padded with a space in the table; the padding is dropped here.
    if (name[1] == ' ') {
        name.resize(1);
    }
    return name;
}

ClassicRow ToRow(const analyse::BlockRow& b) {
    ClassicRow r;
    r.block = b.block;
    r.first_sample = b.firstSample;
    // Positions count samples of the converted 8000/s stream, not of the input: a block at sample
    // 8192 starts at 1.024 s whatever the source rate was.
    r.start_s = double(b.firstSample) / 8000.0;
    r.peak_bin = b.peakBin;
    r.frequency_hz = b.reading.Frequency;
    r.quality = b.reading.Quality;
    r.semitone = b.reading.Semitone;
    r.note_index = b.reading.NoteIndex;
    r.note = NoteOf(b.reading.NoteIndex);
    r.waiting = b.reading.Waiting;
    r.neighbour_max = b.reading.NeighbourMax;
    std::copy(std::begin(b.reading.NeighbourBins), std::end(b.reading.NeighbourBins), r.nb);
    r.refined_hz = b.refinedHz;
    r.cents = b.cents;
    return r;
}

PreciseRow ToRow(const pitch::PitchReading& p) {
    // The values are matched to PreciseRow by position. Several neighbours are doubles, so a
    // changed field order there would still compile and silently swap columns.
    return {p.time_s, p.pitched, p.note, p.midi, p.frequency_hz, p.cents, p.cents_sigma, p.clarity};
}

// Cuts the 8000/s stream into blocks every `hop` samples and reads each one.
class BlockCutter {
  public:
    BlockCutter(uint32_t hop, double a4) : hop_(hop), a4_(a4), hann_(FrameSamples), spectrum_(FrameSamples) {
        BuildHannTable(hann_.data(), FrameSamples);
    }
    // Accepts pieces of any length, since what is left over stays in buffer_ for the next call.
    // The rows therefore do not depend on how the stream was cut up.
    void Push(const std::vector<int16_t>& more, std::vector<ClassicRow>& rows) {
        buffer_.insert(buffer_.end(), more.begin(), more.end());
        const uint64_t end = start_ + buffer_.size();
        // A block is read only once its whole frame has arrived, so a tail shorter than
        // FrameSamples gives no row. One push may complete several blocks or none.
        while (next_ * hop_ + FrameSamples <= end) {
            analyse::BlockRow b = analyse::AnalyseBlock(buffer_.data() + (next_ * hop_ - start_),
                                                        hann_.data(), spectrum_.data(), a4_);
            b.block = next_;
            b.firstSample = next_ * hop_;
            rows.push_back(ToRow(b));
            ++next_;
        }
        // A hop longer than the frame can put the next block past the data received. With 20000
        // samples in and the next block at 30000, everything is dropped and start_ becomes 20000,
        // not 30000, because the samples between are still to come and must be counted.
        const uint64_t keep = std::min(next_ * hop_, end);
        buffer_.erase(buffer_.begin(), buffer_.begin() + ptrdiff_t(keep - start_));
        start_ = keep;
    }

  private:
    // Held in 64 bits so that next_ * hop_ does not wrap: at the largest hop, 2^30, block 4
    // already starts at 2^32.
    uint64_t hop_;
    double a4_;
    std::vector<double> hann_;
    std::vector<ComplexValue> spectrum_;
    std::vector<int16_t> buffer_;  // the stream from start_
    // Stream position of buffer_[0]. It never passes next_ * hop_, which keeps the offset computed
    // in Push from going negative.
    uint64_t start_ = 0;
    uint64_t next_ = 0;
};

uint32_t CheckedHop(int rate, const Settings& s, bool precise) {
    if (rate < kMinimumRate || rate > kMaximumRate) {
        throw std::invalid_argument("sample rate " + std::to_string(rate) + " Hz is outside " +
                                    std::to_string(kMinimumRate) + " to " + std::to_string(kMaximumRate));
    }
    if (s.hop > kMaximumHop) {
        throw std::invalid_argument("hop " + std::to_string(s.hop) + " is above " +
                                    std::to_string(kMaximumHop) + " samples");
    }
    // The finiteness test is needed besides the comparison, because NaN <= 0.0 is false and would
    // pass.
    if (!std::isfinite(s.a4) || s.a4 <= 0.0) {
        throw std::invalid_argument("A4 must be a positive frequency in Hz, not " + std::to_string(s.a4));
    }
    // Zero selects the mode's default: 80 samples are 10 ms between precise readings, 8192 are
    // 1.024 s between classic blocks.
    return s.hop != 0 ? s.hop : precise ? 80 : 8192;
}

// Runs the decoder's sound through the pipeline's conversion and hands the stream to `take`.
template <class Take>
std::string Convert(signals::Decoder& decoder, const Settings& s, uint32_t hop, Take take) {
    // hardware_concurrency() may return 0 when the count is unknown; the clamp makes that 1. The
    // limit of 16 applies to this automatic choice only, not to a number the caller gives. With
    // one thread no pool is made and the pipeline gets a null pointer.
    const unsigned n = s.threads != 0 ? s.threads : std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    const std::unique_ptr<analyse::ThreadPool> pool =
        n > 1 ? std::make_unique<analyse::ThreadPool>(n) : nullptr;
    analyse::PipelineSettings ps{hop, false, s.a4, "", false};
    analyse::PipelineCallbacks callbacks{[](const std::string&) {}, {}, take, {}};
    return analyse::RunPipeline(decoder, ps, callbacks, pool.get());
}

template <class Row>
FileRows<Row> Run(signals::Decoder& decoder, const Settings& s, bool precise) {
    // This check sees the decoder's real rate, which for a file is known only after opening.
    const uint32_t hop = CheckedHop(decoder.SampleRate(), s, precise);
    FileRows<Row> out;
    // The branch must be chosen at compile time, as out.rows holds only one of the two row types.
    if constexpr (std::is_same_v<Row, ClassicRow>) {
        BlockCutter cutter(hop, s.a4);
        out.error =
            Convert(decoder, s, hop, [&](const std::vector<int16_t>& v) { cutter.Push(v, out.rows); });
    } else {
        pitch::PitchTracker tracker(pitch::PitchConfig{.a4 = s.a4, .hop = hop});
        out.error = Convert(decoder, s, hop, [&](const std::vector<int16_t>& v) {
            tracker.Push(v);
            // One push can make several readings ready, so the tracker is emptied before more
            // sound goes in.
            while (auto r = tracker.Next()) {
                out.rows.push_back(ToRow(*r));
            }
        });
    }
    return out;
}

std::vector<float> Scaled(std::span<const float> samples) {
    std::vector<float> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        if (!std::isfinite(samples[i])) {
            throw std::invalid_argument("sample " + std::to_string(i) + " is " +
                                        (std::isnan(samples[i]) ? "NaN" : "infinite"));
        }
        // Brings full scale 1.0 to the 16-bit scale: 0.5 becomes 16384. Values beyond 1.0 are not
        // clipped here.
        out[i] = samples[i] * 32768.0f;
    }
    return out;
}

std::vector<float> Scaled(std::span<const int16_t> samples) {
    return {samples.begin(), samples.end()};
}

template <class Row, class T>
std::vector<Row> Whole(std::span<const T> samples, int rate, const Settings& s) {
    // Run checks again, but doing it first reports a bad setting before the samples are copied and
    // scanned.
    CheckedHop(rate, s, std::is_same_v<Row, PreciseRow>);
    ArrayDecoder decoder(Scaled(samples), rate);
    FileRows<Row> r = Run<Row>(decoder, s, std::is_same_v<Row, PreciseRow>);
    if (!r.error.empty()) {
        throw std::runtime_error(r.error);
    }
    // The move is needed: r.rows is a member, not a local variable, so a plain return would copy
    // all the rows.
    return std::move(r.rows);
}

template <class Row>
FileRows<Row> File(const std::string& path, const Settings& s) {
    // The file's rate is not known yet, so a valid one takes its place; a bad hop or A4 then
    // throws before the file is opened.
    CheckedHop(kMinimumRate, s, std::is_same_v<Row, PreciseRow>);
    std::string error;
    const std::unique_ptr<signals::Decoder> decoder = signals::Decoder::OpenFile(path, false, error);
    if (decoder == nullptr) {
        // A file that cannot be opened is reported through the error field with no rows, while bad
        // settings throw.
        return {{}, error};
    }
    return Run<Row>(*decoder, s, std::is_same_v<Row, PreciseRow>);
}

}  // namespace

std::vector<ClassicRow> AnalyseClassic(std::span<const float> samples, int rate, const Settings& settings) {
    return Whole<ClassicRow>(samples, rate, settings);
}
std::vector<ClassicRow> AnalyseClassic(std::span<const int16_t> samples, int rate, const Settings& settings) {
    return Whole<ClassicRow>(samples, rate, settings);
}
std::vector<PreciseRow> AnalysePrecise(std::span<const float> samples, int rate, const Settings& settings) {
    return Whole<PreciseRow>(samples, rate, settings);
}
std::vector<PreciseRow> AnalysePrecise(std::span<const int16_t> samples, int rate, const Settings& settings) {
    return Whole<PreciseRow>(samples, rate, settings);
}
FileRows<ClassicRow> AnalyseFileClassic(const std::string& path, const Settings& settings) {
    return File<ClassicRow>(path, settings);
}
FileRows<PreciseRow> AnalyseFilePrecise(const std::string& path, const Settings& settings) {
    return File<PreciseRow>(path, settings);
}

}  // namespace pyvellora
