/*
 * Turns pushed float samples into converted 16-bit samples and then into block rows, through two
 * first-in, first-out queues of futures. Push gathers input until a segment and its context are
 * there, launches the conversion and takes the oldest result once the queue is full. The converted
 * samples are cut into batches of blocks, whose futures wait in the second queue for Deliver. Both
 * queues are taken from the front on the thread that calls Push or Finish, so the callbacks run
 * there in stream order, whichever worker finishes first. Positions count from the start of the
 * stream, and each buffer carries the position of its first sample.
 */
#include "Engine.h"

#include <algorithm>

#include "ThreadPool.h"

namespace analyse {
namespace {

// Built on first use. The language lets one thread initialise a local static while others wait, so
// pool workers can share the table without a lock.
const std::vector<double>& Hann() {
    static const std::vector<double> table = [] {
        std::vector<double> t(FrameSamples);
        BuildHannTable(t.data(), FrameSamples);
        return t;
    }();
    return table;
}

using Samples = std::shared_ptr<const std::vector<int16_t>>;

// Rows of `count` blocks whose first starts at samples[0]; each thread keeps its own work array.
std::vector<BlockRow> AnalyseBatch(const Samples& samples, uint64_t firstBlock, uint32_t count, uint32_t hop,
                                   double a4) {
    thread_local std::vector<ComplexValue> spectrum(FrameSamples);
    std::vector<BlockRow> rows;
    rows.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        BlockRow row = AnalyseBlock(samples->data() + size_t(i) * hop, Hann().data(), spectrum.data(), a4);
        // AnalyseBlock gets only a pointer, so the place in the stream is filled in here:
        // firstBlock 10, i 2 and hop 8192 give block 12 and first sample 98304.
        row.block = firstBlock + i;
        row.firstSample = row.block * hop;
        rows.push_back(row);
    }
    return rows;
}

// Without a pool the task runs at once and its result goes into a future that is already ready, so
// the callers collect results the same way in both cases.
template <class F>
auto Launch(ThreadPool* pool, F task) -> std::future<decltype(task())> {
    if (pool != nullptr) {
        return pool->Submit(std::move(task));
    }
    std::promise<decltype(task())> done;
    done.set_value(task());
    return done.get_future();
}

}  // namespace

// depth_ limits the conversions in flight and, doubled, the batches: four workers give 6 and 12.
// batch_ is 65536 / hop held between 1 and 64: hop 8192 gives 8, hop 80 gives 819 and so 64. The
// hop must not be zero, as it divides here.
Engine::Engine(const EngineSettings& settings, EngineCallbacks callbacks, ThreadPool* pool)
    : settings_(settings),
      callbacks_(std::move(callbacks)),
      pool_(pool),
      plan_(signals::PlanSegments(settings.rate, settings.outputRate)),
      depth_(pool != nullptr ? pool->Size() + 2 : 1),
      batch_(std::max<uint32_t>(1, std::min<uint32_t>(64, 65536 / settings.hop))) {
    if (pool == nullptr) {
        live_ = std::make_unique<signals::LiveConversion>(plan_);
    }
}

// The tasks own copies of what they read and never point into the engine. Results still queued
// here are waited for but not delivered.
Engine::~Engine() {
    for (auto& c : conversions_) {
        c.wait();
    }
    for (auto& a : analyses_) {
        a.wait();
    }
}

bool Engine::Push(const float* samples, size_t count) {
    if (!error_.empty() || inputEnded_) {
        return error_.empty();
    }
    if (live_) {
        liveOut_.clear();
        if (!live_->Push(std::span<const float>(samples, count), liveOut_, error_)) {
            return false;
        }
        UseConverted(liveOut_);
        return true;
    }
    // One push can complete several segments. After each launch the oldest results are taken until
    // fewer than depth_ are queued, which holds the caller back when the workers are slower.
    input_.insert(input_.end(), samples, samples + count);
    while (error_.empty() && SegmentReady()) {
        SubmitSegment();
        while (error_.empty() && conversions_.size() >= depth_) {
            TakeConversion();
        }
    }
    return error_.empty();
}

bool Engine::Finish() {
    if (inputEnded_) {
        return error_.empty();
    }
    // Must be set before the loop below, because SubmitSegment recognises the last segment by this
    // flag.
    inputEnded_ = true;
    if (live_ && error_.empty()) {
        liveOut_.clear();
        if (live_->Finish(liveOut_, error_)) {
            UseConverted(liveOut_);
        }
    }
    while (error_.empty() && !live_ && !inputDone_) {
        SubmitSegment();
        while (error_.empty() && conversions_.size() >= depth_) {
            TakeConversion();
        }
    }
    while (error_.empty() && !conversions_.empty()) {
        TakeConversion();
    }
    // Runs after the conversions, since those still add batches, and also after an error, so that
    // the rows before the failure are delivered.
    while (!analyses_.empty()) {
        Deliver();
    }
    return error_.empty();
}

bool Engine::SegmentReady() const {
    // With 1000 input samples per segment and a context of 100, segment 2 waits until 3100 samples
    // have been pushed.
    const uint64_t need = (segment_ + 1) * plan_.inputPerSegment + plan_.context;
    return !inputDone_ && (inputEnded_ || InputEnd() >= need);
}

