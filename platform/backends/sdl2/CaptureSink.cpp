/*
 * Takes sound-thread deliveries into the FIFO, then counts and stamps them before waking the
 * reader. The flags and counters are atomic, while the ring of stamps needs its mutex because
 * TimeOf scans all of it. The running total goes on across Reset, so sample indexes do not start
 * again with a new stream.
 */
#include "backends/sdl2/CaptureSink.h"

#include <chrono>
#include <iterator>

namespace platform::sdl2 {
namespace {

// Up to 4 s at 8000 Hz for the GUI thread: a busy moment must not lose samples.
constexpr size_t kCaptureCapacity = 32768;

}  // namespace

int64_t SteadyMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

CaptureSink::CaptureSink(std::function<void()> wake) : wake_(std::move(wake)), fifo_(kCaptureCapacity) {}

void CaptureSink::Reset() {
    fifo_.Clear();
    lost_ = false;
    started_ = false;
}

void CaptureSink::Wake() const {
    if (wake_)
        wake_();
}

void CaptureSink::Started(bool started) {
    // Set before started_, or Stalled could measure from an old stream's time.
    if (started)
        since_ = SteadyMicros();
    started_ = started;
}

bool CaptureSink::Stalled(int64_t micros) const {
    return started_.load() && SteadyMicros() - since_.load() > micros;
}

void CaptureSink::Deliver(const int16_t* samples, size_t count) {
    if (count == 0)
        return;
    fifo_.Push(samples, count);
    const int64_t now = SteadyMicros();
    since_ = now;
    const uint64_t end = total_.fetch_add(count) + count;
    {
        std::lock_guard lock(stampMutex_);
        stamps_[nextStamp_++ % std::size(stamps_)] = Stamp{end, now};
    }
    Wake();
}

int64_t CaptureSink::TimeOf(uint64_t index) const {
    std::lock_guard lock(stampMutex_);
    int64_t best = 0;
    uint64_t bestEnd = UINT64_MAX;
    // The piece holding a sample has the smallest end above its index: with ends 100 and 200,
    // sample 100 is in the second. An undelivered index gives 0.
    for (const Stamp& s : stamps_)
        if (s.end > index && s.end < bestEnd) {
            bestEnd = s.end;
            best = s.time;
        }
    return best;
}

}  // namespace platform::sdl2
