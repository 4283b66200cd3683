/*
 * Turns one decoder's float samples into formatted rows through two queues of futures. Input
 * segments, with some context around them, are converted to 16-bit samples at 8000/s and collected
 * oldest first, which restores the stream. The stream is then cut into batches of blocks, whose
 * rows are collected the same way. Decoding, cutting and callbacks stay on the calling thread and
 * only conversion and analysis go to the pool, so the buffers and counters of a run need no lock.
 */
#include "Pipeline.h"

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <vector>

#include "Readings.h"
#include "ThreadPool.h"
#include "signals/Conversion.h"

namespace analyse {
namespace {

struct Converted {
    std::vector<int16_t> samples;
    std::string error;
};

using Samples = std::shared_ptr<const std::vector<int16_t>>;

const std::vector<double>& Hann() {
    static const std::vector<double> table = [] {
        std::vector<double> t(FrameSamples);
        BuildHannTable(t.data(), FrameSamples);
        return t;
    }();
    return table;
}

// Rows of `count` blocks whose first starts at samples[0]; each thread keeps its own work array.
std::string AnalyseBatch(const Samples& samples, uint64_t firstBlock, uint32_t count,
                         const PipelineSettings& s) {
    thread_local std::vector<ComplexValue> spectrum(FrameSamples);
    std::string rows;
    for (uint32_t i = 0; i < count; ++i) {
        BlockRow row =
            AnalyseBlock(samples->data() + size_t(i) * s.hop, Hann().data(), spectrum.data(), s.a4);
        row.block = firstBlock + i;
        row.firstSample = row.block * s.hop;
        if (s.json) {
            AppendJsonRow(rows, s.file, row);
        } else {
            AppendCsvRow(rows, s.file, row);
        }
    }
    return rows;
}

// Without a pool the task runs here, before Launch returns, and its future is already filled, so
// callers collect results the same way in both cases.
template <class F>
auto Launch(ThreadPool* pool, F task) -> std::future<decltype(task())> {
    if (pool != nullptr) {
        return pool->Submit(std::move(task));
    }
    std::promise<decltype(task())> done;
    done.set_value(task());
    return done.get_future();
}

class Run {
  public:
    // Decoder, settings and callbacks are held by reference and must outlive the run. With a pool,
    // up to two more conversions than it has threads are in flight; without one, a single segment
    // at a time. A batch spans about 65536 samples but holds 1 to 64 blocks: hop 8192 gives 8, hop
    // 100 gives 64 rather than 655, hop 100000 gives 1. The hop is a divisor and must not be zero.
    Run(signals::Decoder& decoder, const PipelineSettings& settings, const PipelineCallbacks& callbacks,
        ThreadPool* pool)
        : decoder_(decoder),
          settings_(settings),
          callbacks_(callbacks),
          pool_(pool),
          plan_(signals::PlanSegments(decoder.SampleRate())),
          depth_(pool != nullptr ? pool->Size() + 2 : 1),
          batch_(std::max<uint32_t>(1, std::min<uint32_t>(64, 65536 / settings.hop))) {}

    std::string Go() {
        std::string error;
        for (;;) {
            // Stopping only ends the intake: segments already submitted are still converted, cut
            // and delivered.
            if (callbacks_.stop && callbacks_.stop()) {
                inputDone_ = true;
            }
            while (!inputDone_ && conversions_.size() < depth_) {
                SubmitSegment();
            }
            if (conversions_.empty()) {
                break;
            }
            Converted c = conversions_.front().get();
            conversions_.pop_front();
            if (!c.error.empty()) {
                error = c.error;
                break;
            }
            if (callbacks_.converted) {
                callbacks_.converted(c.samples);
            }
            if (settings_.blocks) {
                Append(c.samples);
                CutBlocks();
            } else {
                samplesStart_ += c.samples.size();
            }
            if (callbacks_.progress) {
                callbacks_.progress(samplesStart_ + samples_.size());
            }
        }
        while (!conversions_.empty()) {  // after a converter failure: let the others finish
            conversions_.front().wait();
            conversions_.pop_front();
        }
        // The analysis tasks refer to the settings by reference, so their batches are all
        // collected before the run ends, after an error too.
        while (!analyses_.empty()) {
            Deliver();
        }
        return error.empty() ? decoder_.Error() : error;
    }

  private:
    uint64_t InputEnd() const { return inputStart_ + input_.size(); }

    void ReadInputTo(uint64_t end) {
        float chunk[16384];
        while (!inputEnded_ && InputEnd() < end) {
            const size_t n = decoder_.Read(chunk, std::size(chunk));
            if (n == 0) {
                inputEnded_ = true;
            }
            input_.insert(input_.end(), chunk, chunk + n);
        }
    }

