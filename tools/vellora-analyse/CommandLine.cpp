/*
 * Walks the words once from left to right, sorting them into operands and options, and hands each
 * option's value to the function its table entry carries. Each option word is first resolved to
 * one entry, by exact name or unique prefix, before its value is looked for. The first message
 * ends the walk, but whatever earlier options stored and the operands already appended stay in
 * place, so a caller has to check the result before using them.
 */
#include "CommandLine.h"

namespace analyse {
namespace {

// The option `word` names: an exact name, else the one long option it is the start of; null with the
// message when there is none or more than one.
const OptionSpec* Find(std::string_view word, std::span<const OptionSpec> options, std::string& error) {
    std::vector<const OptionSpec*> starts;  // the long options `word` is the start of
    for (const OptionSpec& o : options) {
        // An exact name wins wherever it stands in the table, even after longer names were
        // collected: "--temperament" is not ambiguous beside "--temperament-root".
        if (o.name == word) {
            return &o;
        }
        // The size check keeps a bare "--", as left by "--=x", from being the start of every long
        // option. With --help and --hop in the table, "--h" collects both and "--he" only the
        // first.
        if (word.size() > 2 && word.starts_with("--") && o.name.starts_with(word)) {
            starts.push_back(&o);
        }
    }
    if (starts.size() == 1) {
        return starts.front();
    }
    if (starts.empty()) {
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

}  // namespace

std::string ParseCommandLine(const std::vector<std::string>& args, std::span<const OptionSpec> options,
                             std::vector<std::string>& operands) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        // Only the first "--" is dropped; a later one is an operand, because the check above then
        // comes first.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Short options are not split, so "-h=1" is looked up as a whole. Without an equals sign
        // the length is npos and substr keeps the full word.
        const size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
        std::string error;
        const OptionSpec* option = Find(std::string_view(arg).substr(0, equals), options, error);
        if (option == nullptr) {
            return error;
        }
        std::string value;
        if (equals != std::string::npos) {
            if (!option->takesValue) {
                return "option " + std::string(option->name) + " takes no value";
            }
            // Only the first '=' separates, so "--name=a=b" gives "a=b", and "--name=" gives an
            // empty value that still reaches `take`.
            value = arg.substr(equals + 1);
        } else if (option->takesValue) {
            if (i + 1 >= args.size()) {
                return "option " + std::string(option->name) + " needs a value";
            }
            // The next word is the value even if it starts with '-'; advancing i keeps it from
            // being read again as an option or operand.
            value = args[++i];
        }
        if (std::string message = option->take(value); !message.empty()) {
            return message;
        }
    }
    return "";
}

}  // namespace analyse
