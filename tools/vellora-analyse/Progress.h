// The progress line of a long run, on a terminal only: files done, hours of audio, speed, time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace analyse {

class Progress {
  public:
    // Shows nothing unless `err` is a terminal; the sizes of `files` estimate the time left.
    Progress(std::FILE* err, const std::vector<std::string>& files);
    ~Progress();  // clears the line
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // `seconds` of the current file's audio are done (at most four redraws a second).
    void At(double seconds);
    // Takes the line off the terminal before another message (the next update draws it again).
    void Clear();
    // The current file is done.
    void FileDone();

    // The line itself (for the tests).
    static std::string Line(size_t filesDone, size_t files, double audioSeconds, double elapsedSeconds,
                            double leftSeconds);

  private:
    void Draw();

    std::FILE* err_;
    bool active_ = false;
    bool shown_ = false;
    std::vector<uint64_t> bytes_;  // of each file, 0 when unknown (standard input, a pipe)
    uint64_t bytesTotal_ = 0;
    uint64_t bytesDone_ = 0;
    size_t filesDone_ = 0;
    double doneSeconds_ = 0.0;  // audio of the files done
    double fileSeconds_ = 0.0;  // audio of the current file so far
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace analyse
