// Scala scale files (.scl): a description line, the number of notes, then one pitch per line as a ratio
// ("3/2", "2") or as cents (any value with a dot, "701.955"); lines starting with '!' are comments and
// anything after a pitch is ignored. The last pitch is the period the scale repeats at.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "analysis/tuning/Notes.h"
#include "analysis/tuning/Scale.h"

namespace tuning {

// Files larger than this are not scales (the largest archive scales are a few kilobytes).
inline constexpr size_t MaxScalaFileBytes = 1 << 20;

// The scale in `text`, named `name`. Errors name the line: "line 4: '-3/2' is a negative ratio".
Parsed<Scale> ParseScala(std::string_view text, std::string_view name);

// The text of a tuning file (a scale file, a keyboard mapping: `kind` names it in messages) of at most
// MaxScalaFileBytes: a regular file only; a missing file ("cannot open the KIND: No such file or
// directory") and an unreadable one ("cannot read the KIND: Permission denied") are told apart.
Parsed<std::string> ReadTuningFile(const std::filesystem::path& path, std::string_view kind);

// Reads and parses a file; errors start with the file's path.
Parsed<Scale> LoadScalaFile(const std::filesystem::path& path);

}  // namespace tuning
