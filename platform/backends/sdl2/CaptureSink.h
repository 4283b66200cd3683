// Where a recording's samples go on the sound thread, for the GUI thread to take: a bounded FIFO, the
// time each piece came (for latency measurements), the time of the last delivery (a recording that
// brings nothing for too long is a fault) and whether the stream was lost. It outlives the streams:
// each opening starts it afresh, and the counts for measurements run on.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "backends/sdl2/SampleFifo.h"

namespace platform::sdl2 {

class CaptureSink {
  public:
    // `wake` tells the GUI thread there is something to take; it may be called on any thread.
    explicit CaptureSink(std::function<void()> wake);

    // A new stream: nothing queued, not lost, not started.
    void Reset();
    // On the sound thread: the samples, and the GUI thread woken.
    void Deliver(const int16_t* samples, size_t count);
    void Wake() const;
    void Lose() { lost_ = true; }
    bool Lost() const { return lost_.load(); }
    void Started(bool started);
    // Started, and nothing delivered for longer than `micros`.
    bool Stalled(int64_t micros) const;
    size_t Read(int16_t* samples, size_t maxSamples) { return fifo_.Pop(samples, maxSamples); }

    uint64_t Total() const { return total_.load(); }
    // The steady-clock time (microseconds) of the delivery that brought sample `index` (0 if too old).
    int64_t TimeOf(uint64_t index) const;
    uint64_t Dropped() const { return fifo_.Dropped(); }

  private:
    struct Stamp {
        uint64_t end = 0;  // samples delivered up to and including this piece
        int64_t time = 0;
    };

    std::function<void()> wake_;
    SampleFifo fifo_;
    std::atomic<bool> lost_{false};
    std::atomic<bool> started_{false};
    std::atomic<int64_t> since_{0};  // steady micros of the start or of the last delivery
    std::atomic<uint64_t> total_{0};
    mutable std::mutex stampMutex_;
    Stamp stamps_[64];
    size_t nextStamp_ = 0;
};

int64_t SteadyMicros();

}  // namespace platform::sdl2