// With the same numbers segment 2 covers input 2000 to 3000 and is given 1900 to 3100. Afterwards
// the input from 2900 on is kept, where segment 3 starts its context.
void Engine::SubmitSegment() {
    const uint64_t start = segment_ * plan_.inputPerSegment;
    const uint64_t first = start >= plan_.context ? start - plan_.context : 0;
    const uint64_t need = start + plan_.inputPerSegment + plan_.context;
    // The test on segment_ lets a stream without samples still submit its first segment, with an
    // empty job.
    if (inputEnded_ && (InputEnd() <= start && segment_ > 0)) {
        inputDone_ = true;  // the previous segment, with its context, covered the end
        return;
    }
    const bool last = inputEnded_ && InputEnd() <= need;
    const uint64_t end = std::min(need, InputEnd());
    // The job needs its own copy, because input_ is erased below while a worker may still be
    // reading.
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
    // Moves together with the erase, so InputEnd() stays the same.
    inputStart_ = keep;
    ++segment_;
    inputDone_ = last;
}

void Engine::TakeConversion() {
    Converted c = conversions_.front().get();
    conversions_.pop_front();
    // A set error_ ends the loops in Push and Finish. The segments queued behind the failed one
    // are not taken, so none of their samples reach the callbacks.
    if (!c.error.empty()) {
        error_ = c.error;
        return;
    }
    UseConverted(c.samples);
}

// Hands the converted samples on, and cuts and reads their blocks (at once without a pool).
void Engine::UseConverted(const std::vector<int16_t>& samples) {
    if (callbacks_.converted && !samples.empty()) {
        callbacks_.converted(samples);
    }
    if (settings_.blocks) {
        Append(samples);
        CutBlocks();
        if (pool_ == nullptr) {
            while (!analyses_.empty()) {
                Deliver();
            }
        }
    }
}

void Engine::Append(const std::vector<int16_t>& more) {
    const auto skip = size_t(std::min<uint64_t>(skip_, more.size()));
    skip_ -= skip;
    samplesStart_ += skip;
    samples_.insert(samples_.end(), more.begin() + ptrdiff_t(skip), more.end());
}

// Hands every complete block to a batch; keeps only the samples later blocks need.
void Engine::CutBlocks() {
    const uint64_t end = samplesStart_ + samples_.size();
    const uint32_t hop = settings_.hop;
    for (;;) {
        const uint64_t first = nextBlock_ * hop;
        if (first + FrameSamples > end) {
            break;
        }
        uint32_t count = 0;
        while (count < batch_ && (nextBlock_ + count) * hop + FrameSamples <= end) {
            ++count;
        }
        // Not negative, because samples_ never starts after the next block.
        const uint64_t from = first - samplesStart_;
        // The first block is known to fit, so count is at least 1 and count - 1 cannot wrap. Three
        // blocks at hop 80 need 160 + FrameSamples samples.
        const uint64_t to = from + uint64_t(count - 1) * hop + FrameSamples;
        auto copy = std::make_shared<const std::vector<int16_t>>(samples_.begin() + ptrdiff_t(from),
                                                                 samples_.begin() + ptrdiff_t(to));
        // Each pass adds one batch, so delivering one is enough to keep the queue at 2 * depth_ or
        // fewer.
        if (analyses_.size() >= 2 * depth_) {
            Deliver();
        }
        const uint64_t block = nextBlock_;
        const double a4 = settings_.a4;
        analyses_.push_back(Launch(
            pool_, [copy, block, count, hop, a4] { return AnalyseBatch(copy, block, count, hop, a4); }));
        nextBlock_ += count;
    }
    const uint64_t next = nextBlock_ * hop;
    if (next <= end) {
        samples_.erase(samples_.begin(), samples_.begin() + ptrdiff_t(next - samplesStart_));
        samplesStart_ = next;
    } else {
        // If the next block starts at 20000 and the samples end at 15000, skip_ becomes 5000 and
        // Append drops that many of the samples to come, moving samplesStart_ along.
        skip_ = next - end;
        samples_.clear();
        samplesStart_ = end;
    }
}

void Engine::Deliver() {
    std::vector<BlockRow> rows = analyses_.front().get();
    analyses_.pop_front();
    if (callbacks_.rows) {
        callbacks_.rows(std::move(rows));
    }
}

std::string RunEngine(signals::Decoder& decoder, const EngineSettings& settings,
                      const EngineCallbacks& callbacks, ThreadPool* pool, const std::function<bool()>& stop) {
    EngineSettings s = settings;
    s.rate = decoder.SampleRate();
    Engine engine(s, callbacks, pool);
    std::vector<float> chunk(16384);
    for (;;) {
        // Asked once per chunk. Stopping leaves without Finish, so rows still in flight are
        // dropped.
        if (stop && stop()) {
            return "";
        }
        const size_t n = decoder.Read(chunk.data(), chunk.size());
        if (n == 0) {
            break;
        }
        if (!engine.Push(chunk.data(), n)) {
            engine.Finish();  // the rows before the failure
            return engine.Error();
        }
    }
    if (!engine.Finish()) {
        return engine.Error();
    }
    // A read of 0 may be the end or a failure. The decoder is asked only after Finish, so the rows
    // of what could be read come first.
    return decoder.Error();
}

}  // namespace analyse
