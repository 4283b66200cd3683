// Decoded sound for vellora-analyse: mono samples at the file's own rate, scaled so that 16-bit full
// scale is 32768, from a file, standard input or memory (the fuzz target's way in).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace signals {

class Decoder {
  public:
    virtual ~Decoder() = default;

    // path "-" is standard input; raw means signed 16-bit little-endian mono at 8000/s.
    // On failure: null, and `error` holds the reason (without the file name).
    static std::unique_ptr<Decoder> OpenFile(const std::string& path, bool raw, std::string& error);
    // The bytes must outlive the decoder.
    static std::unique_ptr<Decoder> OpenMemory(const void* data, size_t size, bool raw, std::string& error);

    int SampleRate() const { return sampleRate_; }

    // Up to `max` mono samples; 0 at the end of the sound or when reading failed (see Error()).
    virtual size_t Read(float* out, size_t max) = 0;

    // Set when the sound ended early: a read error, or fewer samples than the header promised.
    const std::string& Error() const { return error_; }

  protected:
    int sampleRate_ = 8000;
    std::string error_;
};

// Lowest and highest sample rates accepted (a header outside them is taken as corrupt).
inline constexpr int MinimumRate = 1000;
inline constexpr int MaximumRate = 1000000;

}  // namespace signals
