/*
 * Binds the library's text builders to the classic row, with the file column in front. Header and
 * rows take the same two tables in the same order, so cells stay under their names. The two text
 * helpers go straight to the library, so rows built by hand with them get its escaping.
 */
#include "Readings.h"

namespace analyse {

void AppendCsvText(std::string& out, const std::string& text) {
    vellora::columns_detail::AppendCsvText(out, text);
}

void AppendJsonText(std::string& out, const std::string& text) {
    vellora::columns_detail::AppendJsonText(out, text);
}

std::string CsvHeader() {
    return vellora::CsvHeader(vellora::kFileColumns, vellora::kClassicColumns);
}

void AppendCsvRow(std::string& out, const std::string& file, const vellora::ClassicRow& row) {
    vellora::AppendCsvLine(out, vellora::CellsOf(vellora::kFileColumns, file),
                           vellora::CellsOf(vellora::kClassicColumns, row));
}

void AppendJsonRow(std::string& out, const std::string& file, const vellora::ClassicRow& row) {
    vellora::AppendJsonLine(out, vellora::CellsOf(vellora::kFileColumns, file),
                            vellora::CellsOf(vellora::kClassicColumns, row));
}

}  // namespace analyse
