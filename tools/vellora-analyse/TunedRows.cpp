/*
 * Reads precise readings against a chosen tuning and writes them with two more columns.
 * TuneReading comes first: it rewrites the reading in place and returns the extra cells, and both
 * go to the row writers together. Header and rows list the three column tables in the same order,
 * which keeps names and cells aligned.
 */
#include "TunedRows.h"

#include "analysis/tuning/Notes.h"

namespace analyse {
namespace {

// A default TunedColumns has a target of 0, so a reading that could not be tuned leaves both cells
// empty.
bool NoTarget(const TunedColumns& c) {
    return c.target_hz <= 0.0;
}

constexpr vellora::Column<TunedColumns> kTuned[] = {
    {"string", vellora::Format::Text, nullptr,
     [](const TunedColumns& c) { return std::string_view(c.string); },
     [](const TunedColumns& c) { return NoTarget(c) || c.string.empty(); }},
    {"target_hz", vellora::Format::Fixed4, [](const TunedColumns& c) { return c.target_hz; }, nullptr,
     NoTarget},
};

}  // namespace

const vellora::Columns<TunedColumns> kTunedColumns = kTuned;

TunedColumns TuneReading(vellora::PreciseRow& reading, const tuning::Tuning& tuning) {
    if (!reading.pitched)
        return {};
    const auto tuned = tuning::ReadFrequency(reading.frequency_hz, tuning);
    if (!tuned)
        return {};
    reading.note = tuned->note;
    reading.midi = tuned->writtenMidi;
    reading.cents = tuned->cents;
    // The mean is measured against this reading's target, not against a note of its own. Without a
    // positive mean frequency mean_cents keeps its value.
    if (reading.mean_hz > 0.0)
        reading.mean_cents = tuning::CentsBetween(reading.mean_hz, tuned->targetHz);
    TunedColumns columns;
    // Without a string number the string cell stays empty while target_hz is still filled.
    if (tuned->stringNumber > 0)
        columns.string = std::to_string(tuned->stringNumber) + " " + tuned->stringName;
    columns.target_hz = tuned->targetHz;
    return columns;
}

std::string TunedCsvHeader() {
    return vellora::CsvHeader(vellora::kFileColumns, vellora::kPreciseColumns, kTunedColumns);
}

void AppendTunedCsvRow(std::string& out, const std::string& file, const vellora::PreciseRow& reading,
                       const TunedColumns& columns) {
    vellora::AppendCsvLine(out, vellora::CellsOf(vellora::kFileColumns, file),
                           vellora::CellsOf(vellora::kPreciseColumns, reading),
                           vellora::CellsOf(kTunedColumns, columns));
}

void AppendTunedJsonRow(std::string& out, const std::string& file, const vellora::PreciseRow& reading,
                        const TunedColumns& columns) {
    vellora::AppendJsonLine(out, vellora::CellsOf(vellora::kFileColumns, file),
                            vellora::CellsOf(vellora::kPreciseColumns, reading),
                            vellora::CellsOf(kTunedColumns, columns));
}

}  // namespace analyse
