// The text of --precise rows: one per reading of the pitch estimator, CSV or JSON lines, made from the
// library's column tables (vellora/columns.h): the file column, then the precise row's.
#pragma once

#include <string>

#include "vellora/vellora.h"

namespace analyse {

std::string PreciseCsvHeader();

// Appends one line (with its newline); every field after time_s is empty (JSON null) without a pitch.
void AppendPreciseCsvRow(std::string& out, const std::string& file, const vellora::PreciseRow& r);
void AppendPreciseJsonRow(std::string& out, const std::string& file, const vellora::PreciseRow& r);

}  // namespace analyse
