// The sound server's sources as the tuner lists them: the order (inputs, then monitors), the name shown,
// and names the 31 characters of a device's caps could not tell apart.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "backends/sdl2/PulseSources.h"

using platform::sdl2::ListedSources;
using platform::sdl2::PulseSource;

namespace {

// Feeds lists of sound sources to ListedSources and compares the displayed names and the server
// names, position by position, with the expected ones. Each case also cuts the displayed names to
// the caps length and requires the cut names to be distinct. Sources whose flag is true come after
// the others, and both groups keep their incoming order.
struct ListCase {
    // Becomes part of the test's name, so it has to be unique among the cases and contain no
    // spaces.
    const char* name;
    std::vector<PulseSource> sources;
    std::vector<std::string> shown;
    // Runs parallel to the shown names: a renamed entry must still carry the server name it came
    // with.
    std::vector<std::string> server;
};

class Listing : public testing::TestWithParam<ListCase> {};

TEST_P(Listing, OrdersNamesAndTellsApart) {
    const ListCase& c = GetParam();
    const auto listed = ListedSources(c.sources);
    std::vector<std::string> shown, server;
    // A set drops duplicates, so its size falls below the list's as soon as two cut names are
    // equal.
    std::set<std::string> caps;
    for (const auto& l : listed) {
        shown.push_back(l.shown);
        server.push_back(l.server);
        caps.insert(l.shown.substr(0, platform::sdl2::kCapsNameLength));
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(server, c.server);
    EXPECT_EQ(caps.size(), listed.size()) << "each name stays its own within the caps";
}

// Longer than the caps length, so a suffix added to it is lost in the cut and two such names
// collide.
const std::string Long = "USB Audio Device Analog Stereo Input";  // 36 characters

// A numbered name must fit the caps whole: "USB Audio Device Analog Ster" is 28 characters, and "
// #1" brings it to 31. Only colliding names are numbered, so "USB Mic" between them stays as it
// is. With "Stere A" the differing letter is the 31st character, so those names are left uncut. In
// the UTF-8 case the two-byte character takes bytes 28 and 29; it is dropped entirely, leaving 27
// + 3 = 30 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Listing,
    testing::Values(
        ListCase{"none", {}, {}, {}},
        ListCase{"monitors_after_inputs",
                 {{"alsa_output.pci.monitor", "Monitor of Built-in Audio Analog Stereo", true},
                  {"alsa_input.pci", "Built-in Audio Analog Stereo", false},
                  {"null.monitor", "Monitor of Null Output", true},
                  {"alsa_input.usb", "USB Mic", false}},
                 {"Built-in Audio Analog Stereo", "USB Mic", "Monitor of Built-in Audio Analog Stereo",
                  "Monitor of Null Output"},
                 {"alsa_input.pci", "alsa_input.usb", "alsa_output.pci.monitor", "null.monitor"}},
        ListCase{"no_description_shows_the_name", {{"pipe_in", "", false}}, {"pipe_in"}, {"pipe_in"}},
        ListCase{"alike_in_the_caps_are_numbered",
                 {{"a", Long + " 1", false}, {"b", "USB Mic", false}, {"c", Long + " 2", false}},
                 {"USB Audio Device Analog Ster #1", "USB Mic", "USB Audio Device Analog Ster #2"},
                 {"a", "b", "c"}},
        ListCase{"differing_at_the_last_kept_character_stay",
                 {{"a", "USB Audio Device Analog Stere A tail", false},
                  {"b", "USB Audio Device Analog Stere B tail", false}},
                 {"USB Audio Device Analog Stere A tail", "USB Audio Device Analog Stere B tail"},
                 {"a", "b"}},
        // Names alike but for characters outside ASCII are numbered too (a recording program that shows
        // the caps as ASCII would show them alike).
        ListCase{"other_than_ascii_alike",
                 {{"a", "Mikrofon \xC3\x84", false}, {"b", "Mikrofon \xC3\x96", false}},
                 {"Mikrofon \xC3\x84 #1", "Mikrofon \xC3\x96 #2"},
                 {"a", "b"}},
        // A cut never splits a character: the 2-byte one that would straddle byte 28 goes whole.
        ListCase{"cut_keeps_utf8_whole",
                 {{"a", std::string(27, 'x') + "\xC3\xA9" + "yyA", false},
                  {"b", std::string(27, 'x') + "\xC3\xA9" + "yyB", false}},
                 {std::string(27, 'x') + " #1", std::string(27, 'x') + " #2"},
                 {"a", "b"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
