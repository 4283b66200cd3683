// The sound server's recording sources as the tuner lists them: what a desktop shows for each (its
// description), the real inputs first and the monitors of the outputs after them (useful to tune a
// recording that plays), and every name told apart within the 31 characters a device's caps keep.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace platform::sdl2 {

struct PulseSource {
    std::string name;         // the server's: what pa_stream_connect_record takes
    std::string description;  // what a desktop user sees: "Built-in Audio Analog Stereo"
    bool monitor = false;     // the monitor of an output
};

struct ListedSource {
    std::string shown;   // the name the tuner lists and remembers
    std::string server;  // the source's own name
};

// The characters of a recording device's name that its caps keep; bytes above 0x7F count as one each.
inline constexpr size_t kCapsNameLength = 31;

// The sources in the order the tuner lists them, each shown by its description (its name when it has
// none). Names that the caps could not tell apart (the same first kCapsNameLength bytes, other than
// ASCII alike) are all cut shorter and numbered in the server's order: "USB Audio Device Analog Ste #1".
std::vector<ListedSource> ListedSources(const std::vector<PulseSource>& sources);

// The server's sources now, in its order; empty with `error` set when it cannot be reached.
std::vector<PulseSource> QueryPulseSources(std::string& error);

// The listed sources of the running program and the one chosen to record from. The list is asked for
// anew when it is older than kFresh: the tuner reads every device's name in turn, which asks once.
class SourceChoice {
  public:
    std::vector<std::string> Names();
    // `shown` is one of Names(), or empty for the default.
    void Choose(const std::string& shown);
    // The server's name of the chosen source; empty for the default.
    const std::string& Chosen() const { return chosen_; }

  private:
    static constexpr std::chrono::milliseconds kFresh{500};
    const std::vector<ListedSource>& Listed();
    std::vector<ListedSource> listed_;
    std::chrono::steady_clock::time_point listedAt_{};
    bool everListed_ = false;
    std::string chosen_;
};

}  // namespace platform::sdl2
