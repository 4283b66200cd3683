#include "Readings.h"

#include <cmath>
#include <cstdio>

namespace analyse {
namespace {

void AppendFloat(std::string& out, double v, bool json) {
    char text[40];
    if (json && !std::isfinite(v)) {
        out += "null";
        return;
    }
    std::snprintf(text, sizeof text, "%.9g", v);
    out += text;
}

void AppendInt(std::string& out, long long v) {
    char text[24];
    std::snprintf(text, sizeof text, "%lld", v);
    out += text;
}

// The time of a sample at 8000/s, exactly: at most six decimals.
void AppendSeconds(std::string& out, uint64_t sample) {
    char text[40];
    std::snprintf(text, sizeof text, "%llu.%06llu", (unsigned long long)(sample / 8000),
                  (unsigned long long)(sample % 8000 * 125));
    std::string s = text;
    while (s.back() == '0') {
        s.pop_back();
    }
    if (s.back() == '.') {
        s.pop_back();
    }
    out += s;
}

}  // namespace

void AppendCsvText(std::string& out, const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
}

void AppendJsonText(std::string& out, const std::string& text) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += char(c);
        }
    }
    out += '"';
}

std::string CsvHeader() {
    std::string h =
        "file,block,start_s,peak_bin,frequency_hz,quality,semitone,note_index,note,waiting,neighbour_max";
    for (int j = 0; j < 10; ++j) {
        h += ",nb" + std::to_string(j);
    }
    return h + ",refined_hz,cents\n";
}

void AppendCsvRow(std::string& out, const std::string& file, const vellora::ClassicRow& row) {
    AppendCsvText(out, file);
    out += ',';
    AppendInt(out, (long long)row.block);
    out += ',';
    AppendSeconds(out, row.first_sample);
    out += ',';
    AppendInt(out, row.peak_bin);
    out += ',';
    AppendFloat(out, row.frequency_hz, false);
    out += ',';
    AppendFloat(out, row.quality, false);
    out += ',';
    AppendInt(out, row.semitone);
    out += ',';
    AppendInt(out, row.note_index);
    out += ',' + row.note + ',' + (row.waiting ? "1" : "0") + ',';
    AppendFloat(out, row.neighbour_max, false);
    for (float nb : row.nb) {
        out += ',';
        AppendFloat(out, nb, false);
    }
    out += ',';
    if (row.refined_hz) {
        AppendFloat(out, *row.refined_hz, false);
    }
    out += ',';
    if (row.cents) {
        AppendFloat(out, *row.cents, false);
    }
    out += '\n';
}

void AppendJsonRow(std::string& out, const std::string& file, const vellora::ClassicRow& row) {
    out += "{\"file\":";
    AppendJsonText(out, file);
    out += ",\"block\":";
    AppendInt(out, (long long)row.block);
    out += ",\"start_s\":";
    AppendSeconds(out, row.first_sample);
    out += ",\"peak_bin\":";
    AppendInt(out, row.peak_bin);
    out += ",\"frequency_hz\":";
    AppendFloat(out, row.frequency_hz, true);
    out += ",\"quality\":";
    AppendFloat(out, row.quality, true);
    out += ",\"semitone\":";
    AppendInt(out, row.semitone);
    out += ",\"note_index\":";
    AppendInt(out, row.note_index);
    out += ",\"note\":\"" + row.note + "\",\"waiting\":" + (row.waiting ? "1" : "0");
    out += ",\"neighbour_max\":";
    AppendFloat(out, row.neighbour_max, true);
    for (int j = 0; j < 10; ++j) {
        out += ",\"nb" + std::to_string(j) + "\":";
        AppendFloat(out, row.nb[j], true);
    }
    out += ",\"refined_hz\":";
    if (row.refined_hz) {
        AppendFloat(out, *row.refined_hz, true);
    } else {
        out += "null";
    }
    out += ",\"cents\":";
    if (row.cents) {
        AppendFloat(out, *row.cents, true);
    } else {
        out += "null";
    }
    out += "}\n";
}

}  // namespace analyse