    // With 1000 samples per segment and a context of 100, segment 2 starts at 2000, takes 1900 to
    // 3100 and then drops everything before 2900, where the context of segment 3 begins. Segment 0
    // has no context before it. Reading goes by whole chunks, so input_ may run past `need`; the
    // surplus stays for the next segment.
    void SubmitSegment() {
        const uint64_t start = segment_ * plan_.inputPerSegment;
        const uint64_t first = start >= plan_.context ? start - plan_.context : 0;
        const uint64_t need = start + plan_.inputPerSegment + plan_.context;
        ReadInputTo(need);
        if (inputEnded_ && (InputEnd() <= start && segment_ > 0)) {
            inputDone_ = true;  // the previous segment, with its context, covered the end
            return;
        }
        const bool last = inputEnded_ && InputEnd() <= need;
        const uint64_t end = std::min(need, InputEnd());
        // The job owns a copy, because input_ is erased below while a worker may still be
        // converting.
        auto job = std::make_shared<std::vector<float>>(input_.begin() + ptrdiff_t(first - inputStart_),
                                                        input_.begin() + ptrdiff_t(end - inputStart_));
        const uint64_t segment = segment_;
        const signals::SegmentPlan plan = plan_;
        conversions_.push_back(Launch(pool_, [plan, segment, first, job, last] {
            Converted c;
            signals::ConvertSegment(plan, segment, first, *job, last, c.samples, c.error);
            return c;
        }));
        // The next segment starts its context here.
        const uint64_t keep = std::min(InputEnd(), start + plan_.inputPerSegment - plan_.context);
        input_.erase(input_.begin(), input_.begin() + ptrdiff_t(keep - inputStart_));
        inputStart_ = keep;
        ++segment_;
        inputDone_ = last;
    }

    // Drops the samples between two blocks when the hop is longer than a block. If the next block
    // starts at 30000 and 25000 samples have come, skip_ is 5000; a delivery of 2000 is dropped
    // whole and leaves 3000. samplesStart_ moves along, so samplesStart_ + samples_.size() stays
    // the number of samples received.
    void Append(const std::vector<int16_t>& more) {
        size_t skip = size_t(std::min<uint64_t>(skip_, more.size()));
        skip_ -= skip;
        samplesStart_ += skip;
        samples_.insert(samples_.end(), more.begin() + ptrdiff_t(skip), more.end());
    }

    // Hands every complete block to a batch; keeps only the samples later blocks need.
    void CutBlocks() {
        const uint64_t end = samplesStart_ + samples_.size();
        for (;;) {
            const uint64_t first = nextBlock_ * settings_.hop;
            // A block needs all of its FrameSamples samples, so a shorter tail of the input gets
            // no row.
            if (first + FrameSamples > end) {
                break;
            }
            uint32_t count = 0;
            while (count < batch_ && (nextBlock_ + count) * settings_.hop + FrameSamples <= end) {
                ++count;
            }
            const uint64_t from = first - samplesStart_;
            const uint64_t to = from + uint64_t(count - 1) * settings_.hop + FrameSamples;
            auto copy = std::make_shared<const std::vector<int16_t>>(samples_.begin() + ptrdiff_t(from),
                                                                     samples_.begin() + ptrdiff_t(to));
            // Waiting for the oldest batch here keeps at most 2 * depth_ batches, with their
            // copies, in memory.
            if (analyses_.size() >= 2 * depth_) {
                Deliver();
            }
            const uint64_t block = nextBlock_;
            const PipelineSettings& s = settings_;
            analyses_.push_back(
                Launch(pool_, [copy, block, count, &s] { return AnalyseBatch(copy, block, count, s); }));
            nextBlock_ += count;
        }
        const uint64_t next = nextBlock_ * settings_.hop;
        if (next <= end) {
            samples_.erase(samples_.begin(), samples_.begin() + ptrdiff_t(next - samplesStart_));
            samplesStart_ = next;
        } else {
            skip_ = next - end;
            samples_.clear();
            samplesStart_ = end;
        }
    }

    // Needs a non-empty queue and a rows callback that is set: unlike the other callbacks, it is
    // called without a test.
    void Deliver() {
        const std::string rows = analyses_.front().get();
        analyses_.pop_front();
        callbacks_.rows(rows);
    }

    signals::Decoder& decoder_;
    const PipelineSettings& settings_;
    const PipelineCallbacks& callbacks_;
    ThreadPool* pool_;
    const signals::SegmentPlan plan_;
    const size_t depth_;
    const uint32_t batch_;

    std::vector<float> input_;  // decoded input from inputStart_
    uint64_t inputStart_ = 0;
    bool inputEnded_ = false;
    bool inputDone_ = false;
    uint64_t segment_ = 0;
    std::deque<std::future<Converted>> conversions_;

    std::vector<int16_t> samples_;  // 8000/s samples from samplesStart_
    uint64_t samplesStart_ = 0;
    uint64_t skip_ = 0;  // samples still to drop before the next block (hops longer than a block)
    uint64_t nextBlock_ = 0;
    std::deque<std::future<std::string>> analyses_;
};

}  // namespace

std::string RunPipeline(signals::Decoder& decoder, const PipelineSettings& settings,
                        const PipelineCallbacks& callbacks, ThreadPool* pool) {
    return Run(decoder, settings, callbacks, pool).Go();
}

}  // namespace analyse
