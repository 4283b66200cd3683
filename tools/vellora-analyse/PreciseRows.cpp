/*
 * Formats readings as CSV or JSON lines by appending to the caller's string, so one buffer can
 * collect many rows. Both forms use the same precision: six decimals for the time, four for the
 * frequency, three for cents, their sigma and clarity. A reading without a pitch keeps its columns
 * or keys, so the shape of a row does not change.
 */
#include "PreciseRows.h"

#include <cstdio>
#include <cstring>

#include "Readings.h"

namespace analyse {
namespace {

// A value that rounds to zero is written "0.000", never "-0.000".
void AppendNumber(std::string& out, const char* format, double v) {
    char text[40];
    std::snprintf(text, sizeof text, format, v);
    // -0.0004 prints as "-0.000" with three decimals: it has no digit from 1 to 9, so the sign is
    // stepped over. -0.0006 prints as "-0.001" and keeps it.
    const bool negativeZero = text[0] == '-' && std::strpbrk(text, "123456789") == nullptr;
    out += negativeZero ? text + 1 : text;
}

}  // namespace

std::string PreciseCsvHeader() {
    return "file,time_s,note,midi,frequency_hz,cents,cents_sigma,clarity\n";
}

void AppendPreciseCsvRow(std::string& out, const std::string& file, const vellora::PreciseRow& r) {
    AppendCsvText(out, file);
    out += ',';
    AppendNumber(out, "%.6f", r.time_s);
    if (r.pitched) {
        out += ',' + r.note + ',' + std::to_string(r.midi) + ',';
        AppendNumber(out, "%.4f", r.frequency_hz);
        out += ',';
        AppendNumber(out, "%.3f", r.cents);
        out += ',';
        AppendNumber(out, "%.3f", r.cents_sigma);
        out += ',';
        AppendNumber(out, "%.3f", r.clarity);
    } else {
        // Six commas stand for six empty fields, which with file and time_s make up the eight
        // columns of the header.
        out += ",,,,,,";
    }
    out += '\n';
}

void AppendPreciseJsonRow(std::string& out, const std::string& file, const vellora::PreciseRow& r) {
    out += "{\"file\":";
    AppendJsonText(out, file);
    out += ",\"time_s\":";
    AppendNumber(out, "%.6f", r.time_s);
    if (r.pitched) {
        out += ",\"note\":\"" + r.note + "\",\"midi\":" + std::to_string(r.midi) + ",\"frequency_hz\":";
        AppendNumber(out, "%.4f", r.frequency_hz);
        out += ",\"cents\":";
        AppendNumber(out, "%.3f", r.cents);
        out += ",\"cents_sigma\":";
        AppendNumber(out, "%.3f", r.cents_sigma);
        out += ",\"clarity\":";
        AppendNumber(out, "%.3f", r.clarity);
    } else {
        out +=
            ",\"note\":null,\"midi\":null,\"frequency_hz\":null,\"cents\":null,\"cents_sigma\":null,"
            "\"clarity\":null";
    }
    out += "}\n";
}

}  // namespace analyse
