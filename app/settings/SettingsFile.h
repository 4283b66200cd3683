// Where the settings live and how they reach the disk: read once at start, written whole through a
// temporary file in the same folder that is synced and renamed over the old one, so a crash leaves
// either the old file or the new one, never half of one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings/Settings.h"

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

struct LoadedSettings {
    Settings settings;    // the defaults when the file was missing or could not be used
    std::string warning;  // one line for stderr naming the file (and its line); empty when all is well
};

// Reads dir/settings.ini. A missing file gives the defaults quietly; a file that cannot be read or
// parsed gives the defaults and a warning, and stays as it is until NeedsSaving says otherwise.
LoadedSettings LoadSettings(const std::filesystem::path& dir);

// Whether `current` differs from what was loaded: only then is the file written, so an unusable file is
// kept for the musician to mend until a setting is changed.
bool NeedsSaving(const LoadedSettings& loaded, const Settings& current);

// Writes dir/settings.ini, creating dir when it is missing. Returns one line saying what failed
// (the folder cannot be made, is read-only, the disk is full ...), empty on success; the old file is
// intact whenever this fails.
std::string SaveSettings(const Settings& settings, const std::filesystem::path& dir);

}  // namespace settings
