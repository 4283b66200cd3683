// The settings a program starts with: the settings file of the chosen folder, then the command line's
// setting options over it, in their order. Shared by vellora and vellora-render.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/settings/Settings.h"

namespace settings {

using OptionValues = std::vector<std::pair<std::string, std::string>>;  // {"--a4", "442"}, ...

struct StartSettings {
    Settings start;             // what the run begins with
    Settings loaded;            // what the file held (the defaults when it was missing or unusable)
    std::filesystem::path dir;  // where changes are saved; empty when no folder could be chosen
    std::string warning;        // one stderr line: the file that could not be used, and its line
    std::string notice;         // the same, short, for the precise view
    std::string error;          // a command-line value that cannot be used; the program stops
};

// Where the settings folder may come from: the desktop program falls back on the XDG folders; a headless
// run uses only a folder it is given (--config-dir or the environment variable), so that its frames do
// not depend on what the user's tuner remembers and it never writes there.
enum class FolderRule { DesktopDefaults, GivenOnly };

// `configDir` is --config-dir's value (empty when not given). A bad option value is an error; an unusable
// file or folder only a warning, as the defaults still make a tuner. The start settings are checked
// whole (a Scala file named by the file that has gone is an error of the file's, so a warning, and the
// file's temperament gives way to the default).
StartSettings ResolveStartSettings(std::string_view configDir, const OptionValues& options,
                                   FolderRule rule = FolderRule::DesktopDefaults);

}  // namespace settings
