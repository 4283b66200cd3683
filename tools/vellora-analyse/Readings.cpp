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
