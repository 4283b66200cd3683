/*
 * Moves whole sounds between files and memory, one call at a time with no state kept between
 * calls. Saving lets libsndfile write the WAV into a string through callbacks, then hands the
 * finished bytes to WriteOutputFile. Loading reads all frames as floats and averages the channels,
 * and resampling runs libsamplerate once over the complete buffer.
 */
#include "signals/WavFile.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "signals/OutputFile.h"

namespace signals {
namespace {

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// Longer recordings than this are refused rather than read into memory whole.
constexpr sf_count_t kMaxFrames = sf_count_t{1} << 27;

// libsndfile's virtual file over bytes in memory: the WAV is made whole before any byte reaches the
// output, so a device or a pipe gets it as a stream and a failed write never leaves half a header.
struct MemoryFile {
    std::string bytes;
    // The position of the next read or write. A seek may leave it beyond the end of bytes; a write
    // there fills the gap with zeros.
    sf_count_t at = 0;
};

// The lambdas capture nothing, so they convert to the plain function pointers libsndfile wants;
// the MemoryFile arrives as their last argument.
SF_VIRTUAL_IO MemoryIo() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* m) {
        return static_cast<sf_count_t>(static_cast<MemoryFile*>(m)->bytes.size());
    };
    io.seek = [](sf_count_t offset, int whence, void* m) {
        auto& f = *static_cast<MemoryFile*>(m);
        const sf_count_t base = whence == SEEK_SET   ? 0
                                : whence == SEEK_CUR ? f.at
                                                     : sf_count_t(f.bytes.size());
        f.at = std::max<sf_count_t>(0, base + offset);
        return f.at;
    };
    io.read = [](void* to, sf_count_t count, void* m) {
        auto& f = *static_cast<MemoryFile*>(m);
        const sf_count_t n = std::clamp<sf_count_t>(sf_count_t(f.bytes.size()) - f.at, 0, count);
        std::memcpy(to, f.bytes.data() + f.at, static_cast<size_t>(n));
        f.at += n;
        return n;
    };
    io.write = [](const void* from, sf_count_t count, void* m) {
        auto& f = *static_cast<MemoryFile*>(m);
        // Grows the buffer but never shrinks it, so going back to patch the header keeps the
        // samples: 4 bytes written at 40 in a 1044-byte buffer replace bytes 40 to 43 only.
        if (f.bytes.size() < static_cast<size_t>(f.at + count))
            f.bytes.resize(static_cast<size_t>(f.at + count));
        std::memcpy(f.bytes.data() + f.at, from, static_cast<size_t>(count));
        f.at += count;
        return count;
    };
    io.tell = [](void* m) { return static_cast<MemoryFile*>(m)->at; };
    return io;
}

}  // namespace

bool SaveWav(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate,
             std::string& error) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    MemoryFile memory;
    SF_VIRTUAL_IO io = MemoryIo();
    // Declared after memory, so an early return closes the file while the buffer its callbacks
    // write to still exists.
    SndfilePtr file(sf_open_virtual(&io, SFM_WRITE, &info, &memory));
    const auto count = static_cast<sf_count_t>(samples.size());
    if (!file || sf_write_short(file.get(), samples.data(), count) != count) {
        error = path + ": " + sf_strerror(file.get());
        return false;
    }
    // The close must come before memory.bytes is used below; release() keeps the deleter from
    // closing the file a second time.
    sf_close(file.release());  // the header's final sizes
    // The system's reason (a full disk, say) when the file cannot be written.
    if (!WriteOutputFile(path, memory.bytes, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// The caller's sound is assigned only once frames have been read, so a failure leaves it
// unchanged.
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
    // Checked before the allocation below. The limit counts frames, so stereo at the limit takes
    // 2^28 floats, 1 GiB.
    if (info.frames > kMaxFrames) {
        error = path + ": too long (more than " + std::to_string(kMaxFrames) + " frames)";
        return false;
    }
    std::vector<float> frames(static_cast<size_t>(info.frames) * info.channels);
    sf_count_t got = sf_readf_float(file.get(), frames.data(), info.frames);
    if (got <= 0) {
        error = path + ": " + sf_strerror(file.get());
        return false;
    }
    sound.rate = static_cast<uint32_t>(info.samplerate);
    // Sized by the frames really read, which can be fewer than the header announces.
    sound.samples.assign(static_cast<size_t>(got), 0.0f);
    for (size_t i = 0; i < sound.samples.size(); ++i) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c) sum += frames[i * info.channels + c];
        // The mean, not the sum, keeps the mix within the channels' range: 0.5 and 1.0 give 0.75.
        sound.samples[i] = sum / info.channels;
    }
    return true;
}

// An empty result for non-empty input means that the conversion failed. The rate in from is a
// divisor and must not be 0.
std::vector<float> Resample(const std::vector<float>& samples, uint32_t from, uint32_t to) {
    if (from == to || samples.empty())
        return samples;
    double ratio = static_cast<double>(to) / from;
    // The 16 spare places cover the fraction the cast drops: 48001 samples from 48000 to 8000 Hz
    // come to 8000.17, so 8016 places. The resize after the conversion cuts off those left unused.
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
