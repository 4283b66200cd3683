// Reading and writing sound files for the simulated devices (libsndfile, libsamplerate).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace signals {

// Writes 16-bit mono PCM as a WAV file. False, with the reason in `error`, when it cannot.
bool SaveWav(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate, std::string& error);

struct MonoSound {
    std::vector<float> samples;  // -1 .. 1
    uint32_t rate = 0;
};
// Any file libsndfile reads, its channels mixed to mono. False, with the reason in `error`, when it
// cannot be read or holds no samples.
bool LoadMono(const std::string& path, MonoSound& sound, std::string& error);

// `samples` at `from` Hz converted to `to` Hz (unchanged when the rates are equal).
std::vector<float> Resample(const std::vector<float>& samples, uint32_t from, uint32_t to);

}  // namespace signals
