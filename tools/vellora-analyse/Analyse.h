// vellora-analyse as a function: parses the arguments, analyses every input and returns the exit status
// (0 all read, 1 bad usage, 2 some input could not be read to its end).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace analyse {

int RunAnalyse(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace analyse
