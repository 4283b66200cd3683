// A save that keeps the musician's own lines: the settings file as it is, with only the lines of the
// settings that change rewritten (a setting the file lacks added at the end of its section, or in a
// new section at the end), so comments, blank lines and the order of a hand-edited file survive.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/settings/Settings.h"

namespace settings {

// `onDisk` with each setting that differs between `base` (what this run started from) and `current`
// taken from `current`: what another program saved meanwhile in the other settings stays. Settings are
// told apart by their lines in the file ([section] name), so every setting the file holds takes part;
// `current` whole when the result would not read back (its instrument a tuning `onDisk` lacks, say).
Settings MergedChanges(const Settings& onDisk, const Settings& base, const Settings& current);

// `text` (which ParseSettings reads as `before`) edited to read as `after`; nothing when the edit does
// not read back as `after` (a layout it does not follow), and then the caller writes the file whole.
std::optional<std::string> EditedSettingsText(std::string_view text, const Settings& before,
                                              const Settings& after);

}  // namespace settings
