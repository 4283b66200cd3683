// Inputs as the tools name them, and what a description says about its length.
#pragma once

#include <string>
#include <string_view>

namespace signals {

// A program's --input (a sound file's path, "demo", "silence" or "tone:HZ"), played once or again and
// again, as the description MakeSignalSource takes.
std::string DescribeInput(const std::string& input, bool loop);

// How long the described source plays before it falls silent, in seconds; negative when it never does
// (a tone, silence, the index signal, anything looped) or the file's length cannot be read.
double SignalSeconds(std::string_view description);

}  // namespace signals
