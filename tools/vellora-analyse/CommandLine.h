// A small command-line parser over a table of options: long options exact or by an unambiguous prefix
// ("--pre" for --precise), "--name=value" or "--name value", short options ("-h"), "--" ending the
// options; "-", "" and words without a leading '-' are operands. A program lists its options once; a
// new option is one more entry (with the function that takes it), wherever its code lives.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace analyse {

struct OptionSpec {
    std::string_view name;  // "--hop" or "-h"
    bool takesValue = false;
    // Takes the option (with its value when it has one); returns the message of a bad value, else "".
    std::function<std::string(const std::string& value)> take;
};

// Calls each option's `take` in command-line order and appends the operands; returns the first
// message (an unknown or ambiguous option, a missing or unwanted value, or what `take` said), else "".
std::string ParseCommandLine(const std::vector<std::string>& args, std::span<const OptionSpec> options,
                             std::vector<std::string>& operands);

}  // namespace analyse
