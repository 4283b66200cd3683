// The analysis of one stream of mono samples at any rate: convert to 8000/s (or the output rate) in
// segments, cut blocks, read each block, and hand the rows on in block order. Samples are pushed as they
// come; memory stays bounded (a few segments and batches of blocks in flight), whatever the length of the
// stream. With a pool the segments and blocks are worked on by its threads, each segment once its input
// is all there; without one, on the caller's, each segment converted as its input comes (the same
// samples), so the rows come as soon as the converter gives their samples.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "BlockReading.h"
#include "signals/AudioInput.h"
#include "signals/Conversion.h"

namespace analyse {

class ThreadPool;

struct EngineSettings {
    int rate = 8000;        // of the pushed samples (16-bit full scale 32768)
    int outputRate = 8000;  // of the converted stream; the blocks need 8000
    uint32_t hop = 8192;
    double a4 = 440.0;
    bool blocks = true;  // false: only convert (the converted callback gets the stream), no block rows
};

struct EngineCallbacks {
    std::function<void(std::vector<BlockRow>&& rows)> rows;              // in block order
    std::function<void(const std::vector<int16_t>& samples)> converted;  // the converted stream; may be empty
};

class Engine {
  public:
    Engine(const EngineSettings& settings, EngineCallbacks callbacks, ThreadPool* pool);
    ~Engine();  // waits for the work in flight
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // False once the converter has failed (see Error()); the rows before the failure were delivered.
    bool Push(const float* samples, size_t count);
    // The end of the stream: converts and delivers the rest.
    bool Finish();
    const std::string& Error() const { return error_; }

  private:
    struct Converted {
        std::vector<int16_t> samples;
        std::string error;
    };

    uint64_t InputEnd() const { return inputStart_ + input_.size(); }
    bool SegmentReady() const;
    void SubmitSegment();
    void TakeConversion();
    void UseConverted(const std::vector<int16_t>& samples);
    void Append(const std::vector<int16_t>& more);
    void CutBlocks();
    void Deliver();

    const EngineSettings settings_;
    const EngineCallbacks callbacks_;
    ThreadPool* pool_;
    const signals::SegmentPlan plan_;
    const size_t depth_;
    const uint32_t batch_;
    std::string error_;
    std::unique_ptr<signals::LiveConversion> live_;  // without a pool
    std::vector<int16_t> liveOut_;

    std::vector<float> input_;  // pushed input from inputStart_
    uint64_t inputStart_ = 0;
    bool inputEnded_ = false;
    bool inputDone_ = false;
    uint64_t segment_ = 0;
    std::deque<std::future<Converted>> conversions_;

    std::vector<int16_t> samples_;  // 8000/s samples from samplesStart_
    uint64_t samplesStart_ = 0;
    uint64_t skip_ = 0;  // samples still to drop before the next block (hops longer than a block)
    uint64_t nextBlock_ = 0;
    std::deque<std::future<std::vector<BlockRow>>> analyses_;
};

// Pushes the decoder's sound (at its own rate, whatever settings.rate says) through an engine to its end, or
// until `stop` (may be empty) says so. Returns the reason when the sound could not be read to its end, or an
// empty string.
std::string RunEngine(signals::Decoder& decoder, const EngineSettings& settings,
                      const EngineCallbacks& callbacks, ThreadPool* pool,
                      const std::function<bool()>& stop = {});

}  // namespace analyse
