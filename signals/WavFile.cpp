/*
 * Writes 16-bit mono WAV files and reads recordings back as mono floats through libsndfile, and
 * converts sample rates through libsamplerate. Both file functions hold the handle in a
 * SndfilePtr, so an early return closes it, and both build their error text as the path followed
 * by a reason. LoadMono fills the caller's sound only after its last check has passed, so a failed
 * load leaves it as it was. Resample gives no reason: a failed conversion comes back as an empty
 * vector.
 */
#include "signals/WavFile.h"

#include <samplerate.h>
#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace signals {
namespace {

struct SndfileCloser {
    // The result of sf_close is dropped here, so SaveWav releases the handle and closes it by hand
    // to learn of a failure.
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// Longer recordings than this are refused rather than read into memory whole.
constexpr sf_count_t kMaxFrames = sf_count_t{1} << 27;

}  // namespace

bool SaveWav(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate,
             std::string& error) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // The system's reason (a full disk, say) where there is one, rather than libsndfile's wrapping of it.
    const auto reason = [](SNDFILE* file) {
        return errno != 0 && sf_error(file) == SF_ERR_SYSTEM ? std::string(std::strerror(errno))
                                                             : std::string(sf_strerror(file));
    };
    // Successful calls do not reset errno, so a value left by earlier work could otherwise be
    // reported as this file's failure.
    errno = 0;
    SndfilePtr file(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file) {
        error = path + ": " + reason(nullptr);
        return false;
    }
    auto count = static_cast<sf_count_t>(samples.size());
    if (sf_write_short(file.get(), samples.data(), count) != count) {
        error = path + ": " + reason(file.get());
        return false;
    }
    // Closing writes the header's final sizes: a failure there leaves a broken file.
    if (sf_close(file.release()) != 0) {
        error = path + ": " + (errno != 0 ? std::strerror(errno) : "cannot finish the file");
        return false;
    }
    return true;
}

bool LoadMono(const std::string& path, MonoSound& sound, std::string& error) {
    SF_INFO info{};
    SndfilePtr file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        error = path + ": " + sf_strerror(nullptr);
        return false;
    }
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames <= 0) {
        error = path + ": no samples";
        return false;
    }
    if (info.frames > kMaxFrames) {
        error = path + ": too long (more than " + std::to_string(kMaxFrames) + " frames)";
        return false;
    }
    // At the frame limit checked above, two channels take 2^28 floats here, or 1 GiB.
    std::vector<float> frames(static_cast<size_t>(info.frames) * info.channels);
    // Counts frames, not single values, and may return fewer than the header promised, so the mono
    // result is sized by what arrived.
    sf_count_t got = sf_readf_float(file.get(), frames.data(), info.frames);
    if (got <= 0) {
        error = path + ": " + sf_strerror(file.get());
        return false;
    }
    sound.rate = static_cast<uint32_t>(info.samplerate);
    sound.samples.assign(static_cast<size_t>(got), 0.0f);
    for (size_t i = 0; i < sound.samples.size(); ++i) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c) sum += frames[i * info.channels + c];
        sound.samples[i] = sum / info.channels;
    }
    return true;
}

std::vector<float> Resample(const std::vector<float>& samples, uint32_t from, uint32_t to) {
    if (from == to || samples.empty())
        return samples;
    double ratio = static_cast<double>(to) / from;
    // The 16 extra places leave room for rounding: 1000 samples from 8000 to 16000 Hz get 2016,
    // and the resize below trims to what was produced.
    std::vector<float> out(static_cast<size_t>(samples.size() * ratio) + 16);
    SRC_DATA data{};
    data.data_in = samples.data();
    data.input_frames = static_cast<long>(samples.size());
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size());
    data.src_ratio = ratio;
    if (src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1) != 0)
        return {};
    out.resize(static_cast<size_t>(data.output_frames_gen));
    return out;
}

}  // namespace signals
