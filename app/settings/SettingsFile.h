// Where the settings live and how they reach the disk: read once at start; a save reads the file again
// under the folder's lock, puts this run's changes into it and writes it whole through a temporary file
// in the same folder that is synced and renamed over the old one, so a crash leaves either the old file
// or the new one, never half of one. Only the lines of the settings that change are rewritten, so what
// the musician wrote by hand (comments, order, blank lines) stays.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings/Settings.h"
#include "app/settings/SettingsEdit.h"  // MergedChanges

namespace settings {

inline constexpr const char* SettingsFileName = "settings.ini";
inline constexpr const char* ConfigDirVariable = "VELLORA_CONFIG_DIR";

// Reads an environment variable; std::getenv unless a test gives its own.
using EnvironmentLookup = const char* (*)(const char* name);

// The settings folder: --config-dir when given, else $VELLORA_CONFIG_DIR, else $XDG_CONFIG_HOME/vellora
// (when absolute, as the XDG rules ask), else $HOME/.config/vellora. Empty when none of them is set,
// with the message in `error`.
struct ConfigDirChoice {
    std::filesystem::path dir;
    std::string error;
};
ConfigDirChoice ChooseConfigDir(std::string_view commandLineDir, EnvironmentLookup lookup = nullptr);

// What the file was when it was read: missing (quietly the defaults), used, or not usable: text that
// does not parse (a typo, a bad value, binary data, too large), or no text at all (unreadable, a
// folder, a FIFO, a device).
enum class FileState { Missing, Used, Unparseable, Unreadable };

struct LoadedSettings {
    Settings settings;    // the defaults when the file was missing or could not be used
    std::string warning;  // one line for stderr naming the file (and its line); empty when all is well
    FileState state = FileState::Missing;
    std::string notice;  // the same, short, for the precise view: "settings.ini:3 unusable: defaults used"
};

// Reads dir/settings.ini: a regular file only, of at most MaxSettingsBytes, opened without blocking, so
// a FIFO or a device is a warning, not a hang. A missing file gives the defaults quietly; a file that
// cannot be read or parsed gives the defaults and a warning.
LoadedSettings LoadSettings(const std::filesystem::path& dir);

// Whether `current` differs from what was loaded.
bool NeedsSaving(const LoadedSettings& loaded, const Settings& current);

struct SaveResult {
    std::string error;   // one line: why nothing was saved (the old file is intact); empty on success
    std::string reason;  // the same, short, for the precise view
    std::filesystem::path keptAs;  // where an unparseable file was kept before it was replaced
    Settings saved;                // what the file holds now, on success
};

// Saves the settings this run changed (those where `current` differs from `base`) into dir/settings.ini
// as it is now, creating dir when it is missing. Under the folder's lock: the file is read again and
// only the changed settings are put into it, so two programs saving at once lose neither's change; an
// unparseable file is kept as settings.ini.bad and replaced by `current`; an unreadable file, one that
// is not a regular file, or a read-only one is never replaced (its mode never changed); settings that
// would not read back are refused; temporaries of saves that were killed are removed. A symbolic link
// is followed: the file it names is replaced. The new file keeps the old one's mode.
SaveResult SaveChanges(const Settings& base, const Settings& current, const std::filesystem::path& dir);

// Saves `settings` whole (every setting counts as changed); the error line, empty on success.
std::string SaveSettings(const Settings& settings, const std::filesystem::path& dir);

}  // namespace settings
