// libFuzzer target over the reading path of vellora-analyse: any bytes as a sound file (or as raw
// samples), decoded, converted to 8000/s in segments, cut into blocks and read. The first byte picks
// raw or not and the hop; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "libvellora/src/Engine.h"
#include "signals/AudioInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const bool raw = (data[0] & 1) != 0;
    analyse::EngineSettings settings;
    settings.hop = 2048u << ((data[0] >> 1) & 3);  // 2048 ... 16384
    settings.blocks = (data[0] & 8) == 0;
    std::string error;
    auto decoder = signals::Decoder::OpenMemory(data + 1, size - 1, raw, error);
    if (decoder == nullptr) {
        return 0;
    }
    size_t rows = 0;
    size_t samples = 0;
    analyse::EngineCallbacks callbacks{
        [&rows](std::vector<analyse::BlockRow>&& batch) { rows += batch.size(); },
        [&samples](const std::vector<int16_t>& s) { samples += s.size(); }};
    analyse::RunEngine(*decoder, settings, callbacks, nullptr);
    return 0;
}
