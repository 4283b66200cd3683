/*
 * Builds a table of option handlers that write straight into the caller's StartOptions, then lets
 * the shared command-line parser run them over the arguments.
 */
#include "StartOptions.h"

#include <string_view>

#include "app/settings/Settings.h"
#include "records/CommandLine.h"

namespace vellora {
namespace {

// Every option of vellora; a new one is one more entry here.
std::vector<cli::OptionSpec> OptionTable(StartOptions& o) {
    // With `--version --help` the second handler finds `answer` set and leaves "--version" in
    // place. The stored pointer stays valid because the names passed are string literals.
    auto answer = [&o](const char* name) {
        return [&o, name](const std::string&) {
            o.answer = o.answer != nullptr ? o.answer : name;
            return std::string();
        };
    };
    std::vector<cli::OptionSpec> table = {
        {"-h", false, answer("--help")},
        {"--help", false, answer("--help")},
        {"--version", false, answer("--version")},
        cli::Flag("--list-instruments", o.listInstruments),
        cli::Flag("--list-temperaments", o.listTemperaments),
        {"--config-dir", true,
         [&o](const std::string& value) {
             o.configDir = value;
             return std::string();
         }},
    };
    for (std::string_view name : settings::SettingOptionNames()) {
        if (name != "--view") {
            table.push_back(cli::Collect(name, o.settings));
            continue;
        }
        // The value is stored before it is checked, so a bad view name is in `settings` too;
        // callers must look at the returned message first.
        table.push_back({name, true, [&o](const std::string& value) {
                             o.settings.emplace_back("--view", value);
                             return settings::ViewOfName(value) ? std::string()
                                                                : "--view needs classic, precise or strum";
                         }});
    }
    // The handlers hold references into `o`, so the table must not outlive it.
    return table;
}

}  // namespace

std::string ParseStartOptions(const std::vector<std::string>& args, StartOptions& options) {
    cli::Words words;
    words.unknown = &words.operands;  // both named and ignored, in their order
    std::string error = cli::ParseCommandLine(args, OptionTable(options), words);
    // Runs after a parse error as well, so `ignored` is replaced either way.
    options.ignored = std::move(words.operands);
    return error;
}

}  // namespace vellora
