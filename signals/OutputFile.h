// An output file that loses nothing when its write fails. A path that does not exist is created and,
// when the write fails, removed again (it was this run's); an existing regular file is replaced only
// once the new one is whole (written to a temporary beside it, which takes its mode, then renamed over
// it), so a failure leaves it as it was; a device, a FIFO or a socket is written as a stream and never
// removed (a FIFO's open waits for its reader, as a shell's redirection does); a folder is refused.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace signals {

class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // an unfinished output: what this run created goes, the rest stays as it was

    // Opens `path` for writing; false with `error` saying why ("a folder, not a file", strerror's text).
    bool Open(const std::string& path, std::string& error);
    // The stream to write to while open; null before Open and after Finish.
    std::FILE* Stream() const { return stream_.get(); }
    // Flushes and closes the stream and puts the file in place; false with `error` (the reason), and
    // then what this run created is gone and an older file is as it was.
    bool Finish(std::string& error);

  private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    void Discard();
    std::string path_;       // as given
    std::string target_;     // the file that is replaced (a symbolic link's target)
    std::string temporary_;  // beside target_ while an existing file is rewritten
    bool created_ = false;   // the path did not exist: this run made it (this device and inode)
    unsigned long createdDevice_ = 0, createdInode_ = 0;
    std::unique_ptr<std::FILE, Closer> stream_;
};

// The whole of `bytes` as the file `path`, under OutputFile's rules; false with `error` (the reason).
bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace signals
