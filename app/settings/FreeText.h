// Free text in the settings file (a device's name, a Scala file's path): backslash escapes (\\, \xHH)
// for the bytes an INI line cannot carry, and long values folded over indented continuation lines,
// which inih hands over one by one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace settings {

// Longer free text is not a name or a path.
inline constexpr size_t MaxFreeTextBytes = 4096;

bool IsValidUtf8(std::string_view text);

// Escapes control characters, ';', '#', blanks at either end and, in text that is not UTF-8, every byte
// above 0x7F; the rest as it is.
std::string EscapedValue(std::string_view text);

// The text back from its escapes; nothing for a broken escape.
std::optional<std::string> UnescapedValue(std::string_view text);

// "key = value" for free text, folded into lines of at most `width` characters; a blank at either end of
// a piece is escaped, since inih trims each line.
std::string FoldedLine(std::string_view key, std::string_view text, size_t width);

}  // namespace settings
