/*
 * Lays a precise reading out as text by pairing the file name's cells with the reading's own. The
 * header and both row forms take the same two column tables in the same order, which keeps names
 * and cells aligned.
 */
#include "PreciseRows.h"

#include "vellora/columns.h"

namespace analyse {

std::string PreciseCsvHeader() {
    return vellora::CsvHeader(vellora::kFileColumns, vellora::kPreciseColumns);
}

void AppendPreciseCsvRow(std::string& out, const std::string& file, const vellora::PreciseRow& r) {
    vellora::AppendCsvLine(out, vellora::CellsOf(vellora::kFileColumns, file),
                           vellora::CellsOf(vellora::kPreciseColumns, r));
}

void AppendPreciseJsonRow(std::string& out, const std::string& file, const vellora::PreciseRow& r) {
    vellora::AppendJsonLine(out, vellora::CellsOf(vellora::kFileColumns, file),
                            vellora::CellsOf(vellora::kPreciseColumns, r));
}

}  // namespace analyse
