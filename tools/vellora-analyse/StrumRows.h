// --strum: every string of the instrument read at once, one row per string per update (CSV or JSON
// lines), from the strum estimator of analysis/strum.
#pragma once

#include <functional>
#include <string>

#include "Options.h"
#include "analysis/strum/StrumTracker.h"

namespace analyse {

// What --strum needs of the rest of the command line (an instrument with strings, a capo of 0 to 12,
// no --precise, --demo or --plot); sets its default hop. The message, or empty.
std::string CheckStrumOptions(Options& o);

std::string StrumCsvHeader();
// One line per string (with its newline), string 1 (the highest) first; the last four fields empty
// (JSON null) when the string is not heard, and `state` saying why.
void AppendStrumRows(std::string& out, const std::string& file,
                     const std::vector<strum::StrumString>& strings, const strum::StrumReading& reading,
                     bool json);

// Reads one input through the strum estimator; `write` takes each batch of rows and says whether it
// reached the output. The reason the input could not be read to its end, or empty.
std::string AnalyseStrumFile(const Options& o, const std::string& file,
                             const std::function<bool(const std::string&)>& write);

}  // namespace analyse
