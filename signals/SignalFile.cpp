// Sources from recordings: sound files, raw sample files, and the short descriptions tools pass.
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "signals/Demo.h"
#include "signals/SignalSource.h"
#include "signals/WavFile.h"

namespace signals {
namespace {

constexpr uint32_t kRawRate = 8000;
// 2^28 bytes are 134217728 samples, about 4.6 hours at 8000/s; as floats they take twice the space
// of the bytes.
constexpr size_t kMaxRawBytes = size_t{1} << 28;

// Keeps the original samples beside the converted ones, so a conversion always starts from the
// original. position_ counts converted samples, so it keeps its meaning only while the rate stays
// the same.
class Recording final : public SignalSource {
  public:
    Recording(std::vector<float> samples, uint32_t rate, bool loop)
        : original_(std::move(samples)), originalRate_(rate), loop_(loop) {}

    void Generate(int16_t* out, size_t count, uint32_t rate) override {
        // convertedRate_ starts at 0, so the first call at a real rate converts the whole
        // recording at once; later calls at that rate only copy from the result.
        if (rate != convertedRate_) {
            converted_ = Resample(original_, originalRate_, rate);
            convertedRate_ = rate;
        }
        for (size_t i = 0; i < count; ++i) {
            // The wrap is tested before reading, so the sample after the last is the first again,
            // with no gap. Without loop_ the position stays at the end and zeros follow for good;
            // an empty recording gives zeros either way.
            if (loop_ && !converted_.empty() && position_ == converted_.size())
                position_ = 0;
            out[i] = position_ < converted_.size() ? ToSample(converted_[position_++]) : 0;
        }
    }

  private:
    static int16_t ToSample(float value) {
        // Scaled by 32768, so 16-bit input comes back unchanged.
        float scaled = std::nearbyint(value * 32768.0f);
        // Clamped before the cast, since a float outside the range of int16_t has no defined
        // conversion: 1.0 scales to 32768 and becomes 32767, while -1.0 fits exactly as -32768. A
        // NaN leaves fmin as 32767.
        return static_cast<int16_t>(std::fmax(-32768.0f, std::fmin(32767.0f, scaled)));
    }

    std::vector<float> original_;
    uint32_t originalRate_;
    bool loop_;
    std::vector<float> converted_;
    uint32_t convertedRate_ = 0;
    size_t position_ = 0;
};

bool EndsWith(const std::string& text, std::string_view suffix) {
    // The size test must come first: the subtraction is unsigned and would wrap for a text shorter
    // than the suffix.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The bytes of a raw file, at most kMaxRawBytes of them: a regular file is measured before it is read,
// and a device or pipe (which has no size, and may never end) is read only up to the limit. Returns why
// it could not, or nothing.
std::string ReadRawBytes(const std::string& path, std::vector<unsigned char>& bytes) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return path + ": cannot open: " + std::strerror(errno);
    struct stat st {};
    // Asks about the open handle rather than the path, so the size belongs to the very file being
    // read.
    const bool regular = ::fstat(::fileno(file.get()), &st) == 0 && S_ISREG(st.st_mode);
    std::string tooLong = path + ": too long (more than " + std::to_string(kMaxRawBytes) + " bytes)";
    if (regular && static_cast<uint64_t>(st.st_size) > kMaxRawBytes)
        return tooLong;
    if (regular)
        bytes.reserve(static_cast<size_t>(st.st_size));
    unsigned char chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        // Checked before the insert, so bytes never grows past the limit, even when a regular file
        // gets longer after it was measured. Exactly kMaxRawBytes is still accepted.
        if (bytes.size() + n > kMaxRawBytes)
            return tooLong;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and without
    // it a partial read would pass as a whole file.
    if (std::ferror(file.get()) != 0)
        return path + ": read error: " + std::strerror(errno);
    return {};
}

SourceResult LoadRaw(const std::string& path, bool loop) {
    std::vector<unsigned char> bytes;
    if (std::string error = ReadRawBytes(path, bytes); !error.empty())
        return {nullptr, error};
    if (bytes.empty())
        return {nullptr, path + ": no samples"};
    if (bytes.size() % 2 != 0)
        return {nullptr, path + ": odd number of bytes for 16-bit samples"};
    std::vector<float> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Low byte first, then reinterpreted as signed: bytes 00 80 give 0x8000, which is -32768
        // and becomes -1.0. Dividing by a power of two is exact, so Recording's scaling restores
        // the same integer.
        auto value = static_cast<int16_t>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
        samples[i] = static_cast<float>(value) / 32768.0f;
    }
    SourceResult result;
    result.source = MakeRecording(std::move(samples), kRawRate, loop);
    return result;
}

// The whole text must be one finite number: the ptr test refuses "440Hz", isfinite refuses "inf"
// and "nan", and empty text fails in from_chars.
bool ParseNumber(std::string_view text, double& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// Without a colon, find gives npos, so substr takes all of args as the frequency and the peak
// stays 16384. "440:8000" gives 440 Hz with peak 8000; "440:" is refused because its peak is
// empty.
SourceResult ParseTone(std::string_view args) {
    size_t colon = args.find(':');
    double hz = 0, peak = 16384.0;
    if (!ParseNumber(args.substr(0, colon), hz) || hz < 0)
        return {nullptr,
                "tone: frequency must be a number of Hz, not '" + std::string(args.substr(0, colon)) + "'"};
    if (colon != std::string_view::npos &&
        (!ParseNumber(args.substr(colon + 1), peak) || peak < 0 || peak > 32767))
        return {nullptr, "tone: peak must be a number from 0 to 32767"};
    return {MakeTone(hz, peak), {}};
}

}  // namespace

std::unique_ptr<SignalSource> MakeRecording(std::vector<float> samples, uint32_t rate, bool loop) {
    return std::make_unique<Recording>(std::move(samples), rate, loop);
}

SourceResult LoadSignalFile(const std::string& path, bool loop) {
    // The match is case-sensitive, so a name ending in ".RAW" goes to LoadMono instead.
    if (EndsWith(path, ".s16") || EndsWith(path, ".raw"))
        return LoadRaw(path, loop);
    MonoSound sound;
    std::string error;
    if (!LoadMono(path, sound, error))
        return {nullptr, error};
    SourceResult result;
    result.source = MakeRecording(std::move(sound.samples), sound.rate, loop);
    return result;
}

SourceResult MakeSignalSource(std::string_view spec) {
    if (spec == "silence")
        return {MakeSilence(), {}};
    if (spec == "demo")
        return {MakeDemo(false), {}};
    if (spec == "demo-loop")
        return {MakeDemo(true), {}};
    if (spec == "index")
        return {MakeIndexSignal(), {}};
    if (spec.starts_with("tone:"))
        return ParseTone(spec.substr(5));
    // A bare "file:" or "loop:" has no path and falls through to the unknown signal error.
    if (spec.starts_with("file:") && spec.size() > 5)
        return LoadSignalFile(std::string(spec.substr(5)), false);
    if (spec.starts_with("loop:") && spec.size() > 5)
        return LoadSignalFile(std::string(spec.substr(5)), true);
    return {nullptr, "unknown signal '" + std::string(spec) +
                         "' (silence, demo, demo-loop, index, tone:HZ[:PEAK], file:PATH, loop:PATH)"};
}

}  // namespace signals
