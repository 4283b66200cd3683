/// @file
/// The rows as text: one table of columns per row type (each column's name, format and when its field is
/// empty), from which both the CSV lines and the JSON lines are made. vellora-analyse, vellora-render and
/// the Python module write their rows from these tables, so each column is listed once; a program that
/// adds columns of its own (the tuned rows' string and target_hz, the renderer's tick) writes a table of
/// them and passes it after the library's.
///
/// A line is made of groups of cells (a table and the row it reads), in order:
///
///     vellora::AppendCsvLine(out, vellora::CellsOf(vellora::kFileColumns, name),
///                            vellora::CellsOf(vellora::kPreciseColumns, row));
///
/// gives "a.wav,0.500000,E2,40,82.0000,...\n", and AppendJsonLine the same as one JSON object.
/// Header only: nothing here is compiled into the library.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "vellora/vellora.h"

namespace vellora {

/// How a column's value is written.
enum class Format {
    Text,     ///< CSV: quoted when it holds a comma, quote or line break; JSON: a string (bad UTF-8: U+FFFD)
    Integer,  ///< a whole number
    Float,  ///< 9 significant digits (reads back as the same single-precision value); JSON null if not finite
    Fixed3,   ///< three decimals, never "-0.000"
    Fixed4,   ///< four decimals, likewise
    Fixed6,   ///< six decimals, likewise
    Seconds,  ///< a sample number at 8000/s as its time in seconds, exactly: at most six decimals
};

/// One column of a table over rows of type Row: its name in the header and the JSON keys, its format and
/// how its value is read from a row.
template <class Row>
struct Column {
    const char* name;                      ///< the CSV header's name and the JSON key
    Format format;                         ///< how the value is written
    double (*number)(const Row&);          ///< the value of a column that is not Text
    std::string_view (*text)(const Row&);  ///< the value of a Text column
    bool (*empty)(const Row&);             ///< true: the field is empty (JSON null); nullptr: never empty
};

/// A table: the columns of one row type, in the order they are written.
template <class Row>
using Columns = std::span<const Column<Row>>;

/// The cells of one row under one table.
template <class Row>
struct Cells {
    Columns<Row> columns;  ///< the table
    const Row& row;        ///< the row it reads (not copied: keep it alive while the line is made)
};
/// The cells of `row` under `columns`, for AppendCsvLine and AppendJsonLine.
template <class Row>
Cells<Row> CellsOf(Columns<Row> columns, const Row& row) {
    return {columns, row};
}

namespace columns_detail {

inline bool NotPitched(const PreciseRow& r) {
    return !r.pitched;
}
template <int J>
double Neighbour(const ClassicRow& r) {
    return r.nb[J];
}
#define VELLORA_NB(J) \
    { "nb" #J, Format::Float, Neighbour<J>, nullptr, nullptr }

inline constexpr Column<std::string> kFile[] = {
    {"file", Format::Text, nullptr, [](const std::string& f) { return std::string_view(f); }, nullptr},
};

inline constexpr Column<ClassicRow> kClassic[] = {
    {"block", Format::Integer, [](const ClassicRow& r) { return double(r.block); }, nullptr, nullptr},
    {"start_s", Format::Seconds, [](const ClassicRow& r) { return double(r.first_sample); }, nullptr,
     nullptr},
    {"peak_bin", Format::Integer, [](const ClassicRow& r) { return double(r.peak_bin); }, nullptr, nullptr},
    {"frequency_hz", Format::Float, [](const ClassicRow& r) { return double(r.frequency_hz); }, nullptr,
     nullptr},
    {"quality", Format::Float, [](const ClassicRow& r) { return double(r.quality); }, nullptr, nullptr},
    {"semitone", Format::Integer, [](const ClassicRow& r) { return double(r.semitone); }, nullptr, nullptr},
    {"note_index", Format::Integer, [](const ClassicRow& r) { return double(r.note_index); }, nullptr,
     nullptr},
    {"note", Format::Text, nullptr, [](const ClassicRow& r) { return std::string_view(r.note); }, nullptr},
    {"waiting", Format::Integer, [](const ClassicRow& r) { return r.waiting ? 1.0 : 0.0; }, nullptr, nullptr},
    {"neighbour_max", Format::Float, [](const ClassicRow& r) { return double(r.neighbour_max); }, nullptr,
     nullptr},
    VELLORA_NB(0),
    VELLORA_NB(1),
    VELLORA_NB(2),
    VELLORA_NB(3),
    VELLORA_NB(4),
    VELLORA_NB(5),
    VELLORA_NB(6),
    VELLORA_NB(7),
    VELLORA_NB(8),
    VELLORA_NB(9),
    {"refined_hz", Format::Float, [](const ClassicRow& r) { return r.refined_hz.value_or(0.0); }, nullptr,
     [](const ClassicRow& r) { return !r.refined_hz; }},
    {"cents", Format::Float, [](const ClassicRow& r) { return r.cents.value_or(0.0); }, nullptr,
     [](const ClassicRow& r) { return !r.cents; }},
};
#undef VELLORA_NB

inline constexpr Column<PreciseRow> kPrecise[] = {
    {"time_s", Format::Fixed6, [](const PreciseRow& r) { return r.time_s; }, nullptr, nullptr},
    {"note", Format::Text, nullptr, [](const PreciseRow& r) { return std::string_view(r.note); }, NotPitched},
    {"midi", Format::Integer, [](const PreciseRow& r) { return double(r.midi); }, nullptr, NotPitched},
    {"frequency_hz", Format::Fixed4, [](const PreciseRow& r) { return r.frequency_hz; }, nullptr, NotPitched},
    {"cents", Format::Fixed3, [](const PreciseRow& r) { return r.cents; }, nullptr, NotPitched},
    {"cents_sigma", Format::Fixed3, [](const PreciseRow& r) { return r.cents_sigma; }, nullptr, NotPitched},
    {"clarity", Format::Fixed3, [](const PreciseRow& r) { return r.clarity; }, nullptr, NotPitched},
    {"mean_hz", Format::Fixed4, [](const PreciseRow& r) { return r.mean_hz; }, nullptr, NotPitched},
    {"mean_cents", Format::Fixed3, [](const PreciseRow& r) { return r.mean_cents; }, nullptr, NotPitched},
    {"mean_sigma", Format::Fixed3, [](const PreciseRow& r) { return r.mean_sigma; }, nullptr, NotPitched},
};

}  // namespace columns_detail

/// The name of the input (column `file`), first in every line of the programs.
inline constexpr Columns<std::string> kFileColumns = columns_detail::kFile;
/// The classic row: block, start_s, peak_bin, frequency_hz, quality, semitone, note_index, note, waiting,
/// neighbour_max, nb0..nb9, refined_hz, cents (the last two empty in waiting rows).
inline constexpr Columns<ClassicRow> kClassicColumns = columns_detail::kClassic;
/// The precise row: time_s, note, midi, frequency_hz, cents, cents_sigma, clarity, mean_hz, mean_cents,
/// mean_sigma (all but time_s empty without a pitch).
inline constexpr Columns<PreciseRow> kPreciseColumns = columns_detail::kPrecise;

namespace columns_detail {

inline void AppendCsvText(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\n\r") == std::string_view::npos) {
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

// The length of the well-formed UTF-8 sequence at text[i], or 0 when the byte there starts none
// (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF or cut short).
inline size_t Utf8Length(std::string_view text, size_t i) {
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

// A JSON string of any bytes: bytes that are not valid UTF-8 become U+FFFD, so the line stays JSON.
inline void AppendJsonText(std::string& out, std::string_view text) {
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
            out.append(n == 0 ? std::string_view("\\ufffd") : text.substr(i, n));
            i += n == 0 ? 1 : n;
            continue;
        } else {
            out += char(c);
        }
        ++i;
    }
    out += '"';
}

// The time of a sample at 8000/s, exactly, without trailing zeros.
inline void AppendSeconds(std::string& out, uint64_t sample) {
    char text[48];
    int n = std::snprintf(text, sizeof text, "%llu.%06llu", (unsigned long long)(sample / 8000),
                          (unsigned long long)(sample % 8000 * 125));
    while (text[n - 1] == '0') {
        --n;
    }
    if (text[n - 1] == '.') {
        --n;
    }
    out.append(text, size_t(n));
}

inline void AppendNumber(std::string& out, Format format, double v, bool json) {
    char text[48];
    switch (format) {
        case Format::Seconds:
            AppendSeconds(out, uint64_t(v));
            return;
        case Format::Integer:
            std::snprintf(text, sizeof text, "%lld", (long long)v);
            break;
        case Format::Float:
            if (json && !std::isfinite(v)) {
                out += "null";
                return;
            }
            std::snprintf(text, sizeof text, "%.9g", v);
            break;
        default: {
            const int decimals = format == Format::Fixed3 ? 3 : format == Format::Fixed4 ? 4 : 6;
            std::snprintf(text, sizeof text, "%.*f", decimals, v);
            // A value that rounds to zero is written as zero, never "-0.000".
            const bool negativeZero = text[0] == '-' && std::strpbrk(text, "123456789") == nullptr;
            out += negativeZero ? text + 1 : text;
            return;
        }
    }
    out += text;
}

template <class Row>
void AppendValue(std::string& out, const Column<Row>& c, const Row& row, bool json) {
    if (c.format != Format::Text) {
        AppendNumber(out, c.format, c.number(row), json);
    } else if (json) {
        AppendJsonText(out, c.text(row));
    } else {
        AppendCsvText(out, c.text(row));
    }
}

template <class Row>
void AppendCsvCells(std::string& out, const Cells<Row>& cells, bool& first) {
    for (const Column<Row>& c : cells.columns) {
        if (!first) {
            out += ',';
        }
        first = false;
        if (c.empty == nullptr || !c.empty(cells.row)) {
            AppendValue(out, c, cells.row, false);
        }
    }
}

template <class Row>
void AppendJsonCells(std::string& out, const Cells<Row>& cells, bool& first) {
    for (const Column<Row>& c : cells.columns) {
        out += first ? "{\"" : ",\"";
        first = false;
        out += c.name;
        out += "\":";
        if (c.empty == nullptr || !c.empty(cells.row)) {
            AppendValue(out, c, cells.row, true);
        } else {
            out += "null";
        }
    }
}

template <class Row>
void AppendNames(std::string& out, Columns<Row> columns) {
    for (const Column<Row>& c : columns) {
        if (!out.empty()) {
            out += ',';
        }
        out += c.name;
    }
}

}  // namespace columns_detail

/// Appends one CSV line (with its line feed) of the groups' cells in order; an empty field is written as
/// nothing.
template <class... Rows>
void AppendCsvLine(std::string& out, const Cells<Rows>&... groups) {
    bool first = true;
    (columns_detail::AppendCsvCells(out, groups, first), ...);
    out += '\n';
}

/// Appends the same cells as one JSON object on a line (with its line feed); an empty field is null.
template <class... Rows>
void AppendJsonLine(std::string& out, const Cells<Rows>&... groups) {
    bool first = true;
    (columns_detail::AppendJsonCells(out, groups, first), ...);
    out += first ? "{}\n" : "}\n";
}

/// The CSV header of the tables' columns in order, with its line feed.
template <class... Rows>
std::string CsvHeader(Columns<Rows>... tables) {
    std::string out;
    (columns_detail::AppendNames(out, tables), ...);
    return out + '\n';
}

}  // namespace vellora
