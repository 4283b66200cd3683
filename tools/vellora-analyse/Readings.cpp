#include "Readings.h"

#include <cmath>
#include <cstdio>

namespace analyse {
namespace {

double Magnitude(const ComplexValue& v) {
    return std::hypot(double(v.re), double(v.im));
}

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

std::string NoteName(int32_t noteIndex) {
    std::string name(NoteNames + size_t{2} * static_cast<size_t>((noteIndex % 12 + 12) % 12), 2);
    if (name[1] == ' ') {
        name.resize(1);
    }
    return name;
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

namespace {

// The length of the well-formed UTF-8 sequence at text[i], or 0 when the byte there starts none
// (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF or cut short).
size_t Utf8Length(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return i + k < text.size() ? (unsigned char)(text[i + k]) : 0u; };
    const unsigned lead = byte(0);
    size_t length = 0;
    unsigned low = 0x80;  // the second byte's range, narrowed where the lead allows overlong forms
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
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

double RefinedFrequency(const ComplexValue* spectrum, int32_t peakBin) {
    // The largest bin of the five around the peak, kept off the spectrum's ends.
    int32_t k = std::max(1, peakBin - 2);
    for (int32_t i = k + 1; i <= std::min<int32_t>(peakBin + 2, FrameSamples / 2 - 2); ++i) {
        if (Magnitude(spectrum[i]) > Magnitude(spectrum[k])) {
            k = i;
        }
    }
    const double centre = Magnitude(spectrum[k]);
    const double below = Magnitude(spectrum[k - 1]);
    const double above = Magnitude(spectrum[k + 1]);
    double bin = k;
    if (centre > 0.0) {
        // For a Hann window the magnitudes at offsets d and 1 - d from a tone are in the ratio
        // (2 - d) : (1 + d), which solves to d = (2a - 1) / (a + 1) for a = neighbour / centre.
        const bool up = above >= below;
        const double a = (up ? above : below) / centre;
        const double d = (2.0 * a - 1.0) / (a + 1.0);
        bin += up ? d : -d;
    }
    return bin * double(AnalysisRate) / double(FrameSamples);
}

double CentsFromNearestNote(double hz, double a4) {
    const double semitones = 12.0 * std::log2(hz / a4);
    return 100.0 * (semitones - std::round(semitones));
}

BlockRow AnalyseBlock(const int16_t* block, const double* hannTable, ComplexValue* spectrum, double a4) {
    BlockRow row;
    row.reading = DetectNoteIn(block, hannTable, spectrum, &row.peakBin);
    if (!row.reading.Waiting) {
        row.refinedHz = RefinedFrequency(spectrum, row.peakBin);
        row.cents = CentsFromNearestNote(*row.refinedHz, a4);
    }
    return row;
}

std::string CsvHeader() {
    std::string h =
        "file,block,start_s,peak_bin,frequency_hz,quality,semitone,note_index,note,waiting,neighbour_max";
    for (int j = 0; j < 10; ++j) {
        h += ",nb" + std::to_string(j);
    }
    return h + ",refined_hz,cents\n";
}

void AppendCsvRow(std::string& out, const std::string& file, const BlockRow& row) {
    const TunerReading& r = row.reading;
    AppendCsvText(out, file);
    out += ',';
    AppendInt(out, (long long)row.block);
    out += ',';
    AppendSeconds(out, row.firstSample);
    const long long ints[] = {row.peakBin};
    for (long long v : ints) {
        out += ',';
        AppendInt(out, v);
    }
    out += ',';
    AppendFloat(out, r.Frequency, false);
    out += ',';
    AppendFloat(out, r.Quality, false);
    out += ',';
    AppendInt(out, r.Semitone);
    out += ',';
    AppendInt(out, r.NoteIndex);
    out += ',' + NoteName(r.NoteIndex) + ',' + (r.Waiting ? "1" : "0") + ',';
    AppendFloat(out, r.NeighbourMax, false);
    for (float nb : r.NeighbourBins) {
        out += ',';
        AppendFloat(out, nb, false);
    }
    out += ',';
    if (row.refinedHz) {
        AppendFloat(out, *row.refinedHz, false);
    }
    out += ',';
    if (row.cents) {
        AppendFloat(out, *row.cents, false);
    }
    out += '\n';
}

void AppendJsonRow(std::string& out, const std::string& file, const BlockRow& row) {
    const TunerReading& r = row.reading;
    out += "{\"file\":";
    AppendJsonText(out, file);
    out += ",\"block\":";
    AppendInt(out, (long long)row.block);
    out += ",\"start_s\":";
    AppendSeconds(out, row.firstSample);
    out += ",\"peak_bin\":";
    AppendInt(out, row.peakBin);
    out += ",\"frequency_hz\":";
    AppendFloat(out, r.Frequency, true);
    out += ",\"quality\":";
    AppendFloat(out, r.Quality, true);
    out += ",\"semitone\":";
    AppendInt(out, r.Semitone);
    out += ",\"note_index\":";
    AppendInt(out, r.NoteIndex);
    out += ",\"note\":\"" + NoteName(r.NoteIndex) + "\",\"waiting\":" + (r.Waiting ? "1" : "0");
    out += ",\"neighbour_max\":";
    AppendFloat(out, r.NeighbourMax, true);
    for (int j = 0; j < 10; ++j) {
        out += ",\"nb" + std::to_string(j) + "\":";
        AppendFloat(out, r.NeighbourBins[j], true);
    }
    out += ",\"refined_hz\":";
    if (row.refinedHz) {
        AppendFloat(out, *row.refinedHz, true);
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
