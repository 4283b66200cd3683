/*
 * Turns one classic reading into a line of text, CSV or JSON, by appending field after field to a
 * string the caller owns. Both row writers share the number helpers, so a value reads the same in
 * either form unless it is not finite. The CSV header and the CSV row spell out their columns
 * separately, so a column added to one must be added to the other at the same place. The file name
 * goes through the escaping function of its format; the note is appended as it is and so must hold
 * nothing that needs escaping.
 */
#include "Readings.h"

#include <cmath>
#include <cstdio>

namespace analyse {
namespace {

// Nine significant digits bring a float back exactly; a double may be rounded. JSON has no
// infinity or NaN, so those become null there, while CSV keeps the word that snprintf prints.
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
    // One sample lasts 125 microseconds, so integers do all the work: sample 12001 gives 1 and
    // 4001 * 125 = 500125, hence 1.500125. The padding to six digits matters for small remainders:
    // sample 1 is 0.000125.
    std::snprintf(text, sizeof text, "%llu.%06llu", (unsigned long long)(sample / 8000),
                  (unsigned long long)(sample % 8000 * 125));
    std::string s = text;
    // The point stops this loop before it reaches the whole part: sample 80000 prints as
    // 10.000000, loses six zeros and then the point, and leaves 10.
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
    // Inside a quoted field a quote is written twice, so a"b becomes "a""b"; commas and line
    // breaks stand as they are.
    out += '"';
    for (char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
}

namespace {

// The length of the well-formed UTF-8 sequence at text[i], or 0 when the byte there starts none
// (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF or cut short).
size_t Utf8Length(const std::string& text, size_t i) {
    // Past the end this gives 0, which lies outside each range tested below, so a sequence cut
    // short fails like one with a wrong byte.
    const auto byte = [&](size_t k) { return i + k < text.size() ? (unsigned char)(text[i + k]) : 0u; };
    const unsigned lead = byte(0);
    size_t length = 0;
    unsigned low = 0x80;  // the second byte's range, narrowed where the lead allows overlong forms
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0 a second byte below A0 would encode something under U+0800, which fits in two
        // bytes; after ED one above 9F would give a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (size_t k = 2; k < length; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

}  // namespace

// A JSON string of any bytes: bytes that are not valid UTF-8 become U+FFFD, so the line stays JSON.
void AppendJsonText(std::string& out, const std::string& text) {
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const auto c = (unsigned char)(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            // Six characters and the terminating zero fit in the eight bytes.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else if (c >= 0x80) {
            const size_t n = Utf8Length(text, i);
            out.append(n == 0 ? std::string("\\ufffd") : text.substr(i, n));
            i += n == 0 ? 1 : n;
            continue;
        } else {
            out += char(c);
        }
        ++i;
    }
    out += '"';
}

std::string CsvHeader() {
    std::string h =
        "file,block,start_s,peak_bin,frequency_hz,quality,semitone,note_index,note,waiting,neighbour_max";
    // Must yield as many names as row.nb has elements, or the last two columns shift.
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
    // A missing value leaves its field empty, but the comma before it is still written, so the
    // columns after it stay in place.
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
    // The key is written even without a value, so each object has the same set of keys.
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
