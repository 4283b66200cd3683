/*
 * Opens sound from a path, standard input or memory and hands it out as mono float samples with
 * full scale at 32768. The two Decoder factories build either a RawDecoder, which pulls bytes
 * through a ByteSource, or a SndfileDecoder, which leaves the parsing to libsndfile. A failure
 * while opening gives a null pointer and a reason in error. A later failure ends the stream and
 * leaves its reason in error_, which tells it apart from a normal end.
 */
#include "signals/AudioInput.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace signals {
namespace {

// Bytes from a file descriptor or from memory.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Bytes read, 0 at the end, -1 on error (errno set).
    virtual long Read(void* out, size_t max) = 0;
};

// Borrows the descriptor; closing it is left to the RawDecoder that holds this source.
class FdSource : public ByteSource {
  public:
    explicit FdSource(int fd) : fd_(fd) {}
    long Read(void* out, size_t max) override {
        for (;;) {
            const ssize_t n = ::read(fd_, out, max);
            // A signal can interrupt the call before a byte arrives (EINTR). That is no failure,
            // so the read is repeated.
            if (n >= 0 || errno != EINTR) {
                return long(n);
            }
        }
    }

  private:
    int fd_;
};

class MemorySource : public ByteSource {
  public:
    MemorySource(const void* data, size_t size)
        : data_(static_cast<const unsigned char*>(data)), size_(size) {}
    long Read(void* out, size_t max) override {
        // pos_ never passes size_, so the subtraction cannot wrap. At the end n is 0, which
        // callers take as the end of the data.
        const size_t n = std::min(max, size_ - pos_);
        if (n > 0) {
            std::memcpy(out, data_ + pos_, n);
        }
        pos_ += n;
        return long(n);
    }

  private:
    const unsigned char* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Raw signed 16-bit little-endian mono at 8000/s.
class RawDecoder : public Decoder {
  public:
    // ownedFd is -1 when there is nothing to close, as for memory and standard input.
    RawDecoder(std::unique_ptr<ByteSource> source, int ownedFd) : source_(std::move(source)), fd_(ownedFd) {}
    ~RawDecoder() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    RawDecoder(const RawDecoder&) = delete;
    RawDecoder& operator=(const RawDecoder&) = delete;

