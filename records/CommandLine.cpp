#include "records/CommandLine.h"

namespace cli {
namespace {

// The option `word` names: an exact name, else the one long option it is the start of; null with the
// message when there is none (`unknown` set) or more than one.
const OptionSpec* Find(std::string_view word, std::span<const OptionSpec> options, std::string& error,
                       bool& unknown) {
    std::vector<const OptionSpec*> starts;  // the long options `word` is the start of
    for (const OptionSpec& o : options) {
        if (o.name == word) {
            return &o;
        }
        if (word.size() > 2 && word.starts_with("--") && o.name.starts_with(word)) {
            starts.push_back(&o);
        }
    }
    if (starts.size() == 1) {
        return starts.front();
    }
    unknown = starts.empty();
    if (unknown) {
        error = "unknown option '" + std::string(word) + "'";
        return nullptr;
    }
    error = "option '" + std::string(word) + "' is ambiguous (";
    for (const OptionSpec* o : starts) {
        error += std::string(o == starts.front() ? "" : ", ") + std::string(o->name);
    }
    error += ")";
    return nullptr;
}

// The command line as a cursor over its words.
struct Cursor {
    const std::vector<std::string>& args;
    size_t i = 0;
};

// "-hV": each letter a short option; one that takes a value takes the rest of the word, else the next
// word. Every letter must be known before any is taken.
std::string TakeBundle(Cursor& at, std::span<const OptionSpec> options, Words& words) {
    const std::string& arg = at.args[at.i];
    std::vector<std::pair<const OptionSpec*, std::string>> taken;
    for (size_t k = 1; k < arg.size(); ++k) {
        std::string error;
        bool unknown = false;
        const OptionSpec* option = Find(std::string{'-', arg[k]}, options, error, unknown);
        if (option == nullptr) {
            if (words.unknown != nullptr) {
                words.unknown->push_back(arg);
                return "";
            }
            return error;
        }
        if (!option->takesValue) {
            taken.emplace_back(option, "");
            continue;
        }
        if (k + 1 < arg.size()) {
            taken.emplace_back(option, arg.substr(k + 1));
        } else if (at.i + 1 < at.args.size()) {
            taken.emplace_back(option, at.args[++at.i]);
        } else {
            return std::string(option->name) + " needs a value";
        }
        break;
    }
    for (const auto& [option, value] : taken) {
        if (std::string message = option->take(value); !message.empty()) {
            return message;
        }
    }
    return "";
}

// A long option, or a short one alone, with its value.
std::string TakeOption(Cursor& at, std::span<const OptionSpec> options, Words& words) {
    const std::string& arg = at.args[at.i];
    const size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
    std::string error;
    bool unknown = false;
    const OptionSpec* option = Find(std::string_view(arg).substr(0, equals), options, error, unknown);
    if (option == nullptr) {
        if (unknown && words.unknown != nullptr) {
            words.unknown->push_back(arg);
            return "";
        }
        return error;
    }
    std::string value;
    if (equals != std::string::npos) {
        if (!option->takesValue) {
            return std::string(option->name) + " takes no value";
        }
        value = arg.substr(equals + 1);
    } else if (option->takesValue) {
        if (at.i + 1 >= at.args.size()) {
            return std::string(option->name) + " needs a value";
        }
        value = at.args[++at.i];
    }
    return option->take(value);
}

}  // namespace

std::string ParseCommandLine(const std::vector<std::string>& args, std::span<const OptionSpec> options,
                             Words& words) {
    bool optionsEnded = false;
    for (Cursor at{args}; at.i < args.size(); ++at.i) {
        const std::string& arg = args[at.i];
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            words.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const bool bundle = !arg.starts_with("--") && arg.size() > 2;
        std::string message = bundle ? TakeBundle(at, options, words) : TakeOption(at, options, words);
        if (!message.empty()) {
            return message;
        }
    }
    return "";
}

std::string ParseCommandLine(const std::vector<std::string>& args, std::span<const OptionSpec> options,
                             std::vector<std::string>& operands) {
    Words words;
    std::string error = ParseCommandLine(args, options, words);
    operands.insert(operands.end(), words.operands.begin(), words.operands.end());
    return error;
}

}  // namespace cli
