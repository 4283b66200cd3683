// The settings file's text: INI sections read through inih, written back in the same layout.
//
//   [tuner]    view, a4, instrument, temperament, temperament-root, keyboard-map, transpose
//   [audio]    input-device, pitch-pipe-volume
//   [window]   width, height
//   [tuning.NAME]  strings = D2 A2 D3 F#3 A3 D4   (a user tuning, strings low to high)
//
// Free text (the device name, a Scala file's path) is written with escapes and folded as FreeText.h says.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/settings/Settings.h"

namespace settings {

// Lines longer than this, and files larger than MaxSettingsBytes, are not settings.
inline constexpr size_t MaxSettingsLine = 190;
inline constexpr size_t MaxSettingsBytes = size_t{64} * 1024;

struct SettingsError {
    int line = 0;  // 1-based; 0 when the problem is not on one line
    std::string message;
};

struct ParsedSettings {
    Settings settings;  // the defaults when error is set
    std::optional<SettingsError> error;
};

// The first problem in the text wins; nothing of a text with a problem is used.
ParsedSettings ParseSettings(std::string_view text);

// The first line of every file the program writes.
inline constexpr std::string_view SettingsHeader =
    "; Vellora's settings, written by the program. Edit while it is not running.\n";

// The text that ParseSettings reads back as the same settings.
std::string FormatSettings(const Settings& settings);

}  // namespace settings
