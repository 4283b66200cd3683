// A save that keeps the musician's own lines: the settings file as it is, with only the lines of the
// settings that change rewritten (a setting the file lacks added at the end of its section, or in a
// new section at the end), so comments, blank lines and the order of a hand-edited file survive.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/settings/Settings.h"

namespace settings {

// `text` (which ParseSettings reads as `before`) edited to read as `after`; nothing when the edit does
// not read back as `after` (a layout it does not follow), and then the caller writes the file whole.
std::optional<std::string> EditedSettingsText(std::string_view text, const Settings& before,
                                              const Settings& after);

}  // namespace settings
