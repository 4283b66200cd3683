// The text of vellora-analyse's classic rows: CSV with a header, or one JSON object per line, made from
// the library's column tables (vellora/columns.h): the file column, then the classic row's.
#pragma once

#include <string>

#include "vellora/columns.h"
#include "vellora/vellora.h"

namespace analyse {

// A CSV field (quoted when it holds a comma, quote or line break) and a JSON string, appended to out.
void AppendCsvText(std::string& out, const std::string& text);
void AppendJsonText(std::string& out, const std::string& text);

std::string CsvHeader();
// Appends one line (with its newline).
void AppendCsvRow(std::string& out, const std::string& file, const vellora::ClassicRow& row);
void AppendJsonRow(std::string& out, const std::string& file, const vellora::ClassicRow& row);

}  // namespace analyse
