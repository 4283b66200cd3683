/*
 * Turns a tool's input name into a source description, and a description back into a playing time.
 * Files get a "file:" or "loop:" prefix, and only "demo" and "file:" descriptions have a length;
 * the rest give -1.
 */
#include "signals/InputDescription.h"

#include <sndfile.h>

#include <filesystem>

#include "signals/Demo.h"

namespace signals {
namespace {

constexpr double kRawRate = 8000;

bool HasSuffix(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

double FileSeconds(const std::string& path) {
    if (HasSuffix(path, ".s16") || HasSuffix(path, ".raw")) {
        std::error_code ec;
        auto bytes = std::filesystem::file_size(path, ec);
        const auto samples = bytes / 2;  // a trailing odd byte is no sample
        // On failure file_size returns the largest value of its type, so the count above is
        // meaningless until ec is checked here. Otherwise 16001 bytes make 8000 samples, or 1
        // second.
        return ec ? -1 : static_cast<double>(samples) / kRawRate;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return -1;
    }
    sf_close(file);
    return info.samplerate > 0 ? static_cast<double>(info.frames) / info.samplerate : -1;
}

}  // namespace

std::string DescribeInput(const std::string& input, bool loop) {
    if (input == "demo") {
        return loop ? "demo-loop" : "demo";
    }
    if (input == "silence" || input.starts_with("tone:")) {
        return input;
    }
    return (loop ? "loop:" : "file:") + input;
}

double SignalSeconds(std::string_view description) {
    if (description == "demo") {
        return DemoSeconds(StringsDemo);
    }
    if (description.starts_with("file:")) {
        return FileSeconds(std::string(description.substr(5)));
    }
    return -1;
}

}  // namespace signals
