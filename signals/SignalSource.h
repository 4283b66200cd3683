// What the simulated microphone hears: a source of 16-bit mono samples, generated or read from a file.
// A source is a stream: each call continues where the last one ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace signals {

class SignalSource {
  public:
    virtual ~SignalSource() = default;
    // The next `count` samples at `rate` samples per second (one rate for the life of a capture stream).
    virtual void Generate(int16_t* out, size_t count, uint32_t rate) = 0;
};

// A value in 16-bit full scale as a sample: rounded to nearest, saturated.
int16_t SampleFromValue(double value);

std::unique_ptr<SignalSource> MakeSilence();
// A sine of `hz` with peak `amplitude`, starting at phase 0.
std::unique_ptr<SignalSource> MakeTone(double hz, double amplitude = 16384.0);
// Sample i holds i modulo 65536 as a 16-bit pattern (0, 1, ..., 32767, -32768, ..., -1, 0, ...), so a
// receiver can tell whether a stretch of samples is whole and in order.
std::unique_ptr<SignalSource> MakeIndexSignal();
// Recorded samples at `rate`, converted to the stream's rate when it differs; then silence, or again.
std::unique_ptr<SignalSource> MakeRecording(std::vector<float> samples, uint32_t rate, bool loop);

// A source, or why there is none.
struct SourceResult {
    std::unique_ptr<SignalSource> source;
    std::string error;  // empty on success
};

// An audio file: .s16 and .raw are raw signed 16-bit little-endian mono at 8000 Hz; anything else is read
// with libsndfile (WAV, FLAC, Ogg, ...), its channels mixed to mono.
SourceResult LoadSignalFile(const std::string& path, bool loop);

// A source from a short description, for tools and tests: "silence", "demo", "demo-loop", "index",
// "tone:HZ" or "tone:HZ:PEAK", "file:PATH" or "loop:PATH" (the file played again and again).
SourceResult MakeSignalSource(std::string_view spec);

}  // namespace signals
