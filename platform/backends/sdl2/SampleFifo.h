// A bounded queue of 16-bit samples between SDL's audio thread and the GUI thread. One lock, held only to
// copy; a full queue drops what does not fit and counts it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform::sdl2 {

class SampleFifo {
  public:
    explicit SampleFifo(size_t capacity) : ring_(capacity) {}

    // Returns the number of samples taken; the rest are dropped.
    size_t Push(const int16_t* samples, size_t count) {
        std::lock_guard lock(mutex_);
        size_t taken = std::min(count, ring_.size() - size_);
        for (size_t i = 0; i < taken; ++i) ring_[(head_ + size_ + i) % ring_.size()] = samples[i];
        size_ += taken;
        dropped_ += count - taken;
        return taken;
    }
    size_t Pop(int16_t* samples, size_t count) {
        std::lock_guard lock(mutex_);
        size_t given = std::min(count, size_);
        for (size_t i = 0; i < given; ++i) samples[i] = ring_[(head_ + i) % ring_.size()];
        head_ = (head_ + given) % ring_.size();
        size_ -= given;
        popped_ += given;
        return given;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        head_ = size_ = 0;
    }
    size_t Size() const {
        std::lock_guard lock(mutex_);
        return size_;
    }
    size_t Room() const {
        std::lock_guard lock(mutex_);
        return ring_.size() - size_;
    }
    // Samples popped so far: counted with the pop, so after a Clear it is exactly where the queue was cut.
    uint64_t Popped() const {
        std::lock_guard lock(mutex_);
        return popped_;
    }
    uint64_t Dropped() const {
        std::lock_guard lock(mutex_);
        return dropped_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<int16_t> ring_;
    size_t head_ = 0;
    size_t size_ = 0;
    uint64_t dropped_ = 0;
    uint64_t popped_ = 0;
};

}  // namespace platform::sdl2