    // False (with the reason) when there is not a single byte.
    bool Start(std::string& error) {
        // Reading the first block here lets empty or unreadable input fail on opening. A single
        // byte passes and is reported by Refill later as half a sample.
        const long n = source_->Read(bytes_, sizeof bytes_);
        if (n < 0) {
            error = std::string("read error: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) {
            error = "empty: no samples in it";
            return false;
        }
        have_ = size_t(n);
        return true;
    }

    // Fills out up to max and refills whenever less than a whole sample is buffered, so a shorter
    // count means the end or an error.
    size_t Read(float* out, size_t max) override {
        size_t done = 0;
        while (done < max) {
            if (have_ - used_ < 2) {
                if (!Refill()) {
                    break;
                }
                continue;
            }
            const unsigned char* b = bytes_ + used_;
            // Joined from low and high byte, so the host's byte order does not matter: 0x34 0x12
            // gives 0x1234 = 4660, and 0x00 0x80 gives 0x8000, which the signed cast turns into
            // -32768.
            out[done++] = float(int16_t(uint16_t(b[0] | (b[1] << 8))));
            used_ += 2;
        }
        return done;
    }

  private:
    bool Refill() {
        // After the end or an error the source is not asked again, so the first reason stays in
        // error_.
        if (ended_) {
            return false;
        }
        const size_t left = have_ - used_;
        // Read calls this with at most one byte left. Moving that byte to the front makes room and
        // joins a sample that was split between two reads, as a pipe may do.
        std::memmove(bytes_, bytes_ + used_, left);
        have_ = left;
        used_ = 0;
        const long n = source_->Read(bytes_ + have_, sizeof bytes_ - have_);
        if (n < 0) {
            error_ = std::string("read error: ") + std::strerror(errno);
            ended_ = true;
            return false;
        }
        if (n == 0) {
            ended_ = true;
            if (have_ == 1) {
                error_ = "truncated: an odd number of bytes (half a sample at the end)";
            }
            return false;
        }
        have_ += size_t(n);
        return true;
    }

    std::unique_ptr<ByteSource> source_;
    int fd_;
    unsigned char bytes_[65536];
    size_t have_ = 0;
    size_t used_ = 0;
    bool ended_ = false;
};

// The state behind the virtual I/O callbacks below, which receive it as user.
struct MemoryFile {
    const unsigned char* data;
    sf_count_t size;
    sf_count_t pos;
};

sf_count_t MemLength(void* user) {
    return static_cast<MemoryFile*>(user)->size;
}
// Positions 0 to size are accepted, the end included; otherwise the position stays and -1 is
// returned. In a 100-byte file, offset -10 from the end gives 90.
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->pos + offset : m->size + offset;
    if (to < 0 || to > m->size) {
        return -1;
    }
    m->pos = to;
    return to;
}
sf_count_t MemRead(void* out, sf_count_t count, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    // Cuts the request to what is left: at position 90 of 100, asking for 20 copies 10.
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, m->size - m->pos));
    if (n > 0) {
        std::memcpy(out, m->data + m->pos, size_t(n));
    }
    m->pos += n;
    return n;
}
// Fills the write slot of the callback table; the file is opened with SFM_READ, so there is
// nothing to store.
sf_count_t MemWrite(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t MemTell(void* user) {
    return static_cast<MemoryFile*>(user)->pos;
}

// True when libsndfile's log says the sound chunk is longer than the file (a cut-off file). Placeholder
// sizes that streaming writers leave (0, or all ones) are not counted as a promise.
bool HeaderPromisesMore(SNDFILE* file) {
    std::vector<char> log(16384);
    sf_command(file, SFC_GET_LOG_INFO, log.data(), int(log.size()));
    std::istringstream lines(std::string(log.data()));
    std::string line;
    while (std::getline(lines, line)) {
        // Drops the indentation so that the chunk name stands first; on a blank line the search
        // gives npos and the whole line goes.
        line.erase(0, line.find_first_not_of(" \t"));
        // The first matching line decides. For "data : 1000 (should be 600)" the number after the
        // colon is 1000 and the result is true, while 4294967295 exceeds the limit and gives
        // false.
        if ((line.rfind("data", 0) == 0 || line.rfind("SSND", 0) == 0) &&
            line.find("(should be") != std::string::npos) {
            const size_t colon = line.find(':');
            const unsigned long long declared =
                colon == std::string::npos ? 0 : std::strtoull(line.c_str() + colon + 1, nullptr, 10);
            return declared != 0 && declared < 0x7FFFFFFFull;
        }
    }
    return false;
}

// Any format libsndfile reads, mixed to mono.
class SndfileDecoder : public Decoder {
  public:
    ~SndfileDecoder() override {
        // The sound file is closed before the descriptor it reads from. It was opened with
        // SF_FALSE, so sf_close leaves the descriptor to this class.
        if (file_ != nullptr) {
            sf_close(file_);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    SndfileDecoder(const SndfileDecoder&) = delete;
    SndfileDecoder& operator=(const SndfileDecoder&) = delete;

    // Opens a descriptor (owned when ownedFd is true) or a memory file.
    static std::unique_ptr<Decoder> Open(int fd, bool owned, const MemoryFile* memory, std::string& error) {
        // The constructor is private, which rules out make_unique.
        std::unique_ptr<SndfileDecoder> d(new SndfileDecoder());
        // Set before anything can fail, so that each early return closes an owned descriptor
        // through the destructor.
        d->fd_ = owned ? fd : -1;
        SF_INFO info{};
        if (memory != nullptr) {
            // libsndfile keeps the pointer for its later callbacks, so it gets the decoder's own
            // copy instead of the caller's struct.
            d->memory_ = *memory;
            SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
            d->file_ = sf_open_virtual(&io, SFM_READ, &info, &d->memory_);
        } else {
            d->file_ = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
        }
        if (d->file_ == nullptr) {
            error = std::string("not a readable sound file: ") + sf_strerror(nullptr);
            return nullptr;
        }
        // The channel count becomes a divisor and a buffer size below, so it must be at least 1
        // and bounded.
        if (info.channels < 1 || info.channels > 1024) {
            error = "corrupt: " + std::to_string(info.channels) + " channels";
            return nullptr;
        }
        if (info.samplerate < MinimumRate || info.samplerate > MaximumRate) {
            error = "unsupported sample rate " + std::to_string(info.samplerate) + " Hz";
            return nullptr;
        }
        if (info.frames == 0) {
            error = "empty: no sound in it";
            return nullptr;
        }
        d->sampleRate_ = info.samplerate;
        d->channels_ = info.channels;
        // An MPEG stream's frame count is the decoder's estimate from its size and bit rate (padding,
        // encoder delay and a cut stream all change it), so only exact formats can be found truncated.
        if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG) {
            d->truncated_ = HeaderPromisesMore(d->file_);
            d->announced_ = info.frames;
        }
        // Holds whole frames only, up to 65536 floats: 2 channels give 32768 frames, 6 channels
        // give 10922 frames or 65532 floats.
        d->frames_.resize(size_t(std::max(1, 65536 / info.channels)) * size_t(info.channels));
        return d;
    }

    // Delivers one chunk at most, so unlike in RawDecoder a count below max is not yet the end;
    // only 0 is.
    size_t Read(float* out, size_t max) override {
        if (ended_) {
            return 0;
        }
        const size_t chunkFrames = frames_.size() / size_t(channels_);
        const sf_count_t want = sf_count_t(std::min(max, chunkFrames));
        const sf_count_t got = sf_readf_float(file_, frames_.data(), want);
        if (got <= 0) {
            Finish();
            return 0;
        }
        framesRead_ += got;
        // Averages the channels and raises libsndfile's nominal range of -1 to 1 to the scale of
        // RawDecoder: a stereo frame of 0.5 and 0.25 sums to 0.75, and 0.75 * 16384 = 12288.
        const float scale = 32768.0f / float(channels_);
        for (sf_count_t i = 0; i < got; ++i) {
            const float* frame = frames_.data() + size_t(i) * size_t(channels_);
            float sum = 0.0f;
            for (int c = 0; c < channels_; ++c) {
                sum += frame[c];
            }
            out[i] = sum * scale;
        }
        if (sf_error(file_) != SF_ERR_NO_ERROR) {
            Finish();  // these frames still count; the next read ends with the error
        }
        return size_t(got);
    }

  private:
    SndfileDecoder() = default;

    // A decoding error, fewer frames than the header announces, or no sound at all ends in an error.
    void Finish() {
        ended_ = true;
        // The order picks the most exact reason: a decoding error usually leaves too few frames as
        // well, so it is tested first. While announced_ is SF_COUNT_MAX, the frame counts are not
        // compared.
        if (sf_error(file_) != SF_ERR_NO_ERROR) {
            error_ = std::string("corrupt or truncated: ") + sf_strerror(file_);
        } else if (truncated_ || (announced_ != SF_COUNT_MAX && framesRead_ < announced_)) {
            error_ = "truncated: the file ends before the sound its header announces";
        } else if (framesRead_ == 0) {
            error_ = "no sound could be decoded from it";
        }
    }

    SNDFILE* file_ = nullptr;
    int fd_ = -1;
    MemoryFile memory_{};
    int channels_ = 1;
    bool truncated_ = false;
    bool ended_ = false;
    sf_count_t announced_ = SF_COUNT_MAX;  // frames the header announces (unknown or estimated for some)
    sf_count_t framesRead_ = 0;
    std::vector<float> frames_;
};

}  // namespace

std::unique_ptr<Decoder> Decoder::OpenFile(const std::string& path, bool raw, std::string& error) {
    int fd = 0;
    const bool isStdin = path == "-";
    if (!isStdin) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = std::string("cannot open: ") + std::strerror(errno);
            return nullptr;
        }
        // Opening a directory for reading succeeds, so it has to be caught here. Size 0 means
        // empty only for a regular file, since a pipe can report 0 too. If fstat fails, decoding
        // is tried anyway.
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                ::close(fd);
                error = "is a directory";
                return nullptr;
            }
            if (S_ISREG(st.st_mode) && st.st_size == 0) {
                ::close(fd);
                error = "empty: the file has no bytes";
                return nullptr;
            }
        }
    }
    // Standard input was not opened here, so it is left open.
    const int owned = isStdin ? -1 : fd;
    if (raw) {
        // The decoder owns the descriptor from here on, so a failed Start closes it when d goes
        // out of scope.
        auto d = std::make_unique<RawDecoder>(std::make_unique<FdSource>(fd), owned);
        if (!d->Start(error)) {
            return nullptr;
        }
        return d;
    }
    return SndfileDecoder::Open(fd, !isStdin, nullptr, error);  // a failed decoder closes fd itself
}

std::unique_ptr<Decoder> Decoder::OpenMemory(const void* data, size_t size, bool raw, std::string& error) {
    if (size == 0) {
        error = "empty: no bytes";
        return nullptr;
    }
    if (raw) {
        auto d = std::make_unique<RawDecoder>(std::make_unique<MemorySource>(data, size), -1);
        if (!d->Start(error)) {
            return nullptr;
        }
        return d;
    }
    // Open copies this struct but not the bytes it points to; as with MemorySource, they must stay
    // valid as long as the decoder is in use.
    const MemoryFile memory{static_cast<const unsigned char*>(data), sf_count_t(size), 0};
    return SndfileDecoder::Open(-1, false, &memory, error);
}

}  // namespace signals
