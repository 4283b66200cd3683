/*
 * Keeps a single status line up to date by overwriting it in place. Each At replaces the seconds
 * of the current file, FileDone moves them into the total and goes on to the next file, and both
 * redraw. FileDone has to come once per file, in the order of the constructor's list, because the
 * bytes done are looked up by that count.
 */
#include "Progress.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

namespace analyse {
namespace {

// Rounded to whole seconds before it is split, so 59.6 gives "1:00" and not "0:60"; 3725 gives
// "1:02:05".
std::string Duration(double seconds) {
    const auto s = static_cast<long long>(std::llround(seconds));
    char text[32];
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    }
    return text;
}

}  // namespace

Progress::Progress(std::FILE* err, const std::vector<std::string>& files)
    : err_(err), active_(::isatty(::fileno(err)) == 1), start_(std::chrono::steady_clock::now()) {
    bytes_.resize(files.size());
    if (!active_) {
        return;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        struct stat st {};
        if (files[i] != "-" && ::stat(files[i].c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            bytes_[i] = uint64_t(st.st_size);
            bytesTotal_ += bytes_[i];
        }
    }
}

Progress::~Progress() {
    Clear();
}

// The sequence returns to the first column and erases to the end of the line. With shown_ false,
// the next Draw also passes its 250 ms limit at once.
void Progress::Clear() {
    if (shown_) {
        std::fprintf(err_, "\r\033[K");
        std::fflush(err_);
        shown_ = false;
    }
}

std::string Progress::Line(size_t filesDone, size_t files, double audioSeconds, double elapsedSeconds,
                           double leftSeconds) {
    char text[160];
    std::snprintf(text, sizeof text, "vellora-analyse: %zu/%zu files, %.2f h of audio, %.0f x real time",
                  filesDone, files, audioSeconds / 3600.0,
                  elapsedSeconds > 0.0 ? audioSeconds / elapsedSeconds : 0.0);
    std::string line = text;
    if (leftSeconds >= 0.0) {
        line += ", " + Duration(leftSeconds) + " left";
    }
    return line;
}

void Progress::At(double seconds) {
    fileSeconds_ = seconds;
    Draw();
}

void Progress::FileDone() {
    if (filesDone_ < bytes_.size()) {
        bytesDone_ += bytes_[filesDone_];
    }
    ++filesDone_;
    doneSeconds_ += fileSeconds_;
    fileSeconds_ = 0.0;
    Draw();
}

void Progress::Draw() {
    if (!active_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - last_ < std::chrono::milliseconds(250)) {
        return;
    }
    last_ = now;
    shown_ = true;
    // The time left is the elapsed time scaled by bytes: 100 of 400 bytes done in 30 seconds leave
    // 90 seconds. A file still running counts as not done.
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // The time left from the bytes of the files done; unknown until one is.
    const double left = bytesDone_ > 0 && bytesTotal_ >= bytesDone_
                            ? elapsed * double(bytesTotal_ - bytesDone_) / double(bytesDone_)
                            : -1.0;
    const std::string line = Line(filesDone_, bytes_.size(), doneSeconds_ + fileSeconds_, elapsed, left);
    std::fprintf(err_, "\r\033[K%s", line.c_str());
    std::fflush(err_);
}

}  // namespace analyse
