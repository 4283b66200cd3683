// The analysis the module calls, in the shape of the library's public interface: settings, rows and
// whole-array and whole-file entry points. This file and Analysis.cpp are the only ones that know how
// the rows are computed, so the module's bindings do not change when the engine under them does.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pyvellora {

inline constexpr int kMinimumRate = 1000;
inline constexpr int kMaximumRate = 1000000;
inline constexpr uint32_t kMaximumHop = 1u << 30;

struct Settings {
    uint32_t hop = 0;      // samples at 8000/s between blocks or readings; 0: the mode's default
    double a4 = 440.0;     // reference of the cents columns and the note names
    unsigned threads = 1;  // 0: one per core; the rows do not depend on it
};

// The columns of vellora-analyse, in its order.
struct ClassicRow {
    uint64_t block = 0;
    uint64_t first_sample = 0;  // at 8000/s
    double start_s = 0.0;
    int32_t peak_bin = 0;
    float frequency_hz = 0.0f;
    float quality = 0.0f;
    int32_t semitone = 0;
    int32_t note_index = 0;
    std::string note;
    bool waiting = true;
    float neighbour_max = 0.0f;
    float nb[10] = {};
    std::optional<double> refined_hz;
    std::optional<double> cents;
};

struct PreciseRow {
    double time_s = 0.0;
    bool pitched = false;
    std::string note;
    int midi = 0;
    double frequency_hz = 0.0;
    double cents = 0.0;
    double cents_sigma = 0.0;
    double clarity = 0.0;
};

template <class Row>
struct FileRows {
    std::vector<Row> rows;
    std::string error;  // why the file could not be read to its end; empty when it was
};

// Mono samples at `rate`, full scale 1.0 (float) or 32768 (int16). A bad setting or a NaN or infinite
// sample throws std::invalid_argument with the reason.
std::vector<ClassicRow> AnalyseClassic(std::span<const float> samples, int rate, const Settings& settings);
std::vector<ClassicRow> AnalyseClassic(std::span<const int16_t> samples, int rate, const Settings& settings);
std::vector<PreciseRow> AnalysePrecise(std::span<const float> samples, int rate, const Settings& settings);
std::vector<PreciseRow> AnalysePrecise(std::span<const int16_t> samples, int rate, const Settings& settings);

// A sound file as vellora-analyse reads it; the rows before a failure are kept.
FileRows<ClassicRow> AnalyseFileClassic(const std::string& path, const Settings& settings);
FileRows<PreciseRow> AnalyseFilePrecise(const std::string& path, const Settings& settings);

}  // namespace pyvellora
