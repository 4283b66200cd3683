// The analysis of one input: decode, convert to 8000/s in segments, cut blocks, read each block, and
// hand the formatted rows on in block order. Memory stays bounded (a few segments and batches of
// blocks in flight), whatever the length of the input.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "signals/AudioInput.h"

namespace analyse {

class ThreadPool;

struct PipelineSettings {
    uint32_t hop = 8192;
    bool json = false;
    double a4 = 440.0;
    std::string file;    // the name in the file column
    bool blocks = true;  // false: only convert (the converted callback gets the stream), no block rows
};

struct PipelineCallbacks {
    std::function<void(const std::string& rows)> rows;                   // in block order
    std::function<void(uint64_t samplesAt8000)> progress;                // may be empty
    std::function<void(const std::vector<int16_t>& samples)> converted;  // the 8000/s stream; may be empty
    std::function<bool()> stop;  // may be empty; true ends the analysis early (its rows would be lost)
};

// Analyses the decoder's sound to its end. pool == nullptr runs everything on the calling thread.
// Returns the reason when the sound could not be read to its end (the rows before it are delivered),
// or an empty string.
std::string RunPipeline(signals::Decoder& decoder, const PipelineSettings& settings,
                        const PipelineCallbacks& callbacks, ThreadPool* pool);

}  // namespace analyse
