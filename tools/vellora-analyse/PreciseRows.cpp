#include "PreciseRows.h"

#include <cstdio>

#include "Readings.h"
#include "TunedRows.h"

namespace analyse {
namespace {

void AppendNumber(std::string& out, const char* format, double v) {
    char text[40];
    std::snprintf(text, sizeof text, format, v);
    out += text;
}

}  // namespace

std::string PreciseCsvHeader() {
    return "file,time_s,note,midi,frequency_hz,cents,cents_sigma,clarity\n";
}

void AppendPreciseCsvRow(std::string& out, const std::string& file, const pitch::PitchReading& r) {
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
        out += ",,,,,,";
    }
    out += '\n';
}

void AppendPreciseJsonRow(std::string& out, const std::string& file, const pitch::PitchReading& r) {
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

PreciseRows::PreciseRows(uint32_t hop, double a4, bool json, std::string file,
                         std::optional<tuning::Tuning> tuning)
    : tracker_(pitch::PitchConfig{.a4 = a4, .hop = hop}),
      json_(json),
      file_(std::move(file)),
      tuning_(std::move(tuning)) {}

std::string PreciseRows::Push(std::span<const int16_t> samples) {
    std::string rows;
    tracker_.Push(samples);
    while (auto r = tracker_.Next()) {
        if (tuning_) {
            const TunedColumns columns = TuneReading(*r, *tuning_);
            (json_ ? AppendTunedJsonRow : AppendTunedCsvRow)(rows, file_, *r, columns);
        } else {
            (json_ ? AppendPreciseJsonRow : AppendPreciseCsvRow)(rows, file_, *r);
        }
    }
    return rows;
}

}  // namespace analyse
