// The command-line parser of the programs (vellora, vellora-render, vellora-analyse), over a table of
// options: long options exact or by an unambiguous prefix ("--pre" for --precise), "--name=value" or
// "--name value", short options ("-h") alone or bundled ("-hV"), a short option's value in the rest of
// its word or the next one, "--" ending the options; "-", "" and words without a leading '-' are
// operands. A program lists its options once; a new option is one more entry (with the function that
// takes it), wherever its code lives.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

struct OptionSpec {
    std::string_view name;  // "--hop" or "-h"
    bool takesValue = false;
    // Takes the option (with its value when it has one); returns the message of a bad value, else "".
    std::function<std::string(const std::string& value)> take;
};

// What a command line holds besides its options.
struct Words {
    std::vector<std::string> operands;
    // Unknown options, each word as it was, when the program names and ignores them (vellora does, so
    // that a launcher's stray argument does not stop the tuner); null: an unknown option is refused.
    std::vector<std::string>* unknown = nullptr;
};

// Calls each option's `take` in command-line order and appends the operands; returns the first
// message (an unknown or ambiguous option, a missing or unwanted value, or what `take` said), else "".
std::string ParseCommandLine(const std::vector<std::string>& args, std::span<const OptionSpec> options,
                             Words& words);

// The same for a program that refuses unknown options and keeps only the operands.
std::string ParseCommandLine(const std::vector<std::string>& args, std::span<const OptionSpec> options,
                             std::vector<std::string>& operands);

// The usual entries. A flag: sets `field`.
inline OptionSpec Flag(std::string_view name, bool& field) {
    return {name, false, [&field](const std::string&) {
                field = true;
                return std::string();
            }};
}

// An option naming a file or folder: any value but the empty one, which gets `emptyMessage`.
inline OptionSpec Name(std::string_view name, std::string& field, std::string emptyMessage) {
    return {name, true, [&field, emptyMessage = std::move(emptyMessage)](const std::string& value) {
                field = value;
                return value.empty() ? emptyMessage : std::string();
            }};
}

// An option whose values are checked later, with others of its kind (the settings' options against the
// settings file): kept with its name, in command-line order.
using NamedValues = std::vector<std::pair<std::string, std::string>>;
inline OptionSpec Collect(std::string_view name, NamedValues& into) {
    return {name, true, [&into, name](const std::string& value) {
                into.emplace_back(std::string(name), value);
                return std::string();
            }};
}

}  // namespace cli
