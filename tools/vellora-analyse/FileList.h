// --files-from: the names of the inputs, one a line, from a file or standard input ("-").
#pragma once

#include <string>
#include <vector>

namespace analyse {

// The longest name a line may hold (the system's longest path).
inline constexpr size_t MaximumNameBytes = 4096;

// Appends each non-empty line (without its line break) to `files`. False, with the reason in `error`,
// when the list cannot be read, holds a NUL byte or a line longer than MaximumNameBytes.
bool ReadFileList(const std::string& path, std::vector<std::string>& files, std::string& error);

}  // namespace analyse
