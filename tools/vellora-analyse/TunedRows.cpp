/*
 * Adds the string and target columns to precise rows by letting the plain precise writer produce
 * its line and then reopening the end of it. TuneReading comes first: it rewrites the reading in
 * place and returns the extra columns, which a row writer then takes together with that reading.
 * The splicing relies on a CSV line ending in a newline and a JSON line in a brace and a newline.
 */
#include "TunedRows.h"

#include <cstdio>

#include "PreciseRows.h"

namespace analyse {
namespace {

std::string TargetText(double hz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", hz);
    return text;
}

}  // namespace

TunedColumns TuneReading(vellora::PreciseRow& reading, const tuning::Tuning& tuning) {
    // Both early returns leave the reading untouched and give an empty string and a target of 0,
    // which the writers turn into empty fields or null.
    if (!reading.pitched)
        return {};
    const auto tuned = tuning::ReadFrequency(reading.frequency_hz, tuning);
    if (!tuned)
        return {};
    reading.note = tuned->note;
    reading.midi = tuned->writtenMidi;
    reading.cents = tuned->cents;
    TunedColumns columns;
    // Without a positive string number the column stays empty, though the target is still set.
    if (tuned->stringNumber > 0)
        columns.string = std::to_string(tuned->stringNumber) + " " + tuned->stringName;
    columns.target_hz = tuned->targetHz;
    return columns;
}

std::string TunedCsvHeader() {
    std::string header = PreciseCsvHeader();
    header.pop_back();
    return header + ",string,target_hz\n";
}

void AppendTunedCsvRow(std::string& out, const std::string& file, const vellora::PreciseRow& reading,
                       const TunedColumns& columns) {
    AppendPreciseCsvRow(out, file, reading);
    out.pop_back();
    out += ',' + columns.string + ',';
    if (reading.pitched && columns.target_hz > 0.0)
        out += TargetText(columns.target_hz);
    out += '\n';
}

void AppendTunedJsonRow(std::string& out, const std::string& file, const vellora::PreciseRow& reading,
                        const TunedColumns& columns) {
    AppendPreciseJsonRow(out, file, reading);
    out.resize(out.size() - 2);  // "}\n"
    // The string can be null beside a real target, but never the other way round.
    const bool pitched = reading.pitched && columns.target_hz > 0.0;
    out += ",\"string\":" +
           (pitched && !columns.string.empty() ? "\"" + columns.string + "\"" : std::string("null"));
    out += ",\"target_hz\":" + (pitched ? TargetText(columns.target_hz) : std::string("null")) + "}\n";
}

}  // namespace analyse
